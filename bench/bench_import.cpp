// Times importing 1,000 JPEG photographs with their capture facts (the
// import job's own run, referenced and managed) and reading the facts again
// through the metadata job.
// Usage: bench_import [folder of JPEG photographs]
#include "importjob.h"
#include "metadatajob.h"
#include "photocopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{
// Only the number asked of benchPhotographs: the rates below divide by what was imported and by
// the size of byId.
constexpr int kPhotos = 1000;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("photos"));
    if (benchPhotographs(argc, argv, folder, kPhotos).isEmpty()) return 1;

    // Photograph id to source path, carried from the referenced import to the metadata job.
    QHash<QString, QString> byId;
    for (const int mode : {0, 1}) {
        ImportOptions options;
        options.mode = mode;
        options.managedDir = work.filePath(QStringLiteral("Bench.assets"));
        QElapsedTimer timer;
        timer.start();
        const ImportSummary summary = ImportJob::run({folder}, options, nullptr,
                                                     [&](const QList<PhotoAsset>& batch) {
                                                         // Only the referenced run, mode 0, fills byId, so
                                                         // the metadata job is timed on one run's photographs
                                                         // and not on both.
                                                         if (mode == 1) return;
                                                         for (const PhotoAsset& p : batch)
                                                             byId.insert(p.id, p.sourcePath);
                                                     },
                                                     {});
        // The time includes the inserts into byId. Failed files cost time without raising the
        // rate: 900 imported in 3 s print 300.0, whatever failed.
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-10s %7.1f photos/s (%d imported, %d failed)\n",
                    mode == 0 ? "referenced" : "managed", summary.imported / seconds,
                    summary.imported, summary.failed);
    }

    MetadataJob job;
    QEventLoop loop;
    // Connected before start(), so the signal cannot pass unheard. quit() ends only a loop already
    // running, so finished has to arrive during exec().
    QObject::connect(&job, &MetadataJob::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    job.start(byId);
    loop.exec();
    std::printf("metadata   %7.1f photos/s (%lld photographs)\n",
                byId.size() / (timer.nsecsElapsed() / 1e9), qlonglong(byId.size()));
    return 0;
}
