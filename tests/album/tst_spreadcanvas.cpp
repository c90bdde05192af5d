/*
 * Drives a SpreadCanvasItem through Qt Test and checks its view state, the pixels it paints and
 * what pointer input does to the album. A test builds a Rig, gives it an album with design(), and
 * then calls the canvas directly or sends mouse and wheel events to the rig's window. Positions
 * are written in millimetres on the spread and turned into pixels by Rig::px, which follows the
 * current zoom and pan, so design() and view changes come before it. Slots ending in _data fill a
 * table, and Qt Test runs the slot of the matching name once per row. Image loading and frame
 * drawing happen in the background, so tests that depend on them wait for a condition with a time
 * limit.
 */
#include "albumcontroller.h"
#include "albumops.h"
#include "projectrig.h"
#include "projectsession.h"
#include "skips.h"
#include "spreadcanvasitem.h"
#include "spreadpainter.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <atomic>
#include <cmath>
#include <memory>
#include <tuple>

using namespace brevo;

namespace
{
// Window and canvas share this size and the canvas sits at the window's origin, so window and
// canvas coordinates are the same. Several tests write 800 and 600 out as numbers and have to
// change along with it.
const QSize kItemSize(800, 600);
// The workspace colour the tests expect around the spread when they set none.
const QColor kDark(0x14, 0x15, 0x16);
// The colour that the marquee test blends over the workspace at 34/255.
const QColor kAccent(0xc8, 0xa4, 0x6c);
// The outline colour expected around a selected layer in layout mode.
const QColor kAmber(242, 194, 0);

// Any kind other than Text and Shape ends up as a frame. The rectangle is in millimetres on the
// spread and the rotation in degrees about the rectangle's centre. The asset is the id of a
// photograph, and leaving it out gives a layer with none.
AlbumLayer layer(AlbumLayer::Kind kind, const QRectF& rect, const QString& asset = {},
                 double rotation = 0)
{
    AlbumLayer made = kind == AlbumLayer::Text ? albumops::makeText(rect, QStringLiteral("Hi"))
                      : kind == AlbumLayer::Shape
                          ? albumops::makeShape(rect, QStringLiteral("rect"))
                          : albumops::makeFrame(rect);
    made.asset = asset;
    made.rotation = rotation;
    return made;
}

// Layers are given from the bottom up: a later one is painted over an earlier one. The fixed
// background gives the pixel checks a known colour, (32, 32, 32), that differs from the workspace.
AlbumSpread spreadOf(const QList<AlbumLayer>& layers)
{
    AlbumSpread spread = albumops::makeSpread();
    spread.background = QStringLiteral("#202020");
    spread.layers = layers;
    return spread;
}

// Compares channel by channel with the tolerance included, and ignores alpha. With the default of
// 6, red 40 matches 46 but not 47.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A project in a temporary folder, its controller and a canvas on it in an
// offscreen window of a fixed size.
struct Rig : test::ProjectRig {
    // Whether a frame was drawn on a thread of Qt's own, an object of that
    // thread, made there, and what the window's end learns through it.
    std::atomic<bool> offThread{false};
    // Counts the times the scene was synchronised for a frame. It is atomic because a threaded
    // render loop raises it on the render thread while the GUI thread reads it.
    std::atomic<int> syncs{0};
    // The value of syncs at the moment the posted call ran on the render thread; -1 means that it
    // has not run yet. Zero or more therefore tells the waiting GUI thread that the call is
    // through.
    std::atomic<int> syncsSeen{-1};
    // Members are destroyed in reverse order of declaration, so canvas and window go before the
    // album and before this object. Moving it below the window would delete it while the render
    // thread may still run events for it.
    std::unique_ptr<QObject> renderThreadObject;
    AlbumController album;
    QQuickWindow window;
    SpreadCanvasItem canvas;

    Rig()
    {
        window.resize(kItemSize);
        canvas.setParentItem(window.contentItem());
        canvas.setSize(kItemSize);
        // The direct connection runs the lambda on the thread that draws, so the QObject made in
        // it belongs to that thread. A default connection would queue the call to the window's own
        // thread, and the check for a different thread could then not succeed. The offThread test
        // makes this happen at most once.
        QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window,
            [this] {
                if (QThread::currentThread() == window.thread() || offThread) return;
                renderThreadObject = std::make_unique<QObject>();
                offThread = true;
            },
            Qt::DirectConnection);
        // Direct for the same reason: the count has to rise during the synchronisation itself, not
        // later when the GUI thread gets round to a queued call.
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window, [this] { ++syncs; },
            Qt::DirectConnection);
    }
    ~Rig()
    {
        // Users are detached before what they use: the canvas lets go of the controller, the
        // controller lets go of the session, and then the jobs in the global pool are waited out.
        // The session belongs to the base class and so outlives the members declared here.
        canvas.setController(nullptr);
        album.setContext(nullptr, nullptr, thumbnails);
        QThreadPool::globalInstance()->waitForDone();
        // Qt 6.4's software render thread misses the end of its window when
        // that comes while the thread is awake, and the window's destructor
        // then waits for it for ever. The thread runs the events posted to
        // its objects after each frame, just before it sleeps: the window
        // goes once the thread has run one after a frame with no frame since.
        if (offThread && !QTest::qWaitFor([this] { return renderThreadSleeps(); }, 120000))
            qWarning("The render thread did not come to rest.");
    }

    // Posts a call to the render thread, asks for a frame and waits until the call has run. The
    // result is true only if no further synchronisation took place after the call noted the count.
    // If it noted 7 and syncs is 8 by now, the thread was awake again, so this gives false and the
    // destructor tries once more.
    bool renderThreadSleeps()
    {
        syncsSeen = -1;
        QMetaObject::invokeMethod(
            renderThreadObject.get(), [this] { syncsSeen = syncs.load(); }, Qt::QueuedConnection);
        // Without a new frame an idle render thread would have no occasion to run the posted call,
        // and the wait below would last its full time.
        window.update();
        return QTest::qWaitFor([this] { return syncsSeen.load() >= 0; }, 120000) &&
               syncsSeen.load() == syncs.load();
    }

    // The project's album with these spreads, shown on the canvas.
    void design(const QList<AlbumSpread>& spreads, const std::function<void(Album&)>& shape = {})
    {
        session->ensureAlbum();
        // Once the canvas shows the project, its document stores the change.
        const bool open = album.session() == session.get();
        // On the first call the controller does not hold the session yet, so the album goes
        // straight into the session. On later calls the change starts from the controller's own
        // copy and goes back through it.
        Album value = open ? album.beginChange() : session->album();
        value.spreads = spreads;
        if (shape) shape(value);
        QVERIFY((open ? album.change(value, QStringLiteral("Design"))
                      : session->setAlbum(value, QStringLiteral("Design")))
                    .ok);
        // The controller gets its session before the canvas gets the controller, so the canvas
        // meets a controller that already has an album.
        album.setContext(session.get(), nullptr, thumbnails);
        canvas.setController(&album);
    }

    // A photograph whose file holds a picture of one colour.
    QString photo(const QString& name, const QColor& colour = QColor(40, 120, 200))
    {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(colour);
        PhotoAsset asset = photoAt(name);
        asset.format = QStringLiteral("png");
        asset.width = picture.width();
        asset.height = picture.height();
        return addPhoto(asset, picture);
    }

    // Two overlapping photographs, blue under orange, with a turned shape
    // between them; gives the photographs' ids.
    std::pair<QString, QString> designOverlapping(const std::function<void(Album&)>& shape = {})
    {
        const QString a = photo("a.png", QColor(40, 120, 200));
        const QString b = photo("b.png", QColor(220, 90, 30));
        // In millimetres the photographs share the area from (110, 70) to (140, 120). Layer 0 is
        // the blue photograph, 1 the shape and 2 the orange photograph; tests pick them by these
        // numbers.
        design({spreadOf({layer(AlbumLayer::Frame, QRectF(40, 40, 100, 80), a),
                          layer(AlbumLayer::Shape, QRectF(150, 60, 50, 50), {}, 20),
                          layer(AlbumLayer::Frame, QRectF(110, 70, 100, 80), b)})},
               shape);
        return {a, b};
    }

    // Goes by the position in the current spread's stacking order, 0 being the lowest. There must
    // be a current spread with that many layers.
    QString layerId(int index) const { return album.spread()->layers.at(index).id; }
    const AlbumLayer& layerAt(int index) const { return album.spread()->layers.at(index); }

    // whole: through a painter that clips, which the canvas paints whole
    // instead of from its picture of what stays in place.
    QImage painted(bool whole = false)
    {
        QImage image(kItemSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        if (whole) painter.setClipRect(QRect(QPoint(), kItemSize));
        canvas.paint(&painter);
        return image;
    }
    QColor pixel(const QImage& image, const QPointF& at) const
    {
        // Rounds to the nearest whole pixel, so a sample may lie up to half a pixel off in each
        // direction. Checks at thin lines have to allow for that.
        return image.pixelColor(at.toPoint());
    }
    // Millimetres on the spread to pixels in the canvas, with the zoom and pan of the moment. A
    // point worked out before a zoom is out of date after it.
    QPointF px(const QPointF& mm) const { return canvas.fromSpread(mm.x(), mm.y()); }

    // Pointer events are delivered through the window, so tests that press or drag call this first
    // and give up if the window does not appear in time.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window, test::kWaitMs);
    }
    void press(const QPointF& at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(&window, button, mods, at.toPoint());
    }
    void move(const QPointF& at, Qt::KeyboardModifiers mods = {})
    {
        // Passes no button, although drags use it too: the press sent before it is what began the
        // gesture.
        QTest::mouseEvent(QTest::MouseMove, &window, Qt::NoButton, mods, at.toPoint());
    }
    void release(const QPointF& at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseRelease(&window, button, mods, at.toPoint());
    }
    // Gives whether anything in the window took the event. The angle is in eighths of a degree, so
    // 120 is one notch of a common wheel.
    bool wheel(QPoint angle, Qt::KeyboardModifiers mods = {})
    {
        const QPointF at(400, 300);
        QWheelEvent event(at, window.mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        // A new event counts as accepted, so without this line the result would be true even if
        // nobody handled it.
        event.setAccepted(false);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }
};

