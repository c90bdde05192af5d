// Drags one frame across a facing spread of twelve photographs on the spread
// canvas in a 1600 x 1000 window, snapping on, a pointer move every 8 ms for
// 3 s, and gives per move the time to the next swapped frame against the
// 16.7 ms frame. Run under Xvfb once per render loop (QSG_RENDER_LOOP=basic
// or threaded).
// With --shots <folder> it writes instead pictures of the canvas for a person
// to look at: dark and white workspace, a selection with snap lines, a group
// with a marquee, and the middle of a glide to the next spread.
// With --page-down it steps instead through a 60-spread album of 24 MP
// photographs, three to six a spread, resting 3 s on each, and gives per step
// the time from Page Down to the first frame that shows every photograph of
// the new spread, against 100 ms. Run under Xvfb.
// Usage: bench_spreadcanvas [--shots folder | --page-down] [folder of photographs]
#include "albumcontroller.h"
#include "albumops.h"
#include "largephotos.h"
#include "machineload.h"
#include "paths.h"
#include "photoassets.h"
#include "photocopies.h"
#include "projectsession.h"
#include "spreadcanvasitem.h"
#include "thumbnailcache.h"
#include "windowbench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brevo;

namespace
{
constexpr double kFrameMs = 1000.0 / 60;

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Bench {
    QTemporaryDir dir;
    std::shared_ptr<ThumbnailCache> thumbnails;
    std::unique_ptr<ProjectSession> session;
    AlbumController album;
    QQuickWindow window;
    SpreadCanvasItem canvas;
    QStringList ids;

    // A project of these photographs; false when there are none or it cannot be made.
    bool open(const QStringList& files)
    {
        paths::setRootOverride(dir.path() + QStringLiteral("/root"));
        thumbnails = std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/thumbs"));
        auto made = ProjectSession::create(dir.path() + QStringLiteral("/Bench.brevobook"),
                                           QStringLiteral("Bench"), AlbumSpec{});
        if (files.isEmpty() || !made.ok()) return false;
        session = std::move(*made.value);
        const QList<PhotoAsset> assets = photoAssets(files);
        if (session->addAssets(assets) != assets.size()) return false;
        for (const PhotoAsset& a : session->assets())
            ids << a.id;
        return true;
    }

    QString photoFolder() const { return dir.path() + QStringLiteral("/photos"); }

    // count photographs of their own, links to a few 24 MP JPEGs made from
    // the photographs in from, so that each has pictures of its own to load.
    QStringList largeLinks(const QString& from, int count)
    {
        QDir().mkpath(photoFolder());
        const QStringList large = largePhotographs(from, photoFolder(), 8);
        if (large.isEmpty()) {
            std::fprintf(stderr, "No JPEG photographs in %s\n", qPrintable(from));
            return {};
        }
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString link =
                photoFolder() + QStringLiteral("/photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            if (!QFile::link(large.at(i % large.size()), link)) return {};
            files << link;
        }
        std::printf("%d photographs, links to %lld JPEGs of %d x %d px\n", count,
                    qint64(large.size()), kLargeWidth, kLargeHeight);
        return files;
    }

    void design(const QList<AlbumSpread>& spreads)
    {
        session->ensureAlbum();
        // Once the canvas shows the project, its document stores the change.
        const bool open = album.session() == session.get();
        Album value = open ? album.beginChange() : session->album();
        value.spreads = spreads;
        open ? album.change(value, QStringLiteral("Design"))
             : session->setAlbum(value, QStringLiteral("Design"));
        album.setContext(session.get(), nullptr, thumbnails);
        window.resize(1600, 1000);
        canvas.setParentItem(window.contentItem());
        canvas.setSize(QSizeF(1600, 1000));
        canvas.setController(&album);
    }

    // Loads every photograph's canvas picture before anything is measured.
    void cacheImages()
    {
        for (int round = 0; round < 400; ++round) {
            int missing = 0;
            for (const QString& id : ids)
                missing += album.imageFor(id).isNull();
            if (!missing) return;
            waitMs(25);
        }
    }

    void send(QEvent::Type type, const QPointF& at, Qt::KeyboardModifiers mods = {})
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton, held, mods);
        QCoreApplication::sendEvent(&window, &event);
    }
};

// Twelve photographs in a grid of six by two over the facing pages.
AlbumSpread grid(const QStringList& ids)
{
    AlbumSpread spread = albumops::makeSpread();
    spread.background = QStringLiteral("#f4efe6");
    for (int i = 0; i < 12; ++i) {
        AlbumLayer frame =
            albumops::makeFrame(QRectF(12 + (i % 6) * 82, 14 + (i / 6) * 116, 76, 108));
        frame.asset = ids.at(i % ids.size());
        spread.layers << frame;
    }
    return spread;
}

