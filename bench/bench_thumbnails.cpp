// Times cold 320-pixel thumbnails of 500 JPEG photographs through the
// thumbnail cache against vipsthumbnail on the same files, with the same
// number of threads: the provider's pool size, then one thread each.
// Usage: bench_thumbnails [folder of JPEG photographs]
#include "photocopies.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>

#include <sys/resource.h>

using namespace brevo;

namespace
{

constexpr int kPhotos = 500;
constexpr int kEdge = 320;

// Processor seconds spent by this process or by its finished children: on a
// busy machine they say more of the work than the wall clock does.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cacheSeconds(const QStringList& photos, const QString& root, int threads)
{
    const ThumbnailCache cache(root);
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QAtomicInt failures = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& photo : photos)
        pool.start([&cache, &failures, photo] {
            if (cache.thumbnail(photo, kEdge, {}).isNull()) failures.fetchAndAddRelaxed(1);
        });
    pool.waitForDone();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failures.loadRelaxed() > 0)
        std::printf("  (%d thumbnails failed)\n", failures.loadRelaxed());
    return seconds;
}

// vipsthumbnail as it is run on a batch: one process per thread, each with
// an equal share of the files and one worker thread of its own.
double vipsSeconds(const QString& program, const QStringList& photos, const QString& out,
                   int processes)
{
    QDir().mkpath(out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    QList<QProcess*> running;
    QElapsedTimer timer;
    timer.start();
    for (int p = 0; p < processes; ++p) {
        QStringList args{QStringLiteral("-s"), QString::number(kEdge), QStringLiteral("-o"),
                         out + QStringLiteral("/%s.jpg[Q=88]")};
        for (int i = p; i < photos.size(); i += processes)
            args.append(photos.at(i));
        auto* process = new QProcess;
        process->setProcessEnvironment(env);
        process->start(program, args);
        running.append(process);
    }
    bool ok = true;
    for (QProcess* process : running) {
        ok = process->waitForFinished(-1) && process->exitCode() == 0 && ok;
        delete process;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QStringList photos =
        benchPhotographs(argc, argv, work.filePath(QStringLiteral("photos")), kPhotos);
    if (photos.isEmpty()) return 1;
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    const int poolThreads = ThumbnailProvider::poolThreadsFor(QThread::idealThreadCount());
    std::printf("Cold %d px thumbnails\n", kEdge);

    for (const int threads : {poolThreads, 1}) {
        const QString run = QStringLiteral("run-%1").arg(threads);
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const double cache =
            cacheSeconds(photos, work.filePath(run + QStringLiteral("/cache")), threads);
        const double cacheCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        std::printf("%2d thread(s): thumbnail cache %7.1f photos/s", threads, kPhotos / cache);
        if (vips.isEmpty()) {
            std::printf("  (vipsthumbnail not installed: no comparison)\n");
            continue;
        }
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        const double other =
            vipsSeconds(vips, photos, work.filePath(run + QStringLiteral("/vips")), threads);
        const double otherCpu = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
        if (other < 0) {
            std::printf("  (vipsthumbnail failed)\n");
            continue;
        }
        std::printf("  vipsthumbnail %7.1f photos/s  ratio %.2fx  (processor time %.2fx)\n",
                    kPhotos / other, other / cache, otherCpu / cacheCpu);
    }
    return 0;
}
