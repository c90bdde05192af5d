/*
 * Builds image files for tests: DNGs on disk through libtiff, and BMP, TIFF, PNG chunk and
 * lossless JPEG bytes put together by hand. writeDng works in a fixed order, EXIF directory,
 * mosaic, preview, because the mosaic's directory has to hold the EXIF directory's offset. A
 * compressed mosaic passes through losslessJpeg, whole or tile by tile. tiffValue and setTiffValue
 * share tiffEntry to find a field in a file held in memory. The BMP and strip TIFF builders write
 * the size the caller declares without comparing it with the data.
 */
#include "dngwriter.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace brevo::test
{

namespace
{

// Lets unique_ptr close the file on every return path of writeDng.
struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// Writes the shot's EXIF fields as a directory of their own and puts its file position in offset.
// Numbers that are not positive and empty strings are left out.
bool writeExifDirectory(TIFF* tif, const DngShot& shot, uint64_t* offset)
{
    // libtiff's conventions differ: creating a directory returns 0 on success, writing one returns
    // 0 on failure.
    if (TIFFCreateEXIFDirectory(tif) != 0) return false;
    if (shot.iso > 0) {
        const uint16_t iso = uint16_t(shot.iso);
        TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, &iso);
    }
    if (shot.exposureTime > 0) TIFFSetField(tif, EXIFTAG_EXPOSURETIME, shot.exposureTime);
    if (shot.fNumber > 0) TIFFSetField(tif, EXIFTAG_FNUMBER, shot.fNumber);
    if (shot.focalLength > 0) TIFFSetField(tif, EXIFTAG_FOCALLENGTH, shot.focalLength);
    const QByteArray time = shot.captureTime.toLatin1();
    if (!time.isEmpty()) TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, time.constData());
    const QByteArray lens = shot.lensModel.toUtf8();
    if (!lens.isEmpty()) TIFFSetField(tif, EXIFTAG_LENSMODEL, lens.constData());
    // A custom directory is not linked into the file's chain of directories, so the mosaic stays
    // directory 0. It can be reached only through the offset returned here.
    const bool written = TIFFWriteCustomDirectory(tif, offset) != 0;
    // Starting the next directory does not free the values set here.
    TIFFFreeDirectory(tif);
    return written;
}

// Turns an sRGB byte into linear light from 0 to 1. Byte 10 is 0.0392 and takes the straight part,
// giving 0.0030; byte 128 takes the power curve, giving about 0.216.
float srgbToLinear(int byte)
{
    const double e = byte / 255.0;
    return float(e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4));
}

