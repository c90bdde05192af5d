#include "damageddata.h"

#include "dngwriter.h"
#include "heiffixtures.h"
#include "jpegwriter.h"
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

// Sequential and progressive, as arithmetic coding comes.
QByteArray arithmeticJpeg(const QImage& picture, bool progressive)
{
    return libjpegFile(picture, {.progressive = progressive, .quality = 90, .arithmetic = true});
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
    // heif-enc writes the coded picture, alone, in the file's last box.
    const QByteArray heic = heicFile(picture);
    const qsizetype mdat = heic.lastIndexOf(QByteArrayLiteral("mdat"));
    if (mdat > 0)
        for (const int percent : {20, 40, 60, 80, 95}) {
            QByteArray flipped = heic;
            const qsizetype data = mdat + 4;
            flipped[data + (heic.size() - data) * percent / 100] ^= 0x01;
            files.append(
                {QStringLiteral("HEIC, a bit flipped at %1% of its coded picture").arg(percent),
                 flipped});
        }
    // Samples of more than 8 bits, as HDR pictures have.
    const QByteArray deep = heicFile(picture.convertToFormat(QImage::Format_RGBX64));
    if (const qsizetype deepData = deep.lastIndexOf(QByteArrayLiteral("mdat")) + 4; deepData > 4) {
        QByteArray flipped = deep;
        flipped[deepData + (deep.size() - deepData) / 2] ^= 0x01;
        files.append(
            {QStringLiteral("10-bit HEIC, a bit flipped at 50% of its coded picture"), flipped});
    }
    // A slice whose header's flipped bit makes it a unit of no kind the
    // decoder knows: it is passed over, and its part of the picture is never
    // written.
    const QByteArray sliced =
        heicFile(picture, {QStringLiteral("-p"), QStringLiteral("x265:slices=4")});
    const qsizetype slices = sliced.lastIndexOf(QByteArrayLiteral("mdat"));
    if (slices > 0) {
        QByteArray passedOver = sliced;
        qsizetype unit = slices + 4;
        for (int skipped = 0; skipped < 2; ++skipped)
            unit += 4 + qsizetype(qFromBigEndian<quint32>(sliced.constData() + unit));
        passedOver[unit + 4] ^= 0x40;
        files.append({QStringLiteral("HEIC of four slices, a bit flipped in the third's header"),
                      passedOver});
    }
    // No decoder tells where in its last row of blocks the data ended: the
    // JPEG's rows are the picture's four times over, as a photograph's many
    // rows make its last one a small part of its data.
    const QImage tall = picture.scaled(picture.width(), picture.height() * 4);
    const QByteArray end("\xFF\xD9", 2);
    const QByteArray sequential = arithmeticJpeg(tall, false);
    for (const int percent : {30, 50, 85, 98})
        files.append(
            {QStringLiteral("arithmetic JPEG cut at %1%, end marker put back").arg(percent),
             sequential.left(sequential.size() * percent / 100) + end});
    // A progression cut within its last scan, which refines by a bit what the
    // others gave, keeps the picture within a few levels; one cut before that
    // scan ends as a whole one does.
    const QByteArray progressive = arithmeticJpeg(tall, true);
    for (const int percent : {30, 50})
        files.append({QStringLiteral("progressive arithmetic JPEG cut at %1%, end marker put back")
                          .arg(percent),
                      progressive.left(progressive.size() * percent / 100) + end});
    int last = 0;
    while (jpegScan(progressive, last + 1).header >= 0)
        ++last;
    if (last > 0)
        files.append({QStringLiteral("progressive arithmetic JPEG cut before its last scan"),
                      progressive.left(jpegScan(progressive, last).header) + end});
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
    if (const QByteArray heic = heicFile(picture); !heic.isEmpty())
        files.append({QStringLiteral("HEIC"), heic});
    if (const QByteArray deep = heicFile(picture.convertToFormat(QImage::Format_RGBX64));
        !deep.isEmpty())
        files.append({QStringLiteral("10-bit HEIC"), deep});
    if (const QByteArray grid = gridHeicOf(picture, QSize(256, 256)); !grid.isEmpty())
        files.append({QStringLiteral("HEIC grid"), grid});
    // Its alpha a picture of its own, a corner of it flat at a faint level:
    // a flat block is decoded as it was coded, never taken for one the
    // decoder did not reach.
    QImage faint = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            faint.setPixel(x, y, qRgba(0, 0, 0, 1));
    if (const QByteArray alpha = heicFile(faint); !alpha.isEmpty())
        files.append({QStringLiteral("HEIC with alpha, a corner all but transparent"), alpha});
    files.append({QStringLiteral("arithmetic JPEG"), arithmeticJpeg(picture, false)});
    files.append({QStringLiteral("progressive arithmetic JPEG"), arithmeticJpeg(picture, true)});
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