// Six spreads of two photographs each, every photograph on one spread only.
QList<AlbumSpread> sixSpreads(Rig& rig)
{
    QList<AlbumSpread> spreads;
    for (int s = 0; s < 6; ++s) {
        QList<AlbumLayer> frames;
        for (int i = 0; i < 2; ++i)
            frames << layer(AlbumLayer::Frame, QRectF(20 + 120 * i, 20, 100, 80),
                            rig.photo(QStringLiteral("s%1-%2.png").arg(s).arg(i),
                                      QColor::fromHsv(s * 50, 200, 120 + 60 * i)));
        spreads << spreadOf(frames);
    }
    return spreads;
}

// Whether every photograph of spread index has its canvas picture loaded.
bool spreadReady(const Rig& rig, int index)
{
    for (const AlbumLayer& frame : rig.album.album().spreads.at(index).layers)
        if (!rig.album.imageReady(frame.asset, index)) return false;
    return true;
}

// The canvas shown on spread index of six, once the spreads beside it are in.
bool restOn(Rig& rig, int index)
{
    rig.design(sixSpreads(rig));
    rig.album.setCurrentSpread(index);
    return rig.show() &&
           QTest::qWaitFor(
               [&] { return spreadReady(rig, index - 1) && spreadReady(rig, index + 1); },
               test::kWaitMs);
}

// Catches what the canvas above it leaves unaccepted.
class Underlay : public QQuickItem
{
  public:
    int presses = 0;
    explicit Underlay(QQuickItem* parent) : QQuickItem(parent)
    {
        // A QQuickItem accepts no mouse buttons by default and would not be offered the presses at
        // all.
        setAcceptedMouseButtons(Qt::AllButtons);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};
} // namespace

// The tests are private slots because Qt Test finds them by name through the meta-object. They
// share no state: a test builds its own Rig on its stack, so they can be run singly and in any
// order.
class TestSpreadCanvas : public QObject
{
    Q_OBJECT

  private slots:
    // Runs once before the tests. The graphics API has to be chosen before the first QQuickWindow
    // exists, which is why it is set here and not in Rig.
    void initTestCase()
    {
        // Software unless a graphics API is asked for (OpenGL under Xvfb).
        if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // --- view ---

    void withoutAlbumShowsWorkspaceOnly_data()
    {
        QTest::addColumn<bool>("controller");
        QTest::newRow("no controller") << false;
        QTest::newRow("controller without album") << true;
    }
    void withoutAlbumShowsWorkspaceOnly()
    {
        QFETCH(bool, controller);
        Rig rig;
        if (controller) rig.canvas.setController(&rig.album);
        // With no album there is nothing to fit, so the view falls back to 100 percent and to one
        // pixel per unit with no offset: (10, 20) maps to itself.
        QCOMPARE(rig.canvas.scalePercent(), 100.0);
        QCOMPARE(rig.canvas.toSpread(10, 20), QPointF(10, 20));
        const QImage image = rig.painted();
        // The samples include two corners and a point near the left edge, so a ruler band or a
        // spread drawn without an album would show up.
        for (const QPoint at : {QPoint(0, 0), QPoint(5, 300), QPoint(400, 300), QPoint(799, 599)})
            QCOMPARE(image.pixelColor(at), kDark);
    }

    // The rows pin the zoom's range, 0.25 to 16, and the rule that a call which leaves the zoom
    // alone emits nothing. From 16, a factor of 1.25 would give 20, is held at 16 and stays
    // silent. A factor of zero or less is ignored.
    void zoomChanges_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("call");
        QTest::addColumn<double>("argument");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("emitted");
        QTest::newRow("zoomBy 0") << 1.0 << "zoomBy" << 0.0 << 1.0 << 0;
        QTest::newRow("zoomBy negative") << 1.0 << "zoomBy" << -2.0 << 1.0 << 0;
        QTest::newRow("zoomBy past the top") << 16.0 << "zoomBy" << 1.25 << 16.0 << 0;
        QTest::newRow("setZoom below") << 4.0 << "setZoom" << 0.1 << 0.25 << 1;
        QTest::newRow("setZoom above") << 1.0 << "setZoom" << 40.0 << 16.0 << 1;
    }
    void zoomChanges()
    {
        QFETCH(double, start);
        QFETCH(QString, call);
        QFETCH(double, argument);
        QFETCH(double, zoom);
        QFETCH(int, emitted);
        Rig rig;
        rig.design({spreadOf({})});
        rig.canvas.zoomBy(start, 700, 500); // with a pan to lose when zooming out
        // Set up after the starting zoom, so that only the call under test is counted.
        QSignalSpy view(&rig.canvas, &SpreadCanvasItem::viewChanged);
        if (call == QLatin1String("zoomBy"))
            rig.canvas.zoomBy(argument);
        else
            rig.canvas.setZoom(argument);
        QCOMPARE(rig.canvas.zoom(), zoom);
        QCOMPARE(view.count(), emitted);
        // At a zoom of 1 or less the pan goes back to zero. The row from 4 down to 0.25 exercises
        // this, as its start zooms about a point off the centre and so leaves a pan.
        if (zoom <= 1) QCOMPARE(rig.canvas.pan(), QPointF());
    }