// Sets the tags first, since libtiff lays out strips or tiles from them, then writes the samples,
// then the directory.
bool writeMosaic(TIFF* tif, const QImage& scene, const DngShot& shot, uint64_t exifOffset)
{
    const int w = scene.width();
    const int h = scene.height();
    const QByteArray make = shot.make.toUtf8();
    const QByteArray model = shot.model.toUtf8();
    static const uint8_t dngVersion[4] = {1, 4, 0, 0};
    static const uint8_t backwardVersion[4] = {1, 1, 0, 0};
    static const uint16_t patternDim[2] = {2, 2};
    // 0 is red, 1 green and 2 blue, row by row. The loop that fills the mosaic picks its channel
    // by (y & 1) + (x & 1), which gives the same order; the two must change together.
    static const uint8_t pattern[4] = {0, 1, 1, 2};
    float matrix[9];
    for (int i = 0; i < 9; ++i)
        matrix[i] = float(shot.colorMatrix[size_t(i)]);
    float neutral[3];
    for (int i = 0; i < 3; ++i)
        neutral[i] = float(shot.asShotNeutral[size_t(i)]);
    // These levels match the scaling of the samples below, where 0 to 1 becomes 0 to 65535.
    const float black = 0;
    const uint32_t white = 65535;

    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, shot.losslessJpeg ? COMPRESSION_JPEG : COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Tiles are used only with lossless JPEG; an uncompressed mosaic is written in strips whatever
    // tileSide says.
    const int tile = shot.losslessJpeg ? shot.tileSide : 0;
    if (tile > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(tile));
    } else {
        // The compressed mosaic is written as strip 0 alone, so that strip must span all rows. The
        // default size for the uncompressed case is worked out from the width and sample tags set
        // above.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     shot.losslessJpeg ? uint32_t(h) : TIFFDefaultStripSize(tif, 0));
    }
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(shot.orientation));
    TIFFSetField(tif, TIFFTAG_MAKE, make.constData());
    TIFFSetField(tif, TIFFTAG_MODEL, model.constData());
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, patternDim);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backwardVersion);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, model.constData());
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21); // D65
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &black);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    // Offset 0 means that no EXIF directory was written.
    if (exifOffset != 0) TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);

    // A table of all 256 byte values saves a power for each pixel.
    float decode[256];
    for (int i = 0; i < 256; ++i)
        decode[i] = srgbToLinear(i);
    const QImage rgb = scene.convertToFormat(QImage::Format_RGB888);
    QList<quint16> mosaic(qsizetype(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* src = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // RGGB: red on even rows and columns, blue on odd rows and columns.
            const int c = (y & 1) + (x & 1);
            // Scaling by the neutral makes white look as the camera saw it before white balance: a
            // byte of 255 with a neutral of 0.5 is stored as 32768.
            const float v = decode[src[x * 3 + c]] * neutral[c];
            mosaic[qsizetype(y) * w + x] =
                uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
        }
    }
    // Puts the directory into the file before any samples are written. The image data then follows
    // it.
    if (shot.directoryFirst && TIFFCheckpointDirectory(tif) == 0) return false;
    if (!shot.losslessJpeg) {
        for (int y = 0; y < h; ++y)
            if (TIFFWriteScanline(tif, mosaic.data() + qsizetype(y) * w, uint32_t(y), 0) < 0)
                return false;
        return TIFFWriteDirectory(tif) != 0;
    }
    if (tile <= 0) {
        // losslessJpeg gives an empty stream for an odd width, so such a scene fails here.
        QByteArray stream = losslessJpeg(mosaic, w, h);
        if (stream.isEmpty() ||
            TIFFWriteRawStrip(tif, 0, stream.data(), tmsize_t(stream.size())) < 0)
            return false;
        return TIFFWriteDirectory(tif) != 0;
    }
    // Tiles past the picture's edge repeat its last row and column.
    const int across = (w + tile - 1) / tile, down = (h + tile - 1) / tile;
    QList<quint16> piece(qsizetype(tile) * tile);
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            for (int y = 0; y < tile; ++y)
                for (int x = 0; x < tile; ++x) {
                    // Two short of the edge keeps the mosaic's colour order.
                    int sx = tx * tile + x, sy = ty * tile + y;
                    // With w = 100 and tiles of 64, column 40 of the second tile is 104 and steps
                    // back over 102 and 100 to 98, still an even column.
                    while (sx >= w)
                        sx -= 2;
                    while (sy >= h)
                        sy -= 2;
                    piece[qsizetype(y) * tile + x] = mosaic[qsizetype(sy) * w + sx];
                }
            // Two tile rows form one JPEG row: 64 × 64 samples are passed as 128 × 32. The number
            // and order of the samples stay the same, so the decoded run fills the tile as it was.
            // tile must be even.
            QByteArray stream = losslessJpeg(piece, tile * 2, tile / 2);
            // Tiles are numbered from left to right, then downwards.
            if (stream.isEmpty() || TIFFWriteRawTile(tif, uint32_t(ty * across + tx), stream.data(),
                                                     tmsize_t(stream.size())) < 0)
                return false;
        }
    return TIFFWriteDirectory(tif) != 0;
}

bool writePreview(TIFF* tif, const QImage& preview)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Three channels without alpha match the three samples per pixel and the YCbCr tag set below.
    if (!preview.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", 85)) return false;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(preview.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(preview.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(preview.height()));
    // A complete JPEG stream as the one strip, as cameras store their previews.
    if (TIFFWriteRawStrip(tif, 0, jpeg.data(), tmsize_t(jpeg.size())) < 0) return false;
    return TIFFWriteDirectory(tif) != 0;
}

} // namespace