int measure(Bench& b)
{
    b.design({grid(b.ids)});
    b.window.show();
    b.cacheImages();
    waitMs(300);

    InputToFrame frames(&b.window);
    const QPointF start = b.canvas.fromSpread(50, 68);
    const double across = b.canvas.fromSpread(440, 68).x() - start.x();
    b.send(QEvent::MouseButtonPress, start);
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    int step = 0;
    const int steps = 3000 / 8;
    QObject::connect(&pace, &QTimer::timeout, &loop, [&] {
        // Back and forth over the spread, a little up and down, so that the
        // frame crosses the others' snap lines.
        const double t = double(step) / steps * 3;
        const double phase = t - std::floor(t);
        const double x = across * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
        frames.event();
        b.send(QEvent::MouseMove, start + QPointF(x, 40 * std::sin(t * 6.283)));
        if (++step >= steps) loop.quit();
    });
    pace.start(8);
    loop.exec();
    pace.stop();
    waitMs(200);
    b.send(QEvent::MouseButtonRelease, start);

    const InputToFrame::Figures figures = frames.figures(kFrameMs);
    if (figures.frames == 0) {
        std::fprintf(stderr, "No frame was swapped\n");
        return 1;
    }
    std::printf("render loop %s, %d cores, load %s\n",
                qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"))),
                QThread::idealThreadCount(), loadAverage().c_str());
    printWaits("drag a frame", figures);
    return 0;
}

// Spread index of a 60-spread album: three to six photographs in a row or
// two over the facing pages, each photograph on one spread only.
QList<AlbumSpread> stepAlbum(const QStringList& ids, int spreads)
{
    QList<AlbumSpread> made;
    int next = 0;
    for (int s = 0; s < spreads; ++s) {
        AlbumSpread spread = albumops::makeSpread();
        spread.background = QStringLiteral("#f4efe6");
        const int count = 3 + s % 4;
        const int rows = count > 3 ? 2 : 1;
        const int columns = (count + rows - 1) / rows;
        const double w = 484.0 / columns;
        const double h = 230.0 / rows;
        for (int i = 0; i < count; ++i) {
            AlbumLayer frame = albumops::makeFrame(
                QRectF(12 + (i % columns) * w, 12 + (i / columns) * h, w - 8, h - 8));
            frame.asset = ids.at(next++ % ids.size());
            spread.layers << frame;
        }
        made << spread;
    }
    return made;
}

