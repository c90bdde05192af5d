/*
 * Answers Qt Quick's image requests with rendered spreads: the text before the id's first slash
 * picks the spread and the requested width its size, with a transparent image standing in when
 * nothing was rendered.
 */
#include "spreadthumbnailprovider.h"

#include "albumcontroller.h"

namespace brevo
{

namespace
{
constexpr int kDefaultWidth = 320;
} // namespace

SpreadThumbnailProvider::SpreadThumbnailProvider(AlbumController* albums)
    : QQuickImageProvider(QQuickImageProvider::Image,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_albums(albums)
{
}

QImage SpreadThumbnailProvider::requestImage(const QString& id, QSize* size,
                                             const QSize& requestedSize)
{
    bool ok = false;
    // For "3/17" the first section is "3", so spread 3 is drawn; text that is no number falls back
    // to spread 0.
    int index = id.section(QLatin1Char('/'), 0, 0).toInt(&ok);
    if (!ok) index = 0;
    const int width = requestedSize.width() > 0 ? requestedSize.width() : kDefaultWidth;
    QImage image = m_albums->renderThumbnail(index, width);
    if (image.isNull()) {
        // With alpha, so that a spread that is not there shows nothing.
        image = QImage(4, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size) *size = image.size();
    return image;
}

} // namespace brevo
