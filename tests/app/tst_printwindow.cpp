#include "appfixture.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

using namespace brevo;
using namespace brevo::apptest;

// The album's export commands in the real main window while a print export runs.
class TestPrintWindow : public QObject, protected AppFixture
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("0.2.16"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }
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
        QTRY_VERIFY(whole->property("enabled").toBool());
        QVERIFY(spread->property("enabled").toBool());

        app->print()->exportAlbum({{"folder", m_dir->path() + QStringLiteral("/out")}});
        QVERIFY(app->print()->exporting());
        QVERIFY(!whole->property("enabled").toBool());
        QVERIFY(!spread->property("enabled").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!app->print()->exporting(), 60000);
        QVERIFY(whole->property("enabled").toBool());
        QVERIFY(spread->property("enabled").toBool());
    }
};

QTEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
