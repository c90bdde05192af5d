#include "formats.h"

#include "detail/heiflayout.h"
#include "detail/heifreader.h"
#include "detail/hevcwhole.h"
#include "detail/pngwhole.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cstring>

// Whether a photo file still holds the whole picture its header declares,
// read from its structure alone: a copy, download or card read cut short
// keeps a header that readers take the size from, and they fill what is
// missing with grey.
namespace brevo::formats
{

namespace
{

// The offset just past the first scan header; 0 when the file or the picture
// ends before any scan, so there is no image data; -1 when the marker
// segments before it cannot be walked.
qint64 firstScanData(QFile& file)
{
    if (!file.seek(0) || file.read(2) != QByteArrayLiteral("\xFF\xD8")) return -1;
    for (;;) {
        char c = 0;
        if (!file.getChar(&c)) return 0;
        if (uchar(c) != 0xFF) return -1;
        while (uchar(c) == 0xFF)
            if (!file.getChar(&c)) return 0;
        const uchar marker = uchar(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) return 0;
        const QByteArray length = file.read(2);
        if (length.size() != 2) return 0;
        const int bytes = (uchar(length[0]) << 8) | uchar(length[1]);
        if (bytes < 2) return -1;
        // Seeking past the end succeeds; a segment cut short is found here.
        if (!file.seek(file.pos() + bytes - 2) || file.pos() > file.size()) return 0;
        if (marker == 0xDA) return file.pos();
    }
}

// Inside the scan data every 0xFF byte is escaped, so the first FF D9 after
// the first scan header is the end of the picture; anything after it (a
// phone's motion video) is not looked at.
bool jpegIsWhole(QFile& file)
{
    const qint64 start = firstScanData(file);
    if (start == 0) return false;
    if (start < 0) return true;
    const qint64 size = file.size();
    if (file.seek(size - 2) && file.read(2) == QByteArrayLiteral("\xFF\xD9")) return true;
    if (!file.seek(start)) return false;
    bool pendingFF = false;
    for (;;) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty()) return false;
        const char* p = chunk.constData();
        const char* const end = p + chunk.size();
        if (pendingFF && uchar(*p) == 0xD9) return true;
        while ((p = static_cast<const char*>(std::memchr(p, 0xFF, end - p)))) {
            if (p + 1 == end) break;
            if (uchar(p[1]) == 0xD9) return true;
            ++p;
        }
        pendingFF = uchar(chunk.back()) == 0xFF;
    }
}

// Every chunk within the file, up to the end chunk: a cut file lacks that, or
// ends inside a chunk. Files that are no PNG are left to the reader.
bool pngIsWhole(QFile& file)
{
    if (!file.seek(0) || file.read(8) != QByteArrayLiteral("\x89PNG\r\n\x1a\n")) return true;
    const quint64 size = quint64(file.size());
    quint64 at = 8;
    while (at + 12 <= size) {
        if (!file.seek(qint64(at))) return false;
        const QByteArray head = file.read(8);
        if (head.size() != 8) return false;
        const quint64 length = (quint64(uchar(head[0])) << 24) | (quint64(uchar(head[1])) << 16) |
                               (quint64(uchar(head[2])) << 8) | quint64(uchar(head[3]));
        if (length > size - at - 12) return false;
        if (head.mid(4) == QByteArrayLiteral("IEND")) return true;
        at += length + 12;
    }
    return false;
}

// An unsigned number of size bytes in the file's byte order.
quint32 tiffNumber(const char* bytes, int size, bool littleEndian)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes[littleEndian ? size - 1 - i : i]);
    return value;
}

