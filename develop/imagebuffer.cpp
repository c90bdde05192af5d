/*
 * Converts pictures between Qt's encoded images and linear float buffers, and reduces or samples
 * those buffers. On the way in, bands of rows are widened to 16 bits and passed through a
 * Decoding, which looks up each channel and, for a colour space other than sRGB, mixes the
 * channels by a matrix. On the way out, 8-bit values come from a shared table and 16-bit values
 * from the formula. The whole reduction and the single reduced pixel use the same box and mean
 * helpers, so they agree exactly. Parallel ranges write separate rows and share only tables that
 * are complete before they are read.
 */
#include "imagebuffer.h"

#include "detail/colormath.h"
#include "foundation.h"
#include "parallel.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QRgbaFloat32>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>

namespace brevo
{

namespace
{

// One linear value per 16-bit code, built on first use. The language makes the initialisation of a
// local static safe when several threads arrive together.
const std::vector<float>& decodingTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (int v = 0; v < 65536; ++v)
            t[v] = srgbDecode(static_cast<float>(v) / 65535.0f);
        return t;
    }();
    return table;
}

// The 8-bit code for linear values in steps of 1/16384. Both ends are included, hence 16385
// entries: index 0 is black and 16384 is full white.
const std::array<unsigned char, 16385>& encodingTable()
{
    static const std::array<unsigned char, 16385> table = [] {
        std::array<unsigned char, 16385> t{};
        for (int i = 0; i <= 16384; ++i) {
            const float e = srgbEncode(static_cast<float>(i) * (1.0f / 16384.0f));
            t[i] = static_cast<unsigned char>(roundHalfAway(e * 255.0f));
        }
        return t;
    }();
    return table;
}

// Rows converted together by fromImage.
constexpr int kBandRows = 32;

// 16-bit code values into linear light with sRGB primaries: per channel by
// tables of the picture's transfer functions, then from its primaries to
// sRGB's. Both come from the picture's colour space at float precision, so
// every code of a 16-bit picture keeps its own value.
class Decoding
{
  public:
    // Deep: the picture has more than 8 bits per channel. Otherwise only the
    // codes Qt widens 8-bit values to (multiples of 257) are worked out, which
    // is a hundredth of the work; the codes between are interpolated.
    Decoding(const QColorSpace& space, bool deep)
    {
        // All channels start on the shared sRGB table. A picture in sRGB, or without a valid
        // space, leaves on the next line with no tables of its own and no matrix.
        m_tables.fill(decodingTable().data());
        if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return;
        // Same primaries, linear curve: the transform to it undoes the transfer functions alone.
        // Equal input in all channels then gives each channel's own curve in one call.
        const QColorSpace linear =
            space.withTransferFunction(QColorSpace::TransferFunction::Linear);
        const QColorTransform curves = space.transformationToColorSpace(linear);
        for (int c = 0; c < 3; ++c)
            m_own[c].resize(65536);
        const auto work = [&](int code) {
            const float e = static_cast<float>(code) / 65535.0f;
            const QRgbaFloat32 l = curves.map(QRgbaFloat32{e, e, e, 1.0f});
            m_own[0][code] = l.r;
            m_own[1][code] = l.g;
            m_own[2][code] = l.b;
        };
        // 257 * 255 is 65535, so the coarse steps land exactly on the last code.
        const int step = deep ? 1 : 257;
        for (int code = 0; code < 65536; code += step)
            work(code);
        // Fills the codes between two worked ones on a straight line, the last pair being 65278
        // and 65535. With a step of 1 there is nothing between and the loop does not run.
        for (int code = 0; code + step < 65536 && step > 1; code += step)
            for (int c = 0; c < 3; ++c)
                for (int i = 1; i < step; ++i)
                    m_own[c][code + i] = m_own[c][code] + (m_own[c][code + step] - m_own[c][code]) *
                                                              static_cast<float>(i) / step;
        // These pointers lead into m_own, so its vectors must not be resized afterwards, and a
        // copy of this object would go on reading the first one's tables.
        for (int c = 0; c < 3; ++c)
            m_tables[c] = m_own[c].data();
        const QColorTransform primaries =
            linear.transformationToColorSpace(QColorSpace(QColorSpace::SRgbLinear));
        // The matrix is read off by mapping pure red, green and blue: each result is one column.
        // Storage is row by row, so a column's entries are 3 apart.
        for (int column = 0; column < 3; ++column) {
            QRgbaFloat32 unit{0.0f, 0.0f, 0.0f, 1.0f};
            (column == 0 ? unit.r : column == 1 ? unit.g : unit.b) = 1.0f;
            const QRgbaFloat32 mapped = primaries.map(unit);
            m_matrix[column] = mapped.r;
            m_matrix[3 + column] = mapped.g;
            m_matrix[6 + column] = mapped.b;
        }
        m_mixes = true;
    }