    void zoomKeepsThePointUnderTheAnchor()
    {
        Rig rig;
        rig.design({spreadOf({})});
        // Off the middle of the 800 by 600 canvas on purpose: zooming about the middle could pass
        // without any pan being worked out.
        const QPointF anchor(520, 240);
        const QPointF before = rig.canvas.toSpread(anchor.x(), anchor.y());
        rig.canvas.zoomBy(2.5, anchor.x(), anchor.y());
        const QPointF after = rig.canvas.toSpread(anchor.x(), anchor.y());
        QVERIFY(std::abs(before.x() - after.x()) < 1e-9 && std::abs(before.y() - after.y()) < 1e-9);
        QVERIFY(rig.canvas.pan() != QPointF());
        // 2.5 times 0.2 is 0.5, which is below 1, so the pan is dropped and the anchor is no
        // longer kept.
        rig.canvas.zoomBy(0.2, anchor.x(), anchor.y());
        QCOMPARE(rig.canvas.pan(), QPointF());
    }

    void zoomToPercentGivesPrintPixels()
    {
        Rig rig;
        rig.design({spreadOf({})}, [](Album& a) { a.dpi = 300; });
        rig.canvas.zoomToPercent(100);
        // At 100 percent one pixel of the print covers one pixel on screen. An inch is 25.4 mm, so
        // 300 dpi comes to about 11.81 pixels per millimetre.
        QVERIFY(std::abs(rig.canvas.pixelsPerMm() - 300 / 25.4) < 1e-9);
        QVERIFY(std::abs(rig.canvas.scalePercent() - 100) < 1e-9);
    }

    void resetViewAlwaysEmits()
    {
        Rig rig;
        QSignalSpy view(&rig.canvas, &SpreadCanvasItem::viewChanged);
        // The view is already at rest here and there is no album, yet the signal is still
        // expected. This differs from the zoom calls, which stay silent when nothing changes.
        rig.canvas.resetView();
        QCOMPARE(view.count(), 1);
    }

    // Slide and count are both brought into range first. With five slides, slide 7 becomes 4, and
    // of the three asked for only one is left, so the centre is 4.5 pages. Slide 1 with two pages
    // covers 1 to 3, centre 2.0.
    void showSlideCentresItsPages_data()
    {
        QTest::addColumn<int>("slide");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("centrePages");
        QTest::newRow("past the end shows the last alone") << 7 << 3 << 4.5;
        QTest::newRow("before the start shows the first") << -2 << 1 << 0.5;
        QTest::newRow("two from the second") << 1 << 2 << 2.0;
    }
    void showSlideCentresItsPages()
    {
        QFETCH(int, slide);
        QFETCH(int, count);
        QFETCH(double, centrePages);
        Rig rig;
        rig.design({spreadOf({})}, [](Album& a) {
            a.kind = QStringLiteral("carousel");
            a.spread = false;
            a.slides = 5;
        });
        rig.canvas.showSlide(slide, count);
        const double page = rig.album.album().pageWidthMm;
        QVERIFY(rig.canvas.zoom() > 1);
        // The ruler takes 18 pixels on the left, so the middle of the remaining room is 18 + 782 /
        // 2 = 409, not 400.
        QVERIFY(std::abs(rig.px({centrePages * page, 0}).x() - (18 + (800 - 18) / 2.0)) < 1e-6);
        // The pages shown fill the room beside the rulers and margins.
        const int shown = std::clamp(count, 1, 5 - std::clamp(slide, 0, 4));
        const double widthPx = rig.px({page * shown, 0}).x() - rig.px({0, 0}).x();
        QVERIFY(widthPx <= 800 - 18 - 72 + 1e-6);
    }

    void rulersTakeEighteenPixels()
    {
        Rig rig;
        rig.design({spreadOf({})});
        const Album& a = rig.album.album();
        // Two facing pages with the bleed at both outer edges. Scale times this width is the
        // spread's width on screen, and it grows by exactly the ruler's 18 pixels when the rulers
        // go. This relies on the width, not the height, limiting the fit for this album and
        // canvas.
        const double wide = 2 * a.pageWidthMm + 2 * a.bleedMm;
        const double on = rig.canvas.pixelsPerMm() * wide;
        rig.canvas.setShowRulers(false);
        const double off = rig.canvas.pixelsPerMm() * wide;
        QVERIFY(std::abs(off - on - 18) < 1e-9);
    }

