/*
 * Runs print exports of a small album in the main window and checks the menu items, the files
 * written and the export history. One test starts the export on the controller directly; the
 * others open the dialog through openPrintDialog() and then work it with real clicks and keys.
 * Parts are looked up by name with item(), and click() sends the mouse to their centre. Exports
 * run on after the call that starts them, so the tests wait for the controller's state or history
 * before they look at the results.
 */
#include "appfixture.h"
#include "skips.h"
#include "waitlimit.h"

#include <QDir>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>

using namespace brevo;
using namespace brevo::apptest;

// The album's export commands in the real main window while a print export runs.
class TestPrintWindow : public QObject, protected AppFixture
{
    Q_OBJECT

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void exportCommandsRestWhileAPrintExportRuns()
    {
        auto app = appWithSmallAlbum(QStringLiteral("Book"));
        QVERIFY(app);

        // Declared after the controller, so it is destroyed before it when the test returns, also
        // when a check fails halfway.
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("album")));
        QObject* whole = window->findChild<QObject*>(QStringLiteral("exportAlbumItem"));
        QObject* spread = window->findChild<QObject*>(QStringLiteral("exportSpreadItem"));
        QVERIFY(whole && spread);
        QTRY_VERIFY_WITH_TIMEOUT(whole->property("enabled").toBool(), test::kWaitMs);
        QVERIFY(spread->property("enabled").toBool());

        // The checks that follow do not wait: the call must return with the export still running
        // and both menu items already disabled.
        app->print()->exportAlbum({{"folder", m_dir->path() + QStringLiteral("/out")}});
        QVERIFY(app->print()->exporting());
        QVERIFY(!whole->property("enabled").toBool());
        QVERIFY(!spread->property("enabled").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!app->print()->exporting(), 60000);
        QVERIFY(whole->property("enabled").toBool());
        QVERIFY(spread->property("enabled").toBool());
    }

    // Album ▸ Export… writes every spread and the report; the export's card on
    // the history page goes with Remove, and stays gone in the saved project.
    void exportFromTheDialogAndForgetTheRecord()
    {
        auto app = appWithSmallAlbum(QStringLiteral("Book"));
        QVERIFY(app);
        const QString out = m_dir->path() + QStringLiteral("/print");

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, test::kWaitMs));
        QObject* dialog = openPrintDialog(window);
        QVERIFY(dialog);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        // The 2 in the segment's name agrees with the two JPEG files expected below.
        auto* all = item(content, "segment_All 2");
        QVERIFY(all && all->property("current").toBool());
        dialog->setProperty("folder", QUrl::fromLocalFile(out).toString());
        click(window, item(content, "exportButton"));
        // The history entry is waited for, not exporting(), which is also false before an export
        // has begun. Once the entry is there, the export must be over.
        QTRY_COMPARE_WITH_TIMEOUT(app->print()->history().size(), 1, 60000);
        QVERIFY(!app->print()->exporting());

        const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.filter(QStringLiteral(".jpg")).size(), 2);
        // Two pictures and the report.
        QCOMPARE(written.size(), 3);
        click(window, item(content, "closeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), test::kWaitMs);

        QTest::keyClick(window, Qt::Key_8, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(window->property("page").toString(), QStringLiteral("history"),
                                  test::kWaitMs);
        auto* page = window->findChild<QQuickItem*>(QStringLiteral("exportHistoryPage"));
        QVERIFY(page);
        QQuickItem* card = nullptr;
        // The assignment sits inside the condition, so the search is repeated until the card
        // exists and the pointer found last is kept.
        QTRY_VERIFY_WITH_TIMEOUT((card = item(page, "historyCard")), test::kWaitMs);
        QCOMPARE(text(card, "statusText"), QStringLiteral("Done"));
        // The report is not counted here: the summary says 2 files although the folder holds 3.
        QVERIFY(text(card, "summaryText").contains(QStringLiteral(" · 2 items · 2 files · ")));
        QVERIFY(item(card, "reportButton")->isVisible());
        click(window, item(card, "removeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!item(page, "historyCard"), test::kWaitMs);
        QVERIFY(app->print()->history().isEmpty());
        // Removing the record leaves the exported files where they are.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);

        const QString project = app->projectPath();
        // Saved before closing, so that the history read after reopening comes from the project
        // file without the removed record.
        QVERIFY(app->save());
        QVERIFY(app->closeProject());
        QVERIFY(app->openProject(project));
        QVERIFY(app->print()->history().isEmpty());
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("history")));
        QTRY_VERIFY_WITH_TIMEOUT(item(page, "emptyText")->isVisible(), test::kWaitMs);
        QVERIFY(!item(page, "historyCard"));
    }

    // A folder typed into "Export to" is where the export goes, typed into
    // an empty field or over one chosen before; typing it leaves the project
    // saved, as it changes nothing in it.
    void aFolderTypedIsWhereTheExportGoes_data()
    {
        QTest::addColumn<bool>("chosenBefore");
        QTest::newRow("typed") << false;
        QTest::newRow("typed over a chosen one") << true;
    }
    void aFolderTypedIsWhereTheExportGoes()
    {
        QFETCH(bool, chosenBefore);
        auto app = appWithSmallAlbum(QStringLiteral("Book"));
        QVERIFY(app);
        const QString chosen = m_dir->path() + QStringLiteral("/chosen");
        const QString typed = m_dir->path() + QStringLiteral("/Prints for Anna");

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
        QObject* dialog = openPrintDialog(window);
        QVERIFY(dialog);
        // Saving after the dialog has opened means that the "saved" state checked below can be
        // upset only by what is done from here on.
        QVERIFY(app->save());
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        if (chosenBefore) dialog->setProperty("folder", QUrl::fromLocalFile(chosen).toString());
        QQuickItem* field = item(content, "folderField");
        QVERIFY(field);
        // The click goes to the centre of the field, which means nothing until the layout has
        // given it a size.
        QTRY_VERIFY_WITH_TIMEOUT(field->isVisible() && field->width() > 0, test::kWaitMs);
        click(window, field);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), test::kWaitMs);
        // Selects a folder chosen before, so that the first key replaces it; in an empty field
        // there is nothing to select.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        // toLatin1() gives 0 for a character outside Latin-1, so the whole typed path, temporary
        // folder included, has to stay within it.
        for (const QChar key : typed)
            QTest::keyClick(window, key.toLatin1());
        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(app->saveState(), QStringLiteral("saved"));

        click(window, item(content, "exportButton"));
        QTRY_COMPARE_WITH_TIMEOUT(app->print()->history().size(), 1, 60000);
        QCOMPARE(QDir(typed).entryList(QDir::Files).filter(QStringLiteral(".jpg")).size(), 2);
        QVERIFY(!QDir(chosen).exists());
    }

  private:
    // The print dialog on the album, opened as Album ▸ Export… opens it; null
    // when it does not open.
    static QObject* openPrintDialog(QQuickWindow* window)
    {
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("album")));
        auto* exportItem = window->findChild<QObject*>(QStringLiteral("exportAlbumItem"));
        auto* dialog = window->findChild<QObject*>(QStringLiteral("printExportDialog"));
        // Triggering a disabled action does nothing, so the item must be enabled first. A timeout
        // makes qWaitFor return false, which leads to the null result.
        if (!exportItem || !dialog ||
            !QTest::qWaitFor([&] { return exportItem->property("enabled").toBool(); },
                             test::kWaitMs))
            return nullptr;
        // Triggers the action behind the menu item, which spares the test from opening the menu
        // itself.
        auto* action = exportItem->property("action").value<QObject*>();
        if (!action || !QMetaObject::invokeMethod(action, "trigger")) return nullptr;
        return QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, test::kWaitMs)
                   ? dialog
                   : nullptr;
    }

    static void click(QQuickWindow* window, QQuickItem* item)
    {
        // Catches null as well, so callers can hand over the result of item() unchecked.
        // mouseClick takes window coordinates, hence the mapping of the centre to the scene.
        QVERIFY(item && item->isVisible() && item->isEnabled());
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Delegates of repeaters hang in the item tree only, not the object tree.
    static QQuickItem* item(QQuickItem* in, const char* name)
    {
        // Goes depth first and returns the first match, so with several parts of one name the
        // earliest in the tree wins. The starting item itself is not compared.
        for (QQuickItem* child : in->childItems()) {
            if (child->objectName() == QLatin1String(name)) return child;
            if (QQuickItem* found = item(child, name)) return found;
        }
        return nullptr;
    }

    static QString text(QQuickItem* in, const char* name)
    {
        // A missing part gives an empty string, so a comparison with non-empty text fails cleanly
        // instead of dereferencing null.
        QQuickItem* found = item(in, name);
        return found ? found->property("text").toString() : QString();
    }
};

BREVO_TEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
