#include "detail/storedpicture.h"

#include <QBuffer>
#include <QImageReader>

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace brevo::develop
{

QSize storedPictureSize(const QByteArray& png)
{
    if (png.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(png);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    // The header's size is read without decoding the pixels.
    const QSize size = QImageReader(&buffer, "png").size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxStoredPictureSide ||
        size.height() > kMaxStoredPictureSide)
        return {};
    return size;
}

QImage decodeStoredPicture(const QByteArray& png)
{
    if (storedPictureSize(png).isEmpty()) return {};
    QImage image;
    if (!image.loadFromData(png, "PNG")) return {};
    return image.convertToFormat(QImage::Format_Grayscale8);
}

namespace
{

struct Bytes {
    const QByteArray* data = nullptr;
    qsizetype at = 0;
};

void readBytes(png_structp png, png_bytep out, size_t length)
{
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    if (qsizetype(length) > bytes->data->size() - bytes->at) png_error(png, "the data ends early");
    std::memcpy(out, bytes->data->constData() + bytes->at, length);
    bytes->at += qsizetype(length);
}

void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

// Grey or grey-palette samples of at most 8 bits, read as they are packed:
// widening every pixel of a large one-bit picture costs far more than its
// samples. level holds the grey each sample value stands for, as libpng
// widens it.
struct Packed {
    int depth = 8;
    uchar level[256] = {};
    bool hasPainted[256] = {};

    uchar value(const uchar* row, int x) const
    {
        const int perByte = 8 / depth;
        const int shift = 8 - depth - (x % perByte) * depth;
        return level[(row[x / perByte] >> shift) & ((1 << depth) - 1)];
    }
    void findPainted()
    {
        const int perByte = 8 / depth;
        for (int b = 0; b < 256; ++b) {
            const uchar byte = uchar(b);
            for (int i = 0; i < perByte && !hasPainted[b]; ++i)
                hasPainted[b] = value(&byte, i) >= 128;
        }
    }
};

// Painted bytes have their high bit set: whole words of unpainted ones are
// passed over at once.
constexpr quint64 kHighBits = 0x8080808080808080ull;

const uchar* firstPainted(const uchar* from, const uchar* end)
{
    for (quint64 a, b, c, d; end - from >= 32; from += 32) {
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 8, 8);
        std::memcpy(&c, from + 16, 8);
        std::memcpy(&d, from + 24, 8);
        if ((a | b | c | d) & kHighBits) break;
    }
    while (from < end && *from < 128)
        ++from;
    return from;
}

// The last painted byte of [from, end), where from is painted.
const uchar* lastPainted(const uchar* from, const uchar* end)
{
    for (quint64 a; end - from >= 8; end -= 8) {
        std::memcpy(&a, end - 8, 8);
        if (a & kHighBits) break;
    }
    while (end[-1] < 128)
        --end;
    return end - 1;
}

// The painted bounds of rows in pixels, grown row by row.
struct Painted {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;

    // A row costs its unpainted ends, not every pixel: only the first and
    // the last painted pixel can move the bounds.
    void add(const uchar* row, int width, int y)
    {
        const uchar* first = firstPainted(row, row + width);
        if (first == row + width) return;
        const int last = int(lastPainted(first, row + width) - row);
        left = std::min(left, int(first - row));
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // The same for a row of samples packed depth bits a pixel, first pixel
    // in the high bits, each sample read as level[sample]; hasPainted tells
    // for every byte whether one of its samples is painted.
    void addPacked(const Packed& packed, const uchar* row, int width, int y)
    {
        const int perByte = 8 / packed.depth;
        const int bytes = (width + perByte - 1) / perByte;
        int byte = 0;
        while (byte < bytes && !packed.hasPainted[row[byte]])
            ++byte;
        if (byte == bytes) return;
        const auto painted = [&](int x) { return packed.value(row, x) >= 128; };
        int first = byte * perByte;
        while (first < width && !painted(first))
            ++first;
        if (first == width) return; // only the padding past the last pixel
        byte = bytes - 1;
        while (!packed.hasPainted[row[byte]])
            --byte;
        int last = std::min(byte * perByte + perByte - 1, width - 1);
        while (!painted(last))
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    QRectF share(int width, int height) const
    {
        if (right < 0) return {};
        return QRectF(QPointF(double(left) / width, double(top) / height),
                      QPointF(double(right + 1) / width, double(bottom + 1) / height));
    }
};

// The source index a sample of to takes from, nearest to its centre.
int nearest(int index, int from, int to)
{
    return std::min(static_cast<int>((index + 0.5) * from / to), from - 1);
}

// A whole picture brought to its samples; for pictures the rows cannot be read of.
QImage sampled(const QImage& picture, int width, int height, QRectF* painted)
{
    const int pw = picture.width(), ph = picture.height();
    if (painted) {
        Painted bounds;
        for (int y = 0; y < ph; ++y)
            bounds.add(picture.constScanLine(y), pw, y);
        *painted = bounds.share(pw, ph);
    }
    const int sw = std::min(pw, width), sh = std::min(ph, height);
    if (sw == pw && sh == ph) return picture;
    QImage out(sw, sh, QImage::Format_Grayscale8);
    for (int y = 0; y < sh; ++y) {
        const uchar* from = picture.constScanLine(nearest(y, ph, sh));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < sw; ++x)
            to[x] = from[nearest(x, pw, sw)];
    }
    return out;
}

// Whether the picture's samples can be read packed: grey under 8 bits, or
// a palette of greys; packing then tells how.
bool packedSamples(png_structp png, png_infop info, Packed& packing)
{
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    packing.depth = depth;
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) {
        const int most = (1 << depth) - 1;
        for (int v = 0; v <= most; ++v)
            packing.level[v] = uchar(v * 255 / most);
    } else if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (!png_get_PLTE(png, info, &palette, &entries)) return false;
        for (int i = 0; i < entries; ++i) {
            if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue)
                return false;
            packing.level[i] = palette[i].red;
        }
    } else {
        return false;
    }
    packing.findPainted();
    return true;
}

