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
#include <utility>

namespace brevo::albumexport
{

// A frame an export left empty although its file passed the checks.
struct EmptiedFrame {
    int spread = -1;
    QString layerId;
    QString fileName;
};

// The developed photographs of an export, handed out on any thread. Each one
// that gives no picture while a spread is painted is remembered with that
// spread, so that no frame is left empty in silence, even when its file went
// or changed after the checks.
class DevelopedImages
{
  public:
    // Takes note of the photographs of the spreads that the checks, run now, find
    // missing or unreadable: their frames are told there and not again.
    DevelopedImages(const AlbumAssetMap& assets, const Album& album, const QList<int>& spreads)
        : m_assets(assets)
    {
        for (int s : spreads) {
            if (s < 0 || s >= album.spreads.size()) continue;
            for (const AlbumLayer& layer : album.spreads[s].layers) {
                if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
                const auto found = m_assets.constFind(layer.asset);
                if (found == m_assets.cend() ||
                    photo::checkFile(found->path) != photo::FileCheck::Readable)
                    m_checked.insert(layer.asset);
            }
        }
    }

    // The photographs for painting spread; refers to this object, which must outlive it.
    spreadrender::ImageSource source(int spread) const
    {
        return [this, spread](const QString& assetId, int edge) {
            const auto found = m_assets.constFind(assetId);
            if (found == m_assets.cend()) return QImage();
            QImage picture = developed(*found, edge);
            if (picture.isNull()) {
                const std::lock_guard lock(m_mutex);
                m_failed.insert({spread, assetId});
            }
            return picture;
        };
    }

    // The frames of the given spreads, in album order, whose photograph gave no
    // picture when that spread was painted; those the checks named are left out.
    QList<EmptiedFrame> emptied(const Album& album, const QList<int>& spreads) const
    {
        QSet<std::pair<int, QString>> failed;
        {
            const std::lock_guard lock(m_mutex);
            failed = m_failed;
        }
        QList<EmptiedFrame> frames;
        if (failed.isEmpty()) return frames;
        for (int s : spreads) {
            if (s < 0 || s >= album.spreads.size()) continue;
            for (const AlbumLayer& layer : album.spreads[s].layers) {
                if (layer.kind != AlbumLayer::Frame || m_checked.contains(layer.asset) ||
                    !failed.contains({s, layer.asset}))
                    continue;
                frames.append({s, layer.id, m_assets.value(layer.asset).fileName});
            }
        }
        return frames;
    }

  private:
    const AlbumAssetMap& m_assets;
    QSet<QString> m_checked; // assets the checks found missing or unreadable
    mutable std::mutex m_mutex;
    mutable QSet<std::pair<int, QString>> m_failed; // (spread, asset), guarded by m_mutex
};

inline QString emptiedSentence(const QString& fileName)
{
    return QStringLiteral("the photograph %1 could not be read; its frame was left empty.")
        .arg(fileName);
}

} // namespace brevo::albumexport
