#pragma once

#include "foundation.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QFileInfo;

namespace brevo
{

struct DevelopSettings;

// Small renderings of photographs kept on disk as JPEG files. An entry is
// named by the photo file (path, size, modification time and identity), the
// edge and the recipe, so any change of them makes a new entry and stale ones are simply
// no longer found. A photograph that cannot be decoded is remembered so,
// with the reason, under the same name until it changes or the cache is
// cleared; one that found too little memory is tried again when next asked
// for. Holds no state beyond its folder and takes no lock: entries are whole
// files replaced atomically, so several threads may ask at once.
class ThumbnailCache
{
  public:
    explicit ThumbnailCache(const QString& root);

    QString root() const { return m_root; }
    QString entryPath(const QString& path, int edge, const QByteArray& recipe) const;
    // A fresh thumbnail without the cache: the engine's fast preview for an
    // unedited photograph, the developed photograph otherwise; null on failure.
    static QImage render(const QString& path, int edge, const QByteArray& recipe);
    // The long side at which an edited photograph is loaded so that its crop
    // still fills the edge, unless that would take more pixels than a
    // thumbnail's development may hold.
    static int loadSide(int edge, const DevelopSettings& settings);
    QImage thumbnail(const QString& path, int edge, const QByteArray& recipe) const;
    // The thumbnail already made, without rendering one; null when there is none.
    QImage stored(const QString& path, int edge, const QByteArray& recipe) const;
    // Why the photograph gave no thumbnail at that edge, as remembered when
    // it was tried; empty when it gave one or was not tried.
    QString failure(const QString& path, int edge, const QByteArray& recipe) const;
    qint64 diskUsageBytes() const;
    void clear() const;
    // Removes the parts of entries that a write killed midway left, those of
    // processes still running aside. Walks the cache: for a worker.
    void removeLeftoverParts() const;

  private:
    // The fresh thumbnail, or why there is none.
    static Result<QImage> made(const QString& path, int edge, const QByteArray& recipe);
    QString entryFor(const QFileInfo& file, int edge, const QByteArray& recipe) const;
    // The entry when it is a regular file holding a picture within edge.
    static QImage readEntry(const QString& entry, int edge);
    static void store(const QString& entry, const QByteArray& bytes);

    QString m_root;
};

} // namespace brevo