    // One RGBA64 pixel into three floats. Transparency is laid over white,
    // in the picture's own coding, as viewers show it.
    void pixel(const quint16* rgba, float* out) const
    {
        const quint32 alpha = rgba[3];
        float v[3];
        for (int c = 0; c < 3; ++c) {
            quint32 code = rgba[c];
            // The sum fits in 32 unsigned bits: at worst 65535 * 65535 + 32767 = 4294868992. The
            // 32767 rounds to nearest, and an alpha of 0 gives 65535, plain white.
            if (alpha != 65535) code = (code * alpha + 65535u * (65535u - alpha) + 32767u) / 65535u;
            v[c] = m_tables[c][code];
        }
        if (!m_mixes) {
            std::copy_n(v, 3, out);
            return;
        }
        for (int row = 0; row < 3; ++row) {
            const float* m = m_matrix.data() + row * 3;
            // Colours outside sRGB's gamut come out below 0 or above 1 and are cut to the range
            // here.
            out[row] = std::clamp(m[0] * v[0] + m[1] * v[1] + m[2] * v[2], 0.0f, 1.0f);
        }
    }

  private:
    std::array<const float*, 3> m_tables{};
    std::array<std::vector<float>, 3> m_own;
    std::array<float, 9> m_matrix{};
    bool m_mixes = false;
};

unsigned char encode8(float v)
{
    // Caught before the index is formed, since converting a NaN to int is undefined.
    if (!(v > 0.0f)) // also a value that is not a number
        return encodingTable()[0];
    v = std::min(v, 1.0f);
    // v is now above 0 and at most 1, so the index stays within the table: 1 gives 16384.5, cut to
    // 16384.
    return encodingTable()[static_cast<int>(v * 16384.0f + 0.5f)];
}

// Worked out directly, because the 16385 entries of the 8-bit table cannot tell 65536 codes apart.
// NaN is replaced first, as clamp would let it through.
quint16 encode16(float v)
{
    if (std::isnan(v)) v = 0.0f;
    const float e = std::clamp(srgbEncode(v), 0.0f, 1.0f);
    return static_cast<quint16>(roundHalfAway(e * 65535.0f));
}

} // namespace

// The sides are stored even when one is 0 or negative; pixels then stays empty. They are widened
// before multiplying, so a large picture does not overflow int.
ImageBuffer::ImageBuffer(int w, int h) : width(w), height(h)
{
    if (w > 0 && h > 0) pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0.0f);
}

