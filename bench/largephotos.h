#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

inline constexpr int kLargeWidth = 6000;
inline constexpr int kLargeHeight = 4000;

// count 24-megapixel JPEGs cut and enlarged from the photographs in from,
// written to the folder to; fewer when from holds fewer readable JPEGs.
inline QStringList largePhotographs(const QString& from, const QString& to, int count)
{
    QStringList made;
    const QFileInfoList files = QDir(from).entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (made.size() == count) break;
        const QImage image(file.absoluteFilePath());
        if (image.isNull()) continue;
        const QImage large = image
                                 .scaled(kLargeWidth, kLargeHeight, Qt::KeepAspectRatioByExpanding,
                                         Qt::SmoothTransformation)
                                 .copy(0, 0, kLargeWidth, kLargeHeight);
        const QString path = to + QStringLiteral("/large-%1.jpg").arg(made.size());
        if (large.save(path, "JPEG", 90)) made.append(path);
    }
    return made;
}