    // A glide needs animation switched on, an album that is not a carousel, and an earlier spread
    // to glide from. Each of the last three rows takes away one of these.
    void glides_data()
    {
        QTest::addColumn<bool>("animate");
        QTest::addColumn<bool>("carousel");
        QTest::addColumn<bool>("followedFirst");
        QTest::addColumn<bool>("glides");
        QTest::newRow("album") << true << false << true << true;
        QTest::newRow("animation off") << false << false << true << false;
        QTest::newRow("carousel") << true << true << true << false;
        QTest::newRow("nothing followed yet") << true << false << false << false;
    }
    void glides()
    {
        QFETCH(bool, animate);
        QFETCH(bool, carousel);
        QFETCH(bool, followedFirst);
        QFETCH(bool, glides);
        Rig rig;
        rig.canvas.setAnimateSpreads(animate);
        rig.design({spreadOf({}), spreadOf({}), spreadOf({}), spreadOf({})}, [&](Album& a) {
            if (carousel) a.kind = QStringLiteral("carousel");
        });
        if (followedFirst) rig.album.setCurrentSpread(2);
        // -1 stands for no spread followed yet. The canvas takes note of a spread when the current
        // one changes, not when the album is first set.
        QCOMPARE(rig.canvas.shownSpread(), followedFirst ? 2 : -1);
        rig.album.setCurrentSpread(3);
        QCOMPARE(rig.canvas.shownSpread(), 3);
        // While a glide runs the transition lies below 1, and 1 means at rest. It is read right
        // after the change, before the animation has had time to finish.
        QCOMPARE(rig.canvas.transition() < 1, glides);
        if (!glides) {
            QCOMPARE(rig.canvas.glideFrom(), -1);
            return;
        }
        const QVariantAnimation* glide = rig.canvas.glideAnimation();
        QCOMPARE(glide->duration(), 620);
        QCOMPARE(glide->easingCurve().type(), QEasingCurve::OutQuart);
        QCOMPARE(rig.canvas.glideFrom(), 2);
        QCOMPARE(rig.canvas.glideDirection(), 1);
        // Turning back in the middle of a glide starts a new one from the spread just reached:
        // from 3, direction -1, and the transition back at 0 instead of running on.
        rig.album.setCurrentSpread(2);
        QCOMPARE(rig.canvas.glideFrom(), 3);
        QCOMPARE(rig.canvas.glideDirection(), -1);
        QCOMPARE(rig.canvas.transition(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.canvas.transition(), 1.0, test::kWaitMs);
        // The spread left behind is forgotten once the glide ends, so it is not painted any
        // longer.
        QCOMPARE(rig.canvas.glideFrom(), -1);
    }

    // --- painting ---

    void turnedLayerOutline_data()
    {
        QTest::addColumn<bool>("freeEdit");
        QTest::newRow("free editing") << true;
        QTest::newRow("layout mode") << false;
    }
    void turnedLayerOutline()
    {
        QFETCH(bool, freeEdit);
        Rig rig;
        const QRectF r(100, 60, 120, 80);
        rig.design({spreadOf({layer(AlbumLayer::Frame, r, {}, 30)})});
        rig.album.select(rig.layerId(0), false);
        rig.canvas.setFreeEdit(freeEdit);
        const QImage image = rig.painted();
        // A turn about the rectangle's centre; the last call applies to a point first, so it reads
        // from the bottom up. The centre is (160, 100), and the top right corner (220, 60) lands
        // at about (231.96, 95.36).
        QTransform turn;
        turn.translate(r.center().x(), r.center().y());
        turn.rotate(30);
        turn.translate(-r.center().x(), -r.center().y());
        const double ppm = rig.canvas.pixelsPerMm();
        if (freeEdit) {
            // Handles sit on the turned corners, not on the upright ones.
            QCOMPARE(rig.pixel(image, rig.px(turn.map(r.topRight()))), QColor(Qt::white));
            QCOMPARE(rig.pixel(image, rig.px(turn.map(r.bottomLeft()))), QColor(Qt::white));
            QVERIFY(rig.pixel(image, rig.px(r.topRight())) != QColor(Qt::white));
            // The rotation knob stands 26 screen pixels above the top edge at any zoom, hence the
            // division by pixels per millimetre. It is worked out upright and then turned with the
            // layer.
            const QPointF knob = turn.map(QPointF(r.center().x(), r.top() - 26 / ppm));
            QCOMPARE(rig.pixel(image, rig.px(knob)), QColor(Qt::white));
        } else {
            // A pixel and a half inside the left edge, to land on the outline's stroke. The wide
            // tolerance of 40 leaves room for antialiasing.
            const QPointF edge = rig.px(QPointF(r.left(), r.center().y())) + QPointF(1.5, 0);
            QVERIFY(near(rig.pixel(image, edge), kAmber, 40));
            QVERIFY(!near(rig.pixel(image, rig.px(turn.map(r.topRight()))), kAmber, 60));
            QVERIFY(rig.pixel(image, rig.px(turn.map(r.topRight()))) != QColor(Qt::white));
        }
    }

    void groupHasBoxHandlesAndNoRotation()
    {
        Rig rig;
        rig.design({spreadOf({layer(AlbumLayer::Shape, QRectF(40, 40, 60, 60)),
                              layer(AlbumLayer::Shape, QRectF(160, 120, 60, 60))})});
        rig.album.setSelection({rig.layerId(0), rig.layerId(1)});
        const QImage image = rig.painted();
        // The box around both layers: x from 40 to 220 and y from 40 to 180, so 180 by 140. The
        // handles belong to this box and not to the single layers.
        const QRectF box(40, 40, 180, 140);
        for (const QPointF& corner :
             {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight(),
              QPointF(box.center().x(), box.top()), QPointF(box.right(), box.center().y())})
            QCOMPARE(rig.pixel(image, rig.px(corner)), QColor(Qt::white));
        // No rotation handle above the group, nor on the single layers.
        const double ppm = rig.canvas.pixelsPerMm();
        for (const double x : {box.center().x(), 70.0, 190.0})
            QVERIFY(!near(rig.pixel(image, rig.px(QPointF(x, 40 - 26 / ppm))), Qt::white, 40));
    }

    void snapLinesWhileSnapping_data()
    {
        QTest::addColumn<bool>("snapping");
        QTest::newRow("snapping") << true;
        QTest::newRow("not snapping") << false;
    }
    void snapLinesWhileSnapping()
    {
        QFETCH(bool, snapping);
        Rig rig;
        rig.design({spreadOf({layer(AlbumLayer::Shape, QRectF(40, 40, 60, 60)),
                              layer(AlbumLayer::Shape, QRectF(160, 140, 60, 60))})});
        rig.album.setSnapping(snapping);
        rig.album.select(rig.layerId(1), false);
        rig.album.beginGesture();
        // 160 - 119 leaves the left edge at 41, one millimetre from the other layer's edge at 40.
        // The gesture is left open because the line is looked for while the move is under way.
        rig.album.moveBy(-119, 0, true); // the left edge comes within reach of x = 40
        const QImage image = rig.painted();
        // Down the line below both layers, one device pixel wide.
        const QPointF at = rig.px(QPointF(40, 230));
        int pink = 0;
        // The line's position rounds to a whole pixel, so its neighbours are searched too. A pixel
        // counts as pink when red exceeds green by more than 60 and blue exceeds it by more than
        // 30.
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(at.toPoint() + QPoint(dx, 0));
            if (c.red() - c.green() > 60 && c.blue() - c.green() > 30) ++pink;
        }
        QCOMPARE(pink > 0, snapping);
    }

