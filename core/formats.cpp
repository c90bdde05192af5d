#include "formats.h"

#include "detail/heifreader.h"
#include "foundation.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QtPlugin>

#include <algorithm>

// HEIC/HEIF reading (heifimageio.cpp) is linked in, so every image reader
// of the program knows those formats.
Q_IMPORT_PLUGIN(HeifImageIoPlugin)

namespace
{
// Qt makes a linked-in plugin's object on its first use without a lock, and
// that use may come from several worker threads reading or writing pictures
// at once; it is made here instead, while the program starts on one thread.
[[maybe_unused]] const QObject* const heifPlugin = qt_static_plugin_HeifImageIoPlugin().instance();
} // namespace

namespace brevo
{

namespace filekinds
{

const QStringList& rawExtensions()
{
    static const QStringList list{
        QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("nef"),
        QStringLiteral("nrw"), QStringLiteral("arw"), QStringLiteral("srf"), QStringLiteral("sr2"),
        QStringLiteral("raf"), QStringLiteral("rw2"), QStringLiteral("orf"), QStringLiteral("pef"),
        QStringLiteral("srw"), QStringLiteral("3fr"), QStringLiteral("iiq"), QStringLiteral("erf"),
        QStringLiteral("mrw"), QStringLiteral("x3f"), QStringLiteral("rwl"),
    };
    return list;
}

bool isRawFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && rawExtensions().contains(suffix);
}

} // namespace filekinds

namespace formats
{

const QStringList& rasterExtensions()
{
    static const QStringList list = [] {
        QSet<QString> supported;
        for (const QByteArray& name : QImageReader::supportedImageFormats())
            supported.insert(QString::fromLatin1(name).toLower());
        const QStringList candidates{
            QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("bmp"),
            QStringLiteral("heic"), QStringLiteral("heif"),
        };
        QStringList result;
        for (const QString& c : candidates)
            if (supported.contains(c)) result.append(c);
        return result;
    }();
    return list;
}

const QStringList& rawExtensions()
{
    return filekinds::rawExtensions();
}

bool isPhotoFormat(const QByteArray& readerFormat)
{
    static const QByteArrayList kPhotoFormats{"jpeg", "png", "tiff", "bmp", "heic"};
    return kPhotoFormats.contains(readerFormat);
}

std::optional<PhotoKind> kindForExtension(const QString& extension)
{
    const QString e = extension.toLower();
    if (rasterExtensions().contains(e)) return PhotoKind::Raster;
    if (rawExtensions().contains(e)) return PhotoKind::Raw;
    return std::nullopt;
}

QStringList dialogNameFilters()
{
    QStringList patterns;
    for (const QString& e : rasterExtensions() + rawExtensions())
        patterns.append(QStringLiteral("*.") + e);
    return {QStringLiteral("Photographs (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

void configureImageIo()
{
    QImageReader::setAllocationLimit(4096);
}

namespace
{
// 16384 × 16384: above every single-shot camera sensor, far short of what a forged
// header may declare.
constexpr quint64 kPixelCeiling = quint64(1) << 28;
// The reader's picture and the engine's float copy of it, with room for one
// more copy while it is developed; half of the memory may go to that.
constexpr quint64 kBytesPerPixel = 24;
} // namespace

quint64 pixelBudget()
{
    const quint64 memory = memory::physical();
    if (memory == 0) return kPixelCeiling;
    return std::min(kPixelCeiling, memory / 2 / kBytesPerPixel);
}

bool withinPixelBudget(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0) return true;
    return quint64(size.width()) * quint64(size.height()) <= pixelBudget();
}

bool holdsPixels(QSize size, qint64 fileBytes, quint64 mostPixelsPerByte)
{
    if (size.width() <= 0 || size.height() <= 0) return true;
    return quint64(size.width()) * quint64(size.height()) <=
           quint64(std::max<qint64>(0, fileBytes)) * mostPixelsPerByte;
}

QString tooLargeReason(QSize size)
{
    return QStringLiteral("too large to open (%1 \u00d7 %2 pixels)")
        .arg(size.width())
        .arg(size.height());
}

QString tooLargeMessage(QSize size)
{
    return QStringLiteral("The photograph is %1.").arg(tooLargeReason(size));
}

QSize ownThumbnailSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !heif::isHeif(file.peek(64))) return {};
    return heif::thumbnailSize(file);
}

int heicBitsPerSample(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !heif::isHeif(file.peek(64))) return 0;
    return heif::bitsPerSample(file);
}

HeicTiles heicTiles(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !heif::isHeif(file.peek(64))) return {};
    const heif::TileRow row = heif::tileRow(file);
    return {row.tile, row.columns};
}

bool ownThumbnailServes(QSize own, QSize asked)
{
    return own.isValid() && asked.isValid() &&
           2 * std::max(own.width(), own.height()) >= std::max(asked.width(), asked.height());
}

QSize reducedSize(QSize size, int side)
{
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1});
}

} // namespace formats

} // namespace brevo