int pageDown(Bench& b)
{
    constexpr int kSpreads = 60;
    constexpr int kFirst = 20;
    constexpr int kSteps = 10;
    constexpr int kRestMs = 3000;
    b.design(stepAlbum(b.ids, kSpreads));
    b.window.show();
    b.album.setCurrentSpread(kFirst);
    const auto settled = [&] { return b.canvas.placeholders() == 0 && b.canvas.transition() >= 1; };
    if (!spinUntil(settled, 60000)) {
        std::fprintf(stderr, "Spread %d never showed its photographs\n", kFirst + 1);
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<double> waits;
    for (int step = 0; step < kSteps; ++step) {
        spinUntil([] { return false; }, kRestMs);
        const int target = b.album.currentSpread() + 1;
        qint64 shown = -1;
        const QMetaObject::Connection watch = QObject::connect(
            &b.window, &QQuickWindow::frameSwapped, &b.window,
            [&] {
                if (shown < 0 && b.canvas.shownSpread() == target && b.canvas.placeholders() == 0)
                    shown = clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        const qint64 at = clock.nsecsElapsed();
        b.album.setCurrentSpread(target);
        const bool seen = spinUntil([&] { return shown >= 0; }, 60000, 1);
        QObject::disconnect(watch);
        if (!seen) {
            std::fprintf(stderr, "Spread %d never showed its photographs\n", target + 1);
            return 1;
        }
        waits.push_back((shown - at) / 1e6);
        std::printf("  spread %d, %lld photographs: %.1f ms\n", target + 1,
                    qint64(b.album.spread()->layers.size()), waits.back());
        spinUntil(settled, 60000);
    }
    std::printf("render loop %s, %d cores, load %s\n",
                qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"))),
                QThread::idealThreadCount(), loadAverage().c_str());
    const double median = percentile(waits, 0.5);
    const double worst = *std::max_element(waits.begin(), waits.end());
    std::printf("Page Down to every photograph drawn, %d steps after %d s on each spread: median "
                "%.1f ms, worst %.1f ms (goal <= 100 ms)  %s\n",
                kSteps, kRestMs / 1000, median, worst, worst <= 100 ? "met" : "MISSED");
    return 0;
}

int shots(Bench& b, const QString& folder)
{
    QDir().mkpath(folder);
    AlbumSpread first = albumops::makeSpread();
    first.background = QStringLiteral("#f4efe6");
    const double page = 254;
    auto photo = [&](const QRectF& r, int i, double turn = 0) {
        AlbumLayer l = albumops::makeFrame(r);
        l.asset = b.ids.at(i % b.ids.size());
        l.rotation = turn;
        return l;
    };
    first.layers << photo(QRectF(14, 14, page - 28, 130), 0) << photo(QRectF(14, 152, 110, 88), 1)
                 << photo(QRectF(130, 152, 110, 88), 2)
                 << photo(QRectF(page + 30, 24, 140, 100), 3, -6);
    AlbumLayer title =
        albumops::makeText(QRectF(page + 24, 150, 200, 30), QStringLiteral("Summer by the sea"));
    title.fontSize = 28;
    first.layers << title;
    AlbumLayer disc =
        albumops::makeShape(QRectF(page + 180, 190, 50, 50), QStringLiteral("ellipse"));
    disc.fill = QStringLiteral("#c8553d");
    first.layers << disc;
    AlbumSpread second = grid(b.ids);
    b.design({first, second});
    b.window.show();
    b.cacheImages();
    waitMs(300);
    auto save = [&](const QString& name) {
        waitMs(120);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        b.window.grabWindow().save(path);
        std::printf("%s\n", qPrintable(path));
    };

    // A turned photograph selected while it is dragged onto a snap line.
    b.album.select(first.layers.at(3).id, false);
    const QPointF from = b.canvas.fromSpread(page + 100, 74);
    b.send(QEvent::MouseButtonPress, from);
    b.send(QEvent::MouseMove, from + QPointF(10, 3));
    b.send(QEvent::MouseMove, b.canvas.fromSpread(page + 100 - 16, 74 + 0.4));
    save(QStringLiteral("dark-selection"));
    b.canvas.setWorkspaceColor(Qt::white);
    save(QStringLiteral("white-selection"));
    b.send(QEvent::MouseButtonRelease, b.canvas.fromSpread(page + 100 - 16, 74 + 0.4));
    b.canvas.setWorkspaceColor(QColor(0x14, 0x15, 0x16));

    // Two selected layers and a marquee being drawn.
    b.album.setSelection({first.layers.at(1).id, first.layers.at(2).id});
    save(QStringLiteral("dark-group"));
    const QPointF corner = b.canvas.fromSpread(page + 10, 140);
    b.send(QEvent::MouseButtonPress, corner, Qt::ShiftModifier);
    b.send(QEvent::MouseMove, corner + QPointF(60, 40), Qt::ShiftModifier);
    b.send(QEvent::MouseMove, b.canvas.fromSpread(2 * page - 10, 250), Qt::ShiftModifier);
    save(QStringLiteral("dark-marquee"));
    b.canvas.setWorkspaceColor(Qt::white);
    save(QStringLiteral("white-marquee"));
    b.send(QEvent::MouseButtonRelease, corner);

    // The middle of the glide to the next spread.
    b.album.clearSelection();
    b.album.setCurrentSpread(1);
    QEventLoop loop;
    QTimer::singleShot(110, &loop, &QEventLoop::quit);
    loop.exec();
    b.window.grabWindow().save(folder + QStringLiteral("/white-glide.png"));
    std::printf("%s/white-glide.png (transition %.2f)\n", qPrintable(folder),
                b.canvas.transition());
    waitMs(800);
    b.canvas.setWorkspaceColor(QColor(0x14, 0x15, 0x16));
    b.album.setCurrentSpread(0);
    QTimer::singleShot(110, &loop, &QEventLoop::quit);
    loop.exec();
    b.window.grabWindow().save(folder + QStringLiteral("/dark-glide.png"));
    std::printf("%s/dark-glide.png (transition %.2f)\n", qPrintable(folder), b.canvas.transition());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const bool stepping = argc > 1 && QByteArray(argv[1]) == "--page-down";
    if (stepping) unthrottledFrames();
    QGuiApplication app(argc, argv);
    const bool takeShots = argc > 2 && QByteArray(argv[1]) == "--shots";
    const int skip = stepping ? 1 : takeShots ? 2 : 0;
    Bench b;
    const QStringList files = stepping
                                  ? b.largeLinks(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                                          : QStringLiteral(BREVO_TEST_PHOTOS),
                                                 300)
                                  : benchPhotographs(argc - skip, argv + skip, b.photoFolder(), 12);
    if (!b.open(files)) return 1;
    const int result = stepping    ? pageDown(b)
                       : takeShots ? shots(b, QString::fromLocal8Bit(argv[2]))
                                   : measure(b);
    b.canvas.setController(nullptr);
    b.album.setContext(nullptr, nullptr, b.thumbnails);
    paths::setRootOverride(QString());
    return result;
}