ImageBuffer ImageBuffer::fromImage(const QImage& image)
{
    if (image.isNull()) return {};
    // Compares the bits of a pixel with 8 per channel: RGB888 has 24 for 3 channels and is not
    // deep, RGBA64 has 64 for 4 and is.
    const Decoding decoding(image.colorSpace(),
                            image.depth() > 8 * image.pixelFormat().channelCount());
    ImageBuffer out(image.width(), image.height());
    const QList<QRgb> colours = image.colorTable();
    // Set by a band Qt found no memory for; thrown on this thread, not a worker's.
    std::atomic<bool> outOfMemory{false};
    parallelRows(out.height, [&](int first, int end) {
        for (int top = first; top < end; top += kBandRows) {
            // A few rows at a time through Qt's 16-bit form: never a deep copy
            // of the whole picture beside the source and the floats.
            const int rows = std::min(kBandRows, end - top);
            // The band reads the source's own rows, so it needs their byte stride, which may
            // include padding. It carries no colour table by itself; indexed pictures need the one
            // set next.
            QImage band(image.constScanLine(top), image.width(), rows, image.bytesPerLine(),
                        image.format());
            band.setColorTable(colours);
            const QImage wide = band.convertToFormat(QImage::Format_RGBA64);
            // Other ranges may still be running, so this one only sets the flag and stops. The
            // flag is read after all have finished.
            if (wide.isNull()) {
                outOfMemory = true;
                return;
            }
            for (int y = 0; y < rows; ++y) {
                const auto* line = reinterpret_cast<const quint16*>(wide.constScanLine(y));
                float* dst = out.pixels.data() + static_cast<size_t>(top + y) * out.width * 3;
                for (int x = 0; x < out.width; ++x, line += 4, dst += 3)
                    decoding.pixel(line, dst);
            }
        }
    });
    if (outOfMemory) throw std::bad_alloc();
    return out;
}

// Gives a null image for an empty buffer and also when Qt cannot allocate the result, so callers
// must check for it.
QImage ImageBuffer::toImage(bool deep) const
{
    if (width < 1 || height < 1) return {};
    QImage image(width, height, deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (image.isNull()) return {};
    // Rows of the picture are written by one range each; scanLine would detach.
    uchar* bits = image.bits();
    // Qt pads rows to 4 bytes: 5 pixels of RGB888 take 15 bytes but lie 16 apart, so width * 3
    // would not do.
    const qsizetype stride = image.bytesPerLine();
    parallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* src = pixels.data() + static_cast<size_t>(y) * width * 3;
            if (deep) {
                auto* line = reinterpret_cast<quint16*>(bits + y * stride);
                for (int x = 0; x < width; ++x) {
                    line[x * 4] = encode16(src[x * 3]);
                    line[x * 4 + 1] = encode16(src[x * 3 + 1]);
                    line[x * 4 + 2] = encode16(src[x * 3 + 2]);
                    line[x * 4 + 3] = 65535;
                }
            } else {
                uchar* line = bits + y * stride;
                for (int i = 0; i < width * 3; ++i)
                    line[i] = encode8(src[i]);
            }
        }
    });
    // Only tags the image; the values were already encoded as sRGB above.
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

namespace
{

// Half-open source range [first, end) of output index i along a side; where
// the ratio is not whole, neighbours share the boundary pixel.
inline void reductionBox(int i, int source, int target, int* first, int* end)
{
    // Reducing 5 pixels to 2 gives a ratio of 2.5 and the boxes [0, 3) and [2, 5), with pixel 2 in
    // both; 4 to 2 gives [0, 2) and [2, 4). A box holds at least one pixel, which keeps the mean
    // below from dividing by zero.
    const double ratio = static_cast<double>(source) / target;
    *first = static_cast<int>(std::floor(i * ratio));
    *end = static_cast<int>(std::ceil((i + 1) * ratio));
    *end = std::min(std::max(*end, *first + 1), source);
}

// Sums in double, so that small values are not lost when a box covers many pixels.
inline void boxMean(const ImageBuffer& image, int x0, int x1, int y0, int y1, float* dst)
{
    double sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        const float* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    const double count = static_cast<double>(y1 - y0) * (x1 - x0);
    for (int c = 0; c < 3; ++c)
        dst[c] = static_cast<float>(sum[c] / count);
}

} // namespace

// Costs one box rather than a whole reduction. i and j must lie within w2 × h2, and out needs room
// for three floats; neither is checked.
void ImageBuffer::reducedPixel(int w2, int h2, int i, int j, float* out) const
{
    int x0, x1, y0, y1;
    reductionBox(i, width, w2, &x0, &x1);
    reductionBox(j, height, h2, &y0, &y1);
    boxMean(*this, x0, x1, y0, y1, out);
}

