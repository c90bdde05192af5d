#pragma once

#include "records.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;

namespace brevo
{

using MetadataById = QHash<QString, PhotoMetadata>;

// Reads the capture facts of photographs that were imported without them,
// on a worker thread of its own, and hands them back in batches keyed by
// photo id. Lives on the GUI thread.
class MetadataJob : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kBatchSize = 100;

    explicit MetadataJob(QObject* parent = nullptr);
    ~MetadataJob() override;

    // Ignored while a run is under way, and when there is nothing to read.
    void start(const QHash<QString, QString>& pathsByAssetId);
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }

  signals:
    void batchReady(const QHash<QString, brevo::PhotoMetadata>& metadataByAssetId);
    void finished();

  private:
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

} // namespace brevo

Q_DECLARE_METATYPE(brevo::MetadataById)