// Overwrites a file already at path. A false return can leave a partly written file behind, as
// nothing here removes it.
bool writeDng(const QString& path, const QImage& scene, const DngShot& shot)
{
    if (scene.isNull()) return false;
    std::unique_ptr<TIFF, TiffClose> tif(TIFFOpen(QFile::encodeName(path).constData(), "w"));
    if (!tif) return false;
    uint64_t exifOffset = 0;
    const bool hasExif = shot.iso > 0 || shot.exposureTime > 0 || shot.fNumber > 0 ||
                         shot.focalLength > 0 || !shot.captureTime.isEmpty() ||
                         !shot.lensModel.isEmpty();
    // TIFFCreateDirectory starts an empty directory, so the EXIF fields do not end up among the
    // mosaic's tags.
    if (hasExif &&
        (!writeExifDirectory(tif.get(), shot, &exifOffset) || TIFFCreateDirectory(tif.get()) != 0))
        return false;
    if (!writeMosaic(tif.get(), scene, shot, exifOffset)) return false;
    // Without a preview the mosaic alone counts as success; with one, the preview is directory 1.
    return shot.preview.isNull() || writePreview(tif.get(), shot.preview);
}

namespace
{

// The entry of tag in directory `index`; -1 when there is none.
qsizetype tiffEntry(const QByteArray& file, int index, quint16 tag)
{
    // Bounds check made before each read, so a truncated file gives -1.
    const auto at = [&](qsizetype offset, qsizetype size) {
        return offset >= 0 && offset + size <= file.size();
    };
    if (!at(4, 4)) return -1;
    qsizetype directory = qFromLittleEndian<quint32>(file.constData() + 4);
    // A directory is a 2-byte count, 12 bytes for each entry and the 4-byte offset of the next.
    // One at 8 with 9 entries has that offset at 8 + 2 + 108 = 118.
    for (; index > 0 && directory != 0 && at(directory, 2); --index) {
        const quint16 count = qFromLittleEndian<quint16>(file.constData() + directory);
        if (!at(directory + 2 + count * 12, 4)) return -1;
        directory = qFromLittleEndian<quint32>(file.constData() + directory + 2 + count * 12);
    }
    // index is still above 0 when the chain ended before the wanted directory.
    if (index > 0 || directory == 0 || !at(directory, 2)) return -1;
    const quint16 count = qFromLittleEndian<quint16>(file.constData() + directory);
    for (int i = 0; i < count && at(directory + 2 + i * 12, 12); ++i) {
        const qsizetype entry = directory + 2 + i * 12;
        if (qFromLittleEndian<quint16>(file.constData() + entry) == tag) return entry;
    }
    return -1;
}

// PNG's chunk checksum (CRC-32, reflected, polynomial 0xEDB88320).
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Without the cast a negative char would be sign-extended and change the upper 24 bits
        // too.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool isShort(const QByteArray& file, qsizetype entry)
{
    // An entry is tag, type, count and value at bytes 0, 2, 4 and 8. Type 3 is a 16-bit number,
    // which fills only the first two of the four value bytes.
    return qFromLittleEndian<quint16>(file.constData() + entry + 2) == 3;
}

} // namespace

// Gives 0 for a missing tag as well as for a stored 0. When a 32-bit entry has more values than
// fit in its four bytes, the result is their file offset.
quint32 tiffValue(const QByteArray& file, int index, quint16 tag)
{
    const qsizetype entry = tiffEntry(file, index, tag);
    if (entry < 0) return 0;
    const char* value = file.constData() + entry + 8;
    return isShort(file, entry) ? qFromLittleEndian<quint16>(value)
                                : qFromLittleEndian<quint32>(value);
}

// Overwrites the value in place: type, count and file size stay, and a 16-bit entry keeps only the
// low 16 bits.
bool setTiffValue(QByteArray& file, int index, quint16 tag, quint32 value)
{
    const qsizetype entry = tiffEntry(file, index, tag);
    if (entry < 0) return false;
    char* at = file.data() + entry + 8;
    if (isShort(file, entry))
        qToLittleEndian<quint16>(quint16(value), at);
    else
        qToLittleEndian<quint32>(value, at);
    return true;
}

// Changes only the size a JPEG declares, not its coded data. The stream may start anywhere in
// bytes, and only a baseline frame marker (FF C0) is looked for.
bool setJpegSize(QByteArray& bytes, QSize size)
{
    const qsizetype start = bytes.indexOf(QByteArrayLiteral("\xFF\xD8\xFF"));
    const qsizetype frame = bytes.indexOf(QByteArrayLiteral("\xFF\xC0"), start);
    if (start < 0 || frame < 0 || frame + 9 > bytes.size()) return false;
    // After the marker come 2 bytes of length and 1 of precision, then the height at 5 and the
    // width at 7.
    qToBigEndian<quint16>(quint16(size.height()), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(size.width()), bytes.data() + frame + 7);
    return true;
}

