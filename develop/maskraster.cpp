// Mask rasterising: a layer and its parts become one alpha plane in the frame
// of the source photograph, at a reduced size, and are looked up for every
// output pixel through the geometry mapping.
#include "colormath.h"
#include "foundation.h"
#include "geometry.h"
#include "masks.h"
#include "maskwork.h"
#include "parallel.h"
#include "storedpicture.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <thread>

namespace brevo::masks
{

namespace
{

constexpr int kMaxRasterSide = 1536;
constexpr float kTiny = 0.000001f;
constexpr float kGuideGamma = 0.45454544f;
// An auto-masked brush keeps colours within this distance of the seed colour
// and fades out over the next kAutoMaskFade.
constexpr float kAutoMaskNear = 0.08f;
constexpr float kAutoMaskFade = 0.2f;

float S(float t)
{
    return smoothstep(0.0f, 1.0f, t);
}

// The photograph at the plane's size in gamma-encoded values 0 … 1.
struct MaskGuide {
    int width = 0;
    int height = 0;
    std::vector<float> red, green, blue;

    void colourAt(size_t i, float* c) const
    {
        c[0] = red[i];
        c[1] = green[i];
        c[2] = blue[i];
    }
};

MaskGuide makeGuide(const ImageBuffer& picture, int w, int h, unsigned threads)
{
    MaskGuide g;
    g.width = w;
    g.height = h;
    const size_t count = static_cast<size_t>(w) * h;
    g.red.resize(count);
    g.green.resize(count);
    g.blue.resize(count);
    const int W = picture.width, H = picture.height;
    auto axis = [](int i, int target, int source, int* a0, int* a1, float* f) {
        const float v = (static_cast<float>(i) + 0.5f) * static_cast<float>(source) /
                            static_cast<float>(target) -
                        0.5f;
        *a0 = std::clamp(static_cast<int>(std::floor(v)), 0, source - 1);
        *a1 = std::min(*a0 + 1, source - 1);
        *f = std::clamp(v - static_cast<float>(*a0), 0.0f, 1.0f);
    };
    auto encode = [](float v) {
        return v < 0.0f ? 0.0f : std::pow(std::min(v, 1.0f), kGuideGamma);
    };
    parallelRows(
        h,
        [&](int first, int end) {
            for (int j = first; j < end; ++j) {
                int y0, y1;
                float fy;
                axis(j, h, H, &y0, &y1, &fy);
                for (int i = 0; i < w; ++i) {
                    int x0, x1;
                    float fx;
                    axis(i, w, W, &x0, &x1, &fx);
                    auto at = [&](int x, int y) {
                        return picture.pixels.data() + (static_cast<size_t>(y) * W + x) * 3;
                    };
                    const float *p00 = at(x0, y0), *p10 = at(x1, y0), *p01 = at(x0, y1),
                                *p11 = at(x1, y1);
                    float c[3];
                    for (int k = 0; k < 3; ++k) {
                        const float top = p00[k] + (p10[k] - p00[k]) * fx;
                        const float bottom = p01[k] + (p11[k] - p01[k]) * fx;
                        c[k] = encode(top + (bottom - top) * fy);
                    }
                    const size_t o = static_cast<size_t>(j) * w + i;
                    g.red[o] = c[0];
                    g.green[o] = c[1];
                    g.blue[o] = c[2];
                }
            }
        },
        threads);
    return g;
}

bool needsGuide(const MaskLayer& layer)
{
    if (layer.kind == QLatin1String("color") || layer.kind == QLatin1String("luma")) return true;
    return std::any_of(layer.strokes.begin(), layer.strokes.end(),
                       [](const MaskStroke& s) { return s.autoMask; });
}

QImage rasterOf(const MaskLayer& layer)
{
    return layer.kind == QLatin1String("raster") ? develop::decodeStoredPicture(layer.raster)
                                                 : QImage();
}

void paintStroke(AlphaPlane& plane, const MaskStroke& stroke, const MaskGuide* guide)
{
    if (stroke.points.isEmpty()) return;
    const int w = plane.width, h = plane.height;
    const float longSide = static_cast<float>(std::max(w, h));
    const float g = std::max(static_cast<float>(stroke.radius) * longSide, 1.0f);
    const float r0 = (1.0f - 0.95f * static_cast<float>(stroke.feather)) * g;
    const float spacing = std::max(0.25f * g, 1.0f);
    const float softWidth = g - r0 == 0.0f ? kTiny : g - r0;
    const bool autoMask = stroke.autoMask && guide;
    const float flow = static_cast<float>(stroke.flow);
    const float density = static_cast<float>(stroke.density);

    struct Centre {
        float x, y;
    };
    std::vector<Centre> centres;
    auto inPixels = [&](const QPointF& p) {
        return Centre{static_cast<float>(p.x()) * static_cast<float>(w),
                      static_cast<float>(p.y()) * static_cast<float>(h)};
    };
    Centre a = inPixels(stroke.points.front());
    centres.push_back(a);
    for (qsizetype i = 1; i < stroke.points.size(); ++i) {
        const Centre b = inPixels(stroke.points[i]);
        const int n = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / spacing);
        for (int k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n + 1);
            centres.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
        centres.push_back(b);
        a = b;
    }