// Rows of a picture as they come, brought to their samples for width × height
// and to the bounds of their painted pixels.
struct Sampler {
    int pw = 0, ph = 0, sw = 0, sh = 0, next = 0;
    bool packed = false;
    const Packed* packing = nullptr;
    std::vector<int> columns;
    QImage* out = nullptr;
    Painted* bounds = nullptr;

    bool start(int width, int height, QImage& into, Painted& painted, const Packed* packs)
    {
        sw = std::min(pw, width);
        sh = std::min(ph, height);
        into = QImage(sw, sh, QImage::Format_Grayscale8);
        if (into.isNull()) return false;
        out = &into;
        bounds = &painted;
        packing = packs;
        packed = packs != nullptr;
        columns.resize(size_t(sw));
        for (int x = 0; x < sw; ++x)
            columns[size_t(x)] = nearest(x, pw, sw);
        return true;
    }
    void take(const uchar* row, int y)
    {
        if (packed)
            bounds->addPacked(*packing, row, pw, y);
        else
            bounds->add(row, pw, y);
        while (next < sh && nearest(next, ph, sh) == y) {
            uchar* to = out->scanLine(next++);
            if (packed)
                for (int x = 0; x < sw; ++x)
                    to[x] = packing->value(row, columns[size_t(x)]);
            else
                for (int x = 0; x < sw; ++x)
                    to[x] = row[size_t(columns[size_t(x)])];
        }
    }
};

// The rows of a grey picture, or of a palette of greys, read straight: all its
// data inflated at once and the rows unfiltered here, several times faster
// than libpng's inflating row by row. Any picture this does not take whole
// (interlaced, colour, a damaged or unusual chunk, data that do not inflate to
// exactly its rows, more than kStraightBytes of rows) is left to libpng, which
// gives its own verdict.
constexpr size_t kStraightBytes = size_t(64) << 20;

quint32 bigEndian(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

uchar paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Undoes the filter of one row in place; previous is the row above, unfiltered.
bool unfilter(uchar filter, uchar* row, const uchar* previous, size_t bytes, size_t step)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = step; i < bytes; ++i)
            row[i] = uchar(row[i] + row[i - step]);
        return true;
    case 2:
        if (previous)
            for (size_t i = 0; i < bytes; ++i)
                row[i] = uchar(row[i] + previous[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bytes; ++i) {
            const int left = i >= step ? row[i - step] : 0, up = previous ? previous[i] : 0;
            row[i] = uchar(row[i] + (left + up) / 2);
        }
        return true;
    case 4:
        for (size_t i = 0; i < bytes; ++i) {
            const int left = i >= step ? row[i - step] : 0, up = previous ? previous[i] : 0;
            const int corner = previous && i >= step ? previous[i - step] : 0;
            row[i] = uchar(row[i] + paeth(left, up, corner));
        }
        return true;
    default:
        return false;
    }
}

