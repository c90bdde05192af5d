/*
 * Drives the program's main window through its QML object names, properties and invoked methods,
 * then checks the outcome in C++: the session's album and undo stack, the controller's messages
 * and the exported files. Each test builds a controller on the fixture's temporary profile, loads
 * the window into a QML engine and goes to a page before acting on it. The window belongs to its
 * engine, so m_window is only borrowed and is set anew for each window loaded. Since much of the
 * interface settles later, waits with a time limit stand between an action and the check that
 * depends on it.
 */
#include "appfixture.h"
#include "skips.h"
#include "socialcontroller.h"
#include "templatecontroller.h"
#include "waitlimit.h"

#include <QDir>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

using namespace brevo;
using namespace brevo::apptest;

// The album's commands in the real main window, chosen from its menus.
class TestAlbumWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    QQuickWindow* m_window = nullptr;

    // Opens the menu and clicks the entry as the user would.
    void choose(const char* menuName, const char* entryName)
    {
        auto* menu = m_window->findChild<QObject*>(QLatin1String(menuName));
        auto* entry = m_window->findChild<QQuickItem*>(QLatin1String(entryName));
        QVERIFY(menu && entry);
        QVERIFY(QMetaObject::invokeMethod(menu, "open"));
        // The click position is worked out from the entry's geometry, so the entry must have its
        // size and the menu must have finished opening first.
        QTRY_VERIFY_WITH_TIMEOUT(entry->isVisible() && entry->width() > 0, test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), test::kWaitMs);
        QVERIFY(entry->isEnabled());
        // Mouse events take window coordinates, while the entry knows its own. An entry 200 wide
        // and 40 high whose corner lies at 10, 60 in the scene is clicked at 110, 80.
        const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        // The next call may open another menu, so this one has to be gone before returning.
        QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), test::kWaitMs);
    }

    // Where the first spread's frames sit, and what they hold.
    static QList<QPair<QRectF, QString>> framesOf(AppController& app)
    {
        // Returns a copy in layer order, so a list taken before a command can be compared with one
        // taken after it. Layers of other kinds are left out. The album needs at least one spread.
        QList<QPair<QRectF, QString>> frames;
        for (const AlbumLayer& layer : app.session()->album().spreads.first().layers)
            if (layer.kind == AlbumLayer::Frame) frames.append({layer.rect, layer.asset});
        return frames;
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    // Qt Test runs this and cleanup around every data row too, so rows share no project. A test's
    // controller is a local and is gone before cleanup removes its folder.
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    // Steps forward from no layout to the first match, then back, which wraps round to the last
    // match. Each step must be an undo step of its own: the first undo brings back the first
    // layout, the second the frames as they were.
    void layoutStepsAreUndoneOneByOne()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        // Declared after the controller so that it is destroyed first, and the window never
        // outlives the object it shows.
        QQmlApplicationEngine engine;
        m_window = loadMainWindow(*app, engine);
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window, test::kWaitMs));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("album")));

        TemplateController* templates = app->templates();
        const QVariantList matches = templates->spreadMatches();
        // With a single match the first and the last would be the same, and stepping back could
        // not be told from standing still.
        QVERIFY(matches.size() >= 2);
        // The fixture puts both frames at 5, 5 with a size of 20 by 20, one on top of the other.
        const auto unlaid = framesOf(*app);

        choose("albumMenu", "nextLayoutItem");
        QCOMPARE(templates->currentLayoutId(), matches.first().toMap().value("id").toString());
        const auto first = framesOf(*app);
        QVERIFY(first != unlaid);
        QCOMPARE(first.size(), 2);

        choose("albumMenu", "previousLayoutItem");
        QCOMPARE(templates->currentLayoutId(), matches.last().toMap().value("id").toString());
        QVERIFY(framesOf(*app) != first);

        choose("editMenu", "undoItem");
        QCOMPARE(framesOf(*app), first);
        choose("editMenu", "undoItem");
        QCOMPARE(framesOf(*app), unlaid);
    }

    // The carousel page's export dialog, accepted, writes the slides and records them.
    void theExportDialogExportsTheOpenCarousel()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        QQmlApplicationEngine engine;
        m_window = loadMainWindow(*app, engine);
        QVERIFY(m_window);
        const QString id =
            app->social()->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 2);
        QVERIFY(!id.isEmpty());
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("carousel")));
        QObject* page = nullptr;
        // The assignment is repeated at each try, so page holds the found object once the wait
        // succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(
            (page = m_window->findChild<QObject*>(QStringLiteral("carouselPage"))), test::kWaitMs);
        QVERIFY(QMetaObject::invokeMethod(page, "socialExportRequested",
                                          Q_ARG(QString, QStringLiteral("png")),
                                          Q_ARG(bool, false)));
        auto* dialog = m_window->findChild<QObject*>(QStringLiteral("socialExportDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), test::kWaitMs);
        const QString folder = m_dir->path() + QStringLiteral("/Slides");
        QVERIFY(QDir().mkpath(folder));
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        // The message marks the end of the export; the files and the record are looked at only
        // after it.
        QTRY_COMPARE_WITH_TIMEOUT(
            messages.last(), QStringLiteral("2 pictures exported (1080 × 1350 px)"), test::kWaitMs);
        // The list comes sorted by name and must match exactly, so a stray extra file fails the
        // test as well.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"Coast-01.png", "Coast-02.png"}));
        // The two slides make one record, which carries the carousel's id.
        QCOMPARE(app->session()->exports().size(), 1);
        QCOMPARE(app->session()->exports().first().documentId, id);
    }

    // After the project is opened again, the carousel's export offers the
    // format it was last written in and opens where it went, also when the
    // export made that folder.
    void theCarouselExportOffersWhatItLastUsed_data()
    {
        // When true, the test leaves the folder uncreated and the export has to make it.
        QTest::addColumn<bool>("made");
        QTest::newRow("a folder that was there") << false;
        QTest::newRow("a folder the export made") << true;
    }
    void theCarouselExportOffersWhatItLastUsed()
    {
        QFETCH(bool, made);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        const QString project = app->projectPath();
        const QString id =
            app->social()->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 2);
        QVERIFY(!id.isEmpty());
        const QString folder = m_dir->path() + QStringLiteral("/Slides");
        if (!made) QVERIFY(QDir().mkpath(folder));
        // The carousel page's bar in a new window, its format picker and its
        // export dialog as the bar's button opens it.
        QObject* format = nullptr;
        // Both pointers are set by openExport and live only as long as the window it loaded.
        QObject* dialog = nullptr;
        const auto openExport = [&](QQmlApplicationEngine& engine, int chosen) {
            m_window = loadMainWindow(*app, engine);
            QVERIFY(m_window);
            QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("carousel")));
            QObject* bar = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (bar = m_window->findChild<QObject*>(QStringLiteral("socialBar"))), test::kWaitMs);
            format = bar->findChild<QObject*>(QStringLiteral("formatPicker"));
            QObject* button = bar->findChild<QObject*>(QStringLiteral("exportButton"));
            QVERIFY(format && button);
            // A negative index leaves the picker as the new window set it up. Otherwise activated
            // is called by hand, because setting currentIndex from code does not send it.
            if (chosen >= 0) {
                format->setProperty("currentIndex", chosen);
                QVERIFY(QMetaObject::invokeMethod(format, "activated", Q_ARG(int, chosen)));
            }
            QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
            dialog = m_window->findChild<QObject*>(QStringLiteral("socialExportDialog"));
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), test::kWaitMs);
        };
        {
            // The block ends the first engine and its window before the project is closed, so
            // nothing shown later can come from that window's state.
            QQmlApplicationEngine engine;
            openExport(engine, 1);
            // A failed check inside the lambda leaves only the lambda, so the test has to stop
            // here before it uses dialog.
            if (QTest::currentTestFailed()) return;
            dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
            QTRY_VERIFY_WITH_TIMEOUT(
                messages.last().startsWith(QStringLiteral("2 pictures exported")), test::kWaitMs);
            m_window = nullptr;
        }
        // What the second window offers must have outlasted the closing of the project. The
        // carousel is then opened by its id.
        QVERIFY(app->closeProject());
        QVERIFY(app->openProject(project));
        QVERIFY(app->social()->open(id));

        QQmlApplicationEngine engine;
        openExport(engine, -1);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(format->property("selectedValue").toString(), QStringLiteral("png"));
        QCOMPARE(dialog->property("format").toString(), QStringLiteral("png"));
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
    }

    // A new one-slide carousel, a collage, shows its whole page, whatever the
    // canvas showed before.
    void aNewCollageShowsItsWholePage_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing") << "";
        QTest::newRow("a carousel's last slide") << "slide";
        QTest::newRow("a carousel zoomed in") << "zoom";
    }
    void aNewCollageShowsItsWholePage()
    {
        QFETCH(QString, before);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        m_window = loadMainWindow(*app, engine);
        QVERIFY(m_window);
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window, test::kWaitMs));
        const auto create = [&](int slides) {
            return !app->social()
                        ->create(QStringLiteral("carousel"), QStringLiteral("New"), {}, slides)
                        .isEmpty();
        };
        // The carousel rows begin with four slides, so that index 3 below is the last one. The
        // plain row creates its one-slide collage here.
        QVERIFY(create(before.isEmpty() ? 1 : 4));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("carousel")));
        QQuickItem* canvas = nullptr;
        // Page and canvas are looked up afresh at each try, and the canvas counts only once it is
        // visible and has a width.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QObject* page = m_window->findChild<QObject*>(QStringLiteral("carouselPage"));
                canvas = page ? page->findChild<QQuickItem*>(QStringLiteral("canvas")) : nullptr;
                return canvas && canvas->isVisible() && canvas->width() > 0;
            }(),
            test::kWaitMs);
        if (before == QLatin1String("slide"))
            QVERIFY(QMetaObject::invokeMethod(canvas, "showSlide", Q_ARG(int, 3), Q_ARG(int, 1)));
        // The zoom point lies nine tenths across, so the view left behind is off centre as well as
        // enlarged.
        if (before == QLatin1String("zoom"))
            QVERIFY(QMetaObject::invokeMethod(canvas, "zoomBy", Q_ARG(double, 3.0),
                                              Q_ARG(double, canvas->width() * 0.9),
                                              Q_ARG(double, canvas->height() / 2)));

        // The canvas is not looked up again: the same item that showed the carousel must now fit
        // the new page.
        if (!before.isEmpty()) QVERIFY(create(1));
        const Album collage = app->session()->album();
        const auto corner = [&](double x, double y) {
            QPointF at;
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, at),
                                      Q_ARG(double, x), Q_ARG(double, y));
            return at;
        };
        const QRectF shown(QPointF(0, 0), canvas->size());
        // The page is an upright rectangle, so two opposite corners inside the canvas prove that
        // all of it is. On a canvas 1000 by 700, corners at 250, 50 and 750, 650 pass, while a
        // left edge at -40 does not.
        QTRY_VERIFY_WITH_TIMEOUT(
            shown.contains(corner(0, 0)) &&
                shown.contains(corner(collage.pageWidthMm, collage.pageHeightMm)),
            test::kWaitMs);
    }

    // Showing the carousel page turns an open collage into a carousel in one step.
    void theCarouselPageOpensACollageAsACarousel()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        m_window = loadMainWindow(*app, engine);
        QVERIFY(m_window);
        const QString id =
            app->social()->create(QStringLiteral("collage"), QStringLiteral("Grid"), {}, 1);
        QCOMPARE(app->session()->album().kind, QStringLiteral("collage"));
        // Counted after the collage is created, so that only the conversion can add to it.
        const int steps = app->session()->undoStack().count();
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("carousel")));
        // The unchanged id shows that the open document was converted in place, not replaced by a
        // new one.
        QCOMPARE(app->session()->album().id, id);
        QCOMPARE(app->session()->album().kind, QStringLiteral("carousel"));
        QCOMPARE(app->session()->undoStack().count(), steps + 1);
        QCOMPARE(app->session()->undoStack().undoLabel(), QStringLiteral("Collage to Carousel"));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file, not
// in a header.
BREVO_TEST_MAIN(TestAlbumWindow)
#include "tst_albumwindow.moc"
