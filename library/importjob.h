#pragma once

#include "foundation.h"
#include "records.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace brevo
{

class ThumbnailCache;

struct ImportOptions {
    int mode = 0; // 0 referenced, 1 managed: each file is first copied into managedDir
    QString managedDir;
    // Where the photographs' thumbnails at thumbnailEdge are made as they are
    // judged, from the same decode; none: no thumbnails are made.
    std::shared_ptr<const ThumbnailCache> thumbnails;
    int thumbnailEdge = 0;
};

struct ImportSummary {
    int total = 0; // supported files found
    int imported = 0;
    int unsupported = 0;
    int failed = 0;
    bool cancelled = false;
    QStringList errors; // the first failures' messages, in file order

    static constexpr int kErrorLimit = 50;
};

// Imports dropped or chosen files and folders on a worker thread of its own,
// handing new photo records back in batches. Lives on the GUI thread.
class ImportJob : public QObject
{
    Q_OBJECT

  public:
    // The most records a batch holds; the first holds one, each next twice
    // as many up to this.
    static constexpr int kBatchSize = 64;

    using BatchCallback = std::function<void(const QList<PhotoAsset>&)>;
    using ProgressCallback = std::function<void(int done, int total)>;

    explicit ImportJob(QObject* parent = nullptr);
    ~ImportJob() override;

    // Ignored while an import runs.
    void start(const QStringList& paths, const ImportOptions& options);
    void cancel();
    // Cancels the run and waits for its end: its batches and its end are
    // delivered before this returns, so nothing it copied goes unreported.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    // One import from start to end on the calling thread; either callback may be empty.
    static ImportSummary run(const QStringList& paths, const ImportOptions& options,
                             const std::atomic_bool* cancel, const BatchCallback& onBatch,
                             const ProgressCallback& onProgress);
    // The import's verdict on one file, the same check run() makes of each:
    // the record it would add, or a message naming the file and why it is
    // not imported. Relinking takes a file only by it.
    static Result<PhotoAsset> check(const QString& path);

  signals:
    void progress(int done, int total);
    void batchReady(const QList<brevo::PhotoAsset>& assets);
    void finished(const brevo::ImportSummary& summary);

  private:
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

} // namespace brevo

Q_DECLARE_METATYPE(brevo::ImportSummary)