    // Visits every pixel a dab reaches with its value.
    auto eachDab = [&](auto&& touch) {
        for (const Centre& c : centres) {
            const int x0 = std::max(static_cast<int>(std::floor(c.x - g)), 0);
            const int x1 = std::min(static_cast<int>(std::ceil(c.x + g)), w - 1);
            const int y0 = std::max(static_cast<int>(std::floor(c.y - g)), 0);
            const int y1 = std::min(static_cast<int>(std::ceil(c.y + g)), h - 1);
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const float d = std::hypot(static_cast<float>(x) + 0.5f - c.x,
                                               static_cast<float>(y) + 0.5f - c.y);
                    if (d >= g) continue;
                    touch(x, y, d <= r0 ? 1.0f : 1.0f - S((d - r0) / softWidth));
                }
            }
        }
    };

    if (flow >= 0.999f && density >= 0.999f && !autoMask) {
        eachDab([&](int x, int y, float v) {
            float& p = plane.values[static_cast<size_t>(y) * w + x];
            p = stroke.erase ? p * (1.0f - v) : std::max(p, v);
        });
        return;
    }

    float minX = centres.front().x, maxX = minX, minY = centres.front().y, maxY = minY;
    for (const Centre& c : centres) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const int left = std::max(static_cast<int>(std::floor(minX - g)), 0);
    const int right = std::min(static_cast<int>(std::ceil(maxX + g)), w - 1);
    const int top = std::max(static_cast<int>(std::floor(minY - g)), 0);
    const int bottom = std::min(static_cast<int>(std::ceil(maxY + g)), h - 1);
    if (left > right || top > bottom) return;
    const int bw = right - left + 1;
    std::vector<float> buffer(static_cast<size_t>(bw) * (bottom - top + 1), 0.0f);

    float seed[3] = {0, 0, 0};
    if (autoMask) {
        const QPointF& p = stroke.points.front();
        const int sx = std::clamp(static_cast<int>(p.x() * w), 0, w - 1);
        const int sy = std::clamp(static_cast<int>(p.y() * h), 0, h - 1);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                float c[3];
                guide->colourAt(static_cast<size_t>(std::clamp(sy + dy, 0, h - 1)) * w +
                                    std::clamp(sx + dx, 0, w - 1),
                                c);
                for (int k = 0; k < 3; ++k)
                    seed[k] += c[k];
            }
        }
        for (float& v : seed)
            v /= 9.0f;
    }

    eachDab([&](int x, int y, float v) {
        if (x < left || x > right || y < top || y > bottom) return;
        if (autoMask) {
            float c[3];
            guide->colourAt(static_cast<size_t>(y) * w + x, c);
            const float d = std::sqrt((c[0] - seed[0]) * (c[0] - seed[0]) +
                                      (c[1] - seed[1]) * (c[1] - seed[1]) +
                                      (c[2] - seed[2]) * (c[2] - seed[2]));
            v *= 1.0f - S((d - kAutoMaskNear) / kAutoMaskFade);
        }
        float& b = buffer[static_cast<size_t>(y - top) * bw + (x - left)];
        b = flow >= 0.999f ? std::max(b, v) : b + (1.0f - b) * v * flow;
    });
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const float t = buffer[static_cast<size_t>(y - top) * bw + (x - left)] * density;
            if (!(t > 0.0f)) continue;
            float& p = plane.values[static_cast<size_t>(y) * w + x];
            p = stroke.erase ? p * (1.0f - t) : std::max(p, t);
        }
    }
}

void paintStrokes(AlphaPlane& plane, const QList<MaskStroke>& strokes, const MaskGuide* guide)
{
    for (const MaskStroke& s : strokes)
        paintStroke(plane, s, guide);
}

// Every pixel of the plane through value(x + 0.5, y + 0.5).
template <typename F> void eachPixel(AlphaPlane& plane, F&& value)
{
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            plane.values[static_cast<size_t>(y) * plane.width + x] = value(x + 0.5, y + 0.5);
}

// Pixel by pixel from the guide's colour.
template <typename F> void eachGuidePixel(AlphaPlane& plane, const MaskGuide& guide, F&& value)
{
    for (size_t i = 0; i < plane.values.size(); ++i) {
        float c[3];
        guide.colourAt(i, c);
        plane.values[i] = value(c);
    }
}

