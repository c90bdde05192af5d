// Removal, clone and red-eye strokes. Removal synthesises texture on a region
// around the stroke only, reduced to at most 720 pixels, so that its cost does
// not grow with the photograph.
#include "heal.h"

#include "dabpath.h"
#include "foundation.h"
#include "inrange.h"
#include "parallel.h"
#include "storedpicture.h"

#include <algorithm>
#include <cmath>

namespace brevo::heal
{

namespace
{

constexpr int kMaxFillSide = 720;
constexpr int kMinFillSide = 8;
// The dabs of one stroke visit at most this many pictures' worth of pixels; a
// longer stroke has its dabs spaced further apart.
constexpr double kStrokeWorkPictures = 16;

// The stroke's numbers within the ranges a stored recipe allows; one that is
// not finite takes its default.
double radiusOf(const HealStroke& stroke)
{
    return inRange(stroke.radius, 0.002, 0.25, 0.02);
}

QPointF offsetOf(const HealStroke& stroke)
{
    return {inRange(stroke.offset.x(), -1.0, 1.0, 0.0), inRange(stroke.offset.y(), -1.0, 1.0, 0.0)};
}

// Inclusive pixel rectangle.
struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Far-off coordinates are limited before conversion; every caller clamps the
// result to the picture.
int floorToInt(double v)
{
    return static_cast<int>(std::fmax(std::fmin(std::floor(v), 1e9), -1e9));
}

int ceilToInt(double v)
{
    return static_cast<int>(std::fmax(std::fmin(std::ceil(v), 1e9), -1e9));
}

Rect clippedTo(Rect r, int width, int height)
{
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width - 1),
            std::min(r.bottom, height - 1)};
}

// The extent of the points grown by pad on every side, clipped to the picture.
Rect boxAround(const std::vector<QPointF>& points, double pad, int width, int height)
{
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return clippedTo({floorToInt(minX - pad), floorToInt(minY - pad), ceilToInt(maxX + pad),
                      ceilToInt(maxY + pad)},
                     width, height);
}

// The region handed to the fill: the box with a margin of surroundings to take
// texture from, lost where the picture ends.
Rect regionAround(const Rect& box, int width, int height)
{
    const int extent = std::max(box.right - box.left, box.bottom - box.top) + 1;
    int margin = static_cast<int>(0.9 * extent);
    if (margin < 25) margin = 24;
    return clippedTo({box.left - margin, box.top - margin, box.right + margin, box.bottom + margin},
                     width, height);
}

// The pixels of a row within distance reach of a centre (inclusive ends),
// inside first … last; a > b when none. within(dx², dy²) decides at the ends.
template <typename Within>
void chord(const QPointF& c, double reach, int y, int first, int last, int* a, int* b,
           Within&& within)
{
    const double dy = y + 0.5 - c.y();
    const double dy2 = dy * dy;
    *a = 1;
    *b = 0;
    if (dy2 > reach * reach) return;
    const double half = std::sqrt(reach * reach - dy2);
    *a = std::max(first, floorToInt(c.x() - half - 0.5));
    *b = std::min(last, ceilToInt(c.x() + half - 0.5));
    auto inside = [&](int x) {
        const double dx = x + 0.5 - c.x();
        return within(dx * dx, dy2);
    };
    while (*a <= *b && !inside(*a))
        ++*a;
    while (*b >= *a && !inside(*b))
        --*b;
}

float* pixelAt(ImageBuffer& image, int x, int y)
{
    return image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 3;
}

// Fills the masked pixels of the region inside result and writes only them back.
void fillRegion(ImageBuffer& result, const Rect& region, const std::vector<std::uint8_t>& mask,
                std::uint32_t seed)
{
    if (std::none_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m != 0; })) return;
    const int w = region.width(), h = region.height();
    ImageBuffer roi(w, h);
    for (int y = 0; y < h; ++y)
        std::copy_n(pixelAt(result, region.left, region.top + y), static_cast<size_t>(w) * 3,
                    pixelAt(roi, 0, y));
    fillRoi(roi, mask, w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<size_t>(y) * w + x])
                std::copy_n(pixelAt(roi, x, y), 3,
                            pixelAt(result, region.left + x, region.top + y));
}

