// Times the album designer's controller on a large project: 10,000
// photographs (half of them edited) and a 60-spread album with 360 placed.
// 1. GUI-thread time of one committed edit until the interface has read
//    `spreads` and `stats` again, next to a 16.7 ms frame.
// 2. The 60 spread pictures as asynchronous 320 px QML Images, with a cold
//    and then a warm thumbnail cache, next to 60 renderThumbnail calls in a
//    loop on one thread; the GUI-thread time of the change that starts them,
//    and the longest gap between ticks of a 4 ms timer on the GUI thread
//    after it, while they load and reload after an edit.
// Run under a display (xvfb-run -a bench_album); --edits-only stops after 1.
#include "albumcontroller.h"
#include "albumops.h"
#include "developsettings.h"
#include "machineload.h"
#include "paths.h"
#include "projectsession.h"
#include "spreadthumbnailprovider.h"
#include "thumbnailcache.h"
#include "timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace brevo;

namespace
{
constexpr int kPhotographs = 10000;
constexpr int kSpreads = 60;
constexpr int kPerSpread = 6;
constexpr double kFrameMs = 1000.0 / 60;

QImage scene(int seed)
{
    QImage picture(1200, 800, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor::fromHsv(seed * 47 % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor::fromHsv(seed * 13 % 360, 180, 200));
    painter.drawEllipse(QPointF(200 + seed % 800, 400), 160, 120);
    return picture;
}

QByteArray cropRecipe(int i)
{
    DevelopSettings recipe;
    recipe.setValue(QStringLiteral("exposure"), 0.1 + (i % 7) * 0.05);
    recipe.crop.rect = QRectF(0.02 * (i % 5), 0.01 * (i % 3), 0.9, 0.85);
    return recipe.toBytes();
}

struct Project {
    QTemporaryDir dir;
    std::unique_ptr<ProjectSession> session;
    QStringList placed;
};

bool build(Project& p)
{
    auto made = ProjectSession::create(p.dir.path() + "/Big.brevobook", "Big", AlbumSpec{});
    if (!made.ok()) return false;
    p.session = std::move(*made.value);
    QDir().mkpath(p.dir.path() + "/photos");
    QList<PhotoAsset> photos;
    for (int i = 0; i < kPhotographs; ++i) {
        PhotoAsset photo;
        photo.id = newId();
        photo.sourcePath = p.dir.path() + QString("/photos/p%1.jpg").arg(i);
        photo.fileName = QFileInfo(photo.sourcePath).fileName();
        photo.format = "jpg";
        photo.width = i % 3 ? 6000 : 4000;
        photo.height = i % 3 ? 4000 : 6000;
        photo.importedAt = nowUtc();
        if (i < kSpreads * kPerSpread) {
            // Only placed photographs need files.
            if (!scene(i).save(photo.sourcePath, "JPEG", 85)) return false;
            photo.width = 1200;
            photo.height = 800;
            p.placed << photo.id;
        }
        photos << photo;
    }
    if (p.session->addAssets(photos) != kPhotographs) return false;
    QHash<QString, QByteArray> recipes;
    for (int i = 0; i < kPhotographs; i += 2)
        recipes.insert(photos.at(i).id, cropRecipe(i));
    p.session->setEdits(recipes, "Edit");

    p.session->ensureAlbum();
    Album album = p.session->album();
    album.spreads.clear();
    for (int s = 0; s < kSpreads; ++s) {
        AlbumSpread spread = albumops::makeSpread();
        for (int k = 0; k < kPerSpread; ++k) {
            AlbumLayer frame =
                albumops::makeFrame(QRectF(10 + (k % 3) * 165, 10 + (k / 3) * 122, 155, 112));
            frame.asset = p.placed.at(s * kPerSpread + k);
            spread.layers << frame;
        }
        album.spreads << spread;
    }
    return p.session->setAlbum(album, "Design").ok;
}

void timeEdits(AlbumController& album)
{
    QList<double> times;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer clock;
        clock.start();
        album.setCurrentSpread(i % kSpreads);
        album.changeSpread()->layers.first().rect.translate(i % 2 ? 1 : -1, 0);
        album.store("Move");
        const QVariantList spreads = album.spreads();
        const QVariantMap stats = album.stats();
        times << clock.nsecsElapsed() / 1e6;
        if (spreads.size() != kSpreads || stats.value("photos").toInt() != kPhotographs)
            std::printf("unexpected views\n");
    }
    const double worst = *std::max_element(times.cbegin(), times.cend());
    std::printf("edit until spreads and stats are read: median %.2f ms, worst %.2f ms "
                "(%.2f x the %.1f ms frame)\n",
                median(times), worst, median(times) / kFrameMs, kFrameMs);
}

double loopThumbnails(const AlbumController& album)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSpreads; ++i)
        album.renderThumbnail(i, 320);
    return clock.nsecsElapsed() / 1e6;
}

