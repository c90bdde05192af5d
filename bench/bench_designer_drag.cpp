// Times pointer drags on the album designer in the real main window on a
// 60-spread album of 720 photographs, the spread in view holding twelve, with
// free editing and the thumbnails made beforehand: dragging one frame across
// the spread, and a photograph of the image browser carried through the
// timeline's edge zone onto a frame, a pointer move every 8 ms for 3 s each.
// Per move it gives the wait for the next swapped frame against the 16.7 ms
// frame of a 60 Hz display, and for the photograph the first frame after the drop.
// Frames are unthrottled (basic render loop unless QSG_RENDER_LOOP says
// otherwise, swap interval 0), so a wait is the time the program needed.
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_designer_drag [--shots folder]
//       [folder of photographs]
// With --shots it also writes a picture of the window in the middle of the frame's drag.
#include "albumcontroller.h"
#include "albumops.h"
#include "appcontroller.h"
#include "colorscheme.h"
#include "machineload.h"
#include "mainwindow.h"
#include "paths.h"
#include "photoassets.h"
#include "photocopies.h"
#include "programlook.h"
#include "projectsession.h"
#include "spreadcanvasitem.h"
#include "thumbnailcache.h"
#include "windowbench.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrentMap>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace brevo;

namespace
{

constexpr int kSpreads = 60;
constexpr int kPerSpread = 12;
constexpr int kShownSpread = 30;
constexpr int kMoveEveryMs = 8;
constexpr int kDragMs = 3000;

// Twelve frames in a grid of six by two over the canvas, holding the
// photographs from first on.
AlbumSpread grid(const Album& album, const QStringList& ids, int first)
{
    AlbumSpread spread = albumops::makeSpread();
    const double width = album.pageWidthMm * albumops::pagesAcross(album);
    const double height = album.pageHeightMm;
    const double cellW = (width - 20) / 6;
    const double cellH = (height - 20) / 2;
    for (int i = 0; i < kPerSpread; ++i) {
        AlbumLayer frame = albumops::makeFrame(
            QRectF(10 + (i % 6) * cellW + 3, 10 + (i / 6) * cellH + 3, cellW - 6, cellH - 6));
        frame.asset = ids.at((first + i) % ids.size());
        spread.layers << frame;
    }
    return spread;
}

// Sends a left-button mouse event at a point of the window.
void send(QQuickWindow* window, QEvent::Type type, const QPointF& at)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Calls step(t) with t from 0 to 1 every kMoveEveryMs for kDragMs, timing each
// call as an input event.
void pace(InputToFrame& frames, const std::function<void(double)>& step)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    const int steps = kDragMs / kMoveEveryMs;
    int done = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        frames.event();
        step(double(done) / steps);
        if (++done > steps) loop.quit();
    });
    timer.start(kMoveEveryMs);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    unthrottledFrames();
    QGuiApplication application(argc, argv);
    // Line by line, so that a profiler can be started when the timing starts.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication::setApplicationVersion(QStringLiteral("bench"));
    useProgramLook();

    QTemporaryDir work;
    if (!ownProfile(work)) return 1;

    QString shots;
    if (argc > 2 && QByteArray(argv[1]) == "--shots") {
        shots = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(shots);
        argc -= 2;
        argv += 2;
    }
    const QStringList files = benchPhotographs(argc, argv, work.filePath(QStringLiteral("photos")),
                                               kSpreads * kPerSpread);
    if (files.isEmpty()) return 1;

    AppController app;
    if (const Status started = app.initialize(); !started.ok) {
        std::fprintf(stderr, "Could not start: %s\n", qPrintable(started.message));
        return 1;
    }
    if (!app.newProject(QStringLiteral("Bench"), {}, 300, 300, QStringLiteral("mm"), 300, true)) {
        std::fprintf(stderr, "Could not make the project.\n");
        return 1;
    }
    ProjectSession* session = app.session();
    const QList<PhotoAsset> assets = photoAssets(files);
    if (session->addAssets(assets) != assets.size()) {
        std::fprintf(stderr, "Could not add the photographs.\n");
        return 1;
    }
    QStringList ids;
    for (const PhotoAsset& photo : session->assets())
        ids << photo.id;
    session->ensureAlbum();
    // The open album changes through the designer's document.
    Album album = app.album()->beginChange();
    album.spreads.clear();
    for (int s = 0; s < kSpreads; ++s)
        album.spreads << grid(album, ids, s * kPerSpread);
    if (const Status stored = app.album()->change(album, QStringLiteral("Design")); !stored.ok) {
        std::fprintf(stderr, "Could not design the album: %s\n", qPrintable(stored.message));
        return 1;
    }

    // Every photograph's thumbnail made beforehand.
    QElapsedTimer setup;
    setup.start();
    const auto cache = app.thumbnailCache();
    QtConcurrent::blockingMap(
        files, [&cache](const QString& path) { cache->thumbnail(path, 320, QByteArray()); });
    std::printf("thumbnails of %d photographs made in %.1f s\n", int(files.size()),
                setup.elapsed() / 1000.0);

    QQmlApplicationEngine engine;
    QQuickWindow* window = showMainWindow(app, engine);
    if (!window) return 1;
    InputToFrame frames(window);
    QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("album")));
    auto* page = window->findChild<QQuickItem*>(QStringLiteral("albumPage"));
    auto* canvas = page ? page->findChild<SpreadCanvasItem*>(QStringLiteral("canvas")) : nullptr;
    AlbumController* designer = app.album();
    if (!canvas || !spinUntil([&] { return frames.swaps() > 0 && designer->hasAlbum(); }, 20'000)) {
        std::fprintf(stderr, "The album page did not show.\n");
        return 1;
    }
    page->setProperty("freeEdit", true);
    designer->setCurrentSpread(kShownSpread);
    const AlbumSpread shown = designer->album().spreads.at(kShownSpread);
    // The spread's photographs on the canvas before anything is timed.
    spinUntil(
        [&] {
            for (const AlbumLayer& layer : shown.layers)
                if (designer->imageFor(layer.asset).isNull()) return false;
            return true;
        },
        60'000, 25);
    // Long enough for the strips' pictures to arrive from the warm cache.
    settle(frames, 2000);

    std::printf("\nalbum designer, %d spreads of %d photographs, window %dx%d, render loop %s, "
                "%d cores, load %s\n",
                designer->spreadCount(), kPerSpread, window->width(), window->height(),
                qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP")), QThread::idealThreadCount(),
                loadAverage().c_str());

    // (a) One frame dragged back and forth over the spread, a little up and
    // down, so that it crosses the others' snap lines.
    const AlbumLayer& dragged = shown.layers.first();
    const auto at = [&](double xMm, double yMm) {
        return canvas->mapToScene(canvas->fromSpread(xMm, yMm));
    };
    const QPointF start = at(dragged.rect.center().x(), dragged.rect.center().y());
    const double across =
        at(designer->album().pageWidthMm * albumops::pagesAcross(album) - dragged.rect.center().x(),
           dragged.rect.center().y())
            .x() -
        start.x();
    const QPointF centre = dragged.rect.center();
    double farthest = 0;
    frames.clear();
    send(window, QEvent::MouseButtonPress, start);
    pace(frames, [&](double t) {
        const double phase = 3 * t - std::floor(3 * t);
        const double x = across * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
        send(window, QEvent::MouseMove,
             start + QPointF(x, 30 * std::sin(3 * t * 2 * std::numbers::pi)));
        const QPointF d =
            designer->album().spreads.at(kShownSpread).layers.first().rect.center() - centre;
        farthest = std::max(farthest, std::hypot(d.x(), d.y()));
        if (!shots.isEmpty() && t >= 0.25) {
            // A picture for a person to look at.
            const QString path = shots + QStringLiteral("/drag-frame.png");
            window->grabWindow().save(path);
            std::printf("%s\n", qPrintable(path));
            shots.clear();
        }
    });
    settle(frames, 100);
    const InputToFrame::Figures drag = frames.figures(1000.0 / 60.0);
    send(window, QEvent::MouseButtonRelease, start);
    printWaits("drag a frame", drag);
    std::printf("(the frame went up to %.0f mm from its place; load %s)\n", farthest,
                loadAverage().c_str());
    if (farthest < 1) {
        std::fprintf(stderr, "The frame did not move.\n");
        return 1;
    }

    // (b) A photograph of the image browser carried up into the timeline,
    // held in its left edge zone, where the timeline scrolls, and then onto a
    // frame of the spread in view. Sent through the window system, as the
    // drag hands the pointer between items.
    auto* carrier = page->findChild<QObject*>(QStringLiteral("browserCarrier"));
    auto* photoGrid = page->findChild<QQuickItem*>(QStringLiteral("photoGrid"));
    auto* strip = page->findChild<QQuickItem*>(QStringLiteral("timeline"));
    if (!carrier || !photoGrid || !strip) {
        std::printf("no image browser and timeline: the photograph drag is left out\n");
        paths::setRootOverride(QString());
        return 0;
    }
    settle(frames, 2000);
    const int target = 9;
    const QRectF frame = designer->album().spreads.at(kShownSpread).layers.at(target).rect;
    const QPointF onFrame = at(frame.center().x(), frame.center().y());
    const QPointF pick = photoGrid->mapToScene(QPointF(50, 50));
    const QRectF band = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
    const QPointF edge(band.left() + 30, band.center().y());
    const qreal scrolledFrom = strip->property("contentX").toReal();
    frames.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, pick.toPoint());
    pace(frames, [&](double t) {
        // Up to the edge zone in the first fifth, held there to the middle,
        // then onto the frame.
        const auto between = [](QPointF a, QPointF b, double k) { return a + (b - a) * k; };
        QPointF p;
        if (t < 0.2)
            p = between(pick, edge, t / 0.2);
        else if (t < 0.5)
            p = edge + QPointF(0, 8 * std::sin(t * 40));
        else
            p = between(edge, onFrame, std::min(1.0, (t - 0.5) / 0.4));
        QTest::mouseMove(window, p.toPoint());
    });
    const InputToFrame::Figures carry = frames.figures(1000.0 / 60.0);
    const QString assetId = carrier->property("assetId").toString();
    const int before = frames.swaps();
    const qint64 dropped = frames.nowNs();
    QTest::mouseRelease(window, Qt::LeftButton, {}, onFrame.toPoint());
    spinUntil([&] { return frames.swaps() > before; }, 10'000, 1);
    const double firstFrame = frames.waitAfter(dropped);
    const bool placed =
        designer->album().spreads.at(kShownSpread).layers.at(target).asset == assetId;
    printWaits("drag a photograph", carry);
    std::printf("first frame after the drop %.2f ms (%.2f frame); the timeline scrolled %.0f px; "
                "the frame %s the photograph; load %s\n",
                firstFrame, firstFrame / (1000.0 / 60.0),
                std::abs(strip->property("contentX").toReal() - scrolledFrom),
                placed ? "holds" : "did NOT get", loadAverage().c_str());

    paths::setRootOverride(QString());
    return 0;
}
