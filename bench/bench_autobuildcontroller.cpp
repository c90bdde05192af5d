// Times the auto-build controller on the GUI thread against a 16.7 ms frame:
// refresh() over a Library of 10,000 photographs, half of them edited, and a
// build of 1,000 JPEGs with near-duplicates skipped from a cold thumbnail
// cache, next to vipsthumbnail making the same 320 px thumbnails on as many
// threads. While the build runs a 4 ms timer measures the longest stall of the
// GUI thread outside the final commit.
// Usage: bench_autobuildcontroller [photo folder]
#include "albumcontroller.h"
#include "autobuildcontroller.h"
#include "developsettings.h"
#include "machineload.h"
#include "paths.h"
#include "photocopies.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "thumbnailcache.h"
#include "timing.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace brevo;

namespace
{

// Library photographs exist as records without files, which makes so many affordable; the
// photographs of the build are real JPEGs, because their thumbnails have to be made.
constexpr int LibraryPhotos = 10000;
constexpr int BuildPhotos = 1000;
constexpr double FrameMs = 1000.0 / 60;

// A project with the models and controllers attached to it. Members are destroyed in reverse
// order, so the session, to which the others hold plain pointers, must stay first in order to go
// last.
struct Rig {
    std::unique_ptr<ProjectSession> session;
    PhotoListModel photos;
    AlbumController album;
    AutoBuildController builder;
    std::shared_ptr<ThumbnailCache> thumbnails;

    ~Rig()
    {
        // Detached in the reverse of the order in open(): the builder goes first because it was
        // given the session, the photograph list and the album.
        builder.setContext(nullptr, nullptr, nullptr, nullptr);
        album.setContext(nullptr, nullptr, nullptr);
        photos.setSession(nullptr);
    }

    // Fills the project completely before attaching the models, so they meet it in its final state
    // and not at each step of the setup. Returns false when the project can't be created or fewer
    // photographs were added than given.
    bool open(const QString& folder, const QList<PhotoAsset>& assets,
              const QHash<int, QByteArray>& recipes)
    {
        auto made = ProjectSession::create(folder + "/Bench.brevobook", "Bench", AlbumSpec{});
        if (!made.ok()) return false;
        session = std::move(*made.value);
        if (session->addAssets(assets) != assets.size()) return false;
        QHash<QString, QByteArray> edits;
        // Recipes are keyed by position because asset() sets no id; the id is read from the
        // session after adding. This relies on a session that was empty before and keeps the order
        // given.
        for (auto r = recipes.cbegin(); r != recipes.cend(); ++r)
            edits.insert(session->assets().at(r.key()).id, r.value());
        if (!edits.isEmpty()) session->setEdits(edits, "Edit");
        thumbnails = std::make_shared<ThumbnailCache>(folder + "/thumbs");
        photos.setSession(session.get());
        album.setContext(session.get(), &photos, thumbnails);
        builder.setContext(session.get(), &photos, thumbnails, &album);
        return true;
    }
};

// Describes a photograph without opening its file, so the path need not exist. The capture time is
// stored with hasMetadata set, as for a file whose metadata has been read.
PhotoAsset asset(const QString& path, QSize size, const QDateTime& taken)
{
    PhotoAsset photo;
    photo.sourcePath = path;
    photo.fileName = QFileInfo(path).fileName();
    photo.format = "jpg";
    photo.width = size.width();
    photo.height = size.height();
    photo.importedAt = nowUtc();
    photo.metadata.capturedAt = taken;
    photo.hasMetadata = true;
    return photo;
}

void timeRefresh(const QString& folder)
{
    QList<PhotoAsset> assets;
    QHash<int, QByteArray> recipes;
    const QDateTime start(QDate(2026, 7, 1), QTime(9, 0));
    for (int i = 0; i < LibraryPhotos; ++i) {
        // 47 seconds apart, the 10,000 photographs cover about five and a half days. Every third
        // one, starting with the first, is upright.
        assets << asset(folder + QString("/none/p%1.jpg").arg(i),
                        i % 3 ? QSize(6000, 4000) : QSize(4000, 6000), start.addSecs(47 * i));
        if (i % 2 == 0) {
            DevelopSettings recipe;
            recipe.setValue("exposure", 0.1 + (i % 7) * 0.05);
            // The crop differs from photograph to photograph but stays inside the picture: the
            // right edge reaches at most 0.08 + 0.9 = 0.98 and the bottom 0.02 + 0.85 = 0.87.
            recipe.crop.rect = QRectF(0.02 * (i % 5), 0.01 * (i % 3), 0.9, 0.85);
            recipes.insert(i, recipe.toBytes());
        }
    }
    Rig rig;
    if (!rig.open(folder, assets, recipes)) {
        std::printf("could not make the 10,000-photograph project\n");
        return;
    }
    QList<double> times;
    // The first run is also printed apart from the median, so that work done just once shows.
    // Seven is odd, so the median is one of the measured times.
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer clock;
        clock.start();
        rig.builder.refresh();
        times << clock.nsecsElapsed() / 1e6;
    }
    QElapsedTimer clock;
    clock.start();
    // A separate call after the refreshes, so its time is an estimate of that share and not a part
    // cut out of the runs above. The count is stored first so that the clock is read after the
    // work is over.
    const int gathered = int(rig.builder.gather().size());
    std::printf("of which gathering the %d photographs: %.1f ms\n", gathered,
                clock.nsecsElapsed() / 1e6);
    clock.start();
    const int groups = int(rig.builder.timeline().size());
    // Read before the printing below, so that console output isn't counted.
    const double timeline = clock.nsecsElapsed() / 1e6;
    std::printf("refresh() over %d photographs (half edited): first %.1f ms, median %.1f ms "
                "= %.1f frames (goal <= 6); %d photographs in %d planned groups\n",
                LibraryPhotos, times.first(), median(times), median(times) / FrameMs,
                rig.builder.preview().value("photos").toInt(),
                rig.builder.preview().value("groups").toInt());
    std::printf("first timeline read after it (%d groups, thumbnail addresses): %.1f ms\n", groups,
                timeline);
}