    void slideNumbersNeedRoomAbove_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("shown");
        QTest::newRow("30 px above") << 30.0 << true;
        QTest::newRow("20 px above") << 20.0 << false;
    }
    void slideNumbersNeedRoomAbove()
    {
        QFETCH(double, margin);
        QFETCH(bool, shown);
        Rig rig;
        rig.design({spreadOf({})}, [](Album& a) {
            a.kind = QStringLiteral("carousel");
            a.spread = false;
            a.slides = 3;
            a.bleedMm = 3;
            a.pageWidthMm = 254;
            a.pageHeightMm = 254;
        });
        // Height-fitted without rulers: the room above the bleed is the margin.
        rig.canvas.setSize(QSizeF(3000, 300));
        rig.canvas.setShowRulers(false);
        rig.canvas.setMargin(margin);
        QImage image(3000, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        rig.canvas.paint(&painter);
        painter.end();
        // The middle of the first page, where its number is looked for.
        const QPointF firstPage = rig.px({254 / 2.0, 0});
        // Above the carousel's shadow, which reaches 12 px over the canvas.
        int ink = 0;
        // For a margin of 30 this scans rows 0 to 16, for 20 rows 0 to 6, over 40 columns about
        // the page's middle. Any pixel that is not workspace counts as ink.
        for (int y = 0; y < int(margin) - 13; ++y)
            for (int x = int(firstPage.x()) - 20; x < int(firstPage.x()) + 20; ++x)
                ink += image.pixelColor(x, y) != kDark;
        QCOMPARE(ink > 0, shown);
    }

    // The band has to stand out from the workspace: lighter on a dark one, darker on a white one.
    void rulerBandFollowsWorkspace_data()
    {
        QTest::addColumn<QColor>("workspace");
        QTest::addColumn<bool>("lighter");
        QTest::newRow("dark") << kDark << true;
        QTest::newRow("white") << QColor(Qt::white) << false;
    }
    void rulerBandFollowsWorkspace()
    {
        QFETCH(QColor, workspace);
        QFETCH(bool, lighter);
        Rig rig;
        rig.design({spreadOf({})});
        rig.canvas.setWorkspaceColor(workspace);
        const QImage image = rig.painted();
        // Row 1 lies inside the 18 pixel ruler. Row 30, sampled below, lies between the ruler and
        // the spread and must show the plain workspace.
        const QColor band = image.pixelColor(400, 1);
        QVERIFY(band != workspace);
        QCOMPARE(band.lightness() > workspace.lightness(), lighter);
        QCOMPARE(image.pixelColor(400, 30), workspace);
    }

    // A gesture step repaints around the moving layers over a picture of the
    // rest; what shows must not differ from a whole paint anywhere.
    void gestureStepsPaintLikeAWholePaint_data()
    {
        QTest::addColumn<int>("moving");
        QTest::addColumn<bool>("loadedFirst");
        QTest::newRow("lower photograph slides under the upper") << 0 << true;
        QTest::newRow("upper photograph slides over the lower") << 1 << true;
        QTest::newRow("turned shape between them") << 2 << true;
        QTest::newRow("photographs arrive during the gesture") << 0 << false;
    }
    void gestureStepsPaintLikeAWholePaint()
    {
        QFETCH(int, moving);
        QFETCH(bool, loadedFirst);
        Rig rig;
        QString a, b;
        std::tie(a, b) = rig.designOverlapping();
        rig.album.setSnapping(false);
        // Maps the table's numbers to layers: 0 is the lower photograph, 1 the upper one and 2 the
        // shape between them in the stacking.
        const QStringList order = {rig.layerId(0), rig.layerId(2), rig.layerId(1)};
        const auto loaded = [&] {
            return !rig.album.imageFor(a).isNull() && !rig.album.imageFor(b).isNull();
        };
        if (loadedFirst) QTRY_VERIFY_WITH_TIMEOUT(loaded(), test::kWaitMs);
        rig.album.select(order.at(moving), false);
        rig.album.beginGesture();
        for (const QPointF step : {QPointF(12, 6), QPointF(40, 18), QPointF(75, 30)}) {
            rig.album.moveBy(step.x(), step.y(), false);
            // Comparing two QImages demands that every pixel be equal, with no tolerance. A strip
            // left unpainted behind the moving layer would fail here.
            QCOMPARE(rig.painted(), rig.painted(true));
        }
        // A photograph that arrives in the middle of a gesture must also reach the stored picture
        // of the layers that stay in place, or the partial paint would go on showing the old
        // state.
        if (!loadedFirst) {
            QTRY_VERIFY_WITH_TIMEOUT(loaded(), test::kWaitMs);
            QCOMPARE(rig.painted(), rig.painted(true));
        }
        rig.album.endGesture(QStringLiteral("Move"));
        // Checked again after the gesture, when no layer is moving and a picture kept from the
        // last step would be out of date.
        QCOMPARE(rig.painted(), rig.painted(true));
    }

    // The window shows the canvas in pieces, of which only those that change
    // are painted again; together they must show what one whole paint shows.
    void windowShowsWhatPaintPaints_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("upper photograph dragged onto a snap line") << QStringLiteral("snap");
        QTest::newRow("lower photograph dragged under the upper") << QStringLiteral("under");
        QTest::newRow("marquee over a selected group") << QStringLiteral("marquee");
        QTest::newRow("carousel with slide numbers") << QStringLiteral("carousel");
        QTest::newRow("zoomed in, selection under the rulers") << QStringLiteral("zoomed");
    }
    void windowShowsWhatPaintPaints()
    {
        QFETCH(QString, scene);
        Rig rig;
        QString a, b;
        std::tie(a, b) = rig.designOverlapping([&](Album& album) {
            if (scene != QLatin1String("carousel")) return;
            album.kind = QStringLiteral("carousel");
            album.spread = false;
            album.slides = 3;
        });
        // The pictures are awaited first; one arriving between the grab and the comparison paint
        // would make them differ for no fault of the drawing.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.album.imageFor(a).isNull() && !rig.album.imageFor(b).isNull(),
                                 test::kWaitMs);
        QVERIFY(rig.show());
        // The first short move takes the pointer past the drag threshold, the second goes to the
        // target. The button stays down, so what follows is compared in mid-gesture.
        const auto drag = [&](const QPointF& fromMm, const QPointF& byMm,
                              Qt::KeyboardModifiers mods = {}) {
            const QPointF from = rig.px(fromMm);
            rig.press(from, Qt::LeftButton, mods);
            rig.move(from + QPointF(6, 4), mods);
            rig.move(rig.px(fromMm + byMm), mods);
        };
        if (scene == QLatin1String("snap")) {
            // Its left edge comes to rest beside the lower photograph's.
            drag({160, 110}, {-69.7, 0.4});
            QVERIFY(!rig.album.snapGuides().xs.isEmpty());
        } else if (scene == QLatin1String("under")) {
            // The point (60, 60) lies in the lower photograph but outside the upper one, which
            // starts at (110, 70), so the press takes the lower.
            drag({60, 60}, {45, 25});
        } else if (scene == QLatin1String("marquee")) {
            rig.album.setSelection({rig.layerId(0), rig.layerId(2)});
            drag({20, 20}, {100, 80}, Qt::ShiftModifier);
        } else if (scene == QLatin1String("zoomed")) {
            // Zooms about a point just inside the lower photograph's corner at (40, 40), which
            // brings the selection frame close to the rulers.
            rig.canvas.zoomBy(3, rig.px({45, 45}).x(), rig.px({45, 45}).y());
            rig.album.select(rig.layerId(0), false);
        }

        // Pixels that differ between the window and a whole paint.
        const auto differences = [&] {
            const QImage shown = rig.window.grabWindow().convertToFormat(QImage::Format_RGB32);
            QImage painted(shown.size(), QImage::Format_RGB32);
            QPainter painter(&painted);
            // A painter on an image starts without smooth pixmap scaling, so the hints are set to
            // match the drawing in the window. The remaining difference allowed is 2 per channel.
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            rig.canvas.paint(&painter);
            painter.end();
            int differ = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    differ += !near(shown.pixelColor(x, y), painted.pixelColor(x, y), 2);
            return differ;
        };
        QCOMPARE(differences(), 0);
        // A step on: no piece may keep what the last frame showed.
        rig.move(rig.px({120, 100}),
                 scene == QLatin1String("marquee") ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(differences(), 0);
        rig.release(rig.px({20, 20}));
    }

    void photographShowsOnceItsFileIsBack()
    {
        Rig rig;
        const QString a = rig.photo("a.png", QColor(40, 120, 200));
        const QString file = rig.session->assets().last().sourcePath;
        // The file goes away before the album is designed, so the first attempt to load it cannot
        // succeed.
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
        const QRectF r(60, 60, 100, 80);
        rig.design({spreadOf({layer(AlbumLayer::Frame, r, a)})});
        // Paints the canvas anew at each call, so the wait below also covers what the canvas does
        // about a missing picture when it is painted.
        const auto centre = [&] { return rig.pixel(rig.painted(), rig.px(r.center())); };
        QVERIFY(!near(centre(), QColor(40, 120, 200)));
        QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(), QColor(40, 120, 200)), test::kWaitMs);
    }

    // The painter needs no window: the photograph shows in its frame, the
    // spread's background beside it and the workspace around the spread.
    void painterNeedsNoWindow()
    {
        SpreadPainter painter;
        // The scene is filled by hand with what the painter needs: the album, the view and the
        // loaded pictures by asset id.
        SpreadScene& scene = painter.scene();
        scene.size = QSizeF(500, 300);
        scene.hasAlbum = true;
        scene.album.pageWidthMm = scene.album.pageHeightMm = 100;
        scene.album.bleedMm = 0;
        scene.album.spreads = {
            spreadOf({layer(AlbumLayer::Frame, QRectF(20, 20, 60, 40), QStringLiteral("a"))})};
        scene.spread = scene.shown = 0;
        // At 2 pixels per millimetre from (50, 50), the two pages of 100 mm cover x from 50 to 450
        // and y from 50 to 250. The frame covers x from 90 to 210 and y from 90 to 170.
        scene.view.ppm = 2;
        scene.view.origin = QPointF(50, 50);
        scene.view.width = 200;
        scene.view.height = 100;
        scene.view.across = 2;
        scene.rulers = false;
        scene.workspace = kDark;
        QImage photo(120, 80, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        scene.images.insert(QStringLiteral("a"), photo);

        QImage canvas(500, 300, QImage::Format_RGB32);
        QPainter on(&canvas);
        painter.paint(on);
        on.end();
        // Back in millimetres, (150, 140) is (50, 45), inside the frame, and (300, 140) is (125,
        // 45), on the empty second page. The point (20, 20) lies outside the spread.
        QVERIFY(near(canvas.pixelColor(150, 140), QColor(40, 120, 200)));
        QVERIFY(near(canvas.pixelColor(300, 140), QColor(0x20, 0x20, 0x20)));
        QCOMPARE(canvas.pixelColor(20, 20), kDark);
    }

    // Once a spread's photographs are in, those of the spreads beside it load
    // ahead, so that a step shows photographs in its first frame.
    void spreadsBesideLoadAhead()
    {
        Rig rig;
        QVERIFY(restOn(rig, 2));
        // Loading ahead reaches one spread to each side and no further: resting on 2 brings in 1
        // and 3 but leaves 0 and 4.
        QVERIFY(!spreadReady(rig, 0) && !spreadReady(rig, 4));

        // Made before the change, so that the first frame after it cannot slip by unnoticed. The
        // placeholders then tell how many photographs that frame had to do without.
        QSignalSpy swapped(&rig.window, &QQuickWindow::frameSwapped);
        rig.album.setCurrentSpread(3);
        QVERIFY(swapped.wait(test::kWaitMs));
        QCOMPARE(rig.canvas.placeholders(), 0);
    }

    // A jump drops the loads ahead that have not begun; the spreads beside
    // the new one load ahead instead.
    void jumpDropsTheLoadsAhead()
    {
        Rig rig;
        QVERIFY(restOn(rig, 1));
        // One loader, held, so that the loads ahead of spread 3 wait.
        QThreadPool* pool = rig.album.imageLoader();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        // Runs however the test ends. If a check fails early the loader is still held, and without
        // the release waitForDone would not return. A second release after a normal run merely
        // raises the semaphore's count. The guard is declared after the semaphore so that it runs
        // while the semaphore still exists.
        const auto restore = qScopeGuard([&] {
            gate.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        });
        // Takes the single loader thread and holds it, so later loads stay queued until the gate
        // opens.
        pool->start([&gate] { gate.acquire(); });
        QSignalSpy swapped(&rig.window, &QQuickWindow::frameSwapped);
        rig.album.setCurrentSpread(2);
        QVERIFY(swapped.wait(test::kWaitMs));
        // Spread 2 was loaded ahead while the canvas rested on 1, so it shows at once. Its own
        // neighbour, spread 3, is what now waits in the queue.
        QCOMPARE(rig.canvas.placeholders(), 0);

        rig.album.setCurrentSpread(5);
        // Spread 5 is not loaded and the loader is held, so both of its photographs show as
        // placeholders.
        QTRY_COMPARE_WITH_TIMEOUT(rig.canvas.placeholders(), 2, test::kWaitMs);
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(spreadReady(rig, 5) && spreadReady(rig, 4), test::kWaitMs);
        // Spread 3 was asked for first, yet it is not loaded even after 5 and 4 are in: the jump
        // took it out of the queue.
        QVERIFY(!spreadReady(rig, 3));
    }

    void marqueeIsTranslucentAccent()
    {
        Rig rig;
        rig.design({spreadOf({})});
        QVERIFY(rig.show());
        rig.press({30, 30});
        rig.move({60, 60});
        rig.move({90, 90});
        const QImage image = rig.painted();
        const QColor inside = image.pixelColor(50, 50);
        // Source-over blending at an alpha of 34. For red it is 20 + (200 - 20) * 34 / 255 = 44,
        // and the whole expected colour is (44, 40, 33).
        const auto blend = [](int under, int over) { return under + (over - under) * 34 / 255; };
        QVERIFY(
            near(inside,
                 QColor(blend(kDark.red(), kAccent.red()), blend(kDark.green(), kAccent.green()),
                        blend(kDark.blue(), kAccent.blue())),
                 2));
        rig.release({90, 90});
        // With the button up the marquee is gone and the plain workspace is back.
        QCOMPARE(rig.painted().pixelColor(50, 50), kDark);
    }

    // --- pointer input ---

    void pressWithoutAlbumIsLeftAlone()
    {
        Rig rig;
        // Declared after the rig, so it is destroyed before the window whose content item is its
        // parent. The z of -1 puts it beneath the canvas.
        Underlay under(rig.window.contentItem());
        under.setSize(kItemSize);
        under.setZ(-1);
        rig.canvas.setController(&rig.album);
        QVERIFY(rig.show());
        QSignalSpy slides(&rig.canvas, &SpreadCanvasItem::slidePressed);
        QSignalSpy menus(&rig.canvas, &SpreadCanvasItem::contextMenuRequested);
        rig.press({400, 300});
        rig.release({400, 300});
        rig.press({400, 300}, Qt::RightButton);
        // Both presses, left and right, reached the item below, and the canvas sent out no signal
        // of its own for them.
        QCOMPARE(under.presses, 2);
        QCOMPARE(slides.count() + menus.count(), 0);
    }

    // A right click on an unselected layer selects it alone, one on a selected member leaves the
    // selection as it is, and one on empty canvas clears it.
    void rightClickSelects_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("menuFor");
        QTest::addColumn<QStringList>("after");
        // Layers a, b, c; "" means empty canvas.
        QTest::newRow("unselected member of a group")
            << QStringList{"a", "b"} << QPointF(250, 50) << "c" << QStringList{"c"};
        QTest::newRow("selected member")
            << QStringList{"a", "b"} << QPointF(150, 50) << "b" << QStringList{"a", "b"};
        QTest::newRow("empty canvas")
            << QStringList{"a"} << QPointF(400, 200) << "" << QStringList{};
    }
    void rightClickSelects()
    {
        QFETCH(QStringList, selected);
        QFETCH(QPointF, at);
        QFETCH(QString, menuFor);
        QFETCH(QStringList, after);
        Rig rig;
        rig.design({spreadOf({layer(AlbumLayer::Shape, QRectF(20, 20, 60, 60)),
                              layer(AlbumLayer::Shape, QRectF(120, 20, 60, 60)),
                              layer(AlbumLayer::Shape, QRectF(220, 20, 60, 60))})});
        QVERIFY(rig.show());
        // Turns letters into layer ids by their distance from 'a': "c" is layer 2.
        const auto ids = [&](const QStringList& names) {
            QStringList out;
            for (const QString& n : names)
                out << rig.layerId(n.at(0).unicode() - 'a');
            return out;
        };
        rig.album.setSelection(ids(selected));
        QSignalSpy menus(&rig.canvas, &SpreadCanvasItem::contextMenuRequested);
        const QPointF pos = rig.px(at);
        rig.press(pos, Qt::RightButton);
        rig.release(pos, Qt::RightButton);
        QCOMPARE(menus.count(), 1);
        QCOMPARE(menus.at(0).at(0).toString(),
                 menuFor.isEmpty() ? QString() : ids({menuFor}).first());
        // Mouse events here carry whole pixels, so the position reported is the rounded one and
        // not the exact result of px.
        QCOMPARE(menus.at(0).at(1).toDouble(), double(pos.toPoint().x()));
        QCOMPARE(rig.album.selection(), ids(after));
    }

    void pressPicksTheSlide_data()
    {
        QTest::addColumn<double>("xPages");
        QTest::addColumn<int>("slide");
        QTest::newRow("two and a half pages") << 2.5 << 2;
        // Five millimetres left of the first page still gives slide 0, so the result is held
        // within the slides there are. At 2.5 pages the fraction is dropped and slide 2 is picked.
        QTest::newRow("left of the canvas") << -5.0 / 254 << 0;
    }
    void pressPicksTheSlide()
    {
        QFETCH(double, xPages);
        QFETCH(int, slide);
        Rig rig;
        rig.design({spreadOf({})}, [](Album& a) {
            a.kind = QStringLiteral("carousel");
            a.spread = false;
            a.slides = 3;
            a.pageWidthMm = 254;
        });
        QVERIFY(rig.show());
        QSignalSpy slides(&rig.canvas, &SpreadCanvasItem::slidePressed);
        rig.press(rig.px({xPages * 254, 100}));
        QCOMPARE(slides.count(), 1);
        QCOMPARE(slides.at(0).at(0).toInt(), slide);
    }

    // The two rows stand on either side of the threshold: two pixels are still a click, while one
    // more pixel downwards makes it a drag.
    void dragThreshold_data()
    {
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<bool>("moves");
        QTest::newRow("2 right") << QPoint(2, 0) << false;
        QTest::newRow("2 right, 1 down") << QPoint(2, 1) << true;
    }
    void dragThreshold()
    {
        QFETCH(QPoint, travel);
        QFETCH(bool, moves);
        Rig rig;
        rig.design({spreadOf({layer(AlbumLayer::Shape, QRectF(100, 100, 60, 60))})});
        QVERIFY(rig.show());
        const QPointF start = rig.px({130, 130});
        // With snapping on, a guide could shift the layer or hold it in place, and the result
        // would no longer depend on the pointer's travel alone.
        rig.album.setSnapping(false);
        rig.press(start);
        rig.move(start + travel);
        QCOMPARE(rig.layerAt(0).rect.topLeft() != QPointF(100, 100), moves);
        rig.release(start + travel);
    }

    // Shift rounds to the nearest multiple of 15 degrees, so the change from 0 to 15 lies at 7.5.
    // At 40 degrees, 40 / 15 is about 2.67, which rounds to 3 and gives 45.
    void shiftTurnsInSteps_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<double>("expected");
        QTest::newRow("just past 7.5 with Shift")
            << 7.8 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 15.0;
        QTest::newRow("just short of 7.5 with Shift")
            << 7.2 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0.0;
        QTest::newRow("40 with Shift") << 40.0 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 45.0;
        QTest::newRow("40 free") << 40.0 << Qt::KeyboardModifiers() << 40.0;
    }
    void shiftTurnsInSteps()
    {
        QFETCH(double, degrees);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(double, expected);
        Rig rig;
        const QRectF r(100, 60, 80, 80);
        rig.design({spreadOf({layer(AlbumLayer::Shape, r)})});
        rig.album.select(rig.layerId(0), false);
        QVERIFY(rig.show());
        const double ppm = rig.canvas.pixelsPerMm();
        rig.press(rig.px(QPointF(r.center().x(), r.top() - 26 / ppm)));
        QCOMPARE(rig.canvas.mode(), SpreadCanvasItem::Mode::Rotate);
        // A point well away from the centre at that angle from straight up,
        // so that the whole-pixel pointer turns it by a hair only.
        const double a = qDegreesToRadians(degrees);
        const QPointF c = rig.px(r.center());
        // Screen y grows downwards, so straight up is (0, -1) and angles run clockwise. Rounding
        // to whole pixels shifts the point by at most 0.71 pixels, which at a distance of 250 is
        // about 0.16 degrees and stays under the tolerance of 0.2.
        const QPointF to = c + 250 * QPointF(std::sin(a), -std::cos(a));
        rig.move(to, mods);
        QVERIFY(std::abs(rig.layerAt(0).rotation - expected) < 0.2);
        rig.release(to, Qt::LeftButton, mods);
        // A turn that ends at 0 is not asked for a step, as the layer is back where it was.
        if (expected != 0) QCOMPARE(rig.lastStep(), QStringLiteral("Rotate"));
    }

    void layoutModeSwapsPhotos_data()
    {
        QTest::addColumn<int>("releaseOn"); // layer index, -1 empty canvas
        QTest::addColumn<bool>("swaps");
        QTest::newRow("onto B") << 1 << true;
        QTest::newRow("empty canvas") << -1 << false;
        QTest::newRow("back onto A") << 0 << false;
    }
    void layoutModeSwapsPhotos()
    {
        QFETCH(int, releaseOn);
        QFETCH(bool, swaps);
        Rig rig;
        const QString a = rig.photo("a.png");
        const QString b = rig.photo("b.png");
        rig.design({spreadOf({layer(AlbumLayer::Frame, QRectF(20, 20, 80, 80), a),
                              layer(AlbumLayer::Frame, QRectF(150, 20, 80, 80), b)})});
        rig.canvas.setFreeEdit(false);
        QVERIFY(rig.show());
        // The third spot lies on no layer and stands for the row with -1. The order otherwise
        // follows the layers' numbers.
        const QList<QPointF> spots = {rig.px({60, 60}), rig.px({190, 60}), rig.px({400, 200})};
        const QPointF target = spots.at(releaseOn < 0 ? 2 : releaseOn);
        const int before = rig.steps();
        rig.press(spots.at(0));
        QCOMPARE(rig.canvas.mode(), SpreadCanvasItem::Mode::SwapDrag);
        rig.move((spots.at(0) + target) / 2);
        rig.move(target);
        // Checked before the release: a frame is offered as the target only if it is not the one
        // the drag began on.
        QCOMPARE(rig.canvas.dropTarget().isEmpty(), !swaps);
        rig.release(target);
        QCOMPARE(rig.layerAt(0).asset, swaps ? b : a);
        QCOMPARE(rig.layerAt(1).asset, swaps ? a : b);
        // A swap is one undo step, and a drag that ends without one leaves the history alone.
        QCOMPARE(rig.steps(), before + (swaps ? 1 : 0));
        QVERIFY(rig.canvas.dropTarget().isEmpty());
    }

    void photoDropSendsTheFrameBack()
    {
        Rig rig;
        const QString a = rig.photo("a.png");
        const QString b = rig.photo("b.png");
        rig.design({spreadOf({layer(AlbumLayer::Frame, QRectF(20, 20, 80, 80), a),
                              layer(AlbumLayer::Frame, QRectF(150, 20, 80, 80), b)})});
        // In free editing a drag normally moves the frame. With this on, letting go over another
        // frame exchanges the two photographs and puts the dragged frame back on its old
        // rectangle.
        rig.canvas.setPhotoDrop(true);
        QVERIFY(rig.show());
        const QPointF from = rig.px({60, 60});
        const QPointF to = rig.px({190, 60});
        rig.press(from);
        rig.move(from + QPointF(10, 0));
        rig.move(to);
        QCOMPARE(rig.canvas.dropTarget(), rig.layerId(1));
        rig.release(to);
        QCOMPARE(rig.layerAt(0).rect, QRectF(20, 20, 80, 80));
        QCOMPARE(rig.layerAt(0).asset, b);
        QCOMPARE(rig.layerAt(1).asset, a);
        QVERIFY(rig.canvas.dropTarget().isEmpty());
    }

    void turnedLayerResizesAlongItsFrame()
    {
        Rig rig;
        const QRectF r(100, 60, 80, 40);
        rig.design({spreadOf({layer(AlbumLayer::Shape, r, {}, 90)})});
        rig.album.select(rig.layerId(0), false);
        QVERIFY(rig.show());
        // Turned 90 degrees, the right handle lies below the centre.
        const QPointF handle = rig.px(r.center() + QPointF(0, r.width() / 2));
        rig.press(handle);
        QCOMPARE(rig.canvas.mode(), SpreadCanvasItem::Mode::Resize);
        const double ppm = rig.canvas.pixelsPerMm();
        // Downwards on screen is the turned layer's own width direction, so 20 mm there take the
        // width from 80 to 100. The height must stay exact, since a side handle does not touch it,
        // while the width gets a margin for whole-pixel pointer positions.
        rig.move(handle + QPointF(0, 20 * ppm), Qt::MetaModifier);
        QVERIFY(std::abs(rig.layerAt(0).rect.width() - 100) < 0.5);
        QVERIFY(std::abs(rig.layerAt(0).rect.height() - 40) < 1e-9);
        rig.release(handle + QPointF(0, 20 * ppm));
        QCOMPARE(rig.lastStep(), QStringLiteral("Resize"));
    }

    void wheel_data()
    {
        QTest::addColumn<bool>("freeEdit");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("zoom");
        // In layout mode the wheel is left unaccepted, so that whatever lies around the canvas can
        // have it. In free editing it is taken even when, at zoom 1, there is nothing to pan.
        QTest::newRow("layout mode") << false << Qt::KeyboardModifiers() << false << 1.0;
        QTest::newRow("zoom 1, no Ctrl") << true << Qt::KeyboardModifiers() << true << 1.0;
        // The zoom factor is 1.0015 to the power of the wheel angle, so a notch of 120 gives about
        // 1.197.
        QTest::newRow("Ctrl notch") << true << Qt::KeyboardModifiers(Qt::ControlModifier) << true
                                    << std::pow(1.0015, 120.0);
    }
    void wheel()
    {
        QFETCH(bool, freeEdit);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(bool, accepted);
        QFETCH(double, zoom);
        Rig rig;
        rig.design({spreadOf({})});
        rig.canvas.setFreeEdit(freeEdit);
        QVERIFY(rig.show());
        QCOMPARE(rig.wheel(QPoint(0, 120), mods), accepted);
        QVERIFY(std::abs(rig.canvas.zoom() - zoom) < 1e-9);
        QVERIFY(std::abs(std::pow(1.0015, 120.0) - 1.197) < 1e-3);
        if (!mods) QCOMPARE(rig.canvas.pan(), QPointF());
    }

    // However many moves a gesture has, it adds one step with its own label to the history. A
    // press and release on the spot adds none.
    void eachGestureIsOneStep_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("label");
        QTest::newRow("move") << "move"
                              << "Move";
        QTest::newRow("resize") << "resize"
                                << "Resize";
        QTest::newRow("group resize") << "group"
                                      << "Resize";
        QTest::newRow("rotate") << "rotate"
                                << "Rotate";
        QTest::newRow("slide photograph") << "slide"
                                          << "Reposition Photograph";
        QTest::newRow("still click") << "click"
                                     << "";
    }
    void eachGestureIsOneStep()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, label);
        Rig rig;
        const QString a = rig.photo("a.png");
        const QRectF r(100, 60, 80, 80);
        rig.design({spreadOf(
            {layer(AlbumLayer::Frame, r, a), layer(AlbumLayer::Shape, QRectF(250, 150, 40, 40))})});
        QVERIFY(rig.show());
        const double ppm = rig.canvas.pixelsPerMm();
        QPointF from = rig.px(r.center());
        Qt::KeyboardModifiers mods;
        // Handles and knob exist only on a selected layer, so these two gestures need the
        // selection beforehand. The plain move does not, as the press itself picks the layer.
        if (gesture == QLatin1String("resize") || gesture == QLatin1String("rotate"))
            rig.album.select(rig.layerId(0), false);
        if (gesture == QLatin1String("resize")) from = rig.px(r.bottomRight());
        if (gesture == QLatin1String("rotate"))
            from = rig.px(QPointF(r.center().x(), r.top() - 26 / ppm));
        if (gesture == QLatin1String("group")) {
            rig.album.setSelection({rig.layerId(0), rig.layerId(1)});
            // The bottom right corner of the box around both layers: the shape reaches to 250 + 40
            // and 150 + 40.
            from = rig.px(QPointF(290, 190));
        }
        // Alt makes the drag shift the photograph inside its frame instead of moving the frame.
        if (gesture == QLatin1String("slide")) mods = Qt::AltModifier;
        const int before = rig.steps();
        rig.press(from, Qt::LeftButton, mods);
        if (gesture != QLatin1String("click")) {
            // Two moves on purpose: a step recorded per move instead of per gesture would raise
            // the count by two.
            rig.move(from + QPointF(15, 12), mods);
            rig.move(from + QPointF(30, 24), mods);
        }
        rig.release(from + (gesture == QLatin1String("click") ? QPointF() : QPointF(30, 24)),
                    Qt::LeftButton, mods);
        QCOMPARE(rig.steps(), before + (label.isEmpty() ? 0 : 1));
        if (!label.isEmpty()) QCOMPARE(rig.lastStep(), label);
    }

    // Painted on Qt Quick's render thread (run it with QSG_RENDER_LOOP=threaded)
    // while the GUI thread drags frames and photographs arrive: the canvas only
    // reads the controller's image cache there and asks nothing of Qt off-thread.
    void dragsWhileImagesArrive()
    {
        // Set before the rig is made, so a warning printed while the rig is being taken down fails
        // the test as well.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        Rig rig;
        QList<AlbumLayer> frames;
        for (int i = 0; i < 6; ++i)
            frames << layer(
                AlbumLayer::Frame, QRectF(15 + (i % 3) * 80, 20 + (i / 3) * 110, 70, 90),
                rig.photo(QStringLiteral("p%1.png").arg(i), QColor::fromHsv(i * 50, 200, 220)));
        rig.design({spreadOf(frames)});
        QSignalSpy arrived(&rig.album, &AlbumController::imagesChanged);
        QVERIFY(rig.show());
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 6; ++i) {
                // Read anew for each drag, because the rounds before have moved the layers.
                const QPointF from = rig.px(rig.layerAt(i).rect.center());
                rig.press(from);
                for (int step = 1; step <= 8; ++step) {
                    rig.move(from + QPointF(step * 3, step * (round % 2 ? -2 : 2)));
                    // Lets waiting events run between moves, so frames and arriving pictures mix
                    // with the drag instead of piling up behind it.
                    QTest::qWait(0);
                }
                // The same offset as the last move: 8 * 3 = 24 across and 8 * 2 = 16 down, or up
                // in the middle round.
                rig.release(from + QPointF(24, round % 2 ? -16 : 16));
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(arrived.count() >= 6, test::kWaitMs);
        // Only a threaded render loop draws on a thread of its own. Where that was asked for, this
        // makes sure that the test really ran that way.
        if (qEnvironmentVariable("QSG_RENDER_LOOP") == QLatin1String("threaded"))
            QVERIFY(rig.offThread);
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; without it the class's meta-object would be missing at link time.
BREVO_TEST_MAIN(TestSpreadCanvas)
#include "tst_spreadcanvas.moc"
