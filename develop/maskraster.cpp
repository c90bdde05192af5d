// Mask rasterising: a layer and its parts become one alpha plane in the frame
// of the source photograph, at a reduced size, and are looked up for every
// output pixel through the geometry mapping.
#include "detail/colormath.h"
#include "detail/dabpath.h"
#include "detail/maskwork.h"
#include "detail/storedpicture.h"
#include "foundation.h"
#include "geometry.h"
#include "inrange.h"
#include "masks.h"
#include "parallel.h"
#include "recipelimits.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <thread>

namespace brevo::masks
{

namespace
{

// The most a large raster raises a plane's side to.
constexpr int kMaxRasterSide = 1536;
// Output pixels between exactly mapped ones when looking up the plane, at
// full size.
constexpr int kGridStep = 8;
constexpr float kTiny = 0.000001f;
constexpr float kGuideGamma = 0.45454544f;
// An auto-masked brush keeps colours within this distance of the seed colour
// and fades out over the next kAutoMaskFade.
constexpr float kAutoMaskNear = 0.08f;
constexpr float kAutoMaskFade = 0.2f;

// The threads a pass over every value of the plane runs on: one where
// waking others costs more than the pass.
unsigned spreading(const AlphaPlane& plane, unsigned threads)
{
    constexpr size_t kSpreadFrom = size_t(1) << 18;
    return plane.values.size() >= kSpreadFrom ? threads : 1;
}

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

// Whether the layer or one of its parts, both in range, selects by the picture.
bool readsGuide(const MaskLayer& layer)
{
    return needsGuide(layer) || std::any_of(layer.parts.begin(), layer.parts.end(), needsGuide);
}

double strokeRadius(const MaskStroke& stroke)
{
    return inRange(stroke.radius, 0.002, 0.3, 0.04);
}

// The brush radius and dab spacing in pixels of a plane with that long side.
struct Reach {
    float radius;
    float spacing;
    // Pixels one dab visits at most, with its own setting up counted as more.
    double cost() const { return (2.0 * radius + 2.0) * (2.0 * radius + 2.0) + 64.0; }
};

Reach reachOf(double radius, double longSide)
{
    const float g = std::max(static_cast<float>(radius) * static_cast<float>(longSide), 1.0f);
    return {g, std::max(0.25f * g, 1.0f)};
}

// The dabs of one stroke visit at most this many planes' worth of pixels; a
// longer stroke has its dabs spaced further apart.
constexpr double kStrokeWorkPlanes = 32;
// The dabs of one layer and its parts visit at most this many pixels; a layer
// past it is painted on a smaller plane.
constexpr double kLayerWork = 1e8;

size_t mostCentres(const Reach& reach, double planeArea)
{
    return static_cast<size_t>(std::max(kStrokeWorkPlanes * planeArea / reach.cost(), 2.0));
}

size_t mostCentres(const MaskStroke& stroke, const AlphaPlane& plane)
{
    return mostCentres(reachOf(strokeRadius(stroke), std::max(plane.width, plane.height)),
                       static_cast<double>(plane.width) * plane.height);
}

// Paints one stroke whose dab centres are given; buffer is room kept from
// stroke to stroke, as a layer may hold thousands of strokes.
void paintStroke(AlphaPlane& plane, const MaskStroke& stroke, const std::vector<QPointF>& centres,
                 const MaskGuide* guide, unsigned threads, std::vector<float>& buffer)
{
    if (centres.empty()) return;
    const int w = plane.width, h = plane.height;
    const Reach reach = reachOf(strokeRadius(stroke), std::max(w, h));
    const float g = reach.radius;
    const float r0 = (1.0f - 0.95f * static_cast<float>(inRange(stroke.feather, 0, 1, 0.5))) * g;
    const float softWidth = g - r0 == 0.0f ? kTiny : g - r0;
    const bool autoMask = stroke.autoMask && guide;
    const float flow = static_cast<float>(inRange(stroke.flow, 0.02, 1, 1));
    const float density = static_cast<float>(inRange(stroke.density, 0.02, 1, 1));

    float minX = static_cast<float>(centres.front().x()), maxX = minX;
    float minY = static_cast<float>(centres.front().y()), maxY = minY;
    for (const QPointF& c : centres) {
        minX = std::min(minX, static_cast<float>(c.x()));
        maxX = std::max(maxX, static_cast<float>(c.x()));
        minY = std::min(minY, static_cast<float>(c.y()));
        maxY = std::max(maxY, static_cast<float>(c.y()));
    }
    const int left = std::max(static_cast<int>(std::floor(minX - g)), 0);
    const int right = std::min(static_cast<int>(std::ceil(maxX + g)), w - 1);
    const int top = std::max(static_cast<int>(std::floor(minY - g)), 0);
    const int bottom = std::min(static_cast<int>(std::ceil(maxY + g)), h - 1);
    if (left > right || top > bottom) return;

    // Visits, dab after dab, every pixel of rows first … end − 1 that a dab
    // reaches, with its value. Rows are independent, so they run in parallel
    // and each pixel still sees the dabs in order.
    const float g2 = g * g, r02 = r0 * r0;
    auto eachDab = [&](int first, int end, auto&& touch) {
        for (const QPointF& centre : centres) {
            const float cx = static_cast<float>(centre.x()), cy = static_cast<float>(centre.y());
            const int y0 = std::max(static_cast<int>(std::floor(cy - g)), first);
            const int y1 = std::min(static_cast<int>(std::ceil(cy + g)), end - 1);
            if (y0 > y1) continue;
            const int x0 = std::max(static_cast<int>(std::floor(cx - g)), 0);
            const int x1 = std::min(static_cast<int>(std::ceil(cx + g)), w - 1);
            for (int y = y0; y <= y1; ++y) {
                const float dy = static_cast<float>(y) + 0.5f - cy;
                const float dy2 = dy * dy;
                if (dy2 >= g2) continue;
                // The row's chord of the dab, a pixel wider on each side.
                const float half = std::sqrt(g2 - dy2);
                const int a = std::max(x0, static_cast<int>(std::floor(cx - half - 0.5f)));
                const int b = std::min(x1, static_cast<int>(std::ceil(cx + half - 0.5f)));
                for (int x = a; x <= b; ++x) {
                    const float dx = static_cast<float>(x) + 0.5f - cx;
                    const float d2 = dx * dx + dy2;
                    if (d2 >= g2) continue;
                    touch(x, y, d2 <= r02 ? 1.0f : 1.0f - S((std::sqrt(d2) - r0) / softWidth));
                }
            }
        }
    };
    auto boxRows = [&](auto&& body) {
        parallelRows(
            bottom - top + 1, [&](int first, int end) { body(top + first, top + end); }, threads);
    };

    if (flow >= 0.999f && density >= 0.999f && !autoMask) {
        boxRows([&](int first, int end) {
            eachDab(first, end, [&](int x, int y, float v) {
                float& p = plane.values[static_cast<size_t>(y) * w + x];
                p = stroke.erase ? p * (1.0f - v) : std::max(p, v);
            });
        });
        return;
    }

    const int bw = right - left + 1;
    buffer.assign(static_cast<size_t>(bw) * (bottom - top + 1), 0.0f);

    float seed[3] = {0, 0, 0};
    if (autoMask) {
        const QPointF p = stroke.points.front();
        const int sx = static_cast<int>(std::clamp(inRange(p.x(), 0, 1, 0) * w, 0.0, w - 1.0));
        const int sy = static_cast<int>(std::clamp(inRange(p.y(), 0, 1, 0) * h, 0.0, h - 1.0));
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

    boxRows([&](int first, int end) {
        eachDab(first, end, [&](int x, int y, float v) {
            if (x < left || x > right) return;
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
        for (int y = first; y < end; ++y) {
            for (int x = left; x <= right; ++x) {
                const float t = buffer[static_cast<size_t>(y - top) * bw + (x - left)] * density;
                if (!(t > 0.0f)) continue;
                float& p = plane.values[static_cast<size_t>(y) * w + x];
                p = stroke.erase ? p * (1.0f - t) : std::max(p, t);
            }
        }
    });
}

void paintStrokes(AlphaPlane& plane, const QList<MaskStroke>& strokes, const MaskGuide* guide,
                  unsigned threads)
{
    // The dab centres of a batch of strokes are found in parallel, then the
    // strokes are painted in order; a batch holds at most kBatchCentres.
    constexpr size_t kBatchCentres = size_t(1) << 22;
    const int w = plane.width, h = plane.height;
    std::vector<std::vector<QPointF>> centres;
    std::vector<float> buffer;
    for (qsizetype first = 0; first < strokes.size();) {
        qsizetype end = first;
        size_t planned = 0;
        while (end < strokes.size() &&
               (end == first || planned + mostCentres(strokes[end], plane) <= kBatchCentres))
            planned += mostCentres(strokes[end++], plane);
        centres.resize(static_cast<size_t>(end - first));
        parallelRows(
            static_cast<int>(end - first),
            [&](int a, int b) {
                for (int i = a; i < b; ++i) {
                    const MaskStroke& s = strokes[first + i];
                    dabs::centres(s.points, w, h, reachOf(strokeRadius(s), std::max(w, h)).spacing,
                                  mostCentres(s, plane), centres[static_cast<size_t>(i)]);
                }
            },
            threads);
        for (qsizetype i = first; i < end; ++i)
            paintStroke(plane, strokes[i], centres[static_cast<size_t>(i - first)], guide, threads,
                        buffer);
        first = end;
    }
}

// The brushes of the layer and its parts cost about their dabs' area summed;
// the largest plane side, up to limit, at which that stays within kLayerWork.
int brushLimit(const MaskLayer& layer, QSize source, int limit, unsigned threads)
{
    std::vector<const MaskStroke*> strokes;
    auto take = [&](const MaskLayer& l) {
        if (l.kind != QLatin1String("brush")) return;
        for (const MaskStroke& s : l.strokes)
            strokes.push_back(&s);
    };
    take(layer);
    std::for_each(layer.parts.begin(), layer.parts.end(), take);
    if (strokes.empty()) return limit;

    // Path lengths in long sides; a layer may hold thousands of long strokes.
    const double longSide = std::max(source.width(), source.height());
    std::vector<double> lengths(strokes.size());
    parallelRows(
        static_cast<int>(strokes.size()),
        [&](int first, int end) {
            for (int i = first; i < end; ++i)
                lengths[static_cast<size_t>(i)] =
                    dabs::pathLength(strokes[static_cast<size_t>(i)]->points,
                                     source.width() / longSide, source.height() / longSide);
        },
        threads);
    auto work = [&](int side) {
        double sum = 0.0;
        for (size_t i = 0; i < strokes.size(); ++i) {
            const Reach reach = reachOf(strokeRadius(*strokes[i]), side);
            const double most = static_cast<double>(mostCentres(reach, 1.0 * side * side));
            sum += std::min(lengths[i] * side / reach.spacing + 2.0, most) * reach.cost();
        }
        return sum;
    };
    int side = std::min(limit, static_cast<int>(longSide));
    if (work(side) <= kLayerWork) return limit;
    while (side > 2 && work(side) > kLayerWork)
        side = std::max(side * 4 / 5, 2);
    return side;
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
        // A recipe may soften a couple of hundred small planes: waking every
        // thread for each would cost more than the means.
        const unsigned spread = spreading(plane, threads);
        plane.values = boxMean(boxMean(plane.values, plane.width, plane.height, k, spread),
                               plane.width, plane.height, k, spread);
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
        paintStrokes(plane, layer.strokes, guide, threads);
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
        const QImage scaled =
            (raster.size() == QSize(w, h)
                 ? raster
                 : raster.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                .convertToFormat(QImage::Format_Grayscale8);
        parallelRows(
            h,
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const uchar* line = scaled.constScanLine(y);
                    for (int x = 0; x < w; ++x)
                        plane.values[static_cast<size_t>(y) * w + x] = line[x] / 255.0f;
                }
            },
            spreading(plane, threads));
        softenAndShift(plane, layer, threads);
    }
}

QPointF handleInRange(const QPointF& point, const QPointF& fallback)
{
    return {inRange(point.x(), -0.5, 1.5, fallback.x()),
            inRange(point.y(), -0.5, 1.5, fallback.y())};
}

// The layer's own numbers within the ranges a stored recipe allows, one that
// is not finite at its default, and no more strokes and parts than it holds,
// as a layer set in code is read.
MaskLayer layerInRange(const MaskLayer& given)
{
    const MaskLayer neutral;
    MaskLayer l = given;
    l.start = handleInRange(given.start, neutral.start);
    l.end = handleInRange(given.end, neutral.end);
    l.centre = handleInRange(given.centre, neutral.centre);
    l.radiusX = inRange(given.radiusX, 0.01, 1.5, neutral.radiusX);
    l.radiusY = inRange(given.radiusY, 0.01, 1.5, neutral.radiusY);
    l.feather = inRange(given.feather, 0, 1, neutral.feather);
    l.lumaLow = inRange(given.lumaLow, 0, 1, neutral.lumaLow);
    l.lumaHigh = inRange(given.lumaHigh, l.lumaLow, 1, neutral.lumaHigh);
    l.lumaSmooth = inRange(given.lumaSmooth, 0, 1, neutral.lumaSmooth);
    for (size_t i = 0; i < l.color.size(); ++i)
        l.color[i] = inRange(given.color[i], 0, 1, neutral.color[i]);
    l.colorRange = inRange(given.colorRange, 0.02, 1, neutral.colorRange);
    l.soften = inRange(given.soften, 0, 1, neutral.soften);
    l.edge = inRange(given.edge, -1, 1, neutral.edge);
    if (l.strokes.size() > recipe::kMaxBrushStrokes) l.strokes.resize(recipe::kMaxBrushStrokes);
    if (l.parts.size() > recipe::kMaxParts) l.parts.resize(recipe::kMaxParts);
    return l;
}

// The layer and each of its parts in range.
MaskLayer inRangeWithParts(const MaskLayer& given)
{
    MaskLayer layer = layerInRange(given);
    for (MaskLayer& part : layer.parts)
        part = layerInRange(part);
    return layer;
}

// A plain brush part paints straight into the mask, so its erasing strokes
// take away from what is there; every other part has a plane of its own.
bool paintsStraightIn(const MaskLayer& part)
{
    return part.kind == QLatin1String("brush") && !part.invert;
}

// The planes the layer in range is made and combined in: its own and one for
// each part that has its own.
qint64 planesOf(const MaskLayer& layer)
{
    return 1 + std::count_if(layer.parts.begin(), layer.parts.end(),
                             [](const MaskLayer& part) { return !paintsStraightIn(part); });
}

// The long side the layer in range takes alone for an output that resolves
// largestSide.
int ownSide(const MaskLayer& layer, QSize source, int largestSide, unsigned threads,
            const RasterPictures& pictures)
{
    // Where the output resolves more than a plane's usual side, a large
    // raster raises the plane so that its detail is kept; a smaller output
    // could not show it.
    int limit = largestSide;
    if (largestSide >= kLookupSide) {
        limit = std::max(limit, std::min(pictures.longSide(layer), kMaxRasterSide));
        for (const MaskLayer& part : layer.parts)
            limit = std::max(limit, std::min(pictures.longSide(part), kMaxRasterSide));
    }
    return brushLimit(layer, source, limit, threads);
}

// The plane of the source's shape at most limit on its long side.
QSize planeSize(QSize source, int limit)
{
    const double s =
        std::min(static_cast<double>(limit) / std::max(source.width(), source.height()), 1.0);
    return {std::max(static_cast<int>(roundHalfAway(source.width() * s)), 2),
            std::max(static_cast<int>(roundHalfAway(source.height() * s)), 2)};
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

void invert(AlphaPlane& plane)
{
    for (float& v : plane.values)
        v = 1.0f - v;
}

} // namespace

RasterPictures::RasterPictures(const QList<MaskLayer>& layers)
{
    qint64 decoded = 0;
    const auto take = [&](const MaskLayer& layer) {
        if (layer.kind != QLatin1String("raster") || m_taken.contains(layer.raster)) return;
        const QSize size = develop::storedPictureSize(layer.raster);
        const qint64 cost = qint64(size.width()) * size.height();
        if (size.isEmpty() || decoded + cost > kRasterDecodePixels) return;
        decoded += cost;
        m_taken.insert(layer.raster);
    };
    for (const MaskLayer& layer : layers.first(std::min(layers.size(), recipe::kMaxMasks))) {
        take(layer);
        for (const MaskLayer& part :
             layer.parts.first(std::min(layer.parts.size(), recipe::kMaxParts)))
            take(part);
    }
}

int RasterPictures::longSide(const MaskLayer& layer) const
{
    if (layer.kind != QLatin1String("raster") || !m_taken.contains(layer.raster)) return 0;
    const QSize size = develop::storedPictureSize(layer.raster);
    return std::max(size.width(), size.height());
}

QImage RasterPictures::sampled(const MaskLayer& layer, int width, int height)
{
    if (layer.kind != QLatin1String("raster") || !m_taken.contains(layer.raster)) return {};
    QImage& kept = m_sampled[layer.raster];
    if (kept.size() != QSize(width, height)) {
        // Sampled at four times the plane's sides and then reduced smoothly, so
        // that a picture larger than the plane is averaged as when it was
        // reduced whole.
        const QSize own = develop::storedPictureSize(layer.raster);
        const QImage samples = develop::decodeStoredPictureFor(
            layer.raster, std::min(own.width(), 4 * width), std::min(own.height(), 4 * height));
        kept = samples.isNull()
                   ? QImage()
                   : samples.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
        if (kept.isNull()) m_taken.remove(layer.raster);
    }
    return kept;
}

std::vector<int> planeSides(const QList<MaskLayer>& layers, QSize source, int largestSide,
                            unsigned hardwareThreads, const RasterPictures& pictures)
{
    std::vector<int> sides;
    std::vector<qint64> planes;
    for (const MaskLayer& given : layers) {
        const MaskLayer layer = inRangeWithParts(given);
        sides.push_back(ownSide(layer, source, largestSide, hardwareThreads, pictures));
        planes.push_back(planesOf(layer));
    }
    if (source.width() < 1 || source.height() < 1) return sides;
    const auto combined = [&](const std::vector<int>& at) {
        qint64 sum = 0;
        for (size_t i = 0; i < at.size(); ++i)
            sum += planes[i] * pixelsOf(planeSize(source, at[i]));
        return sum;
    };
    const qint64 bound = kCombinedPlanes * pixelsOf(planeSize(source, largestSide));
    const qint64 own = combined(sides);
    if (own <= bound) return sides;

    // One share for every plane, from the long sides they really take; the
    // rounding of their short sides may need it a little smaller still.
    std::vector<int> longSides(sides.size()), reduced(sides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        const QSize size = planeSize(source, sides[i]);
        longSides[i] = std::max(size.width(), size.height());
    }
    for (double share = std::sqrt(static_cast<double>(bound) / own);; share *= 0.97) {
        for (size_t i = 0; i < sides.size(); ++i)
            reduced[i] = std::max(static_cast<int>(longSides[i] * share), 2);
        if (combined(reduced) <= bound ||
            std::all_of(reduced.begin(), reduced.end(), [](int side) { return side <= 2; }))
            return reduced;
    }
}

bool readsTheGuide(const DevelopSettings& recipe)
{
    const QList<MaskLayer> layers =
        recipe.masks.first(std::min(recipe.masks.size(), recipe::kMaxMasks));
    return std::any_of(layers.begin(), layers.end(),
                       [](const MaskLayer& layer) { return readsGuide(inRangeWithParts(layer)); });
}

AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide)
{
    return rasterize(layer, source, largestSide, guide, std::thread::hardware_concurrency());
}

AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide, unsigned hardwareThreads)
{
    RasterPictures pictures({layer});
    return rasterize(layer, source, largestSide, guide, hardwareThreads, LayerBounds{pictures});
}

AlphaPlane rasterize(const MaskLayer& given, QSize source, int largestSide,
                     const ImageBuffer* guide, unsigned hardwareThreads, LayerBounds bounds)
{
    if (source.width() < 1 || source.height() < 1) return {};
    const MaskLayer layer = inRangeWithParts(given);
    RasterPictures& pictures = bounds.pictures;
    const auto made = [&](const AlphaPlane& p) {
        if (bounds.combined) *bounds.combined += static_cast<qint64>(p.values.size());
    };

    const QSize size = planeSize(
        source, bounds.side > 0 ? bounds.side
                                : ownSide(layer, source, largestSide, hardwareThreads, pictures));
    AlphaPlane plane;
    plane.width = size.width();
    plane.height = size.height();
    plane.values.assign(static_cast<size_t>(plane.width) * plane.height, 0.0f);
    made(plane);

    const bool wantsGuide = readsGuide(layer);
    MaskGuide maskGuide;
    const MaskGuide* g = nullptr;
    if (wantsGuide && guide && guide->width >= 1 && guide->height >= 1) {
        maskGuide = makeGuide(*guide, plane.width, plane.height, hardwareThreads);
        g = &maskGuide;
    }

    // Stored pictures are read at the plane's size, whatever their own.
    rasterizeKind(plane, layer, pictures.sampled(layer, plane.width, plane.height), g,
                  hardwareThreads);
    if (layer.invert) invert(plane);

    // One plane for every part in turn: a layer holds up to a dozen.
    AlphaPlane c{plane.width, plane.height, {}};
    for (qsizetype i = 0; i < layer.parts.size(); ++i) {
        const MaskLayer& part = layer.parts[i];
        if (paintsStraightIn(part)) {
            paintStrokes(plane, part.strokes, g, hardwareThreads);
            continue;
        }
        c.values.assign(plane.values.size(), 0.0f);
        made(c);
        rasterizeKind(c, part, pictures.sampled(part, plane.width, plane.height), g,
                      hardwareThreads);
        if (part.invert) invert(c);
        // Each part is joined to the layer on every thread, where the plane
        // is large enough to spread.
        const bool subtract = part.op == QLatin1String("subtract");
        const bool intersect = part.op == QLatin1String("intersect");
        parallelRows(
            plane.height,
            [&](int first, int end) {
                float* a = plane.values.data() + static_cast<size_t>(first) * plane.width;
                const float* b = c.values.data() + static_cast<size_t>(first) * plane.width;
                const size_t count = static_cast<size_t>(end - first) * plane.width;
                if (subtract)
                    for (size_t k = 0; k < count; ++k)
                        a[k] = a[k] * (1.0f - b[k]);
                else if (intersect)
                    for (size_t k = 0; k < count; ++k)
                        a[k] = a[k] * b[k];
                else
                    for (size_t k = 0; k < count; ++k)
                        a[k] = 1.0f - (1.0f - a[k]) * (1.0f - b[k]);
            },
            spreading(plane, hardwareThreads));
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
    RasterPictures pictures({layer});
    return alphaFor(layer, source, crop, width, height, guide, hardwareThreads,
                    LayerBounds{pictures});
}

std::vector<float> alphaFor(const MaskLayer& layer, QSize source, const CropSettings& crop,
                            int width, int height, const ImageBuffer* guide,
                            unsigned hardwareThreads, LayerBounds bounds)
{
    if (width < 1 || height < 1) return {};
    std::vector<float> alpha(static_cast<size_t>(width) * height, 0.0f);
    const AlphaPlane plane = rasterize(layer, source, lookupSide(source, crop, width, height),
                                       guide, hardwareThreads, bounds);
    if (plane.values.empty()) return alpha;
    const geometry::Mapping mapping(source, crop);
    parallelRows(
        height,
        [&](int first, int end) {
            lookUpRows(plane, mapping, width, height, first, end,
                       alpha.data() + static_cast<size_t>(first) * width);
        },
        hardwareThreads);
    return alpha;
}

int lookupSide(QSize source, const CropSettings& crop, int width, int height)
{
    const double span = geometry::croppedSpanOfSource(source, crop);
    const double side = std::ceil(std::max(width, height) / std::max(span, 1e-9));
    return static_cast<int>(std::clamp(side, 2.0, static_cast<double>(kLookupSide)));
}

void lookUpRows(const AlphaPlane& plane, const geometry::Mapping& mapping, int width, int height,
                int firstRow, int endRow, float* alpha)
{
    const int pw = plane.width, ph = plane.height;
    auto at = [&](int px, int py) { return plane.values[static_cast<size_t>(py) * pw + px]; };
    // The mapping is smooth: mapped exactly at every step-th pixel of a row
    // and at its last, and linearly between, it stays within a fifth of an
    // output pixel for any correction (exact without lens distortion or
    // horizontal perspective). Where an output pixel spans more of the
    // source, the curvature counts more, so the step is shorter.
    const double spanned = std::max(mapping.rect.width() * mapping.Ws / width, 1.0);
    const int step = std::clamp(static_cast<int>(kGridStep / std::sqrt(spanned)), 1, kGridStep);
    const int knots = (width - 1) / step + 2;
    std::vector<QPointF> grid(static_cast<size_t>(knots));
    auto knotColumn = [&](int k) { return std::min(k * step, width - 1); };
    for (int j = firstRow; j < endRow; ++j) {
        float* row = alpha + static_cast<size_t>(j - firstRow) * width;
        const double v = (j + 0.5) / height;
        for (int k = 0; k < knots; ++k)
            grid[static_cast<size_t>(k)] =
                mapping.sourcePoint(QPointF((knotColumn(k) + 0.5) / width, v));
        // A stretch between two knots at a time, so that each pixel only
        // interpolates.
        for (int k = 0, a = 0; a < width; ++k, a += step) {
            const int b = knotColumn(k + 1), end = std::min(a + step, width);
            const QPointF from = grid[static_cast<size_t>(k)];
            const QPointF across = grid[static_cast<size_t>(k) + 1] - from;
            for (int i = a; i < end; ++i) {
                const double t = b > a ? static_cast<double>(i - a) / (b - a) : 0.0;
                const QPointF uv = from + across * t;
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

QByteArray encodeStoredRaster(const QImage& picture, int largestSide)
{
    // A picture larger than the recipe reader keeps would be dropped when the
    // project is opened again.
    int side = largestSide;
    QByteArray bytes = encodeRaster(picture, side);
    while (bytes.size() > recipe::kMaxPictureBytes && side > 16) {
        side = side * 3 / 4;
        bytes = encodeRaster(picture, side);
    }
    return bytes;
}

QImage decodeRaster(const QByteArray& bytes)
{
    return develop::decodeStoredPicture(bytes);
}

} // namespace brevo::masks
