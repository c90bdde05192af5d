#include "imagebuffer.h"

#include "colormath.h"
#include "foundation.h"
#include "parallel.h"

#include <QColorSpace>

#include <sys/mman.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace brevo
{

namespace
{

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

unsigned char encode8(float v)
{
    if (!(v > 0.0f)) // also a value that is not a number
        return encodingTable()[0];
    v = std::min(v, 1.0f);
    return encodingTable()[static_cast<int>(v * 16384.0f + 0.5f)];
}

quint16 encode16(float v)
{
    if (std::isnan(v)) v = 0.0f;
    const float e = std::clamp(srgbEncode(v), 0.0f, 1.0f);
    return static_cast<quint16>(roundHalfAway(e * 65535.0f));
}

} // namespace

ImageBuffer::ImageBuffer(int w, int h) : width(w), height(h)
{
    if (w > 0 && h > 0) pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0.0f);
}

ImageBuffer ImageBuffer::fromImage(const QImage& image)
{
    if (image.isNull()) return {};
    QImage wide = image.convertToFormat(QImage::Format_RGBA64);
    const QColorSpace srgb(QColorSpace::SRgb);
    if (wide.colorSpace().isValid() && wide.colorSpace() != srgb) wide.convertToColorSpace(srgb);

    const std::vector<float>& table = decodingTable();
    ImageBuffer out(wide.width(), wide.height());
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const quint16*>(wide.constScanLine(y));
        float* dst = out.pixels.data() + static_cast<size_t>(y) * out.width * 3;
        for (int x = 0; x < out.width; ++x) {
            dst[x * 3] = table[line[x * 4]];
            dst[x * 3 + 1] = table[line[x * 4 + 1]];
            dst[x * 3 + 2] = table[line[x * 4 + 2]];
        }
    }
    return out;
}

QImage ImageBuffer::toImage(bool deep) const
{
    if (width < 1 || height < 1) return {};
    QImage image(width, height, deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        const float* src = pixels.data() + static_cast<size_t>(y) * width * 3;
        if (deep) {
            auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                line[x * 4] = encode16(src[x * 3]);
                line[x * 4 + 1] = encode16(src[x * 3 + 1]);
                line[x * 4 + 2] = encode16(src[x * 3 + 2]);
                line[x * 4 + 3] = 65535;
            }
        } else {
            uchar* line = image.scanLine(y);
            for (int i = 0; i < width * 3; ++i)
                line[i] = encode8(src[i]);
        }
    }
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

ImageBuffer ImageBuffer::scaledToFit(int maxSide) const
{
    if (pixels.empty() || maxSide <= 0 || (width <= maxSide && height <= maxSide)) return *this;
    const int longSide = width < height ? height : width;
    const double s = static_cast<double>(maxSide) / longSide;
    const int w2 = static_cast<int>(std::max(1LL, roundHalfAway(s * width)));
    const int h2 = static_cast<int>(std::max(1LL, roundHalfAway(s * height)));

    // Half-open source range [first, end) of output index i along a side;
    // where the ratio is not whole, neighbours share the boundary pixel.
    auto box = [](int i, int source, int target, int* first, int* end) {
        const double ratio = static_cast<double>(source) / target;
        *first = static_cast<int>(std::floor(i * ratio));
        *end = static_cast<int>(std::ceil((i + 1) * ratio));
        *end = std::min(std::max(*end, *first + 1), source);
    };

    ImageBuffer out(w2, h2);
    parallelRows(h2, [&](int firstRow, int endRow) {
        for (int j = firstRow; j < endRow; ++j) {
            int y0, y1;
            box(j, height, h2, &y0, &y1);
            for (int i = 0; i < w2; ++i) {
                int x0, x1;
                box(i, width, w2, &x0, &x1);
                double sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; ++y) {
                    const float* p = pixels.data() + (static_cast<size_t>(y) * width + x0) * 3;
                    for (int x = x0; x < x1; ++x, p += 3) {
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                    }
                }
                const double count = static_cast<double>(y1 - y0) * (x1 - x0);
                float* dst = out.pixels.data() + (static_cast<size_t>(j) * w2 + i) * 3;
                for (int c = 0; c < 3; ++c)
                    dst[c] = static_cast<float>(sum[c] / count);
            }
        }
    });
    return out;
}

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
    const uintptr_t first = (from + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (from + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(start)
    Q_UNUSED(bytes)
#endif
}

} // namespace brevo
