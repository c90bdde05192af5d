#include "detail/storedpicture.h"

#include <QBuffer>
#include <QImageReader>

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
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

// The painted bounds of rows in pixels, grown row by row.
struct Painted {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;

    // A row costs its unpainted ends, not every pixel: only the first and
    // the last painted pixel can move the bounds.
    void add(const uchar* row, int width, int y)
    {
        const auto isPainted = [](uchar v) { return v >= 128; };
        const uchar* first = std::find_if(row, row + width, isPainted);
        if (first == row + width) return;
        int last = width - 1;
        while (row[last] < 128)
            --last;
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

// libpng leaves by a long jump on damaged data; nothing here owns memory
// that the jump would leak.
bool readRows(png_structp png, png_infop info, int width, int height, QImage& out,
              std::vector<uchar>& row, std::vector<int>& columns, Painted& bounds, bool& interlaced,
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
    const int sw = std::min(pw, width), sh = std::min(ph, height);
    out = QImage(sw, sh, QImage::Format_Grayscale8);
    if (out.isNull()) return false;
    row.resize(rowBytes);
    columns.resize(size_t(sw));
    for (int x = 0; x < sw; ++x)
        columns[size_t(x)] = nearest(x, pw, sw);
    int next = 0;
    for (int y = 0; y < ph; ++y) {
        png_read_row(png, row.data(), nullptr);
        if (packed)
            bounds.addPacked(packing, row.data(), pw, y);
        else
            bounds.add(row.data(), pw, y);
        while (next < sh && nearest(next, ph, sh) == y) {
            uchar* to = out.scanLine(next++);
            for (int x = 0; x < sw; ++x)
                to[x] = packed ? packing.value(row.data(), columns[size_t(x)])
                               : row[size_t(columns[size_t(x)])];
        }
    }
    return true;
}

} // namespace

QImage decodeStoredPictureFor(const QByteArray& png, int width, int height, QRectF* painted)
{
    if (painted) *painted = QRectF();
    if (png.isEmpty() || width < 1 || height < 1) return {};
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
    std::vector<int> columns;
    Packed packing;
    const bool read =
        readRows(reader, info, width, height, out, row, columns, bounds, interlaced, packing);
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