void redEye(ImageBuffer& image, const HealStroke& stroke, double longSide)
{
    const QPointF c = dabs::inPixels(stroke.points.front(), image.width, image.height);
    const double cx = c.x(), cy = c.y();
    const double k = std::max(radiusOf(stroke) * longSide, 2.0);
    const Rect box =
        clippedTo({floorToInt(cx - k), floorToInt(cy - k), ceilToInt(cx + k), ceilToInt(cy + k)},
                  image.width, image.height);
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const double t = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / k;
            if (t >= 1.0) continue;
            const double falloff = t < 0.7 ? 1.0 : (1.0 - t) / 0.3;
            float* p = pixelAt(image, x, y);
            const float strongest = std::max(p[1], p[2]);
            const double redness =
                std::clamp((p[0] / (static_cast<double>(strongest) + 0.01) - 1.5) / 1.5, 0.0, 1.0);
            const double s = redness * redness * (3.0 - 2.0 * redness) * falloff;
            if (s <= 0.0) continue;
            const float darken = static_cast<float>(1.0 - 0.45 * s);
            const float mean = (p[1] + p[2]) * 0.5f;
            const double red = p[0] + s * (mean - p[0]);
            p[0] = static_cast<float>(red) * darken;
            p[1] *= darken;
            p[2] *= darken;
        }
    }
}

void removePath(ImageBuffer& image, const std::vector<QPointF>& path, double disc,
                std::uint32_t seed)
{
    const Rect box = boxAround(path, disc, image.width, image.height);
    if (box.empty()) return;
    const Rect region = regionAround(box, image.width, image.height);
    const int w = region.width();
    std::vector<std::uint8_t> mask(static_cast<size_t>(w) * region.height(), 0);
    const double disc2 = disc * disc;
    auto within = [disc2](double dx2, double dy2) { return dx2 + dy2 <= disc2; };
    for (const QPointF& p : path) {
        const int top = std::max(floorToInt(p.y() - disc), region.top);
        const int bottom = std::min(ceilToInt(p.y() + disc), region.bottom);
        for (int y = top; y <= bottom; ++y) {
            int a, b;
            chord(p, disc, y, region.left, region.right, &a, &b, within);
            if (a <= b)
                std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y - region.top) * w +
                                (a - region.left),
                            b - a + 1, std::uint8_t(1));
        }
    }
    fillRegion(image, region, mask, seed);
}

// Sets every pixel within radius of a set pixel. Only set pixels next to an
// unset one need their disc drawn: any pixel within reach of an inner one is
// also within reach of the last set pixel on the way towards it.
std::vector<std::uint8_t> grown(const std::vector<std::uint8_t>& raw, int w, int h, int radius)
{
    std::vector<std::uint8_t> out = raw;
    const int r2 = radius * radius;
    auto isSet = [&](int x, int y) { return raw[static_cast<size_t>(y) * w + x] != 0; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!isSet(x, y)) continue;
            const bool edge = (x > 0 && !isSet(x - 1, y)) || (x + 1 < w && !isSet(x + 1, y)) ||
                              (y > 0 && !isSet(x, y - 1)) || (y + 1 < h && !isSet(x, y + 1));
            if (!edge) continue;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int xx = x + dx;
                    if (xx >= 0 && xx < w && dx * dx + dy * dy <= r2)
                        out[static_cast<size_t>(yy) * w + xx] = 1;
                }
            }
        }
    }
    return out;
}

void removeMaskPicture(ImageBuffer& image, const QImage& picture, double pad, int growth,
                       std::uint32_t seed)
{
    const int pw = picture.width(), ph = picture.height();
    int minCol = pw, maxCol = -1, minRow = ph, maxRow = -1;
    for (int y = 0; y < ph; ++y) {
        const uchar* line = picture.constScanLine(y);
        for (int x = 0; x < pw; ++x) {
            if (line[x] < 128) continue;
            minCol = std::min(minCol, x);
            maxCol = std::max(maxCol, x);
            minRow = std::min(minRow, y);
            maxRow = std::max(maxRow, y);
        }
    }
    if (maxCol < 0) return;

    const int w = image.width, h = image.height;
    const Rect box = clippedTo({floorToInt(static_cast<double>(minCol) * w / pw - pad),
                                floorToInt(static_cast<double>(minRow) * h / ph - pad),
                                ceilToInt(static_cast<double>(maxCol + 1) * w / pw + pad),
                                ceilToInt(static_cast<double>(maxRow + 1) * h / ph + pad)},
                               w, h);
    if (box.empty()) return;
    const Rect region = regionAround(box, w, h);
    const int rw = region.width(), rh = region.height();
    std::vector<std::uint8_t> raw(static_cast<size_t>(rw) * rh, 0);
    for (int y = 0; y < rh; ++y) {
        const int row = std::min(static_cast<int>((region.top + y + 0.5) * ph / h), ph - 1);
        const uchar* line = picture.constScanLine(row);
        for (int x = 0; x < rw; ++x) {
            const int col = std::min(static_cast<int>((region.left + x + 0.5) * pw / w), pw - 1);
            raw[static_cast<size_t>(y) * rw + x] = line[col] >= 128 ? 1 : 0;
        }
    }
    fillRegion(image, region, grown(raw, rw, rh, growth), seed);
}

