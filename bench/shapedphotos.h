#pragma once

#include "foundation.h"
#include "records.h"

#include <QList>
#include <QSize>

// count photographs in five shapes (landscape, portrait, square, panorama,
// tall), in turn, named into folder; only their facts, no files are written.
inline QList<brevo::PhotoAsset> shapedPhotos(const QString& folder, int count)
{
    const QSize shapes[] = {{3000, 2000}, {2000, 3000}, {2000, 2000}, {4000, 1500}, {1500, 2500}};
    QList<brevo::PhotoAsset> list;
    for (int i = 0; i < count; ++i) {
        brevo::PhotoAsset photo;
        photo.fileName = QStringLiteral("p%1.jpg").arg(i);
        photo.sourcePath = folder + QLatin1Char('/') + photo.fileName;
        photo.format = QStringLiteral("jpg");
        photo.width = shapes[i % 5].width();
        photo.height = shapes[i % 5].height();
        photo.importedAt = brevo::nowUtc();
        list << photo;
    }
    return list;
}
