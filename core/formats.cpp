#include "formats.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QtPlugin>

// HEIC/HEIF reading (heifimageio.cpp) is linked in, so every image reader
// of the program knows those formats.
Q_IMPORT_PLUGIN(HeifImageIoPlugin)

namespace brevo {

namespace filekinds {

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

namespace formats {

const QStringList& rasterExtensions()
{
    static const QStringList list = [] {
        QSet<QString> supported;
        for (const QByteArray& name : QImageReader::supportedImageFormats())
            supported.insert(QString::fromLatin1(name).toLower());
        const QStringList candidates{
            QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("tif"),
            QStringLiteral("tiff"), QStringLiteral("bmp"), QStringLiteral("heic"), QStringLiteral("heif"),
        };
        QStringList result;
        for (const QString& c : candidates)
            if (supported.contains(c))
                result.append(c);
        return result;
    }();
    return list;
}

const QStringList& rawExtensions()
{
    return filekinds::rawExtensions();
}

std::optional<PhotoKind> kindForExtension(const QString& extension)
{
    const QString e = extension.toLower();
    if (rasterExtensions().contains(e))
        return PhotoKind::Raster;
    if (rawExtensions().contains(e))
        return PhotoKind::Raw;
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

} // namespace formats

} // namespace brevo
