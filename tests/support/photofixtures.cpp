#include "photofixtures.h"

#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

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
            if (datum.setValue(value.toStdString()) != 0) return false;
        }
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

QString cameraPhoto(const QString& name)
{
    const QString path = QStringLiteral(BREVO_TEST_PHOTOS "/") + name;
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace brevo::test
