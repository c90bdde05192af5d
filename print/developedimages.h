#pragma once

#include "albumassetref.h"
#include "albumexport.h"
#include "album.h"
#include "photoload.h"
#include "spreadrender.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <mutex>

namespace brevo::albumexport
{

// A frame an export left empty although its file passed the checks.
struct EmptiedFrame {
    int spread = -1;
    QString layerId;
    QString fileName;
};

// The developed photographs of an export, handed out on any thread. Each one
// that gives no picture is remembered, so that no frame is left empty in silence.
class DevelopedImages
{
  public:
    explicit DevelopedImages(const AlbumAssetMap& assets) : m_assets(assets) {}

    QImage operator()(const QString& assetId, int edge) const
    {
        const auto found = m_assets.constFind(assetId);
        if (found == m_assets.cend()) return {};
        QImage picture = developed(*found, edge);
        if (picture.isNull()) {
            const std::lock_guard lock(m_mutex);
            m_failed.insert(assetId);
        }
        return picture;
    }

    // Refers to this object, which must outlive it.
    spreadrender::ImageSource source() const
    {
        return [this](const QString& assetId, int edge) { return (*this)(assetId, edge); };
    }

    // The frames of the given spreads, in album order, whose photograph gave no
    // picture; those preflight reports (missing or unreadable files) are left out.
    QList<EmptiedFrame> emptied(const Album& album, const QList<int>& spreads) const
    {
        QSet<QString> failed;
        {
            const std::lock_guard lock(m_mutex);
            failed = m_failed;
        }
        QList<EmptiedFrame> frames;
        if (failed.isEmpty()) return frames;
        for (int s : spreads) {
            if (s < 0 || s >= album.spreads.size()) continue;
            for (const AlbumLayer& layer : album.spreads[s].layers) {
                if (layer.kind != AlbumLayer::Frame || !failed.contains(layer.asset)) continue;
                const AlbumAssetRef ref = m_assets.value(layer.asset);
                if (photo::checkFile(ref.path) == photo::FileCheck::Readable)
                    frames.append({s, layer.id, ref.fileName});
            }
        }
        return frames;
    }

  private:
    const AlbumAssetMap& m_assets;
    mutable std::mutex m_mutex;
    mutable QSet<QString> m_failed; // guarded by m_mutex
};

inline QString emptiedSentence(const QString& fileName)
{
    return QStringLiteral("the photograph %1 could not be read; its frame was left empty.")
        .arg(fileName);
}

} // namespace brevo::albumexport
