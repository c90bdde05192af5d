#include "importjob.h"

#include "backgroundthreads.h"
#include "detail/scanner.h"
#include "filewrites.h"
#include "thumbnailcache.h"
#include "workerthread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace brevo
{

ImportJob::ImportJob(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QList<PhotoAsset>>();
    qRegisterMetaType<ImportSummary>();
}

ImportJob::~ImportJob()
{
    m_cancel = true;
    jobs::joinWorker(m_thread);
}

void ImportJob::start(const QStringList& paths, const ImportOptions& options)
{
    if (m_thread) return;
    m_cancel = false;
    jobs::startWorker(this, m_thread, [this, paths, options]() -> std::function<void()> {
        // Batches and progress wait as queued calls on the job itself, in
        // order with its end, so that stop() can deliver them all at once.
        const ImportSummary summary = run(
            paths, options, &m_cancel,
            [this](const QList<PhotoAsset>& batch) {
                QMetaObject::invokeMethod(
                    this, [this, batch] { emit batchReady(batch); }, Qt::QueuedConnection);
            },
            [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { emit progress(done, total); },
                    Qt::QueuedConnection);
            });
        return [this, summary] { emit finished(summary); };
    });
}

void ImportJob::cancel()
{
    m_cancel = true;
}

void ImportJob::stop()
{
    m_cancel = true;
    jobs::finishWorker(this, m_thread);
}

ImportSummary ImportJob::run(const QStringList& paths, const ImportOptions& options,
                             const std::atomic_bool* cancel, const BatchCallback& onBatch,
                             const ProgressCallback& onProgress)
{
    ImportSummary summary;
    const scanner::Expansion found = scanner::expandPaths(paths, cancel);
    summary.total = int(found.files.size() + found.unspelled.size());
    summary.unsupported = found.unsupported;
    const bool managed = options.mode == 1;
    const auto stopped = [cancel] { return cancel && cancel->load(); };
    // A cancel that ended the walk before anything was found still ends
    // the import as cancelled.
    if (found.files.isEmpty()) summary.cancelled = stopped();

    const auto failure = [&summary](const QString& message) {
        ++summary.failed;
        if (summary.errors.size() < ImportSummary::kErrorLimit) summary.errors.append(message);
    };
    const auto report = [&](const QList<PhotoAsset>& batch, int done) {
        if (!batch.isEmpty() && onBatch) onBatch(batch);
        if (onProgress) onProgress(done, summary.total);
    };

    // The copies made here are named by no record until the session saves
    // them: listed, they are known as the import's own should it be killed.
    files::MadeFiles made;
    if (managed && !found.files.isEmpty() && QDir().mkpath(options.managedDir))
        made.begin(options.managedDir);

    for (const QString& name : found.unspelled)
        failure(QStringLiteral("%1: the file name is not valid UTF-8 text, so the file cannot be "
                               "opened; rename it to import it")
                    .arg(name));

    // The files are judged a chunk at a time on a pool, each with its
    // thumbnail made first: for most photographs that decode is the look at
    // the whole of their data, which the judgement then finds made. Each is
    // taken in order as soon as it is judged.
    QThreadPool pool;
    pool.setMaxThreadCount(backgroundThreadsFor(QThread::idealThreadCount()));
    pool.setThreadPriority(QThread::LowPriority);
    struct Judged {
        QString path;
        bool copied = false;
        // Nothing when a cancel came before the file was judged.
        std::optional<Result<PhotoAsset>> probed;
        bool done = false; // guarded by judging
    };
    std::mutex judging;
    std::condition_variable judgedOne;
    const auto judge = [&options, &stopped, &judging, &judgedOne](Judged& file) {
        std::optional<Result<PhotoAsset>> probed;
        if (!stopped()) {
            yieldToFrames();
            if (options.thumbnails && options.thumbnailEdge > 0)
                options.thumbnails->thumbnail(file.path, options.thumbnailEdge, {});
            probed = check(file.path);
        }
        const std::lock_guard lock(judging);
        file.probed = std::move(probed);
        file.done = true;
        judgedOne.notify_all();
    };

    // The first batch holds one record and each next one twice as many, up
    // to kBatchSize: the grid's first tiles come with the first photographs
    // judged, and a large import is still added in few, large steps.
    qsizetype batchLimit = 1;
    QList<PhotoAsset> batch;
    batch.reserve(kBatchSize);
    int handled = int(found.unspelled.size());
    for (qsizetype first = 0; first < found.files.size() && !summary.cancelled;
         first += kBatchSize) {
        std::vector<Judged> files;
        files.reserve(kBatchSize);
        for (qsizetype i = first; i < std::min(found.files.size(), first + kBatchSize); ++i) {
            if (stopped()) break;
            Judged file;
            file.path = found.files[i];
            if (managed) {
                const Result<QString> copy =
                    scanner::copyIntoManaged(file.path, options.managedDir, &file.copied, &made);
                if (!copy.ok()) {
                    failure(copy.status.message);
                    ++handled;
                    continue;
                }
                file.path = *copy.value;
            }
            files.push_back(std::move(file));
        }
        for (Judged& file : files)
            pool.start([&judge, &file] { judge(file); });
        for (Judged& file : files) {
            {
                std::unique_lock lock(judging);
                judgedOne.wait(lock, [&file] { return file.done; });
            }
            // A cancel drops what it finds still to be taken, judged or not.
            if (!file.probed || stopped()) summary.cancelled = true;
            if (summary.cancelled) {
                // A copy made for a file the cancel left out points nowhere.
                if (file.copied) QFile::remove(file.path);
                continue;
            }
            if (file.probed->ok()) {
                file.probed->value->storageMode =
                    managed ? StorageMode::Managed : StorageMode::Referenced;
                batch.append(std::move(*file.probed->value));
                ++summary.imported;
            } else {
                failure(file.probed->status.message);
                // A copy made for a photograph that was not imported would lie
                // in the managed folder with nothing pointing at it.
                if (file.copied) QFile::remove(file.path);
            }
            ++handled;
            if (batch.size() == batchLimit) {
                report(batch, handled);
                batch.clear();
                batchLimit = std::min<qsizetype>(2 * batchLimit, kBatchSize);
            }
        }
        // Every task is done with its file before the chunk goes.
        pool.waitForDone();
        if (stopped()) summary.cancelled = true;
    }
    report(batch, handled);
    return summary;
}

Result<PhotoAsset> ImportJob::check(const QString& path)
{
    return scanner::probe(path);
}

} // namespace brevo
