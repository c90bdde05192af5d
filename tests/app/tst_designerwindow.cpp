#include "albumcontroller.h"
#include "appfixture.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <algorithm>

using namespace brevo;
using namespace brevo::apptest;

// The designer page in the real window on the real controller.
class TestDesignerWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    static QQuickItem* part(QObject* parent, const char* name)
    {
        return parent->findChild<QQuickItem*>(QLatin1String(name));
    }

    static void go(QQuickWindow* window, const char* page)
    {
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QString::fromLatin1(page)));
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void bothWorkspacesAreBuiltOnceAndKept()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        go(window, "album");
        go(window, "carousel");
        QPointer<QQuickItem> album = part(window, "albumPage");
        QPointer<QQuickItem> carousel = part(window, "carouselPage");
        QVERIFY(album && carousel);
        for (const char* page : {"library", "album", "carousel", "album"}) go(window, page);
        QCOMPARE(part(window, "albumPage"), album.data());
        QCOMPARE(part(window, "carouselPage"), carousel.data());
        QCOMPARE(window->findChildren<QQuickItem*>(QStringLiteral("canvas")).size(), 2);
    }

    void theCanvasShowsTheSpreadAndTheInspectorItsSelection()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        for (const PhotoAsset& photo : app->session()->assets()) writePicture(photo.sourcePath);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        go(window, "album");
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = part(window, "albumPage")));
        QQuickItem* canvas = part(page, "canvas");
        QQuickItem* document = part(page, "documentColumn");
        QQuickItem* selection = part(page, "selectionColumn");
        QVERIFY(canvas && document && selection);
        QTRY_VERIFY(canvas->width() > 0 && canvas->height() > 0);

        // The middle of the first page is paper, not the workspace around it.
        const auto paper = [&] {
            QPointF middle;
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, middle),
                                      Q_ARG(double, 25.0), Q_ARG(double, 40.0));
            const QColor c = window->grabWindow().pixelColor(canvas->mapToScene(middle).toPoint());
            return std::min({c.red(), c.green(), c.blue()});
        };
        // White paper; a level's rounding in the scene graph's blending is no fault.
        QTRY_VERIFY(paper() >= 250);

        QVERIFY(document->isVisible());
        QVERIFY(!selection->isVisible());
        const QString frameId = app->session()->album().spreads.first().layers.first().id;
        app->album()->select(frameId, false);
        QTRY_VERIFY(selection->isVisible());
        QVERIFY(!document->isVisible());
        app->album()->clearSelection();
        QTRY_VERIFY(document->isVisible());
    }
};

QTEST_MAIN(TestDesignerWindow)
#include "tst_designerwindow.moc"