void softenAndShift(AlphaPlane& plane, const MaskLayer& layer, unsigned threads)
{
    if (layer.soften > 0) {
        const int k = std::max(static_cast<int>(roundHalfAway(std::max(plane.width, plane.height) *
                                                              layer.soften * 0.02)),
                               1);
        plane.values = boxMean(boxMean(plane.values, plane.width, plane.height, k, threads),
                               plane.width, plane.height, k, threads);
    }
    if (layer.edge != 0) {
        const float shift = 0.5f * static_cast<float>(layer.edge);
        for (float& v : plane.values)
            v = std::clamp(v + shift, 0.0f, 1.0f);
    }
}

// The layer's own kind, without its invert and parts.
void rasterizeKind(AlphaPlane& plane, const MaskLayer& layer, const QImage& raster,
                   const MaskGuide* guide, unsigned threads)
{
    const int w = plane.width, h = plane.height;
    const QString& kind = layer.kind;
    if (kind == QLatin1String("brush")) {
        paintStrokes(plane, layer.strokes, guide);
    } else if (kind == QLatin1String("linear")) {
        const double ax = layer.start.x() * w, ay = layer.start.y() * h;
        const double dx = layer.end.x() * w - ax, dy = layer.end.y() * h - ay;
        const double length2 = std::max(dx * dx + dy * dy, 0.000001);
        eachPixel(plane, [&](double x, double y) {
            return 1.0f - S(static_cast<float>(((x - ax) * dx + (y - ay) * dy) / length2));
        });
    } else if (kind == QLatin1String("radial")) {
        const double cx = layer.centre.x() * w, cy = layer.centre.y() * h;
        const double rx = std::max(layer.radiusX * w, 1.0), ry = std::max(layer.radiusY * h, 1.0);
        const float inner = 1.0f - 0.98f * static_cast<float>(std::clamp(layer.feather, 0.0, 1.0));
        const float width = 1.0f - inner == 0.0f ? kTiny : 1.0f - inner;
        eachPixel(plane, [&](double x, double y) {
            const float d = static_cast<float>(std::hypot((x - cx) / rx, (y - cy) / ry));
            return 1.0f - S((d - inner) / width);
        });
    } else if (kind == QLatin1String("luma")) {
        if (!guide) return;
        const float low = static_cast<float>(layer.lumaLow),
                    high = static_cast<float>(layer.lumaHigh);
        const float m = 0.5f * static_cast<float>(layer.lumaSmooth);
        eachGuidePixel(plane, *guide, [&](const float* c) {
            const float y = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
            if (m <= 0.0001f) return y >= low && y <= high ? 1.0f : 0.0f;
            return S((y - (low - m)) / m) * (1.0f - S((y - high) / m));
        });
        softenAndShift(plane, layer, threads);
    } else if (kind == QLatin1String("color")) {
        if (!guide) return;
        const float inner = 0.35f * static_cast<float>(layer.colorRange);
        const float width = static_cast<float>(layer.colorRange) - inner == 0.0f
                                ? kTiny
                                : static_cast<float>(layer.colorRange) - inner;
        const float picked[3] = {static_cast<float>(layer.color[0]),
                                 static_cast<float>(layer.color[1]),
                                 static_cast<float>(layer.color[2])};
        eachGuidePixel(plane, *guide, [&](const float* c) {
            const float d = std::sqrt((c[0] - picked[0]) * (c[0] - picked[0]) +
                                      (c[1] - picked[1]) * (c[1] - picked[1]) +
                                      (c[2] - picked[2]) * (c[2] - picked[2]));
            return 1.0f - S((d - inner) / width);
        });
        softenAndShift(plane, layer, threads);
    } else if (kind == QLatin1String("raster")) {
        if (raster.isNull()) return;
        const QImage scaled = raster.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            const uchar* line = scaled.constScanLine(y);
            for (int x = 0; x < w; ++x)
                plane.values[static_cast<size_t>(y) * w + x] = line[x] / 255.0f;
        }
        softenAndShift(plane, layer, threads);
    }
}

void invert(AlphaPlane& plane)
{
    for (float& v : plane.values)
        v = 1.0f - v;
}

} // namespace

AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide)
{
    return rasterize(layer, source, largestSide, guide, std::thread::hardware_concurrency());
}

AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide, unsigned hardwareThreads)
{
    if (source.width() < 1 || source.height() < 1) return {};

    // Rasters are read once; large ones raise the plane's size so that their
    // detail is kept.
    int limit = largestSide;
    const QImage ownRaster = rasterOf(layer);
    std::vector<QImage> partRasters;
    partRasters.reserve(static_cast<size_t>(layer.parts.size()));
    for (const MaskLayer& part : layer.parts)
        partRasters.push_back(rasterOf(part));
    auto raise = [&](const QImage& raster) {
        if (!raster.isNull())
            limit = std::max(limit,
                             std::min(std::max(raster.width(), raster.height()), kMaxRasterSide));
    };
    raise(ownRaster);
    std::for_each(partRasters.begin(), partRasters.end(), raise);

    const double s =
        std::min(static_cast<double>(limit) / std::max(source.width(), source.height()), 1.0);
    AlphaPlane plane;
    plane.width = std::max(static_cast<int>(roundHalfAway(source.width() * s)), 2);
    plane.height = std::max(static_cast<int>(roundHalfAway(source.height() * s)), 2);
    plane.values.assign(static_cast<size_t>(plane.width) * plane.height, 0.0f);

    const bool wantsGuide =
        needsGuide(layer) || std::any_of(layer.parts.begin(), layer.parts.end(), needsGuide);
    MaskGuide maskGuide;
    const MaskGuide* g = nullptr;
    if (wantsGuide && guide && guide->width >= 1 && guide->height >= 1) {
        maskGuide = makeGuide(*guide, plane.width, plane.height, hardwareThreads);
        g = &maskGuide;
    }

    rasterizeKind(plane, layer, ownRaster, g, hardwareThreads);
    if (layer.invert) invert(plane);

    for (qsizetype i = 0; i < layer.parts.size(); ++i) {
        const MaskLayer& part = layer.parts[i];
        // A plain brush part paints straight into the mask, so its erasing
        // strokes take away from what is there.
        if (part.kind == QLatin1String("brush") && !part.invert) {
            paintStrokes(plane, part.strokes, g);
            continue;
        }
        AlphaPlane c{plane.width, plane.height, std::vector<float>(plane.values.size(), 0.0f)};
        rasterizeKind(c, part, partRasters[static_cast<size_t>(i)], g, hardwareThreads);
        if (part.invert) invert(c);
        for (size_t k = 0; k < plane.values.size(); ++k) {
            float& a = plane.values[k];
            if (part.op == QLatin1String("subtract"))
                a = a * (1.0f - c.values[k]);
            else if (part.op == QLatin1String("intersect"))
                a = a * c.values[k];
            else
                a = 1.0f - (1.0f - a) * (1.0f - c.values[k]);
        }
    }
    return plane;
}

std::vector<float> alphaFor(const MaskLayer& layer, QSize source, const CropSettings& crop,
                            int width, int height, const ImageBuffer* guide)
{
    return alphaFor(layer, source, crop, width, height, guide, std::thread::hardware_concurrency());
}

std::vector<float> alphaFor(const MaskLayer& layer, QSize source, const CropSettings& crop,
                            int width, int height, const ImageBuffer* guide,
                            unsigned hardwareThreads)
{
    if (width < 1 || height < 1) return {};
    std::vector<float> alpha(static_cast<size_t>(width) * height, 0.0f);
    const AlphaPlane plane = rasterize(layer, source, kLookupSide, guide, hardwareThreads);
    if (plane.values.empty()) return alpha;
    parallelRows(
        height,
        [&](int first, int end) {
            lookUpRows(plane, source, crop, width, height, first, end,
                       alpha.data() + static_cast<size_t>(first) * width);
        },
        hardwareThreads);
    return alpha;
}

void lookUpRows(const AlphaPlane& plane, QSize source, const CropSettings& crop, int width,
                int height, int firstRow, int endRow, float* alpha)
{
    const int pw = plane.width, ph = plane.height;
    auto at = [&](int px, int py) { return plane.values[static_cast<size_t>(py) * pw + px]; };
    for (int j = firstRow; j < endRow; ++j) {
        float* row = alpha + static_cast<size_t>(j - firstRow) * width;
        for (int i = 0; i < width; ++i) {
            const QPointF uv =
                geometry::sourcePoint(source, crop, QPointF((i + 0.5) / width, (j + 0.5) / height));
            if (!(uv.x() >= 0.0 && uv.x() <= 1.0 && uv.y() >= 0.0 && uv.y() <= 1.0)) {
                row[i] = 0.0f;
                continue;
            }
            const float x = std::clamp(static_cast<float>(uv.x()) * pw - 0.5f, 0.0f,
                                       static_cast<float>(pw - 1));
            const float y = std::clamp(static_cast<float>(uv.y()) * ph - 0.5f, 0.0f,
                                       static_cast<float>(ph - 1));
            const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
            const int x1 = std::min(x0 + 1, pw - 1), y1 = std::min(y0 + 1, ph - 1);
            const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
            const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
            const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
            row[i] = top + (bottom - top) * fy;
        }
    }
}

QByteArray encodeRaster(const QImage& picture, int largestSide)
{
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (std::max(grey.width(), grey.height()) > largestSide)
        grey = grey.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !grey.save(&buffer, "PNG")) return {};
    return bytes;
}

QImage decodeRaster(const QByteArray& bytes)
{
    return develop::decodeStoredPicture(bytes);
}

} // namespace brevo::masks
