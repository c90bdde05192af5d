#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>

// count JPEG thumbnails of 320 px as bytes in memory, made from the JPEG
// photographs in folder round robin; empty when there are none.
inline QList<QByteArray> thumbnailBytes(const QString& folder, int count)
{
    QList<QByteArray> distinct;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files,
                                   QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const QImage image(file.absoluteFilePath());
        if (image.isNull()) continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        writer.write(image.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        distinct.append(bytes);
    }
    QList<QByteArray> all;
    for (int i = 0; !distinct.isEmpty() && i < count; ++i)
        all.append(distinct.at(i % distinct.size()));
    return all;
}

// The picture a thumbnail's bytes hold.
inline QImage decodeThumbnail(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}
