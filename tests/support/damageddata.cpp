#include "damageddata.h"

#include "dngwriter.h"
#include "pngwriter.h"

#include <QtEndian>

namespace brevo::test
{

namespace
{

struct Chunk {
    qsizetype at = 0;
    qsizetype size = 0; // with its length, type and checksum
};

QList<Chunk> pngChunksNamed(const QByteArray& png, const char* type)
{
    QList<Chunk> found;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype size = qsizetype(qFromBigEndian<quint32>(png.constData() + at)) + 12;
        if (png.mid(at + 4, 4) == type) found.append({at, size});
        at += size;
    }
    return found;
}

// A PNG of several IDAT chunks.
QByteArray chunkedPng(const QImage& picture)
{
    return libpngFile(picture, {.idatBytes = 2048});
}

} // namespace

QList<QPair<QString, QByteArray>> damagedCodedData(const QImage& picture)
{
    QList<QPair<QString, QByteArray>> files;
    const QByteArray png = chunkedPng(picture);
    const QList<Chunk> idats = pngChunksNamed(png, "IDAT");
    if (idats.size() >= 3) {
        const Chunk middle = idats[idats.size() / 2];
        QByteArray badSum = png;
        badSum[middle.at + middle.size - 1] ^= 0x01;
        files.append({QStringLiteral("PNG, an IDAT chunk's checksum wrong"), badSum});
        files.append({QStringLiteral("PNG, an IDAT chunk lost"),
                      QByteArray(png).remove(middle.at, middle.size)});
        // Checksummed anew: only inflating the stream finds it.
        QByteArray body = png.mid(middle.at + 8, middle.size - 12);
        body.replace(body.size() / 2, 64, noise(64));
        files.append({QStringLiteral("PNG, its deflate stream garbled"),
                      QByteArray(png).replace(middle.at, middle.size, pngChunk("IDAT", body))});
    }
    return files;
}

QList<QPair<QString, QByteArray>> soundCodedData(const QImage& picture)
{
    QList<QPair<QString, QByteArray>> files;
    files.append({QStringLiteral("PNG of several IDAT chunks"), chunkedPng(picture)});
    files.append({QStringLiteral("16-bit PNG"), libpngFile(picture, {.bits = 16})});
    files.append({QStringLiteral("interlaced PNG"), libpngFile(picture, {.interlaced = true})});
    files.append({QStringLiteral("palette PNG"), libpngFile(picture, {.palette = true})});
    files.append({QStringLiteral("PNG with alpha"), libpngFile(picture, {.alpha = true})});
    files.append({QStringLiteral("interlaced 16-bit PNG with alpha"),
                  libpngFile(picture, {.bits = 16, .alpha = true, .interlaced = true})});
    return files;
}

QString codingSuffix(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG")) return QStringLiteral(".png");
    if (bytes.startsWith("\xFF\xD8")) return QStringLiteral(".jpg");
    return QStringLiteral(".heic");
}

} // namespace brevo::test
