#pragma once

#include "records.h"

#include <QSize>
#include <QStringList>

#include <optional>

namespace brevo
{

namespace filekinds
{
const QStringList& rawExtensions();
bool isRawFile(const QString& path);
} // namespace filekinds

namespace formats
{
// The raster extensions the image reader can decode, in a fixed order.
const QStringList& rasterExtensions();
// True for the image readers' names of the formats photographs come in; the
// other plug-ins Qt finds (animations, icons, vector pictures) read what a
// file's content names, and some spend seconds on a few forged bytes.
bool isPhotoFormat(const QByteArray& readerFormat);
const QStringList& rawExtensions();
std::optional<PhotoKind> kindForExtension(const QString& extension);
QStringList dialogNameFilters();
void configureImageIo();

// The most pixels one picture may have where it is decoded: full-size loads,
// previews, thumbnails and imports alike. A fixed ceiling, lowered on a
// computer whose memory could not hold the engine's copies of such a picture.
quint64 pixelBudget();
// False when decoding a picture of this size would pass the budget.
bool withinPixelBudget(QSize size);
// False when a file of this many bytes cannot hold a picture of this size in
// a compression that spends at least a bit on every few hundred pixels, as
// RAW data and Huffman-coded JPEG do: its header is forged, or its data is
// missing. Deflate, the densest of those, stops near 1:1000; other
// compressions give their own ceiling.
bool holdsPixels(QSize size, qint64 fileBytes, quint64 mostPixelsPerByte = 1024);
// True when the file ends before the picture its header declares does, as a
// copy, download or card read cut short leaves it: judged from its structure
// alone (a JPEG's end of image, a PNG's chunks up to its end, a TIFF's strips
// or tiles, a HEIC's boxes and picture data), nothing decoded. Formats not
// looked into, by the image reader's name for them, are taken as whole.
bool endsBeforeItsPicture(const QString& path, const QByteArray& readerFormat);
// True when the file's coded picture data holds what its coding cannot, as
// a block of zeros written over it (a bad block, a sync tool writing pieces
// out of order), a piece lost from it or a flipped bit leaves it: judged
// from its structure (the NAL units of a HEIC's pictures) and by decoding it
// (a HEIC's pictures, a PNG's rows). Formats not looked into are taken as
// sound: their decoders tell.
bool holdsDamagedData(const QString& path, const QByteArray& readerFormat);
// Why such a picture is refused: "too large to open (30000 × 30000 pixels)".
QString tooLargeReason(QSize size);
// The same as the sentence the engine fails with.
QString tooLargeMessage(QSize size);
// The size of the small picture a HEIC file holds of itself, which a reduced
// read of it decodes instead of the whole picture when that is at least half
// the size asked for; invalid when it holds none or is no HEIC.
QSize ownThumbnailSize(const QString& path);
// The most bits a sample of a HEIC file's picture holds: 8, or more for one
// of a wider range, whose decode holds two bytes a sample; 0 when it is no
// HEIC or cannot be read.
int heicBitsPerSample(const QString& path);
// The tiles of a HEIC grid that a reduced read of it decodes a row at a
// time, one tile after another: a tile's size and how many make a row; no
// columns when it decodes the whole picture at once or is no HEIC.
struct HeicTiles {
    QSize tile;
    int columns = 0;
};
HeicTiles heicTiles(const QString& path);
// Whether a reduced read asked for the size asked decodes that small picture,
// of size own, rather than the whole picture.
bool ownThumbnailServes(QSize own, QSize asked);
// The size that fits into side × side keeping the aspect ratio, as a reader is
// asked for a reduced picture; unlike QSize::scaled, a side never drops to 0.
QSize reducedSize(QSize size, int side);
} // namespace formats

} // namespace brevo
