/*
 * Drives the new-project dialog by setting its QML properties and calling its QML functions,
 * submits it, and checks the project that comes out. Each test starts with openDialog(), which
 * fills the shared pointers the helpers rely on. A table supplies both the choices to make in the
 * dialog and the album values expected from them. Those values are read back from the project file
 * once the controller is gone, so they show what was saved and not just what the dialog held.
 */
#include "appfixture.h"
#include "skips.h"
#include "waitlimit.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVariantList>

#include <functional>

using namespace brevo;
using namespace brevo::apptest;

// The new-project dialog of the real main window on the real controller.
class TestNewProjectWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    std::unique_ptr<AppController> m_app;
    // Declared after the controller so that it is destroyed first: the loaded interface works on
    // the controller and must not outlive it.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    QObject* m_dialog = nullptr;

    void openDialog()
    {
        m_app = startedApp();
        QVERIFY(m_app);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = loadMainWindow(*m_app, *m_engine);
        QVERIFY(m_window);
        m_window->resize(1400, 1000);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window, test::kWaitMs));
        m_dialog = m_window->findChild<QObject*>(QStringLiteral("newProjectDialog"));
        QVERIFY(m_dialog);
        QVERIFY(QMetaObject::invokeMethod(m_dialog, "open"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->property("opened").toBool(), test::kWaitMs);
    }

    // Searches the object tree below the dialog's content item. The result is null when there is
    // no content item or no such part; openDialog() must have run, since m_dialog is dereferenced.
    QQuickItem* part(const QString& name) const
    {
        auto* content = m_dialog->property("contentItem").value<QQuickItem*>();
        return content ? content->findChild<QQuickItem*>(name) : nullptr;
    }

    // Functions declared in QML take and return QVariant, so a return value is named even though
    // it is dropped. The number of arguments picks the call, because invokeMethod needs a function
    // with exactly that many.
    void call(const char* function, const QVariantList& args = {})
    {
        QVariant unused;
        bool called = false;
        switch (args.size()) {
        case 0:
            called = QMetaObject::invokeMethod(m_dialog, function, Q_RETURN_ARG(QVariant, unused));
            break;
        case 1:
            called = QMetaObject::invokeMethod(m_dialog, function, Q_RETURN_ARG(QVariant, unused),
                                               Q_ARG(QVariant, args[0]));
            break;
        // Stands for two arguments: a third would be left out, so a function with three needs its
        // own case.
        default:
            called = QMetaObject::invokeMethod(m_dialog, function, Q_RETURN_ARG(QVariant, unused),
                                               Q_ARG(QVariant, args[0]), Q_ARG(QVariant, args[1]));
        }
        QVERIFY2(called, function);
    }

    // Compares with the exact colour of the theme in use, #e0705f for the dark one and #b3402f
    // otherwise, so a change to the interface's danger colour has to be made here too.
    bool dangerColoured(QQuickItem* text) const
    {
        const QColor danger(m_app->darkTheme() ? QStringLiteral("#e0705f")
                                               : QStringLiteral("#b3402f"));
        return text->property("color").value<QColor>() == danger;
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup()
    {
        // The engine goes before the controller its interface uses, and the profile goes after
        // both. Resetting an empty pointer does nothing, so this also follows a test that has
        // already reset them.
        m_engine.reset();
        m_app.reset();
        m_window = nullptr;
        m_dialog = nullptr;
        tearDownProfile();
    }

    void opensWithTheControllersSummary()
    {
        openDialog();
        QCOMPARE(m_dialog->property("folder").toString(), m_app->projectsDir());
        // 10 in at 300 dpi is 3000 px, so one page is 3000 × 3000 px and two side by side are 6000
        // × 3000 px.
        QCOMPARE(part(QStringLiteral("sizeSummary"))->property("text").toString(),
                 QStringLiteral("Each page 10 × 10 in · 300 dpi. The two pages together: 6000 × "
                                "3000 px."));
        QVERIFY(!part(QStringLiteral("folderIssue"))->isVisible());
    }

    void createsTheChosenFormat_data()
    {
        QTest::addColumn<std::function<void(TestNewProjectWindow*)>>("choose");
        QTest::addColumn<QString>("name");
        // A gap of -1 is what the saved project holds when a row leaves gapCustom alone.
        QTest::addColumn<QList<double>>("numbers"); // width, height, gap, border (mm)
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QStringList>("look"); // border colour, layout filter, background

        QTest::newRow("landscape album, one page, own look")
            << std::function<void(TestNewProjectWindow*)>([](TestNewProjectWindow* t) {
                   t->call("pickSize", {QStringLiteral("album-30x20"), false});
                   t->m_dialog->setProperty("spread", false);
                   t->m_dialog->setProperty("gapCustom", true);
                   t->m_dialog->setProperty("gapValue", 5);
                   t->m_dialog->setProperty("borderValue", 2);
                   t->m_dialog->setProperty("borderColorValue", QStringLiteral("#000000"));
                   t->m_dialog->setProperty("filterValue", QStringLiteral("no-square"));
                   t->m_dialog->setProperty("backgroundValue", QStringLiteral("#1c1c1c"));
               })
            << QStringLiteral("Seaside") << QList<double>{300, 200, 5, 2} << QStringLiteral("cm")
            << 300 << false
            << QStringList{QStringLiteral("#000000"), QStringLiteral("no-square"),
                           QStringLiteral("#1c1c1c")};
        // The saved size is in millimetres: 381 mm is 15 in, or 1080 px at 72 dpi, and 476.25 mm
        // is 18.75 in, or 1350 px.
        QTest::newRow("social post")
            << std::function<void(TestNewProjectWindow*)>([](TestNewProjectWindow* t) {
                   t->call("pickSize", {QStringLiteral("ig-portrait"), false});
               })
            << QStringLiteral("Feed") << QList<double>{381, 476.25, -1, 0} << QStringLiteral("px")
            << 72 << false
            << QStringList{QStringLiteral("#ffffff"), QStringLiteral("all"),
                           QStringLiteral("#ffffff")};
        // Changing the unit keeps the page size: the 10 in that the dialog opens with are 10 ×
        // 25.4 = 254 mm. Spread is not touched here, so the two-page default is expected.
        QTest::newRow("custom centimetres at 240 dpi")
            << std::function<void(TestNewProjectWindow*)>([](TestNewProjectWindow* t) {
                   t->m_dialog->setProperty("choice", QStringLiteral("custom"));
                   t->call("setUnit", {QStringLiteral("cm")});
                   t->call("pickDpi", {QStringLiteral("240")});
                   t->m_dialog->setProperty("filterValue", QStringLiteral("ratio-3-2"));
               })
            << QStringLiteral("Square book") << QList<double>{254, 254, -1, 0}
            << QStringLiteral("cm") << 240 << true
            << QStringList{QStringLiteral("#ffffff"), QStringLiteral("ratio-3-2"),
                           QStringLiteral("#ffffff")};
    }
    void createsTheChosenFormat()
    {
        QFETCH(std::function<void(TestNewProjectWindow*)>, choose);
        QFETCH(QString, name);
        QFETCH(QList<double>, numbers);
        QFETCH(QString, unit);
        QFETCH(int, dpi);
        QFETCH(bool, spread);
        QFETCH(QStringList, look);
        openDialog();
        // Neither folder level is made here. The dialog must report no issue with that, and the
        // project must end up there after submitting.
        const QString folder = m_dir->path() + QStringLiteral("/chosen/albums");
        m_dialog->setProperty("folder", folder);
        QCOMPARE(m_dialog->property("folderIssue").toString(), QString());
        part(QStringLiteral("nameField"))->setProperty("text", name);
        choose(this);
        // A signal declared in QML has no C++ member pointer, so the spy takes its signature as
        // text. It is sent during submit(), which is why the count is checked without waiting.
        QSignalSpy created(m_dialog, SIGNAL(created()));
        call("submit");
        QCOMPARE(created.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->property("visible").toBool(), test::kWaitMs);
        QVERIFY(m_app->hasProject());
        const QString path = m_app->projectPath();
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        QVERIFY(m_window->title().startsWith(name));
        QVERIFY(m_window->findChild<QQuickItem*>(QStringLiteral("libraryPage"))
                    ->property("active")
                    .toBool());

        // From here on m_window and m_dialog must not be used. Letting the controller go first
        // means that the spec below comes from the file, through a session of its own; path was
        // copied out beforehand.
        m_engine.reset();
        m_app.reset();
        auto reopened = ProjectSession::open(path);
        QVERIFY(reopened.ok());
        const AlbumSpec& spec = (*reopened.value)->spec();
        QCOMPARE(spec.widthMm, numbers[0]);
        QCOMPARE(spec.heightMm, numbers[1]);
        QCOMPARE(spec.gapMm, numbers[2]);
        QCOMPARE(spec.borderMm, numbers[3]);
        QCOMPARE(spec.unit, unit);
        QCOMPARE(spec.dpi, dpi);
        QCOMPARE(spec.spread, spread);
        QCOMPARE((QStringList{spec.borderColor, spec.layoutFilter, spec.background}), look);
    }

    // A folder below a regular file cannot be made, even by root: the
    // sentence shows without blocking, and the project goes to the default folder.
    void unusableFolderFallsBackToTheDefault()
    {
        openDialog();
        Messages messages(*m_app);
        const QString file = m_dir->path() + QStringLiteral("/plain.txt");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString folder = file + QStringLiteral("/albums");
        m_dialog->setProperty("folder", folder);
        const QString problem = m_app->folderProblem(folder);
        QVERIFY(!problem.isEmpty());
        QCOMPARE(m_dialog->property("folderIssue").toString(), problem);
        QQuickItem* issue = part(QStringLiteral("folderIssue"));
        QVERIFY(issue->isVisible());
        QCOMPARE(issue->property("text").toString(), problem);
        QVERIFY(dangerColoured(issue));
        QVERIFY(part(QStringLiteral("nextButton"))->isEnabled());

        QSignalSpy created(m_dialog, SIGNAL(created()));
        call("submit");
        QCOMPARE(created.count(), 1);
        QVERIFY(m_app->hasProject());
        QCOMPARE(QFileInfo(m_app->projectPath()).absolutePath(), m_app->projectsDir());
        // texts and errors run in parallel, so the index of the sentence also tells whether it was
        // reported as an error. indexOf gives -1 when the sentence was not sent.
        const int at = messages.texts.indexOf(problem);
        QVERIFY(at >= 0);
        QVERIFY(messages.errors[at]);
    }
};

BREVO_TEST_MAIN(TestNewProjectWindow)
#include "tst_newprojectwindow.moc"