// Room kept from stroke to stroke: a stroke over the whole picture would
// otherwise clear and fault in a picture's worth of fresh memory each time.
struct CloneRoom {
    std::vector<float> alpha;
    ImageBuffer snapshot;
};

void cloneAlong(ImageBuffer& image, const std::vector<QPointF>& path, double brush, QPointF offset,
                CloneRoom& room)
{
    const int w = image.width, h = image.height;
    const Rect box = boxAround(path, brush, w, h);
    if (box.empty()) return;

    const int bw = box.width();
    if (room.alpha.size() < static_cast<size_t>(bw) * box.height())
        room.alpha.resize(static_cast<size_t>(bw) * box.height());
    float* const alpha = room.alpha.data();
    const double brush2 = brush * brush;
    auto within = [brush2](double dx2, double dy2) { return dx2 + dy2 < brush2; };
    // Within this share of the brush a dab clones fully.
    constexpr double kCore = 0.6;
    auto inCore = [brush](double dx2, double dy2) { return std::sqrt(dx2 + dy2) / brush < kCore; };
    // A run of each row known to be cloned fully (empty when from > to): the
    // dabs along a stroke overlap many times, and there a dab only has to
    // paint what lies outside the run. Skipped pixels would keep 1 anyway.
    std::vector<int> fullFrom(static_cast<size_t>(box.height()), 1);
    std::vector<int> fullTo(static_cast<size_t>(box.height()), 0);
    // Rows are independent and a pixel keeps the most of its dabs, so bands of
    // rows run in parallel and give the same alpha on any thread count.
    parallelRows(box.height(), [&](int firstRow, int endRow) {
        std::fill_n(alpha + static_cast<size_t>(firstRow) * bw,
                    static_cast<size_t>(endRow - firstRow) * bw, 0.0f);
        for (const QPointF& p : path) {
            const int top = std::max(floorToInt(p.y() - brush), box.top + firstRow);
            const int bottom = std::min(ceilToInt(p.y() + brush), box.top + endRow - 1);
            for (int y = top; y <= bottom; ++y) {
                int a, b;
                chord(p, brush, y, box.left, box.right, &a, &b, within);
                if (a > b) continue;
                const double dy = y + 0.5 - p.y();
                float* row = alpha + static_cast<size_t>(y - box.top) * bw;
                auto paint = [&](int from, int to) {
                    for (int x = from; x <= to; ++x) {
                        float& alphaAt = row[x - box.left];
                        if (alphaAt >= 1.0f) continue;
                        const double dx = x + 0.5 - p.x();
                        const double t = std::sqrt(dx * dx + dy * dy) / brush;
                        float dab = 1.0f;
                        if (t >= kCore) {
                            const float e = (1.0f - static_cast<float>(t)) / 0.4f;
                            dab = e * e * (3.0f - 2.0f * e);
                        }
                        alphaAt = std::max(alphaAt, dab);
                    }
                };
                int& s0 = fullFrom[static_cast<size_t>(y - box.top)];
                int& s1 = fullTo[static_cast<size_t>(y - box.top)];
                if (s0 > s1) {
                    paint(a, b);
                } else {
                    paint(a, std::min(b, s0 - 1));
                    paint(std::max(a, s1 + 1), b);
                }
                int ca, cb;
                chord(p, kCore * brush, y, box.left, box.right, &ca, &cb, inCore);
                if (ca > cb) continue;
                if (s0 <= s1 && ca <= s1 + 1 && cb >= s0 - 1) {
                    s0 = std::min(s0, ca);
                    s1 = std::max(s1, cb);
                } else if (s0 > s1 || cb - ca > s1 - s0) {
                    s0 = ca;
                    s1 = cb;
                }
            }
        }
    });

    const double dx = offset.x() * w, dy = offset.y() * h;
    // The source is copied before any pixel is written, so overlapping source
    // and destination read unchanged pixels. Each end is clamped on its own:
    // a source beyond the edge still has the edge pixels to repeat.
    const int sLeft = std::clamp(floorToInt(box.left + dx) - 1, 0, w - 1);
    const int sRight = std::clamp(ceilToInt(box.right + dx) + 1, 0, w - 1);
    const int sTop = std::clamp(floorToInt(box.top + dy) - 1, 0, h - 1);
    const int sBottom = std::clamp(ceilToInt(box.bottom + dy) + 1, 0, h - 1);
    ImageBuffer& snapshot = room.snapshot;
    snapshot.width = sRight - sLeft + 1;
    snapshot.height = sBottom - sTop + 1;
    const size_t snapshotRow = static_cast<size_t>(snapshot.width) * 3;
    if (snapshot.pixels.size() < snapshotRow * snapshot.height)
        snapshot.pixels.resize(snapshotRow * snapshot.height);
    parallelRows(snapshot.height, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::copy_n(pixelAt(image, sLeft, sTop + y), snapshotRow, pixelAt(snapshot, 0, y));
    });

    parallelRows(box.height(), [&](int firstRow, int endRow) {
        for (int y = box.top + firstRow; y < box.top + endRow; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                const float a = alpha[static_cast<size_t>(y - box.top) * bw + (x - box.left)];
                if (!(a > 0.0f)) continue;
                float source[3];
                snapshot.sample(x + dx - sLeft, y + dy - sTop, source);
                float* p = pixelAt(image, x, y);
                for (int c = 0; c < 3; ++c)
                    p[c] += (source[c] - p[c]) * a;
            }
        }
    });
}

} // namespace