// Loads every spread picture in a view; returns the time until all are ready
// and the longest gap between ticks of a 4 ms timer after start returned.
QPair<double, double> loadPictures(QQuickView& view, const std::function<void()>& start)
{
    QElapsedTimer clock;
    QElapsedTimer tick;
    double longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(4);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    clock.start();
    tick.start();
    timer.start();
    start();
    const double startMs = clock.nsecsElapsed() / 1e6;
    // The change's own hold is printed apart; the gap is the loading's.
    tick.restart();
    const auto ready = [&] {
        // Repeater delegates are child items of the Flow, not its child objects.
        QList<QQuickItem*> images = view.rootObject()->childItems();
        images.removeIf([](QQuickItem* item) { return item->objectName() != "spread"; });
        if (images.size() != kSpreads) return false;
        return std::all_of(images.cbegin(), images.cend(),
                           [](QQuickItem* item) { return item->property("status").toInt() == 1; });
    };
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double total = clock.nsecsElapsed() / 1e6;
    timer.stop();
    std::printf("  (the change itself, with the new delegates, held the GUI thread %.1f ms)\n",
                startMs);
    return {total, longest};
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir root;
    paths::setRootOverride(root.path());
    std::printf("machine load (1 min): %s\n", loadAverage().c_str());

    Project project;
    QElapsedTimer clock;
    clock.start();
    if (!build(project)) {
        std::printf("could not build the project\n");
        return 1;
    }
    std::printf("project built in %.1f s\n", clock.elapsed() / 1000.0);

    auto cold = std::make_shared<ThumbnailCache>(root.path() + "/thumbs-loop");
    AlbumController album;
    album.setContext(project.session.get(), nullptr, cold);
    timeEdits(album);
    if (app.arguments().contains("--edits-only")) return 0;

    const double loopCold = loopThumbnails(album);
    const double loopWarm = loopThumbnails(album);
    std::printf("60 renderThumbnail in a loop: cold %.0f ms, warm %.0f ms\n", loopCold, loopWarm);

    // The view starts on a cache of its own, so that its first load is cold too.
    album.setContext(nullptr, nullptr, nullptr);
    album.setContext(project.session.get(), nullptr,
                     std::make_shared<ThumbnailCache>(root.path() + "/thumbs-view"));
    // Outlives the view, whose bindings read it until the end.
    QQmlPropertyMap map;
    map.insert("album", QVariant::fromValue<QObject*>(&album));
    QQuickView view;
    view.engine()->addImageProvider("spread", new SpreadThumbnailProvider(&album));
    view.rootContext()->setContextProperty("app", &map);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1300, 900);
    view.setColor(Qt::white);
    view.show();

    const QString qml = root.path() + "/Strip.qml";
    QFile file(qml);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write("import QtQuick\n"
               "Flow {\n"
               "    property bool shown: false\n"
               "    Repeater {\n"
               "        model: parent.shown ? app.album.spreads : []\n"
               "        Image { objectName: \"spread\"; width: 160; height: 80\n"
               "                sourceSize.width: 320; source: modelData.thumb }\n"
               "    }\n"
               "}\n");
    file.close();
    view.setSource(QUrl::fromLocalFile(qml));
    if (!view.rootObject()) return 1;
    // The first expose blocks the GUI thread while the render thread sets up
    // its graphics context; that belongs to showing the window, not to the
    // pictures, so it is over before they are timed.
    bool drawn = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&drawn] { drawn = true; });
    clock.restart();
    while (!drawn && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!drawn) {
        std::printf("the window never showed a frame\n");
        return 1;
    }
    std::printf("first frame of the empty window: %lld ms (not counted below)\n", clock.elapsed());

    const auto [coldMs, coldGap] =
        loadPictures(view, [&] { view.rootObject()->setProperty("shown", true); });
    std::printf("60 QML Images, cold cache: %.0f ms (%.2f x the cold loop), longest timer gap "
                "after the change %.1f ms\n",
                coldMs, coldMs / loopCold, coldGap);
    const auto [warmMs, warmGap] = loadPictures(view, [&] {
        album.changeSpread()->background = "#eeeeee";
        album.store("Background");
    });
    std::printf("60 QML Images after an edit, warm cache: %.0f ms (%.2f x the warm loop), "
                "longest timer gap after the change %.1f ms\n",
                warmMs, warmMs / loopWarm, warmGap);
    std::printf("machine load (1 min): %s\n", loadAverage().c_str());
    album.setContext(nullptr, nullptr, nullptr);
    return 0;
}