// The length counts the data alone, while the checksum covers type and data. type must have four
// letters; empty data gives a chunk of 12 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    const QByteArray body = QByteArray(type) + data;
    char crc[4];
    qToBigEndian<quint32>(pngCrc(body), crc);
    return QByteArray(length, 4) + body + QByteArray(crc, 4);
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The fixed seed gives the same bytes on every run, and a shorter result is the start of a
    // longer one.
    QRandomGenerator random(84);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// Numbers of a BMP file, least significant byte first.
static void putLittle(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A BMP file's own header and the size of the picture header that follows.
static QByteArray bmpStart(quint32 header, quint32 palette, qsizetype data)
{
    // The pixel data follows both headers and the palette: 14 + 40 + 1,024 = 1,078 for 256 colours
    // of four bytes.
    const quint32 offset = 14 + header + palette;
    QByteArray out("BM", 2);
    putLittle(out, offset + quint32(data), 4);
    putLittle(out, 0, 4);
    putLittle(out, offset, 4);
    putLittle(out, header, 4);
    return out;
}

QByteArray bmpFile(QSize declared, int bits, quint32 compression, const QByteArray& data,
                   int colours)
{
    const quint32 palette = bits == 8 ? quint32(colours) * 4 : 0;
    QByteArray out = bmpStart(40, palette, data.size());
    putLittle(out, quint32(declared.width()), 4);
    // A negative height keeps its two's complement bits, which BMP readers take as rows stored
    // from the top down.
    putLittle(out, quint32(declared.height()), 4);
    putLittle(out, 1, 2);
    putLittle(out, quint32(bits), 2);
    putLittle(out, compression, 4);
    putLittle(out, quint32(data.size()), 4);
    putLittle(out, 2835, 4);
    putLittle(out, 2835, 4);
    putLittle(out, bits == 8 ? quint32(colours) : 0, 4);
    putLittle(out, 0, 4);
    // A grey ramp: entry 5 is written as 05 05 05 00.
    for (quint32 i = 0; i < palette / 4; ++i)
        putLittle(out, i * 0x010101u, 4);
    return out + data;
}

QByteArray os2BmpFile(QSize declared, int bits, const QByteArray& data)
{
    // The 12-byte header has no colour count, so the palette is always 256 entries, here of three
    // bytes each.
    const quint32 palette = bits == 8 ? 256 * 3 : 0;
    QByteArray out = bmpStart(12, palette, data.size());
    putLittle(out, quint32(declared.width()), 2);
    putLittle(out, quint32(declared.height()), 2);
    putLittle(out, 1, 2);
    putLittle(out, quint32(bits), 2);
    for (quint32 i = 0; i < palette / 3; ++i)
        putLittle(out, i * 0x010101u, 3);
    return out + data;
}

// Codes even and odd columns as two components, so each sample is predicted from the nearest one
// of its own colour in a mosaic row. An odd width, no rows or a wrong number of samples gives an
// empty array.
QByteArray losslessJpeg(const QList<quint16>& samples, int width, int height)
{
    const int pairs = width / 2;
    if (width % 2 != 0 || height <= 0 || samples.size() != qsizetype(width) * height) return {};
    QByteArray out = QByteArrayLiteral("\xFF\xD8");
    const auto put16 = [&out](int v) { out.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); };
    // Frame: 16-bit precision, two components sampled 1 × 1.
    out += QByteArrayLiteral("\xFF\xC3");
    put16(14);
    out.append(char(16));
    put16(height);
    put16(pairs);
    out += QByteArrayLiteral("\x02\x01\x11\x00\x02\x11\x00");
    // One table: the seventeen difference sizes 0 … 16 as five-bit codes.
    out += QByteArrayLiteral("\xFF\xC4");
    put16(2 + 1 + 16 + 17);
    out.append(char(0));
    // Seventeen codes of the one length 5 are numbered from 0 upwards, so the code for a size is
    // the size itself.
    for (int length = 1; length <= 16; ++length)
        out.append(char(length == 5 ? 17 : 0));
    for (int size = 0; size <= 16; ++size)
        out.append(char(size));
    // Scan: both components on table 0, the first predictor (left), no transform.
    out += QByteArrayLiteral("\xFF\xDA");
    put16(10);
    out += QByteArrayLiteral("\x02\x01\x00\x02\x00\x01\x00\x00");
    quint32 bits = 0;
    int pending = 0;
    const auto putBits = [&](quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bits = (bits << 1) | ((value >> i) & 1u);
            if (++pending == 8) {
                out.append(char(bits & 0xff));
                // A zero byte must follow FF in coded data, or a decoder would take it for the
                // start of a marker.
                if ((bits & 0xff) == 0xff) out.append(char(0));
                bits = 0;
                pending = 0;
            }
        }
    };
    // The first row has nothing above it and starts from half the 16-bit range, as a decoder does.
    // Later rows start from the first two samples of the row before.
    std::array<int, 2> above{32768, 32768};
    for (int y = 0; y < height; ++y) {
        const quint16* row = samples.constData() + qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            const int c = x & 1;
            const int predicted = x < 2 ? above[size_t(c)] : row[x - 2];
            if (x < 2) above[size_t(c)] = row[x];
            // Differences count modulo 2^16; -32768 is size 16 with no bits.
            const int diff = int(qint16(quint16(row[x] - predicted)));
            int size = 0;
            // Finds the number of bits in |diff|: 0 for 0, 2 for 3, 5 for 16.
            while ((std::abs(diff) >> size) != 0)
                ++size;
            putBits(quint32(size), 5);
            // A negative difference is sent as diff + 2^size - 1, so its first bit is 0: 5 becomes
            // 101 and -5 becomes 010.
            if (size > 0 && size < 16)
                putBits(quint32(diff > 0 ? diff : diff + (1 << size) - 1), size);
        }
    }
    // Fills the last byte with ones; putBits also adds the zero byte if that makes it FF.
    if (pending > 0) putBits(0xffu, 8 - pending);
    return out + QByteArrayLiteral("\xFF\xD9");
}

