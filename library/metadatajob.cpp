/*
 * Reads photographs' metadata on a worker thread and hands it out in batches keyed by asset id,
 * looking for a cancel before each file.
 */
#include "metadatajob.h"

#include "imagefacts.h"
#include "workerthread.h"

#include <QThread>

namespace brevo
{

MetadataJob::MetadataJob(QObject* parent) : QObject(parent)
{
    // Batches are emitted on the worker thread, and a queued connection can carry only a
    // registered type.
    qRegisterMetaType<MetadataById>();
}

MetadataJob::~MetadataJob()
{
    m_cancel = true;
    jobs::joinWorker(m_thread);
}

void MetadataJob::start(const QHash<QString, QString>& pathsByAssetId)
{
    // An empty request starts no worker, so finished does not follow it.
    if (m_thread || pathsByAssetId.isEmpty()) return;
    m_cancel = false;
    jobs::startWorker(this, m_thread, [this, pathsByAssetId]() -> std::function<void()> {
        MetadataById batch;
        for (auto it = pathsByAssetId.cbegin(); it != pathsByAssetId.cend(); ++it) {
            if (m_cancel) break;
            // Unreadable facts still answer the photograph, with empty metadata.
            batch.insert(it.key(), platform::readImageFacts(it.value()).metadata);
            if (batch.size() == kBatchSize) {
                emit batchReady(batch);
                batch.clear();
            }
        }
        // Also reached after a cancel, so what was read before it still goes out.
        if (!batch.isEmpty()) emit batchReady(batch);
        return [this] { emit finished(); };
    });
}

void MetadataJob::cancel()
{
    m_cancel = true;
}

} // namespace brevo
