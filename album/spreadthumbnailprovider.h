#pragma once

#include <QQuickImageProvider>

namespace brevo
{

class AlbumController;

// Serves "image://spread/<revision>/<index>": small pictures of the spreads
// of the album controller's published album.
class SpreadThumbnailProvider : public QQuickImageProvider
{
  public:
    explicit SpreadThumbnailProvider(AlbumController* albums);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  private:
    // The engine that owns this provider goes before the album controller.
    AlbumController* m_albums;
};

} // namespace brevo