// vipsthumbnail making 320 px thumbnails of files on threads processes at once.
double timeVips(const QStringList& files, const QString& out, int threads)
{
    // A missing tool gives -1, a time that can't occur, and timeBuild() then prints a hint instead
    // of a ratio.
    const QString tool = QStandardPaths::findExecutable("vipsthumbnail");
    if (tool.isEmpty()) return -1;
    QDir().mkpath(out);
    QElapsedTimer clock;
    clock.start();
    QList<QProcess*> running;
    // Rounds up so that no file is left over. 1,000 files on 16 processes make 63 each, with 55
    // for the last. 5 files on 4 make 2, 2 and 1, and the empty fourth part ends the loop.
    const int per = int((files.size() + threads - 1) / threads);
    for (int t = 0; t < threads; ++t) {
        const QStringList part = files.mid(t * per, per);
        if (part.isEmpty()) break;
        auto* process = new QProcess;
        // start() doesn't wait, so the processes run side by side. vipsthumbnail puts the input's
        // base name in place of %s.
        process->start(tool, QStringList{"-s", "320", "-o", out + "/%s.jpg"} + part);
        running << process;
    }
    for (QProcess* process : running) {
        // -1 switches off the usual 30 second limit. Waiting in turn is enough, since the time
        // runs until the slowest one is done.
        process->waitForFinished(-1);
        delete process;
    }
    return clock.elapsed();
}

void timeBuild(const QString& folder, const QStringList& files)
{
    QList<PhotoAsset> assets;
    const QDateTime start(QDate(2026, 7, 1), QTime(9, 0));
    // The reader's size() asks for the dimensions without loading the picture, and this happens
    // before the clock starts and outside the measured build.
    for (int i = 0; i < files.size(); ++i)
        assets << asset(files.at(i), QImageReader(files.at(i)).size(), start.addSecs(53 * i));
    Rig rig;
    if (!rig.open(folder, assets, {})) {
        std::printf("could not make the build project\n");
        return;
    }
    rig.builder.setSkipDuplicates(true);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    // Nanoseconds on the same clock as lastTick; -1 means that the commit hasn't begun.
    qint64 commitFrom = -1;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(4);
    // Work that holds the GUI thread delays the tick, so the gap shows the stall. With a tick at
    // 100 ms, the commit from 102 ms and the next tick at 150 ms, that gap is dropped because 100
    // lies before 102; the one after it counts again.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A gap that holds the final commit is the commit's, timed on its own.
        if (commitFrom < 0 || lastTick > commitFrom)
            longest = std::max(longest, (now - lastTick) / 1e6);
        lastTick = now;
    });
    // The final commit begins where the background layout ends.
    bool layingOut = false;
    // Remembers whether the latest running report was in the "laying out" phase. Only a stop
    // straight after that phase marks the commit, so the phase text here must match the
    // controller's.
    QObject::connect(&rig.builder, &AutoBuildController::runningChanged, [&] {
        if (rig.builder.running())
            layingOut = rig.builder.phase() == QLatin1String("laying out");
        else if (layingOut && commitFrom < 0)
            commitFrom = clock.nsecsElapsed();
    });
    QEventLoop loop;
    double commit = 0;
    QObject::connect(&rig.builder, &AutoBuildController::built, [&] {
        commit = (clock.nsecsElapsed() - commitFrom) / 1e6;
        loop.quit();
    });
    // Messages with this prefix are printed and the wait goes on. Another message ends it, so a
    // build that reports a problem instead of built() doesn't leave the loop waiting.
    QObject::connect(&rig.builder, &AutoBuildController::notify, [&](const QString& text, bool) {
        std::printf("%s\n", qPrintable(text));
        if (!text.startsWith("Auto Build: ")) loop.quit();
    });
    // The clock starts first because the handlers read it. The loop then keeps the timer and the
    // controller's signals running until one of the handlers quits it.
    clock.start();
    ticker.start();
    rig.builder.build();
    loop.exec();
    const double total = clock.nsecsElapsed() / 1e6;

    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    // Run after the build is over, so the two don't compete for the processor, and with as many
    // processes as the pool has threads.
    const double vips = timeVips(files, folder + "/vips", threads);
    std::printf("build of %d JPEGs, near-duplicates skipped, cold cache: %.0f ms\n",
                int(files.size()), total);
    if (vips < 0)
        std::printf("vipsthumbnail not found (Debian package libvips-tools)\n");
    else
        std::printf("vipsthumbnail -s 320 on %d processes: %.0f ms; build / vips = %.2f (goal <= "
                    "1.0)\n",
                    threads, vips, total / vips);
    std::printf("longest 4 ms timer gap outside the final commit: %.1f ms (goal <= %.1f); final "
                "commit %.1f ms\n",
                longest, FrameMs, commit);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir root;
    // Set before a project or cache is made, so that they find the temporary folder. root outlives
    // both timings and removes its files at the end of main().
    paths::setRootOverride(root.path() + "/root");
    std::printf("machine load (1 min): %s, %d threads\n", loadAverage().c_str(),
                QThreadPool::globalInstance()->maxThreadCount());

    timeRefresh(root.path() + "/library");
    const QStringList files = benchPhotographs(argc, argv, root.path() + "/photos", BuildPhotos);
    if (files.isEmpty()) return 1;
    timeBuild(root.path() + "/build", files);
    return 0;
}