ImageBuffer apply(const ImageBuffer& source, const QList<HealStroke>& strokes)
{
    ImageBuffer result = source;
    if (source.width < 1 || source.height < 1 || strokes.isEmpty()) return result;

    const double longSide = std::max(source.width, source.height);
    const double pad = std::max(0.008 * longSide, 3.0);
    const int growth = std::max(static_cast<int>(roundHalfAway(pad)), 3);

    // Every stroke takes its seed, also one that does nothing, so that a
    // stroke's texture depends only on its place in the list.
    std::uint32_t counter = 1;
    CloneRoom cloneRoom;
    for (const HealStroke& stroke : strokes) {
        const std::uint32_t seed = ++counter;
        if (stroke.redEye) {
            if (!stroke.points.isEmpty()) redEye(result, stroke, longSide);
            continue;
        }
        // A mask picture, when there is one, replaces the points of a removal.
        if (!stroke.clone && !stroke.maskPng.isEmpty()) {
            const QImage picture = develop::decodeStoredPicture(stroke.maskPng);
            if (!picture.isNull()) removeMaskPicture(result, picture, pad, growth, seed);
            continue;
        }
        if (stroke.points.isEmpty()) continue;
        const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
        const double reach = stroke.clone ? brush : brush + std::max(0.15 * brush, 2.0);
        const double area = static_cast<double>(source.width) * source.height;
        const auto most = static_cast<size_t>(
            std::max(kStrokeWorkPictures * area / ((2 * reach + 2) * (2 * reach + 2)), 2.0));
        // Dabs a sixth of the brush apart keep the stroke's edge within 2 % of
        // a continuous one.
        std::vector<QPointF> path;
        dabs::centres(stroke.points, source.width, source.height, std::max(brush / 6.0, 1.0), most,
                      path);
        if (stroke.clone)
            cloneAlong(result, path, brush, offsetOf(stroke), cloneRoom);
        else
            removePath(result, path, reach, seed);
    }
    return result;
}

void fillRoi(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
             std::uint32_t seed)
{
    if (width < 1 || height < 1 || region.width != width || region.height != height ||
        mask.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    const int longSide = std::max(width, height);
    if (longSide <= kMaxFillSide) {
        fill(region, mask, seed);
        return;
    }

    const double s = static_cast<double>(kMaxFillSide) / longSide;
    const int a = std::max(static_cast<int>(roundHalfAway(s * width)), kMinFillSide);
    const int b = std::max(static_cast<int>(roundHalfAway(s * height)), kMinFillSide);
    ImageBuffer reduced = region.scaledToFit(std::max(a, b));
    const int rw = reduced.width, rh = reduced.height;

    // A reduced pixel is masked when the hole comes near its sample, so thin
    // strokes are not lost in the reduction.
    const int u = static_cast<int>(1.0 / s);
    std::vector<std::uint8_t> reducedMask(static_cast<size_t>(rw) * rh, 0);
    auto isSet = [&](int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return mask[static_cast<size_t>(y) * width + x] != 0;
    };
    for (int j = 0; j < rh; ++j) {
        const int cy = std::min(static_cast<int>((j + 0.5) * height / rh), height - 1);
        for (int i = 0; i < rw; ++i) {
            const int cx = std::min(static_cast<int>((i + 0.5) * width / rw), width - 1);
            bool set = false;
            for (int dy = -u; dy <= u && !set; dy += u)
                for (int dx = -u; dx <= u && !set; dx += u)
                    set = isSet(cx + dx, cy + dy);
            reducedMask[static_cast<size_t>(j) * rw + i] = set ? 1 : 0;
        }
    }
    fill(reduced, reducedMask, seed);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!mask[static_cast<size_t>(y) * width + x]) continue;
            reduced.sample(static_cast<double>(rw) * (x + 0.5) / width - 0.5,
                           static_cast<double>(rh) * (y + 0.5) / height - 0.5,
                           pixelAt(region, x, y));
        }
    }
}

} // namespace brevo::heal
