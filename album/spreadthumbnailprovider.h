#pragma once

#include <QQuickImageProvider>

namespace brevo
{

class AlbumController;

// Serves "image://spread/<index>/<revision>": small pictures of the spreads
// of the album controller's published album, loaded on Qt Quick's image
// thread. The revision only makes each publication a new address.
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
