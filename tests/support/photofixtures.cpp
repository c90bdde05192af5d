/*
 * Prepares picture files for tests, changing them in place. Exif tags go in through exiv2, whose
 * exceptions end here as false, while the odd value is patched straight into the bytes of a TIFF
 * directory entry. Photographs are looked up by name in two folders.
 */
#include "photofixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <limits>

namespace brevo::test
{

bool setExifTags(const QString& path, const QList<QPair<QString, QString>>& tags)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        for (const auto& [key, value] : tags) {
            Exiv2::Exifdatum& datum = exif[key.toStdString()];
            // Leaving here skips writeMetadata, so one refused value keeps all the call's tags out
            // of the file.
            if (datum.setValue(value.toStdString()) != 0) return false;
        }
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

bool setTagNotANumber(const QString& path, quint16 tag)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    // The directory entry: tag, type RATIONAL (5), count 1, offset of the value.
    QByteArray entry(8, '\0');
    qToLittleEndian<quint16>(tag, entry.data());
    entry[2] = 5;
    entry[4] = 1;
    // For tag 0x829A this seeks 9A 82 05 00 01 00 00 00; the entry's last 4 bytes are the offset.
    const qsizetype at = bytes.indexOf(entry);
    if (at < 0 || at + 12 > bytes.size()) return false;
    const quint32 offset = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
    if (qsizetype(offset) + 8 > bytes.size()) return false;
    // A double fills the same 8 bytes as a rational's two 32-bit numbers, so nothing moves and the
    // file keeps its length.
    bytes[at + 2] = 12; // DOUBLE
    qToLittleEndian<double>(std::numeric_limits<double>::quiet_NaN(), bytes.data() + offset);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

QString cameraPhoto(const QString& name)
{
    for (const QString& folder :
         {QStringLiteral(BREVO_TREE_PHOTOS), QStringLiteral(BREVO_TEST_PHOTOS)}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

} // namespace brevo::test
