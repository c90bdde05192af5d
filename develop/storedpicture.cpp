#include "detail/storedpicture.h"

#include <QBuffer>
#include <QImageReader>

namespace brevo::develop
{

QImage decodeStoredPicture(const QByteArray& png)
{
    if (png.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(png);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, "png");
    // The header's size is read without decoding the pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxStoredPictureSide ||
        size.height() > kMaxStoredPictureSide)
        return {};
    const QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace brevo::develop
