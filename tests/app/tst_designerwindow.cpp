#include "albumcontroller.h"
#include "appfixture.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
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

    // The layout-driven album as the user drives it: the wheel steps between
    // spreads, Ctrl+L and a click lay the spread out anew as one step, and a
    // double-click on a frame opens the spread for free editing.
    void theAlbumStepsByWheelTakesALayoutAndOpensForFreeEditing()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        for (const PhotoAsset& photo : app->session()->assets()) writePicture(photo.sourcePath);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        go(window, "album");
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = part(window, "albumPage")));
        QQuickItem* area = part(page, "canvasHolder");
        QQuickItem* canvas = part(page, "canvas");
        QQuickItem* strip = part(page, "layoutPicker");
        QVERIFY(area && canvas && strip);
        QTRY_VERIFY(area->width() > 0 && area->height() > 0);
        AlbumController* album = app->album();
        QCOMPARE(album->currentSpread(), 0);
        const auto centre = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };

        const auto turn = [&](int delta) {
            const QPoint at = centre(area);
            QWheelEvent notch(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &notch);
        };
        turn(-120);
        QCOMPARE(album->currentSpread(), 0);
        turn(-120);
        QCOMPARE(album->currentSpread(), 1);
        turn(120);
        turn(120);
        QCOMPARE(album->currentSpread(), 0);

        const UndoStack& undo = app->session()->undoStack();
        const int steps = undo.count();
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(strip->isVisible());
        QQuickItem* list = part(strip, "layoutList");
        QVERIFY(list);
        QQuickItem* cell = nullptr;
        QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell),
                                              Q_ARG(int, 0)) &&
                    cell && cell->width() > 0 && cell->height() > 0);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(cell));
        QTRY_VERIFY(!strip->isVisible());
        QCOMPARE(undo.count(), steps + 1);
        QCOMPARE(undo.label(steps), QStringLiteral("Apply Template"));

        const QList<AlbumLayer> layers = app->session()->album().spreads.first().layers;
        const auto frame = std::find_if(layers.begin(), layers.end(), [](const AlbumLayer& layer) {
            return layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty();
        });
        QVERIFY(frame != layers.end());
        QPointF middle;
        QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, middle),
                                  Q_ARG(double, frame->rect.center().x()),
                                  Q_ARG(double, frame->rect.center().y()));
        QTest::mouseDClick(window, Qt::LeftButton, {}, canvas->mapToScene(middle).toPoint());
        QTRY_VERIFY(page->property("freeEdit").toBool());
        QCOMPARE(album->property("selection").toStringList(), QStringList{frame->id});
        QVERIFY(page->property("panelOpen").toBool());
        QCOMPARE(undo.count(), steps + 1);
    }
};

QTEST_MAIN(TestDesignerWindow)
#include "tst_designerwindow.moc"