QByteArray stripTiff(QSize declared, int samples, quint16 compression, const QByteArray& strip,
                     quint32 stripBytes)
{
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const bool rgb = samples == 3;
    // TIFF wants entries in ascending order of tag. Of the sample counts, only 3 is treated as
    // RGB; a stripBytes of 0 stands for the strip's real length.
    QList<Entry> entries{{256, 4, 1, quint32(declared.width())},
                         {257, 4, 1, quint32(declared.height())},
                         {258, 3, quint32(samples), 8},
                         {259, 3, 1, compression},
                         {262, 3, 1, rgb ? 2u : 1u},
                         {273, 4, 1, 0},
                         {277, 3, 1, quint32(samples)},
                         {278, 4, 1, quint32(declared.height())},
                         {279, 4, 1, stripBytes ? stripBytes : quint32(strip.size())}};
    // The nine entries end at 8 + 2 + 108 + 4 = 122. RGB data starts at 128, because its three
    // 16-bit depths do not fit an entry's four bytes and lie in between.
    const quint32 afterDirectory = quint32(8 + 2 + entries.size() * 12 + 4);
    const quint32 bitsOffset = afterDirectory;
    const quint32 dataOffset = afterDirectory + (rgb ? 6 : 0);
    // The explicit length keeps the NUL, which is part of the 4-byte signature.
    QByteArray tiff("II*\0", 4);
    const auto put = [&tiff](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff.append(char((value >> (8 * i)) & 0xff));
    };
    put(8, 4);
    put(quint32(entries.size()), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        if (e.tag == 273)
            put(dataOffset, 4);
        else if (e.tag == 258 && rgb)
            put(bitsOffset, 4);
        else {
            // A 16-bit value is followed by two zero bytes, so each entry stays 12 bytes long.
            put(e.value, e.type == 3 ? 2 : 4);
            if (e.type == 3) put(0, 2);
        }
    }
    // A next-directory offset of 0 ends the chain.
    put(0, 4);
    if (rgb)
        for (int i = 0; i < 3; ++i)
            put(8, 2);
    return tiff + strip;
}

} // namespace brevo::test