// The SHORT and LONG entries of a classic TIFF file's first directory, by
// tag; empty when the file is not one. Values that lie outside the file are
// left out.
QHash<quint16, QList<quint32>> firstTiffDirectory(QFile& file)
{
    QHash<quint16, QList<quint32>> tags;
    if (!file.seek(0)) return tags;
    const QByteArray header = file.read(8);
    bool little = false;
    if (header.startsWith(QByteArrayLiteral("II*\0")))
        little = true;
    else if (!header.startsWith(QByteArrayLiteral("MM\0*")))
        return tags;
    if (header.size() != 8 || !file.seek(tiffNumber(header.constData() + 4, 4, little)))
        return tags;
    const QByteArray countBytes = file.read(2);
    if (countBytes.size() != 2) return tags;
    const qint64 entries = tiffNumber(countBytes.constData(), 2, little);
    const QByteArray table = file.read(entries * 12);
    if (table.size() != entries * 12) return tags;
    for (qint64 i = 0; i < entries; ++i) {
        const char* entry = table.constData() + i * 12;
        const quint32 type = tiffNumber(entry + 2, 2, little);
        const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
        const qint64 count = tiffNumber(entry + 4, 4, little);
        if (size == 0 || count == 0 || count * size > file.size()) continue;
        QByteArray values(entry + 8, 4);
        if (count * size > 4) {
            if (!file.seek(tiffNumber(entry + 8, 4, little))) continue;
            values = file.read(count * size);
            if (values.size() != count * size) continue;
        }
        QList<quint32>& list = tags[quint16(tiffNumber(entry, 2, little))];
        for (qint64 k = 0; k < count; ++k)
            list.append(tiffNumber(values.constData() + k * size, size, little));
    }
    return tags;
}

// False when a TIFF file's first picture has no data in the file: no strips
// or tiles, pieces reaching past the file's end, or fewer uncompressed bytes
// than its pixels take.
bool tiffIsWhole(QFile& file)
{
    enum : quint16 {
        Width = 256,
        Height = 257,
        Bits = 258,
        Compression = 259,
        StripOffsets = 273,
        Samples = 277,
        StripBytes = 279,
        TileOffsets = 324,
        TileBytes = 325
    };
    const QHash<quint16, QList<quint32>> tags = firstTiffDirectory(file);
    if (tags.isEmpty()) return true;
    const bool tiled = tags.contains(TileOffsets);
    const QList<quint32> offsets = tags.value(tiled ? TileOffsets : StripOffsets);
    const QList<quint32> counts = tags.value(tiled ? TileBytes : StripBytes);
    if (offsets.isEmpty()) return false;
    const quint64 size = quint64(file.size());
    quint64 stored = 0;
    if (counts.isEmpty()) {
        // Readers guess the one strip of an old file without byte counts.
        const quint64 first = *std::min_element(offsets.begin(), offsets.end());
        stored = first < size ? size - first : 0;
    } else {
        if (counts.size() != offsets.size()) return false;
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            if (quint64(offsets[i]) + counts[i] > size) return false;
            stored += counts[i];
        }
    }
    if (stored == 0) return false;
    if (tags.value(Compression, {1}).value(0) != 1 || tiled) return true;
    const QList<quint32> bits = tags.value(Bits, {1});
    const quint64 samples = std::max<quint32>(1, tags.value(Samples, {1}).value(0));
    quint64 pixelBits = 0;
    for (const quint32 b : bits)
        pixelBits += b;
    if (bits.size() == 1) pixelBits *= samples;
    const quint64 rowBytes = (quint64(tags.value(Width).value(0)) * pixelBits + 7) / 8;
    return rowBytes == 0 || stored / rowBytes >= tags.value(Height).value(0);
}

// The boxes at the top of the file each within it (a cut file's last box,
// its picture data, declares more than is left), and the data of the
// primary picture and of the pictures it is made of in the file.
bool heicIsWhole(QFile& file)
{
    if (!file.seek(0) || !heif::isHeif(file.peek(64))) return true;
    const quint64 size = quint64(file.size());
    quint64 at = 0;
    for (int boxes = 0; at < size && boxes < 1024; ++boxes) {
        if (size - at < 8 || !file.seek(qint64(at))) return false;
        const QByteArray head = file.read(16);
        quint64 box = (quint64(uchar(head[0])) << 24) | (quint64(uchar(head[1])) << 16) |
                      (quint64(uchar(head[2])) << 8) | quint64(uchar(head[3]));
        if (box == 1) {
            if (head.size() < 16) return false;
            box = 0;
            for (int i = 8; i < 16; ++i)
                box = (box << 8) | uchar(head[i]);
        } else if (box == 0) {
            box = size - at;
        }
        if (box < 8 || box > size - at) return false;
        at += box;
    }
    if (!file.seek(0)) return true;
    const std::optional<heif::Layout> layout = heif::readLayout(file);
    if (!layout) return true;
    QList<quint32> pictures{layout->primary};
    QSet<quint32> seen;
    while (!pictures.isEmpty()) {
        const quint32 id = pictures.takeLast();
        if (seen.contains(id)) continue;
        seen.insert(id);
        pictures += layout->derived.value(id);
        const auto location = layout->locations.constFind(id);
        if (location == layout->locations.cend() || location->method != 0) continue;
        for (const heif::Layout::Extent& e : location->extents)
            if (e.offset > layout->fileSize || e.length > layout->fileSize - e.offset) return false;
    }
    return true;
}