enum class Straight { Read, LeftToLibpng };

Straight readStraight(const QByteArray& png, int width, int height, QImage& out, QRectF& painted)
{
    static constexpr uchar signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    const auto* data = reinterpret_cast<const uchar*>(png.constData());
    const size_t size = size_t(png.size());
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return Straight::LeftToLibpng;
    int pw = 0, ph = 0, depth = 0, type = -1;
    // libpng's own limit for a chunk other than the data's.
    constexpr size_t kChunkLimit = 8000000;
    size_t idatLimit = 0x7fffffff;
    const uchar* palette = nullptr;
    size_t paletteEntries = 0;
    std::vector<uchar> compressed;
    bool idatSeen = false, idatEnded = false;
    for (size_t at = 8;;) {
        if (size - at < 12) return Straight::LeftToLibpng;
        const quint32 length = bigEndian(data + at);
        if (length > 0x7fffffffu || size - at - 12 < length) return Straight::LeftToLibpng;
        const uchar* name = data + at + 4;
        const uchar* body = name + 4;
        const bool critical = !(name[0] & 0x20);
        const auto is = [&](const char* n) { return std::memcmp(name, n, 4) == 0; };
        // libpng refuses names that are not letters, and chunks beyond its
        // limit (for the data, what the rows could take compressed).
        for (int i = 0; i < 4; ++i)
            if (!((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z')))
                return Straight::LeftToLibpng;
        if (length > (is("IDAT") ? idatLimit : kChunkLimit)) return Straight::LeftToLibpng;
        if (critical && libdeflate_crc32(0, name, length + 4) != bigEndian(body + length))
            return Straight::LeftToLibpng;
        at += 12 + length;
        if (type < 0 && !is("IHDR")) return Straight::LeftToLibpng;
        if (is("IHDR")) {
            if (type >= 0 || length != 13) return Straight::LeftToLibpng;
            const quint32 w = bigEndian(body), h = bigEndian(body + 4);
            depth = body[8];
            type = body[9];
            // Compression and filter method 0, no interlace.
            if (body[10] || body[11] || body[12]) return Straight::LeftToLibpng;
            if (w < 1 || h < 1 || w > quint32(kMaxStoredPictureSide) ||
                h > quint32(kMaxStoredPictureSide))
                return Straight::LeftToLibpng;
            pw = int(w);
            ph = int(h);
            const size_t channels = type == 4 ? 2 : 1;
            const size_t rowFactor = size_t(pw) * channels * (depth > 8 ? 2 : 1) + 1;
            const size_t limit = size_t(ph) * rowFactor;
            idatLimit = std::min<size_t>(
                limit + 6 + 5 * (limit / std::min<size_t>(rowFactor, 32566) + 1), 0x7fffffff);
            const bool depthFits =
                (type == 0 &&
                 (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                (type == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                (type == 4 && (depth == 8 || depth == 16));
            if (!depthFits) return Straight::LeftToLibpng;
        } else if (is("PLTE")) {
            if (idatSeen || palette || length % 3 || length == 0) return Straight::LeftToLibpng;
            palette = body;
            paletteEntries = length / 3;
        } else if (is("IDAT")) {
            if (idatEnded) return Straight::LeftToLibpng;
            idatSeen = true;
            compressed.insert(compressed.end(), body, body + length);
        } else if (is("IEND")) {
            break;
        } else if (critical) {
            return Straight::LeftToLibpng;
        } else if (idatSeen) {
            idatEnded = true;
        }
    }
    if (!idatSeen) return Straight::LeftToLibpng;
    Packed packing;
    packing.depth = depth;
    const bool packed = type == 3 || depth < 8;
    if (type == 3) {
        if (!palette || paletteEntries > (size_t(1) << depth)) return Straight::LeftToLibpng;
        for (size_t i = 0; i < paletteEntries; ++i) {
            const uchar* e = palette + 3 * i;
            if (e[0] != e[1] || e[0] != e[2]) return Straight::LeftToLibpng;
            packing.level[i] = e[0];
        }
        packing.findPainted();
    } else if (depth < 8) {
        const int most = (1 << depth) - 1;
        for (int v = 0; v <= most; ++v)
            packing.level[v] = uchar(v * 255 / most);
        packing.findPainted();
    }
    const size_t channels = type == 4 ? 2 : 1;
    const size_t rowBytes = (size_t(pw) * channels * size_t(depth) + 7) / 8;
    const size_t step = std::max<size_t>(channels * size_t(depth) / 8, 1);
    const size_t inflated = size_t(ph) * (rowBytes + 1);
    if (inflated > kStraightBytes) return Straight::LeftToLibpng;
    // Not cleared: the inflate writes every byte or fails.
    const std::unique_ptr<uchar[]> rows(new (std::nothrow) uchar[inflated]);
    if (!rows) return Straight::LeftToLibpng;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return Straight::LeftToLibpng;
    size_t used = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        inflater, compressed.data(), compressed.size(), rows.get(), inflated, &used, nullptr);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS) return Straight::LeftToLibpng;
    compressed = {};
    Sampler sampler;
    sampler.pw = pw;
    sampler.ph = ph;
    QImage into;
    Painted found;
    if (!sampler.start(width, height, into, found, packed ? &packing : nullptr))
        return Straight::LeftToLibpng;
    // Samples of 16 bits or with alpha give their grey's high byte.
    std::vector<uchar> grey(packed || (depth == 8 && channels == 1) ? 0 : size_t(pw));
    const size_t stride = depth == 16 ? 2 * channels : channels;
    const uchar* previous = nullptr;
    for (int y = 0; y < ph; ++y) {
        uchar* line = rows.get() + size_t(y) * (rowBytes + 1);
        if (!unfilter(line[0], line + 1, previous, rowBytes, step)) return Straight::LeftToLibpng;
        previous = line + 1;
        if (grey.empty()) {
            sampler.take(line + 1, y);
            continue;
        }
        for (size_t x = 0; x < size_t(pw); ++x)
            grey[x] = line[1 + x * stride];
        sampler.take(grey.data(), y);
    }
    out = std::move(into);
    painted = found.share(pw, ph);
    return Straight::Read;
}

// libpng leaves by a long jump on damaged data; nothing here owns memory
// that the jump would leak.
bool readRows(png_structp png, png_infop info, int width, int height, QImage& out,
              std::vector<uchar>& row, Sampler& sampler, Painted& bounds, bool& interlaced,
              Packed& packing)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const int pw = static_cast<int>(png_get_image_width(png, info));
    const int ph = static_cast<int>(png_get_image_height(png, info));
    interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (interlaced || pw < 1 || ph < 1 || pw > kMaxStoredPictureSide || ph > kMaxStoredPictureSide)
        return false;
    const bool packed = packedSamples(png, info, packing);
    if (!packed) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR)
            png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    }
    png_read_update_info(png, info);
    const size_t rowBytes = packed ? (size_t(pw) * packing.depth + 7) / 8 : size_t(pw);
    if (png_get_rowbytes(png, info) != rowBytes) return false;
    sampler.pw = pw;
    sampler.ph = ph;
    if (!sampler.start(width, height, out, bounds, packed ? &packing : nullptr)) return false;
    row.resize(rowBytes);
    for (int y = 0; y < ph; ++y) {
        png_read_row(png, row.data(), nullptr);
        sampler.take(row.data(), y);
    }
    return true;
}

} // namespace

