#include "spreadthumbnailprovider.h"

#include "albumcontroller.h"

namespace brevo
{

SpreadThumbnailProvider::SpreadThumbnailProvider(AlbumController* albums)
    : QQuickImageProvider(QQuickImageProvider::Image), m_albums(albums)
{
}

QImage SpreadThumbnailProvider::requestImage(const QString& id, QSize* size,
                                             const QSize& requestedSize)
{
    Q_UNUSED(id)
    Q_UNUSED(requestedSize)
    if (size) *size = QSize();
    return {};
}

} // namespace brevo
