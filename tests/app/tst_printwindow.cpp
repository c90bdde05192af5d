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

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("album")));
        QObject* whole = window->findChild<QObject*>(QStringLiteral("exportAlbumItem"));
        QObject* spread = window->findChild<QObject*>(QStringLiteral("exportSpreadItem"));
        QVERIFY(whole && spread);
        QTRY_VERIFY_WITH_TIMEOUT(whole->property("enabled").toBool(), test::kWaitMs);
        QVERIFY(spread->property("enabled").toBool());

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
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("album")));
        auto* exportItem = window->findChild<QObject*>(QStringLiteral("exportAlbumItem"));
        QVERIFY(exportItem);
        QTRY_VERIFY_WITH_TIMEOUT(exportItem->property("enabled").toBool(), test::kWaitMs);
        auto* action = exportItem->property("action").value<QObject*>();
        QVERIFY(action && QMetaObject::invokeMethod(action, "trigger"));

        auto* dialog = window->findChild<QObject*>(QStringLiteral("printExportDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), test::kWaitMs);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        auto* all = item(content, "segment_All 2");
        QVERIFY(all && all->property("current").toBool());
        dialog->setProperty("folder", QUrl::fromLocalFile(out).toString());
        click(window, item(content, "exportButton"));
        QTRY_COMPARE_WITH_TIMEOUT(app->print()->history().size(), 1, 60000);
        QVERIFY(!app->print()->exporting());

        const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.filter(QStringLiteral(".jpg")).size(), 2);
        QCOMPARE(written.size(), 3);
        click(window, item(content, "closeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), test::kWaitMs);

        QTest::keyClick(window, Qt::Key_8, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(window->property("page").toString(), QStringLiteral("history"),
                                  test::kWaitMs);
        auto* page = window->findChild<QQuickItem*>(QStringLiteral("exportHistoryPage"));
        QVERIFY(page);
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = item(page, "historyCard")), test::kWaitMs);
        QCOMPARE(text(card, "statusText"), QStringLiteral("Done"));
        QVERIFY(text(card, "summaryText").contains(QStringLiteral(" · 2 items · 2 files · ")));
        QVERIFY(item(card, "reportButton")->isVisible());
        click(window, item(card, "removeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!item(page, "historyCard"), test::kWaitMs);
        QVERIFY(app->print()->history().isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);

        const QString project = app->projectPath();
        QVERIFY(app->save());
        QVERIFY(app->closeProject());
        QVERIFY(app->openProject(project));
        QVERIFY(app->print()->history().isEmpty());
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("history")));
        QTRY_VERIFY_WITH_TIMEOUT(item(page, "emptyText")->isVisible(), test::kWaitMs);
        QVERIFY(!item(page, "historyCard"));
    }

  private:
    static void click(QQuickWindow* window, QQuickItem* item)
    {
        QVERIFY(item && item->isVisible() && item->isEnabled());
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Delegates of repeaters hang in the item tree only, not the object tree.
    static QQuickItem* item(QQuickItem* in, const char* name)
    {
        for (QQuickItem* child : in->childItems()) {
            if (child->objectName() == QLatin1String(name)) return child;
            if (QQuickItem* found = item(child, name)) return found;
        }
        return nullptr;
    }

    static QString text(QQuickItem* in, const char* name)
    {
        QQuickItem* found = item(in, name);
        return found ? found->property("text").toString() : QString();
    }
};

BREVO_TEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