QImage decodeStoredPictureFor(const QByteArray& png, int width, int height, QRectF* painted)
{
    if (painted) *painted = QRectF();
    if (png.isEmpty() || width < 1 || height < 1) return {};
    {
        QImage out;
        QRectF shares;
        if (readStraight(png, width, height, out, shares) == Straight::Read) {
            if (painted) *painted = shares;
            return out;
        }
    }
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (!info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        return {};
    }
    Bytes bytes{&png, 0};
    png_set_read_fn(reader, &bytes, readBytes);
#ifdef PNG_IGNORE_ADLER32
    // The rows' own checks are the CRCs; the checksum over all of them would
    // cost a pass over every byte the picture inflates to.
    png_set_option(reader, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    QImage out;
    std::vector<uchar> row;
    Painted bounds;
    bool interlaced = false;
    Packed packing;
    Sampler sampler;
    const bool read =
        readRows(reader, info, width, height, out, row, sampler, bounds, interlaced, packing);
    const int pw = static_cast<int>(png_get_image_width(reader, info));
    const int ph = static_cast<int>(png_get_image_height(reader, info));
    png_destroy_read_struct(&reader, &info, nullptr);
    if (read) {
        if (painted) *painted = bounds.share(pw, ph);
        return out;
    }
    // An interlaced picture holds no row whole until its last pass.
    if (!interlaced) return {};
    const QImage whole = decodeStoredPicture(png);
    return whole.isNull() ? QImage() : sampled(whole, width, height, painted);
}

} // namespace brevo::develop
