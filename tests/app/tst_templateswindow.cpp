/*
 * Drives the templates page and the save dialog with simulated mouse and key events in the loaded
 * main window, then checks the outcome on the app's TemplateController and on QML properties. Each
 * test builds its own app and QML engine and stores the window in m_window, which templatesPage()
 * and click() rely on, so it must be set before they are called. Items are looked up by
 * objectName, which ties the tests to the names used in the QML. Waits for the interface are
 * bounded by test::kWaitMs, so a state that never comes fails the test.
 */
#include "appfixture.h"
#include "skips.h"
#include "templatecontroller.h"
#include "waitlimit.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

using namespace brevo;
using namespace brevo::apptest;

// The templates page and the save-template dialog in the real main window,
// on the real template library.
class TestTemplatesWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    QQuickWindow* m_window = nullptr;

    // Gives null when loading, exposure or activation fails, so one QVERIFY in the caller covers
    // all three. Activation is only a request to the window system, hence the second wait; without
    // it the typed keys of the save test could miss the window.
    QQuickWindow* showWindow(AppController& app, QQmlApplicationEngine& engine)
    {
        QQuickWindow* window = loadMainWindow(app, engine);
        if (!window) return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window, test::kWaitMs)) return nullptr;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window, test::kWaitMs) ? window : nullptr;
    }

    QQuickItem* templatesPage()
    {
        // QML functions take untyped parameters as QVariant, so the page name has to be passed as
        // one for the call to match.
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("templates")));
        return m_window->findChild<QQuickItem*>(QStringLiteral("templatesPage"));
    }

    void click(QQuickItem* item)
    {
        // mouseClick() wants window coordinates, so the item's centre is mapped to the scene
        // first: an 80 by 20 item at (100, 40) is clicked at (140, 50).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Views keep their delegates as visual children only.
    static QQuickItem* findItem(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findItem(child, name)) return found;
        return nullptr;
    }

    // Gives -1 when there is no "mine" row, which keeps that apart from a count of 0. The save
    // test expects the old count plus one, so it also requires the row to be there before anything
    // is saved.
    static int mineCount(TemplateController& templates)
    {
        for (const QVariant& row : templates.categories()) {
            const QVariantMap entry = row.toMap();
            if (entry.value(QStringLiteral("value")) == QLatin1String("mine"))
                return entry.value(QStringLiteral("count")).toInt();
        }
        return -1;
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void withoutProjectTheLibraryIsShownAsTemplates()
    {
        auto app = startedApp();
        QVERIFY(app);
        QQmlApplicationEngine engine;
        m_window = showWindow(*app, engine);
        QVERIFY(m_window);
        QQuickItem* page = templatesPage();
        QVERIFY(page);
        auto* count = page->findChild<QQuickItem*>(QStringLiteral("countLine"));
        QVERIFY(count);
        const QString text = count->property("text").toString();
        QCOMPARE(text, QString::number(app->templates()->items().size()) + QStringLiteral(" templates"));
        // An empty library would pass the comparison above, as both sides would say 0.
        QVERIFY(app->templates()->items().size() > 0);
    }

    void doubleClickAppliesAndShowsTheAlbum()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        m_window = showWindow(*app, engine);
        QVERIFY(m_window);
        QQuickItem* page = templatesPage();
        QVERIFY(page);
        TemplateController* templates = app->templates();
        templates->setPhotoFilter(2);
        QVERIFY(!templates->items().isEmpty());
        const QString id = templates->items().first().toMap().value(QStringLiteral("id")).toString();

        QQuickItem* card = nullptr;
        // The macro evaluates its expression again on each poll, so the assignment repeats the
        // search until the view has created the card.
        QTRY_VERIFY_WITH_TIMEOUT((card = findItem(page, QStringLiteral("card_") + id)),
                                 test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(card->width() > 0, test::kWaitMs);
        const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, centre);

        QCOMPARE(templates->selectedId(), id);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->property("page").toString(), QStringLiteral("album"),
                                  test::kWaitMs);
        // The undo text shows that the template was applied as an undoable step, not just that the
        // page changed.
        QCOMPARE(app->property("undoText").toString(), QStringLiteral("Undo Apply Template"));
    }

    void savedTemplateIsChosenAndReadsBackFromItsFile()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        m_window = showWindow(*app, engine);
        QVERIFY(m_window);
        TemplateController* templates = app->templates();
        const int mineBefore = mineCount(*templates);

        // The dialog as the album workspace declares it, inside the window.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Brevolinta\nItem { property alias dialog: d; "
                          "SaveTemplateDialog { id: d } }",
                          QUrl());
        // Creation is split in two so that the host already sits in the window when
        // completeCreate() finishes it and the dialog inside it.
        auto* host = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
        QVERIFY2(host, qPrintable(component.errorString()));
        host->setParentItem(m_window->contentItem());
        component.completeCreate();
        std::unique_ptr<QQuickItem> owner(host);
        auto* dialog = host->property("dialog").value<QObject*>();
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), test::kWaitMs);

        // No field is clicked first, so the dialog must give its name field the focus itself. The
        // spaces around the word must be gone from the saved name.
        for (const char c : QByteArrayLiteral("  Ceremony "))
            if (c) QTest::keyClick(m_window, c);
        auto* save = dialog->findChild<QQuickItem*>(QStringLiteral("saveButton"));
        QVERIFY(save && save->isEnabled());
        click(save);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), test::kWaitMs);

        QCOMPARE(templates->selected().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ceremony"));
        QCOMPARE(templates->selected().value(QStringLiteral("category")).toString(),
                 QStringLiteral("My Templates"));
        QCOMPARE(mineCount(*templates), mineBefore + 1);

        // Written through the window's own file dialog, as the browser asks.
        const QString id = templates->selectedId();
        const QString file = m_dir->path() + QStringLiteral("/Ceremony.brevotemplate");
        auto* exportDialog = m_window->findChild<QObject*>(QStringLiteral("exportTemplateDialog"));
        QVERIFY(exportDialog);
        QMetaObject::invokeMethod(m_window, "exportTemplate", Q_ARG(QVariant, id));
        QCOMPARE(exportDialog->property("templateId").toString(), id);
        // The file choice is simulated: the property is set first, then the signal is raised by
        // hand. The file is looked for without a wait, so the export must finish within that call.
        exportDialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
        QVERIFY(QMetaObject::invokeMethod(exportDialog, "accepted"));
        QMetaObject::invokeMethod(exportDialog, "close");
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(templates->importFile(file), 1);
        QCOMPARE(templates->selected().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ceremony"));
    }
};

BREVO_TEST_MAIN(TestTemplatesWindow)
#include "tst_templateswindow.moc"
