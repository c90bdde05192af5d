#pragma once

#include <QByteArray>
#include <QImage>

class QIODevice;

// HEIC/HEIF still pictures through libheif. The container's own transforms
// (rotation, mirroring) are applied on decode; the Exif orientation inside a
// HEIF file is informational only, as the format prescribes.
namespace brevo::heif
{

// True when the first bytes of a file start a HEIF still picture.
bool isHeif(const QByteArray& head);

// The functions below read the file on a random-access device from its
// current position on, and only the boxes they need: a size or Exif query
// reads the container's headers, never the picture data. They leave the
// device's position anywhere.

// Size of the primary picture as it decodes (transforms applied), whatever
// its size box declares; invalid when it would not decode.
QSize pictureSize(QIODevice& file);

// The primary picture, upright, tagged with its embedded ICC profile; null on failure.
QImage decode(QIODevice& file);

// The primary picture reduced to fit side × side, never enlarged, averaged
// from libheif's planes a row at a time; a grid's a row of its tiles at a
// time. Null on failure.
QImage decodeReduced(QIODevice& file, int side);

// The tiles a reduced read holds at once when the primary picture is a grid
// it reads a row of tiles at a time, decoding four at once: a tile's size and
// how many make a row. None (no columns) when it decodes the whole picture
// at once.
struct TileRow {
    QSize tile;
    int columns = 0;
};
TileRow tileRow(QIODevice& file);

// The most bits a sample of the primary picture holds (8, or 10 and 12 for
// pictures of a wider range, whose planes take two bytes a sample); 0 when
// it cannot be read.
int bitsPerSample(QIODevice& file);

// The size of the largest small picture the file holds of its primary
// picture, as decoded; invalid when it holds none.
QSize thumbnailSize(QIODevice& file);

// That small picture, upright; null when there is none or it does not decode.
QImage thumbnail(QIODevice& file);

// The Exif block of the primary picture from its TIFF header on; empty when none.
QByteArray exifBlock(QIODevice& file);

} // namespace brevo::heif