QSize ImageBuffer::sizeToFit(int maxSide) const
{
    if (pixels.empty() || maxSide <= 0 || (width <= maxSide && height <= maxSide))
        return {width, height};
    const int longSide = width < height ? height : width;
    // 6000 × 4000 fitted to 1500 gives a factor of 0.25 and 1500 × 1000. A very thin picture is
    // kept at one pixel: 4000 × 1 fitted to 100 would otherwise round to a height of 0.
    const double s = static_cast<double>(maxSide) / longSide;
    return {static_cast<int>(std::max(1LL, roundHalfAway(s * width))),
            static_cast<int>(std::max(1LL, roundHalfAway(s * height)))};
}

ImageBuffer ImageBuffer::scaledToFit(int maxSide) const
{
    if (pixels.empty() || maxSide <= 0 || (width <= maxSide && height <= maxSide)) return *this;
    const QSize fitted = sizeToFit(maxSide);
    const int w2 = fitted.width(), h2 = fitted.height();

    // Every row's columns take the same boxes.
    std::vector<int> columns(static_cast<size_t>(w2) * 2);
    // Stored in pairs, the start at 2i and the end at 2i + 1.
    for (int i = 0; i < w2; ++i)
        reductionBox(i, width, w2, &columns[static_cast<size_t>(i) * 2],
                     &columns[static_cast<size_t>(i) * 2 + 1]);
    ImageBuffer out(w2, h2);
    parallelRows(h2, [&](int firstRow, int endRow) {
        for (int j = firstRow; j < endRow; ++j) {
            int y0, y1;
            reductionBox(j, height, h2, &y0, &y1);
            for (int i = 0; i < w2; ++i)
                boxMean(*this, columns[static_cast<size_t>(i) * 2],
                        columns[static_cast<size_t>(i) * 2 + 1], y0, y1,
                        out.pixels.data() + (static_cast<size_t>(j) * w2 + i) * 3);
        }
    });
    return out;
}

// Needs a buffer with at least one pixel. NaN coordinates are read as 0, since they could not be
// turned into an index.
void ImageBuffer::sample(double x, double y, float* out) const
{
    auto limit = [](double v, int size) {
        if (std::isnan(v)) return 0.0;
        v = std::min(v, static_cast<double>(size - 1));
        return v < 0 ? 0.0 : v;
    };
    x = limit(x, width);
    y = limit(y, height);
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    // In the last column or row both neighbours are the same pixel, so nothing beyond the edge is
    // read.
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, height - 1);
    const float fx = static_cast<float>(x - x0);
    const float fy = static_cast<float>(y - y0);
    auto at = [this](int px, int py) {
        return pixels.data() + (static_cast<size_t>(py) * width + px) * 3;
    };
    const float* p00 = at(x0, y0);
    const float* p10 = at(x1, y0);
    const float* p01 = at(x0, y1);
    const float* p11 = at(x1, y1);
    // Blends along x in both rows, then between them along y: at x = 2.25, values 0.4 and 0.8 in
    // columns 2 and 3 give 0.5.
    for (int c = 0; c < 3; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = top + (bottom - top) * fy;
    }
}

void memory::adviseHugePages(void* start, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto from = reinterpret_cast<uintptr_t>(start);
    // Rounds the start up and the end down to whole huge pages of 2 MB, so neighbouring memory is
    // not touched: a block from 3 MB to 9 MB is advised from 4 MB to 8 MB. The mask works because
    // the size is a power of two.
    const uintptr_t first = (from + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (from + bytes) & ~(kHugePage - 1);
    // A block without one whole huge page is left alone. The result is ignored because this is
    // only advice: the memory works the same without it.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(start)
    Q_UNUSED(bytes)
#endif
}

} // namespace brevo
