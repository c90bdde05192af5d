#pragma once

#include "album.h"
#include "albumassetref.h"
#include "albumexport.h"
#include "photoload.h"
#include "spreadrender.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <algorithm>
#include <mutex>
#include <utility>

#include <sys/stat.h>

namespace brevo::albumexport
{

// A frame an export left empty although its file passed the checks.
struct EmptiedFrame {
    int spread = -1;
    QString layerId;
    QString fileName;
};

// Which file a path names and how it was last written: a file written anew,
// in place or put there under the same name, has another stamp.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;

    static FileStamp of(const QString& path)
    {
        struct stat info;
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
        const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
        return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), ns(info.st_mtim),
                ns(info.st_ctim)};
    }
};

// A photograph a spread read from a file written anew after the checks, and
// the developed pixel size it gave there.
struct ReadAnew {
    int spread = -1;
    QString assetId;
    QSize pixelSize;
};

// The developed photographs of an export, handed out on any thread. Each one
// that gives no picture while a spread is painted is remembered with that
// spread, so that no frame is left empty in silence, even when its file went
// or changed after the checks.
class DevelopedImages
{
  public:
    // Takes note of the photographs of the spreads that the checks, run now, find
    // missing or unreadable: their frames are told there and not again; and of
    // each file as it is now, to tell one written anew by the time it is read.
    DevelopedImages(const AlbumAssetMap& assets, const Album& album, const QList<int>& spreads)
        : m_assets(assets)
    {
        for (int s : spreads) {
            if (s < 0 || s >= album.spreads.size()) continue;
            for (const AlbumLayer& layer : album.spreads[s].layers) {
                if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
                const auto found = m_assets.constFind(layer.asset);
                if (found != m_assets.cend() && !m_stamps.contains(layer.asset))
                    m_stamps.insert(layer.asset, checkedStamp(*found));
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
            // Taken after the read: a stamp still that of the checks means the
            // file read was the file checked. One that gave no picture is told
            // as an emptied frame.
            const bool anew =
                !picture.isNull() && FileStamp::of(found->path) != m_stamps.value(assetId);
            if (picture.isNull() || anew) {
                const std::lock_guard lock(m_mutex);
                if (picture.isNull()) m_failed.insert({spread, assetId});
                if (anew) m_readAnew.insert({spread, assetId}, sizeAsRead(*found, picture, edge));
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

    // The photographs whose file was written anew between the checks and their
    // reading, each with the spread that read it, in album order.
    QList<ReadAnew> readAnew(const Album& album, const QList<int>& spreads) const
    {
        QHash<std::pair<int, QString>, QSize> read;
        {
            const std::lock_guard lock(m_mutex);
            read = m_readAnew;
        }
        QList<ReadAnew> list;
        for (int s : spreads) {
            if (s < 0 || s >= album.spreads.size()) continue;
            QSet<QString> listed;
            for (const AlbumLayer& layer : album.spreads[s].layers) {
                const auto found = read.constFind({s, layer.asset});
                if (layer.kind != AlbumLayer::Frame || found == read.cend() ||
                    listed.contains(layer.asset))
                    continue;
                listed.insert(layer.asset);
                list.append({s, layer.asset, *found});
            }
        }
        return list;
    }

  private:
    // The developed size of the photograph as read: the picture's own, which
    // the file bounds when it is smaller than the frame asked for; a file
    // that held all the frame asked is good for at least its recorded size.
    // The file's stamp as the checks see it; none when the file is no longer
    // the one the photograph's record saw, so that it is read as written anew.
    static FileStamp checkedStamp(const AlbumAssetRef& ref)
    {
        const FileStamp now = FileStamp::of(ref.path);
        const bool unlikeItsRecord =
            ref.recordedSize > 0 && now.size > 0 &&
            (now.size != ref.recordedSize || now.modifiedNs / 1000000 != ref.recordedMtimeMs);
        return unlikeItsRecord ? FileStamp{} : now;
    }

    static QSize sizeAsRead(const AlbumAssetRef& ref, const QImage& picture, int edge)
    {
        const QSize size = picture.size();
        const int longest = std::max(size.width(), size.height());
        if (edge > 0 && longest >= edge &&
            std::max(ref.pixelSize.width(), ref.pixelSize.height()) > longest)
            return ref.pixelSize;
        return size;
    }

    const AlbumAssetMap& m_assets;
    QHash<QString, FileStamp> m_stamps; // each asset's file as the checks saw it
    QSet<QString> m_checked;            // assets the checks found missing or unreadable
    mutable std::mutex m_mutex;
    mutable QSet<std::pair<int, QString>> m_failed;           // (spread, asset), guarded by m_mutex
    mutable QHash<std::pair<int, QString>, QSize> m_readAnew; // guarded by m_mutex
};

inline QString emptiedSentence(const QString& fileName)
{
    return QStringLiteral("the photograph %1 could not be read; its frame was left empty.")
        .arg(fileName);
}

} // namespace brevo::albumexport
