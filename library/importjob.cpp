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
#include <QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <optional>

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

    // The files are judged a batch at a time on a pool, each with its
    // thumbnail made first: for most photographs that decode is the look at
    // the whole of their data, which the judgement then finds made.
    QThreadPool pool;
    pool.setMaxThreadCount(backgroundThreadsFor(QThread::idealThreadCount()));
    pool.setThreadPriority(QThread::LowPriority);
    struct Judged {
        QString path;
        bool copied = false;
        // Nothing when a cancel came before the file was judged.
        std::optional<Result<PhotoAsset>> probed;
    };
    // The map engine orders the judging before its end with locks of Qt's
    // own; this count says the same in terms every thread checker sees.
    std::atomic<int> judgedFiles = 0;
    const auto judge = [&options, &stopped, &judgedFiles](Judged& file) {
        if (stopped()) return;
        yieldToFrames();
        if (options.thumbnails && options.thumbnailEdge > 0)
            options.thumbnails->thumbnail(file.path, options.thumbnailEdge, {});
        file.probed = check(file.path);
        judgedFiles.fetch_add(1, std::memory_order_release);
    };

    QList<PhotoAsset> batch;
    batch.reserve(kBatchSize);
    int handled = int(found.unspelled.size());
    for (qsizetype first = 0; first < found.files.size() && !summary.cancelled;
         first += kBatchSize) {
        QList<Judged> files;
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
            files.append(std::move(file));
        }
        QtConcurrent::blockingMap(&pool, files, judge);
        judgedFiles.load(std::memory_order_acquire);
        for (Judged& file : files) {
            if (!file.probed) {
                summary.cancelled = true;
                // A copy made for a file the cancel left unjudged points nowhere.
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
            if (batch.size() == kBatchSize) {
                report(batch, handled);
                batch.clear();
            }
        }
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
