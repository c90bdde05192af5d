#pragma once

#include "foundation.h"
#include "records.h"

#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QStringList>

// The project's records of JPEG photographs, to be added to a project as they
// are: an import would take copies of one picture for one photograph.
inline QList<brevo::PhotoAsset> photoAssets(const QStringList& files)
{
    QList<brevo::PhotoAsset> assets;
    for (const QString& file : files) {
        const QFileInfo info(file);
        brevo::PhotoAsset photo;
        photo.sourcePath = file;
        photo.fileName = info.fileName();
        photo.format = QStringLiteral("jpg");
        photo.fileSize = info.size();
        photo.fileMtime = info.lastModified().toUTC();
        const QSize size = QImageReader(file).size();
        photo.width = size.width();
        photo.height = size.height();
        photo.importedAt = brevo::nowUtc();
        assets << photo;
    }
    return assets;
}