// Whether an HEVC picture's coded data is NAL units each behind a length of
// lengthBytes and within the data, each with a sound header and none holding
// bytes its coding cannot: three with two zeros and a byte below 3 (which
// the coder escapes), or a zero at its end. A block of zeros written over
// the data, or a piece lost from it, leaves such bytes.
bool hevcUnitsAreSound(const QByteArray& data, int lengthBytes)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype at = 0;
    if (size == 0) return false;
    while (at < size) {
        if (size - at < lengthBytes) return false;
        quint64 length = 0;
        for (int i = 0; i < lengthBytes; ++i)
            length = (length << 8) | bytes[at + i];
        at += lengthBytes;
        if (length < 2 || length > quint64(size - at)) return false;
        const uchar* unit = bytes + at;
        // The forbidden bit, and a temporal layer numbered from 1.
        if ((unit[0] & 0x80) != 0 || (unit[1] & 0x07) == 0 || unit[length - 1] == 0) return false;
        const uchar* const end = unit + length;
        for (const uchar* p = unit; end - p >= 3;) {
            p = static_cast<const uchar*>(std::memchr(p, 0, size_t(end - p - 2)));
            if (!p) break;
            if (p[1] == 0 && p[2] < 3) return false;
            ++p;
        }
        at += qsizetype(length);
    }
    return true;
}

// The coded data of every HEVC picture in a HEIC file, in it or in its meta
// box, read as NAL units and decoded; files that are no HEIC are left to the
// reader.
bool heicDataIsSound(QFile& file)
{
    if (!file.seek(0) || !heif::isHeif(file.peek(64))) return true;
    const std::optional<heif::Layout> layout = heif::readLayout(file);
    if (!layout) return true;
    for (auto item = layout->items.cbegin(); item != layout->items.cend(); ++item) {
        if (item->type != heif::fourcc("hvc1")) continue;
        const heif::Layout::Property* config = layout->propertyOf(item.key(), heif::fourcc("hvcC"));
        if (!config || config->body.size() < 22) continue;
        const int lengthBytes = (uchar(config->body[21]) & 0x03) + 1;
        quint64 length = 0;
        for (const heif::Layout::Extent& e : layout->locations.value(item.key()).extents)
            length += e.length;
        // More than any camera's picture, which a reader refuses itself.
        constexpr quint64 kMostLooked = quint64(1) << 30;
        if (length == 0 || length > kMostLooked) continue;
        const QByteArray data = heif::itemData(file, *layout, item.key(), 0, qint64(length));
        if (quint64(data.size()) != length || !hevcUnitsAreSound(data, lengthBytes)) return false;
        // Decoded as the doors decode it, where they would: a picture coded
        // larger than the budget they refuse themselves.
        QSize coded;
        const std::optional<QSize> shown = heif::decodedSize(file, *layout, item.key(), &coded);
        if (!shown || !shown->isValid() || !coded.isValid() || !withinPixelBudget(coded)) continue;
        if (hevc::decodesWhole(config->body, data, lengthBytes) == false) return false;
    }
    return true;
}

} // namespace

bool holdsDamagedData(const QString& path, const QByteArray& readerFormat)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (readerFormat == "heic") return !heicDataIsSound(file);
    if (readerFormat == "png") return png::decodesWhole(path) == false;
    return false;
}

bool endsBeforeItsPicture(const QString& path, const QByteArray& readerFormat)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (readerFormat == "jpeg") return !jpegIsWhole(file);
    if (readerFormat == "png") return !pngIsWhole(file);
    if (readerFormat == "tiff") return !tiffIsWhole(file);
    if (readerFormat == "heic") return !heicIsWhole(file);
    return false;
}

} // namespace brevo::formats
