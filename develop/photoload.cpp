#include "photoload.h"

#include "formats.h"
#include "rawfile.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace brevo::photo
{

QImage readReduced(const QString& path, int side)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (side > 0) {
        const QSize size = reader.size();
        if (size.width() >= 0 && size.height() >= 0 &&
            (size.width() > side || size.height() > side))
            reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    }
    return reader.read();
}

Result<ImageBuffer> load(const QString& path, int maxSide)
{
    if (!QFileInfo::exists(path))
        return Result<ImageBuffer>::failure(QStringLiteral("The file was not found."));
    if (filekinds::isRawFile(path)) {
        Result<ImageBuffer> decoded = raw::decode(path, maxSide > 0);
        if (!decoded.ok() || maxSide <= 0) return decoded;
        return Result<ImageBuffer>::success(decoded.value->scaledToFit(maxSide));
    }
    const QImage picture = readReduced(path, maxSide);
    if (picture.isNull())
        return Result<ImageBuffer>::failure(QStringLiteral("The image could not be decoded."));
    ImageBuffer buffer = ImageBuffer::fromImage(picture);
    if (maxSide > 0) buffer = buffer.scaledToFit(maxSide);
    return Result<ImageBuffer>::success(std::move(buffer));
}

QImage quickPreview(const QString& path, int size)
{
    QImage picture;
    if (filekinds::isRawFile(path)) {
        picture = raw::embeddedPreview(path);
        if (picture.isNull() || std::max(picture.width(), picture.height()) < size / 2) {
            const Result<ImageBuffer> decoded = raw::decode(path, true);
            if (decoded.ok()) picture = decoded.value->scaledToFit(size).toImage(false);
        }
    } else {
        picture = readReduced(path, size);
    }
    if (!picture.isNull() && (picture.width() > size || picture.height() > size))
        picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace brevo::photo
