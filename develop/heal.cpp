// Removal, clone and red-eye strokes. Removal synthesises texture on a region
// around the stroke only, reduced to at most 720 pixels, so that its cost does
// not grow with the photograph.
#include "heal.h"

#include "detail/dabpath.h"
#include "detail/holefield.h"
#include "detail/outofmemory.h"
#include "detail/storedpicture.h"
#include "detail/vectorclones.h"
#include "foundation.h"
#include "inrange.h"
#include "parallel.h"
#include "recipelimits.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <tuple>

namespace brevo::heal
{

namespace
{

constexpr int kMaxFillSide = 720;
constexpr int kMinFillSide = 8;
// The dabs of one stroke visit at most this many pictures' worth of pixels; a
// longer stroke has its dabs spaced further apart.
constexpr double kStrokeWorkPictures = 16;
// Each clone stroke rewrites its box; a removal passes over its region about
// kRemovalPasses times (the mask, the copy in and out, the fill). A recipe
// whose strokes together would rewrite more than this many pictures' worth is
// retouched on the picture reduced until they do not, and brought back to
// full size.
constexpr double kRetouchWorkPictures = 8;
constexpr double kRemovalPasses = 6;
// A recipe whose fills would together synthesise more than this many pixels
// of hole has every hole filled smaller, by the same share of its side. One
// dab fills at most about an eighth of a 720-pixel region: within it.
constexpr double kFillPixels = 1 << 16;
// A recipe whose holes together hold more than this many pixels carries its
// fills on only to the share of their own size that keeps them within it.
constexpr double kFinishPixels = 1 << 20;
// The most rings of a hole's edge a fill is blended over.
constexpr int kMostFeather = 4;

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

// Regions under this many pixels are passed over on the calling thread: waking
// the others costs more than such a pass, most of all on a busy machine.
constexpr size_t kSerialPixels = size_t(1) << 19;

void overRows(int width, int height, const RowBody& body)
{
    if (static_cast<size_t>(width) * height < kSerialPixels)
        body(0, height);
    else
        parallelRows(height, body);
}

// The mask of the part within of a region (width pixels a row) as a level of
// lw × lh pixels sees it: a level pixel is masked when the hole comes near its
// sample, u region pixels apart, so thin strokes are not lost in a reduction.
std::vector<std::uint8_t> maskOfLevel(const std::vector<std::uint8_t>& mask, int width, int height,
                                      const Rect& within, int lw, int lh, int u)
{
    std::vector<std::uint8_t> out(static_cast<size_t>(lw) * lh, 0);
    auto isSet = [&](int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return mask[static_cast<size_t>(y) * width + x] != 0;
    };
    const int ww = within.width(), wh = within.height();
    for (int j = 0; j < lh; ++j) {
        const int cy = within.top + std::min(static_cast<int>((j + 0.5) * wh / lh), wh - 1);
        for (int i = 0; i < lw; ++i) {
            const int cx = within.left + std::min(static_cast<int>((i + 0.5) * ww / lw), ww - 1);
            bool set = false;
            for (int dy = -u; dy <= u && !set; dy += std::max(u, 1))
                for (int dx = -u; dx <= u && !set; dx += std::max(u, 1))
                    set = isSet(cx + dx, cy + dy);
            out[static_cast<size_t>(j) * lw + i] = set ? 1 : 0;
        }
    }
    return out;
}

ImageBuffer cropOf(const ImageBuffer& image, const Rect& r)
{
    ImageBuffer out(r.width(), r.height());
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(image.pixels.data() + (static_cast<size_t>(r.top + y) * image.width + r.left) * 3,
                    static_cast<size_t>(r.width()) * 3, pixelAt(out, 0, y));
    return out;
}

// The part of a region the finer levels need, in its own pixels: the hole and
// every source patch the coarse fill matched to it, with room for the short
// searches of the finer levels to move them.
Rect carriedWindow(const detail::FillField& field, const std::vector<std::uint8_t>& coarseMask,
                   int width, int height)
{
    const int cw = field.width, ch = field.height;
    int left = cw, right = -1, top = ch, bottom = -1;
    const auto take = [&](int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const size_t i = static_cast<size_t>(y) * cw + x;
            if (coarseMask[i]) take(x, y);
            if (field.match[i] != -1) take(field.match[i] % cw, field.match[i] / cw);
        }
    if (right < 0) return {};
    constexpr int kRoom = 8; // coarse pixels: the patch's radius and the searches' reach
    const double sx = static_cast<double>(width) / cw, sy = static_cast<double>(height) / ch;
    return clippedTo({floorToInt((left - kRoom) * sx), floorToInt((top - kRoom) * sy),
                      ceilToInt((right + 1 + kRoom) * sx), ceilToInt((bottom + 1 + kRoom) * sy)},
                     width, height);
}

// Searches on each level the fill is carried on to.
constexpr int kCarryIterations = 2;

// Fills the masked pixels of a region reduced to side pixels on its long side,
// then carries the fill on, doubling the size each level, to finish pixels
// (the region's own size at most) near the hole, so that the fill has the
// detail of its surroundings there; what is left to the region's own size is
// taken back by bilinear samples.
void fillReduced(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
                 std::uint32_t seed, int side, int finish)
{
    const int longSide = std::max(width, height);
    const double s = static_cast<double>(side) / longSide;
    const int a = std::max(static_cast<int>(roundHalfAway(s * width)), kMinFillSide);
    const int b = std::max(static_cast<int>(roundHalfAway(s * height)), kMinFillSide);
    ImageBuffer level = region.scaledToFit(std::max(a, b));
    const Rect whole{0, 0, width - 1, height - 1};
    const std::vector<std::uint8_t> coarseMask = maskOfLevel(
        mask, width, height, whole, level.width, level.height, static_cast<int>(1.0 / s));
    detail::FillField field;
    detail::fillKeepingField(level, coarseMask, seed, field);

    Rect at = whole; // the part of the region the last level shows
    int levelSide = std::max(level.width, level.height);
    const Rect window = field.width > 0 ? carriedWindow(field, coarseMask, width, height) : Rect{};
    const int target = std::min(finish, longSide);
    for (std::uint32_t step = 1; !window.empty() && levelSide < target; ++step) {
        const int ww = window.width(), wh = window.height();
        levelSide = std::min(levelSide * 2, target);
        ImageBuffer next = cropOf(region, window);
        std::vector<std::uint8_t> nextMask;
        if (levelSide < longSide) {
            const double f = static_cast<double>(levelSide) / longSide;
            next = next.scaledToFit(
                std::max(static_cast<int>(roundHalfAway(std::max(ww, wh) * f)), kMinFillSide));
            nextMask = maskOfLevel(mask, width, height, window, next.width, next.height,
                                   static_cast<int>(1.0 / f));
        } else {
            nextMask = maskOfLevel(mask, width, height, window, ww, wh, 0);
        }
        const detail::LevelMap map{
            static_cast<double>(ww) / next.width * level.width / at.width(),
            static_cast<double>(wh) / next.height * level.height / at.height(),
            static_cast<double>(window.left - at.left) * level.width / at.width(),
            static_cast<double>(window.top - at.top) * level.height / at.height()};
        detail::carryOn(next, nextMask, seed + step, kCarryIterations, map, field);
        level = std::move(next);
        at = window;
    }

    const double sx = static_cast<double>(level.width) / at.width();
    const double sy = static_cast<double>(level.height) / at.height();
    const bool full = level.width == at.width() && level.height == at.height();
    overRows(width, height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!mask[static_cast<size_t>(y) * width + x]) continue;
                if (full)
                    std::copy_n(pixelAt(level, x - at.left, y - at.top), 3, pixelAt(region, x, y));
                else
                    level.sample(sx * (x - at.left + 0.5) - 0.5, sy * (y - at.top + 0.5) - 0.5,
                                 pixelAt(region, x, y));
            }
        }
    });
}

// How a recipe's fills are made: the share of the side they synthesise at
// (below 1 when there is much to fill), the share of the region's own size
// they are carried on to, and the rings of the hole's edge they are blended
// over.
struct FillShares {
    double synthesis = 1;
    double finish = 1;
    int feather = 0;
};

// How deep inside the hole each of its pixels lies, in rings of neighbours up
// to rings (0 outside the hole, rings + 1 deeper). The region's own border
// is no edge of the hole: there the picture ends.
std::vector<std::uint8_t> depthInHole(const std::vector<std::uint8_t>& mask, int w, int h,
                                      int rings)
{
    const auto deep = static_cast<std::uint8_t>(rings + 1);
    std::vector<std::uint8_t> depth(mask.size(), 0);
    std::vector<int> frontier, next;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (!mask[i]) continue;
            const bool edge = (x > 0 && !mask[i - 1]) || (x + 1 < w && !mask[i + 1]) ||
                              (y > 0 && !mask[i - w]) || (y + 1 < h && !mask[i + w]);
            depth[i] = edge ? 1 : deep;
            if (edge) frontier.push_back(static_cast<int>(i));
        }
    for (int ring = 2; ring <= rings && !frontier.empty(); ++ring) {
        next.clear();
        for (int i : frontier) {
            const int x = i % w, y = i / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const size_t j = static_cast<size_t>(yy) * w + xx;
                    if (depth[j] != deep) continue;
                    depth[j] = static_cast<std::uint8_t>(ring);
                    next.push_back(static_cast<int>(j));
                }
        }
        frontier.swap(next);
    }
    return depth;
}

// Fills the masked pixels of the region inside result and writes only them
// back, blending the fill into the picture over the outermost feather rings
// of the hole so that its outline leaves no seam. The region is filled in
// room, kept from stroke to stroke, or where it lies when it is the whole
// picture and nothing is blended. share below 1 fills it smaller by that share
// of the side it is filled at; finish is the share of its own size that the
// fill is carried on to.
void fillRegion(ImageBuffer& result, const Rect& region, const std::vector<std::uint8_t>& mask,
                std::uint32_t seed, const FillShares& shares, ImageBuffer& room)
{
    const double share = shares.synthesis, finish = shares.finish;
    const int feather = shares.feather;
    const auto holes = std::count_if(mask.begin(), mask.end(), [](std::uint8_t m) { return m; });
    if (holes == 0) return;
    const int w = region.width(), h = region.height();
    // A region wholly masked has nothing to take from: the fill could only
    // give it the grey of an open hole, at whatever size it ran.
    if (static_cast<size_t>(holes) == mask.size()) {
        const float grey = openHoleGrey();
        overRows(w, h, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                std::fill_n(pixelAt(result, region.left, region.top + y),
                            static_cast<size_t>(w) * 3, grey);
        });
        return;
    }
    const int longSide = std::max(w, h);
    const int side = std::max(
        static_cast<int>(roundHalfAway(std::min(longSide, kMaxFillSide) * std::min(share, 1.0))),
        kMinFillSide);
    const int finishSide =
        std::max(side, static_cast<int>(roundHalfAway(longSide * std::clamp(finish, 0.0, 1.0))));
    const auto fillWithin = [&](ImageBuffer& target) {
        if (side < longSide)
            fillReduced(target, mask, w, h, seed, side, finishSide);
        else
            fill(target, mask, seed);
    };
    if (w == result.width && h == result.height && feather < 1) {
        fillWithin(result);
        return;
    }
    ImageBuffer& roi = room;
    roi.width = w;
    roi.height = h;
    roi.pixels.resize(static_cast<size_t>(w) * h * 3);
    overRows(w, h, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::copy_n(pixelAt(result, region.left, region.top + y), static_cast<size_t>(w) * 3,
                        pixelAt(roi, 0, y));
    });
    fillWithin(roi);
    const std::vector<std::uint8_t> depth = depthInHole(mask, w, h, std::max(feather, 0));
    const float step = 1.0f / static_cast<float>(std::max(feather, 0) + 1);
    overRows(w, h, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* d = depth.data() + static_cast<size_t>(y) * w;
            const float* from = pixelAt(roi, 0, y);
            float* to = pixelAt(result, region.left, region.top + y);
            for (int x = 0; x < w; ++x) {
                if (!d[x]) continue;
                const float t = std::min(1.0f, d[x] * step);
                for (int c = 0; c < 3; ++c)
                    to[x * 3 + c] = t >= 1.0f ? from[x * 3 + c]
                                              : to[x * 3 + c] + (from[x * 3 + c] - to[x * 3 + c]) * t;
            }
        }
    });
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
                std::uint32_t seed, const FillShares& shares, ImageBuffer& room)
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
    fillRegion(image, region, mask, seed, shares, room);
}

// Sets every pixel within radius of a set pixel. Only set pixels next to an
// unset one need their disc drawn: any pixel within reach of an inner one is
// also within reach of the last set pixel on the way towards it. Each disc is
// drawn as runs of its rows.
std::vector<std::uint8_t> grown(const std::vector<std::uint8_t>& raw, int w, int h, int radius)
{
    std::vector<std::uint8_t> out = raw;
    // halfWidth[|dy|]: the largest |dx| with dx² + dy² <= radius².
    std::vector<int> halfWidth(static_cast<size_t>(radius) + 1);
    for (int dy = 0, dx = radius; dy <= radius; ++dy) {
        while (dx * dx + dy * dy > radius * radius)
            --dx;
        halfWidth[static_cast<size_t>(dy)] = dx;
    }
    // Beyond the picture counts as set, so that its edge draws no disc.
    const std::vector<std::uint8_t> allSet(static_cast<size_t>(w) + 2, 1);
    std::vector<std::uint8_t> edge(static_cast<size_t>(w));
    std::vector<std::uint8_t> row(static_cast<size_t>(w) + 2, 1);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* here = raw.data() + static_cast<size_t>(y) * w;
        const std::uint8_t* above = y > 0 ? here - w : allSet.data();
        const std::uint8_t* below = y + 1 < h ? here + w : allSet.data();
        std::copy_n(here, w, row.begin() + 1);
        const std::uint8_t* r = row.data() + 1;
        for (int x = 0; x < w; ++x)
            edge[static_cast<size_t>(x)] = r[x] & ~(r[x - 1] & r[x + 1] & above[x] & below[x]);
        for (int x = 0; x < w; ++x) {
            if (!edge[static_cast<size_t>(x)]) continue;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                const int half = halfWidth[static_cast<size_t>(std::abs(dy))];
                const int a = std::max(x - half, 0), b = std::min(x + half, w - 1);
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(yy) * w + a,
                          out.begin() + static_cast<std::ptrdiff_t>(yy) * w + b + 1,
                          std::uint8_t(1));
            }
        }
    }
    return out;
}

// A removal's mask picture as it is sampled at the size the retouch works
// at: the bounds of its painted part in shares of its sides (empty when
// nothing is or it cannot be read), and for the size of its hole how many of
// its samples are painted and how often a painted one meets an unpainted one
// across and down. Only its painted part is kept, and only while the pictures
// kept stay within their room; one not kept is decoded again for its stroke.
struct MaskPicture {
    QImage part;   // the painted part of the samples, or null
    QSize sampled; // the size of all the samples
    QPoint at;     // where part lies in them
    QRectF painted;
    double paintedPixels = 0, edgesAcross = 0, edgesDown = 0;
};

// Mask pictures a recipe decodes, in pixels of the pictures themselves, at
// most: 128 of the largest the editor stores (1536 on a side). A decode
// inflates every pixel of a picture whatever size it is sampled at, so this
// bounds what outsized pictures from elsewhere cost; those beyond it are left
// out as unreadable ones are.
constexpr qint64 kMaskDecodePixels = qint64(recipe::kMaxHealStrokes) * 1536 * 1536;
// The painted parts kept between the look at every picture and its stroke.
constexpr qint64 kKeptMaskBytes = qint64(192) << 20;
// Pictures decoded at once, each into room of the size worked at.
constexpr unsigned kMaskDecodeThreads = 8;

// The mask picture's samples for width × height; with their bounds and counts
// when measure is set, else only the painted part.
MaskPicture decodeMask(const QByteArray& png, int width, int height, bool measure)
{
    MaskPicture m;
    QRectF shares;
    const QImage picture = develop::decodeStoredPictureFor(png, width, height, &shares);
    if (picture.isNull() || shares.isEmpty()) return m;
    const int pw = picture.width(), ph = picture.height();
    int left = pw, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < ph; ++y) {
        const uchar* line = picture.constScanLine(y);
        uchar any = 0;
        for (int x = 0; x < pw; ++x)
            any |= line[x];
        if (!(any & 0x80)) continue;
        int first = 0, last = pw - 1;
        while (line[first] < 128)
            ++first;
        while (line[last] < 128)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    // Painted pixels that no sample takes leave nothing to remove.
    if (right < 0) return m;
    m.sampled = picture.size();
    m.painted = shares;
    m.at = QPoint(left, top);
    m.part = picture.copy(left, top, right - left + 1, bottom - top + 1);
    if (!measure) return m;
    // Beyond the part every sample is unpainted: only its edge meets it.
    const int cw = m.part.width(), ch = m.part.height();
    size_t painted = 0, across = 0, down = 0;
    for (int y = 0; y < ch; ++y) {
        const uchar* line = m.part.constScanLine(y);
        const uchar* above = y > 0 ? m.part.constScanLine(y - 1) : nullptr;
        for (int x = 0; x < cw; ++x) {
            const bool here = line[x] >= 128;
            painted += here;
            across += here != (x > 0 && line[x - 1] >= 128);
            down += here != (above && above[x] >= 128);
        }
        if (line[cw - 1] >= 128) ++across;
    }
    for (int x = 0; x < cw; ++x)
        down += m.part.constScanLine(ch - 1)[x] >= 128;
    m.paintedPixels = static_cast<double>(painted);
    m.edgesAcross = static_cast<double>(across);
    m.edgesDown = static_cast<double>(down);
    return m;
}

// Every removal's mask picture looked at once for the size width × height.
// The decodes a recipe may make are shared out in list order by the sizes
// their headers give; the pictures are then decoded a few at a time, each on
// its own thread, and only their painted parts kept while those fit.
std::vector<MaskPicture> lookAtMasks(const QList<HealStroke>& strokes, int width, int height)
{
    const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
    std::vector<MaskPicture> masks(static_cast<size_t>(count));
    std::vector<qsizetype> taken;
    qint64 decoded = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const HealStroke& stroke = strokes.at(i);
        if (stroke.clone || stroke.redEye || stroke.maskPng.isEmpty()) continue;
        const QSize size = develop::storedPictureSize(stroke.maskPng);
        const qint64 cost = qint64(size.width()) * size.height();
        if (size.isEmpty() || decoded + cost > kMaskDecodePixels) continue;
        decoded += cost;
        taken.push_back(i);
    }
    // Which parts are kept depends on the order the threads finish in, but
    // not the pixels: one not kept is decoded again for its stroke.
    std::atomic<qint64> kept{0};
    const auto look = [&](qsizetype i) {
        MaskPicture m = decodeMask(strokes.at(i).maskPng, width, height, true);
        const qint64 bytes = m.part.sizeInBytes();
        if (kept.fetch_add(bytes) + bytes > kKeptMaskBytes) {
            kept.fetch_sub(bytes);
            m.part = QImage();
        }
        masks[static_cast<size_t>(i)] = std::move(m);
    };
    // Each picture stands for kRowsPerMask rows, so that a few already spread.
    constexpr int kRowsPerMask = 64;
    const unsigned threads = std::min(std::thread::hardware_concurrency(), kMaskDecodeThreads);
    parallelRows(
        static_cast<int>(taken.size()) * kRowsPerMask,
        [&](int first, int end) {
            for (int r = (first + kRowsPerMask - 1) / kRowsPerMask * kRowsPerMask; r < end;
                 r += kRowsPerMask)
                look(taken[static_cast<size_t>(r / kRowsPerMask)]);
        },
        threads);
    return masks;
}

// The box of the picture's pixels a mask picture removes, grown by pad.
Rect boxOf(const MaskPicture& m, double pad, int w, int h)
{
    if (m.painted.isEmpty()) return {0, 0, -1, -1};
    return clippedTo({floorToInt(m.painted.left() * w - pad), floorToInt(m.painted.top() * h - pad),
                      ceilToInt(m.painted.right() * w + pad),
                      ceilToInt(m.painted.bottom() * h + pad)},
                     w, h);
}

void removeMaskPicture(ImageBuffer& image, const MaskPicture& mask, double pad, int growth,
                       std::uint32_t seed, const FillShares& shares, ImageBuffer& room)
{
    const QImage& part = mask.part;
    const int pw = mask.sampled.width(), ph = mask.sampled.height();
    const int w = image.width, h = image.height;
    const Rect box = boxOf(mask, pad, w, h);
    if (box.empty() || part.isNull()) return;
    const Rect region = regionAround(box, w, h);
    const int rw = region.width(), rh = region.height();
    const int cw = part.width(), ch = part.height();
    std::vector<std::uint8_t> raw(static_cast<size_t>(rw) * rh, 0);
    // Columns of the part each region column samples; -1 beyond it.
    std::vector<int> columns(static_cast<size_t>(rw));
    for (int x = 0; x < rw; ++x) {
        const int c =
            std::min(static_cast<int>((region.left + x + 0.5) * pw / w), pw - 1) - mask.at.x();
        columns[static_cast<size_t>(x)] = c >= 0 && c < cw ? c : -1;
    }
    // Neighbouring rows that sample the same row of the picture are copies.
    overRows(rw, rh, [&](int first, int end) {
        int last = -1;
        for (int y = first; y < end; ++y) {
            const int row =
                std::min(static_cast<int>((region.top + y + 0.5) * ph / h), ph - 1) - mask.at.y();
            std::uint8_t* out = raw.data() + static_cast<size_t>(y) * rw;
            if (row < 0 || row >= ch) continue;
            if (row == last) {
                std::copy_n(out - rw, rw, out);
                continue;
            }
            last = row;
            const uchar* line = part.constScanLine(row);
            for (int x = 0; x < rw; ++x) {
                const int c = columns[static_cast<size_t>(x)];
                out[x] = c >= 0 && line[c] >= 128 ? 1 : 0;
            }
        }
    });
    fillRegion(image, region, grown(raw, rw, rh, growth), seed, shares, room);
}

// One piece of a stroke's path, in pixels; a single point has no direction.
struct Segment {
    double ax = 0, ay = 0, dx = 0, dy = 0, inverseLength2 = 0;

    Segment(const QPointF& a, const QPointF& b)
        : ax(a.x()), ay(a.y()), dx(b.x() - a.x()), dy(b.y() - a.y())
    {
        const double length2 = dx * dx + dy * dy;
        inverseLength2 = length2 > 0 ? 1.0 / length2 : 0.0;
    }

    double distance2(double x, double y) const
    {
        double qx = x - ax, qy = y - ay;
        const double t = std::clamp((qx * dx + qy * dy) * inverseLength2, 0.0, 1.0);
        qx -= t * dx;
        qy -= t * dy;
        return qx * qx + qy * qy;
    }
};

// A clone's alpha for rows [firstRow, endRow) of box, bw floats a row: a
// function of the distance to the stroke's path, as if dabs were laid along it
// without gaps. Within kCore of the brush a pixel clones fully, beyond the
// brush not at all. The path is sorted out strip by strip, then tile by tile,
// so that a pixel only measures the pieces that can reach it, and a tile that
// one piece covers fully measures nothing.
constexpr double kCore = 0.6;
constexpr int kTile = 32;
constexpr int kSubTile = 8;
// Bounds are loosened by this many pixels against rounding, so that no piece
// that could be nearest is left out.
constexpr double kSlack = 1e-6;

float alphaAt(double nearest, double brush, double core2)
{
    if (nearest < core2) return 1.0f;
    if (nearest >= brush * brush) return 0.0f;
    const float e = (1.0f - static_cast<float>(std::sqrt(nearest) / brush)) /
                    (1.0f - static_cast<float>(kCore));
    return e * e * (3.0f - 2.0f * e);
}

// A piece that may be nearest somewhere in a small square, with the least
// distance it can have there.
struct Candidate {
    double least = 0;
    const Segment* segment = nullptr;
};

// The alpha of the pixels [x0, x1) × [y0, y1) of box (rows counted from
// firstRow in alpha) that the pieces of tile may reach. Each small square
// keeps only the pieces that can be nearest in it, nearest first, and a pixel
// stops measuring once no piece left can come closer: a pixel costs the
// pieces that pass close to it, not every piece of the tile.
void partialTile(const std::vector<const Segment*>& tile, double brush, const Rect& box,
                 int firstRow, int bw, int x0, int x1, int y0, int y1, float* alpha,
                 std::vector<Candidate>& near)
{
    const double brush2 = brush * brush, core2 = kCore * kCore * brush2;
    for (int sy0 = y0; sy0 < y1; sy0 += kSubTile) {
        const int sy1 = std::min(sy0 + kSubTile, y1);
        const double top = box.top + sy0 + 0.5, bottom = box.top + sy1 - 0.5;
        for (int sx0 = x0; sx0 < x1; sx0 += kSubTile) {
            const int sx1 = std::min(sx0 + kSubTile, x1);
            const double left = box.left + sx0 + 0.5, right = box.left + sx1 - 0.5;
            const double cx = (left + right) / 2, cy = (top + bottom) / 2;
            const double half = std::hypot(right - cx, bottom - cy);
            // Distance to a piece is convex: over the square it is largest at
            // a corner and at least the centre's less the half diagonal.
            near.clear();
            double bound = brush; // no pixel is nearer to its nearest piece than this
            bool full = false;
            for (const Segment* s : tile) {
                const double least = std::sqrt(s->distance2(cx, cy)) - half - kSlack;
                if (least >= brush) continue;
                const double most2 =
                    std::max({s->distance2(left, top), s->distance2(right, top),
                              s->distance2(left, bottom), s->distance2(right, bottom)});
                if (most2 < core2) {
                    full = true;
                    break;
                }
                bound = std::min(bound, std::sqrt(most2) + kSlack);
                near.push_back({least, s});
            }
            if (!full) {
                std::erase_if(near, [bound](const Candidate& c) { return c.least > bound; });
                std::sort(near.begin(), near.end(),
                          [](const Candidate& a, const Candidate& b) { return a.least < b.least; });
            }
            for (int y = sy0; y < sy1; ++y) {
                float* row = alpha + static_cast<size_t>(y - firstRow) * bw;
                if (full || near.empty()) {
                    std::fill(row + sx0, row + sx1, full ? 1.0f : 0.0f);
                    continue;
                }
                const double py = box.top + y + 0.5;
                for (int x = sx0; x < sx1; ++x) {
                    const double px = box.left + x + 0.5;
                    double nearest = brush2;
                    for (const Candidate& c : near) {
                        if (c.least > 0 && c.least * c.least >= nearest) break;
                        nearest = std::min(nearest, c.segment->distance2(px, py));
                        if (nearest < core2) break;
                    }
                    row[x] = alphaAt(nearest, brush, core2);
                }
            }
        }
    }
}

void cloneAlpha(const std::vector<Segment>& path, double brush, const Rect& box, int firstRow,
                int endRow, float* alpha)
{
    const int bw = box.width();
    const double core2 = kCore * kCore * brush * brush;
    std::vector<const Segment*> strip, tile;
    std::vector<Candidate> near;
    for (int y0 = firstRow; y0 < endRow; y0 += kTile) {
        const int y1 = std::min(y0 + kTile, endRow);
        const double top = box.top + y0 + 0.5, bottom = box.top + y1 - 0.5;
        strip.clear();
        for (const Segment& s : path) {
            const double low = std::min(s.ay, s.ay + s.dy), high = std::max(s.ay, s.ay + s.dy);
            if (low - brush < bottom && high + brush > top) strip.push_back(&s);
        }
        for (int x0 = 0; x0 < bw; x0 += kTile) {
            const int x1 = std::min(x0 + kTile, bw);
            const double left = box.left + x0 + 0.5, right = box.left + x1 - 0.5;
            const double cx = (left + right) / 2, cy = (top + bottom) / 2;
            const double reach = brush + std::hypot(right - cx, bottom - cy);
            // The largest distance from a piece over the tile is at a corner.
            bool full = false;
            tile.clear();
            for (const Segment* s : strip) {
                if (s->distance2(cx, cy) >= reach * reach) continue;
                if (std::max({s->distance2(left, top), s->distance2(right, top),
                              s->distance2(left, bottom), s->distance2(right, bottom)}) < core2) {
                    full = true;
                    break;
                }
                tile.push_back(s);
            }
            if (!full && !tile.empty()) {
                partialTile(tile, brush, box, firstRow, bw, x0, x1, y0, y1, alpha, near);
                continue;
            }
            for (int y = y0; y < y1; ++y)
                std::fill(alpha + static_cast<size_t>(y - firstRow) * bw + x0,
                          alpha + static_cast<size_t>(y - firstRow) * bw + x1, full ? 1.0f : 0.0f);
        }
    }
}

// Asks for floats of fresh room on huge pages, and for its pages to be made
// by every thread at once: made one at a time as they are first written, a
// picture's worth of pages costs more than the work written into it.
void reserveOnHugePages(std::vector<float>& room, size_t floats)
{
    room.clear();
    room.reserve(floats);
    const size_t bytes = floats * sizeof(float);
    memory::adviseHugePages(room.data(), bytes);
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kBand = memory::kHugePage;
    const auto start = reinterpret_cast<uintptr_t>(room.data()) & ~uintptr_t(4095);
    const auto end = reinterpret_cast<uintptr_t>(room.data()) + bytes;
    const int bands = static_cast<int>((end - start + kBand - 1) / kBand);
    // Where the system cannot, the pages are made as they are written.
    parallelRows(bands, [&](int first, int last) {
        const uintptr_t a = start + static_cast<uintptr_t>(first) * kBand;
        const uintptr_t b = std::min(end, start + static_cast<uintptr_t>(last) * kBand);
        if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
    });
#endif
}

// Pixels on huge pages where the system offers them.
void copyOnHugePages(const std::vector<float>& from, std::vector<float>& to)
{
    reserveOnHugePages(to, from.size());
    to.assign(from.begin(), from.end());
}

// Clones are written into a second picture while read from the first, which
// then swap: no copy of the source is needed, however source and destination
// overlap. The second picture is the first as it was before the last clone,
// so only what changed since must be brought up to date.
struct CloneRoom {
    std::vector<float> other;
    Rect stale;           // where other differs from the picture
    bool allStale = true; // other is not yet the picture anywhere

    // Something other than a clone changed the picture.
    void changed() { allStale = true; }
};

// Brings other up to date outside box, which the clone then writes whole.
void prepareOther(const ImageBuffer& image, const Rect& box, CloneRoom& room)
{
    if (room.allStale) {
        if (room.other.size() != image.pixels.size())
            copyOnHugePages(image.pixels, room.other);
        else
            parallelRows(image.height, [&](int first, int end) {
                const size_t from = static_cast<size_t>(first) * image.width * 3;
                const size_t to = static_cast<size_t>(end) * image.width * 3;
                std::copy(image.pixels.begin() + static_cast<std::ptrdiff_t>(from),
                          image.pixels.begin() + static_cast<std::ptrdiff_t>(to),
                          room.other.begin() + static_cast<std::ptrdiff_t>(from));
            });
        room.allStale = false;
        return;
    }
    const Rect s = room.stale;
    if (s.empty() ||
        (s.left >= box.left && s.right <= box.right && s.top >= box.top && s.bottom <= box.bottom))
        return;
    const size_t width = static_cast<size_t>(s.width()) * 3;
    parallelRows(s.height(), [&](int first, int end) {
        for (int y = s.top + first; y < s.top + end; ++y) {
            const size_t at = (static_cast<size_t>(y) * image.width + s.left) * 3;
            std::copy_n(image.pixels.data() + at, width, room.other.data() + at);
        }
    });
}

// Bilinear samples of count floats (three a pixel) with the same weights
// throughout: between upper and lower rows, each float with the one a pixel on.
BREVO_AVX2_CLONES void mixRows(const float* __restrict upper, const float* __restrict lower,
                               float* __restrict out, int count, float fx, float fy)
{
    for (int k = 0; k < count; ++k) {
        const float t = upper[k] + (upper[k + 3] - upper[k]) * fx;
        const float b = lower[k] + (lower[k + 3] - lower[k]) * fx;
        out[k] = t + (b - t) * fy;
    }
}

void cloneAlong(ImageBuffer& image, const std::vector<QPointF>& points, double brush,
                QPointF offset, CloneRoom& room)
{
    const int w = image.width, h = image.height;
    const Rect box = boxAround(points, brush, w, h);
    if (box.empty()) return;
    std::vector<Segment> path;
    path.reserve(points.size());
    for (size_t i = 0; i + 1 < points.size() || (i == 0 && points.size() == 1); ++i)
        path.emplace_back(points[i], points[std::min(i + 1, points.size() - 1)]);
    // A piece drawn again over itself measures the same distances: once is enough.
    const auto key = [](const Segment& s) { return std::tie(s.ax, s.ay, s.dx, s.dy); };
    std::sort(path.begin(), path.end(),
              [&](const Segment& a, const Segment& b) { return key(a) < key(b); });
    path.erase(std::unique(path.begin(), path.end(),
                           [&](const Segment& a, const Segment& b) { return key(a) == key(b); }),
               path.end());
    prepareOther(image, box, room);

    // The offset is the same for every pixel, so are the weights of the four
    // pixels a sample mixes; only samples by the picture's edge need clamping.
    const double dx = offset.x() * w, dy = offset.y() * h;
    const int ix = floorToInt(box.left + dx), iy = floorToInt(box.top + dy);
    const auto fx = static_cast<float>(box.left + dx - ix);
    const auto fy = static_cast<float>(box.top + dy - iy);
    const int bw = box.width();
    parallelRows(box.height(), [&](int firstRow, int endRow) {
        // Room for a band's alpha is kept by each thread.
        thread_local std::vector<float> alpha;
        if (alpha.size() < static_cast<size_t>(kTile) * bw)
            alpha.resize(static_cast<size_t>(kTile) * bw);
        for (int y0 = firstRow; y0 < endRow; y0 += kTile) {
            const int y1 = std::min(y0 + kTile, endRow);
            cloneAlpha(path, brush, box, y0, y1, alpha.data());
            for (int y = y0; y < y1; ++y) {
                const float* a = alpha.data() + static_cast<size_t>(y - y0) * bw;
                const size_t at = (static_cast<size_t>(box.top + y) * w + box.left) * 3;
                const float* p = image.pixels.data() + at;
                float* out = room.other.data() + at;
                // Columns whose four pixels lie inside the picture are mixed
                // as one run of floats; the others clamp. Columns the brush
                // leaves alone are copied.
                const int r = iy + y;
                const bool rowInside = r >= 0 && r + 1 < h;
                const int xa = rowInside ? std::clamp(-ix, 0, bw) : bw;
                const int xb = rowInside ? std::clamp(w - 1 - ix, xa, bw) : bw;
                for (int x = 0; x < bw;) {
                    int end = x;
                    const bool cloned = a[x] > 0.0f;
                    while (end < bw && (a[end] > 0.0f) == cloned)
                        ++end;
                    const size_t from = static_cast<size_t>(x) * 3;
                    if (!cloned) {
                        std::copy_n(p + from, static_cast<size_t>(end - x) * 3, out + from);
                        x = end;
                        continue;
                    }
                    const int ma = std::clamp(xa, x, end), mb = std::clamp(xb, ma, end);
                    if (ma < mb)
                        mixRows(pixelAt(image, ix + ma, r), pixelAt(image, ix + ma, r + 1),
                                out + static_cast<ptrdiff_t>(ma) * 3, (mb - ma) * 3, fx, fy);
                    for (int k = x; k < end; ++k)
                        if (k < ma || k >= mb)
                            image.sample(box.left + k + dx, box.top + y + dy, out + k * 3);
                    for (int k = x; k < end; ++k) {
                        const float weight = a[k];
                        if (weight >= 1.0f) continue;
                        for (int c = 0; c < 3; ++c)
                            out[k * 3 + c] =
                                p[k * 3 + c] + (out[k * 3 + c] - p[k * 3 + c]) * weight;
                    }
                    x = end;
                }
            }
        }
    });
    image.pixels.swap(room.other);
    room.stale = box;
}

// What the retouching costs: how many pictures' worth of pixels it rewrites
// (the clones' boxes and, kRemovalPasses times, the removals' regions, over
// the picture's area), and how many pixels of hole its fills synthesise.
struct Work {
    double pictures = 0;
    double fill = 0;
    double finish = 0; // pixels of hole at the picture's own size
};

double holeWithin(const Rect& region, double hole)
{
    return region.empty() ? 0 : std::min(hole, static_cast<double>(region.width()) * region.height());
}

// The pixels of hole a fill synthesises for a hole of about hole pixels in the
// region, which is filled at most kMaxFillSide across.
double fillCost(const Rect& region, double hole)
{
    if (region.empty()) return 0;
    const double s = std::min(
        1.0, kMaxFillSide / static_cast<double>(std::max(region.width(), region.height())));
    return std::min(hole, static_cast<double>(region.width()) * region.height()) * s * s;
}

Work retouchWork(const QList<HealStroke>& strokes, const std::vector<MaskPicture>& pictures,
                 int width, int height)
{
    const double longSide = std::max(width, height);
    const double pad = std::max(0.008 * longSide, 3.0);
    const double growth = std::max(static_cast<int>(roundHalfAway(pad)), 3);
    double area = 0;
    Work work;
    std::vector<QPointF> path;
    const auto add = [&](const Rect& box, double passes) {
        if (!box.empty()) area += passes * box.width() * box.height();
    };
    const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
    for (qsizetype i = 0; i < count; ++i) {
        const HealStroke& stroke = strokes.at(i);
        if (stroke.redEye) continue;
        if (!stroke.clone && !stroke.maskPng.isEmpty()) {
            const MaskPicture& mask = pictures[static_cast<size_t>(i)];
            if (mask.painted.isEmpty()) continue;
            const Rect box = boxOf(mask, pad, width, height);
            const Rect region = regionAround(box, width, height);
            add(region, kRemovalPasses);
            // Each painted pixel of the picture covers a cell of the
            // photograph, and each edge between cells grows by the growth.
            const double cellWidth = static_cast<double>(width) / mask.sampled.width();
            const double cellHeight = static_cast<double>(height) / mask.sampled.height();
            const double hole =
                mask.paintedPixels * cellWidth * cellHeight +
                growth * (mask.edgesAcross * cellHeight + mask.edgesDown * cellWidth);
            work.fill += fillCost(region, hole);
            work.finish += holeWithin(region, hole);
            continue;
        }
        if (stroke.points.isEmpty()) continue;
        const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
        if (stroke.clone) {
            dabs::thinned(stroke.points, width, height, std::max(brush / 16, 0.5), path);
            add(boxAround(path, brush, width, height), 1);
            continue;
        }
        path.clear();
        double length = 0;
        for (const QPointF& p : stroke.points) {
            path.push_back(dabs::inPixels(p, width, height));
            if (path.size() > 1)
                length += std::hypot(path.back().x() - path[path.size() - 2].x(),
                                     path.back().y() - path[path.size() - 2].y());
        }
        const double reach = brush + std::max(0.15 * brush, 2.0);
        const Rect box = boxAround(path, reach, width, height);
        const Rect region = regionAround(box, width, height);
        add(region, kRemovalPasses);
        work.fill += fillCost(region, 2 * reach * length + M_PI * reach * reach);
        work.finish += holeWithin(region, 2 * reach * length + M_PI * reach * reach);
    }
    work.pictures = area / (static_cast<double>(width) * height);
    return work;
}

ImageBuffer applyStrokes(const ImageBuffer& source, const QList<HealStroke>& strokes,
                         const std::vector<MaskPicture>& pictures, double seen)
{
    ImageBuffer result;
    result.width = source.width;
    result.height = source.height;
    copyOnHugePages(source.pixels, result.pixels);
    if (source.width < 1 || source.height < 1 || strokes.isEmpty()) return result;

    const double longSide = std::max(source.width, source.height);
    const double pad = std::max(0.008 * longSide, 3.0);
    const int growth = std::max(static_cast<int>(roundHalfAway(pad)), 3);

    // Every stroke takes its seed, also one that does nothing, so that a
    // stroke's texture depends only on its place in the list.
    std::uint32_t counter = 1;
    const Work work = retouchWork(strokes, pictures, source.width, source.height);
    // Texture finer than the result is seen at would be lost to its reduction:
    // the fill is carried on no further. It is synthesised at the same size
    // however it is seen, so that a preview shows the export's fill.
    const double detail = seen > 0 && seen < 1 ? seen : 1.0;
    FillShares shares;
    shares.synthesis = work.fill > kFillPixels ? std::sqrt(kFillPixels / work.fill) : 1.0;
    shares.finish = std::min(
        work.finish > kFinishPixels ? std::sqrt(kFinishPixels / work.finish) : 1.0, detail);
    // The mask pictures' growth lies beyond what they paint: blended over.
    FillShares pictureShares = shares;
    pictureShares.feather = std::min(growth, kMostFeather);
    CloneRoom cloneRoom;
    ImageBuffer removalRoom;
    const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
    for (qsizetype i = 0; i < count; ++i) {
        const HealStroke& stroke = strokes.at(i);
        const std::uint32_t seed = ++counter;
        if (stroke.redEye) {
            if (!stroke.points.isEmpty()) redEye(result, stroke, longSide);
            cloneRoom.changed();
            continue;
        }
        // A mask picture, when there is one, replaces the points of a removal.
        if (!stroke.clone && !stroke.maskPng.isEmpty()) {
            const MaskPicture& mask = pictures[static_cast<size_t>(i)];
            // One not kept is decoded again, alone, at the size worked at.
            if (!mask.painted.isEmpty() && mask.part.isNull())
                removeMaskPicture(result,
                                  decodeMask(stroke.maskPng, source.width, source.height, false),
                                  pad, growth, seed, pictureShares, removalRoom);
            else if (!mask.painted.isEmpty())
                removeMaskPicture(result, mask, pad, growth, seed, pictureShares, removalRoom);
            cloneRoom.changed();
            continue;
        }
        if (stroke.points.isEmpty()) continue;
        const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
        std::vector<QPointF> path;
        if (stroke.clone) {
            // Points a sixteenth of the brush apart follow a hand-drawn curve
            // to within a 2000th of the brush.
            dabs::thinned(stroke.points, source.width, source.height, std::max(brush / 16, 0.5),
                          path);
            cloneAlong(result, path, brush, offsetOf(stroke), cloneRoom);
            continue;
        }
        const double reach = brush + std::max(0.15 * brush, 2.0);
        const double area = static_cast<double>(source.width) * source.height;
        const auto most = static_cast<size_t>(
            std::max(kStrokeWorkPictures * area / ((2 * reach + 2) * (2 * reach + 2)), 2.0));
        // Dabs a sixth of the brush apart keep the stroke's edge within 2 % of
        // a continuous one.
        dabs::centres(stroke.points, source.width, source.height, std::max(brush / 6.0, 1.0), most,
                      path);
        // The disc's pad lies beyond the brush: blended over.
        FillShares pathShares = shares;
        pathShares.feather =
            std::clamp(static_cast<int>(std::floor(reach - brush)), 1, kMostFeather);
        removePath(result, path, reach, seed, pathShares, removalRoom);
        cloneRoom.changed();
    }
    return result;
}

// Blends count floats of the rows upper and lower by t into out.
BREVO_AVX2_CLONES void blendRows(const float* __restrict upper, const float* __restrict lower,
                                 float* __restrict out, size_t count, float t)
{
    for (size_t k = 0; k < count; ++k)
        out[k] = upper[k] + (lower[k] - upper[k]) * t;
}

// The picture brought to width × height by bilinear samples, the edge
// repeated; each column's two sources and weight are worked out once, and each
// source row is widened once for the output rows that share it.
// The two samples of a picture from pixels wide that a bilinear enlargement
// to `to` pixels blends for each output pixel, and the weight of the second.
struct Tap {
    int a = 0, b = 0;
    float t = 0;
};

std::vector<Tap> taps(int from, int to)
{
    std::vector<Tap> out(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const double at = std::clamp(static_cast<double>(from) / to * (i + 0.5) - 0.5, 0.0,
                                     static_cast<double>(from - 1));
        const int a = static_cast<int>(at);
        out[static_cast<size_t>(i)] = {a, std::min(a + 1, from - 1), static_cast<float>(at - a)};
    }
    return out;
}

ImageBuffer enlarged(const ImageBuffer& small, int width, int height)
{
    const std::vector<Tap> columns = taps(small.width, width), rows = taps(small.height, height);
    // On huge pages, as the result of every other path: far fewer faults.
    ImageBuffer out;
    out.width = width;
    out.height = height;
    const size_t floats = static_cast<size_t>(width) * height * 3;
    reserveOnHugePages(out.pixels, floats);
    out.pixels.resize(floats);
    const size_t rowFloats = static_cast<size_t>(width) * 3;
    parallelRows(height, [&](int first, int end) {
        // The source rows widened last, by index; -1 for none yet.
        std::vector<float> wide[2] = {std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
        int widened[2] = {-1, -1};
        const auto widen = [&](int row, std::vector<float>& into) {
            const float* from = small.pixels.data() + static_cast<size_t>(row) * small.width * 3;
            float* o = into.data();
            for (const Tap& c : columns)
                for (int k = 0; k < 3; ++k)
                    *o++ = from[c.a * 3 + k] + (from[c.b * 3 + k] - from[c.a * 3 + k]) * c.t;
        };
        // The widened row of a source row, kept in whichever slot the other
        // row of the pair does not use.
        const auto wideRow = [&](int row, int keep) -> const float* {
            for (int i = 0; i < 2; ++i)
                if (widened[i] == row) return wide[i].data();
            const int slot = widened[0] == keep ? 1 : 0;
            widen(row, wide[slot]);
            widened[slot] = row;
            return wide[slot].data();
        };
        for (int y = first; y < end; ++y) {
            const Tap& r = rows[static_cast<size_t>(y)];
            const float* upper = wideRow(r.a, r.b);
            const float* lower = wideRow(r.b, r.a);
            blendRows(upper, lower, pixelAt(out, 0, y), rowFloats, r.t);
        }
    });
    return out;
}

// Gives every pixel of the enlarged retouch that no changed pixel of the
// reduced one reaches its own full-size value back, blending over one reduced
// pixel at the edge of the change: only what the strokes touched is softened.
void keepUntouched(ImageBuffer& out, const ImageBuffer& source, const ImageBuffer& before,
                   const ImageBuffer& after)
{
    const int sw = before.width, sh = before.height;
    std::vector<std::uint8_t> changed(static_cast<size_t>(sw) * sh, 0);
    for (size_t i = 0; i < changed.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            if (before.pixels[i * 3 + k] != after.pixels[i * 3 + k]) changed[i] = 1;
    // Grown by a pixel, so that every output pixel a changed sample reaches
    // takes the retouch whole.
    std::vector<float> weight(changed.size(), 0.0f);
    std::vector<std::uint8_t> rowSet(static_cast<size_t>(sh), 0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            bool near = false;
            for (int j = std::max(y - 1, 0); j <= std::min(y + 1, sh - 1) && !near; ++j)
                for (int i = std::max(x - 1, 0); i <= std::min(x + 1, sw - 1) && !near; ++i)
                    near = changed[static_cast<size_t>(j) * sw + i] != 0;
            if (!near) continue;
            weight[static_cast<size_t>(y) * sw + x] = 1.0f;
            rowSet[static_cast<size_t>(y)] = 1;
        }
    const std::vector<Tap> columns = taps(sw, out.width), rows = taps(sh, out.height);
    const size_t rowFloats = static_cast<size_t>(out.width) * 3;
    parallelRows(out.height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const Tap& r = rows[static_cast<size_t>(y)];
            float* o = pixelAt(out, 0, y);
            const float* from = source.pixels.data() + static_cast<size_t>(y) * rowFloats;
            if (!rowSet[static_cast<size_t>(r.a)] && !rowSet[static_cast<size_t>(r.b)]) {
                std::copy_n(from, rowFloats, o);
                continue;
            }
            const float* upper = weight.data() + static_cast<size_t>(r.a) * sw;
            const float* lower = weight.data() + static_cast<size_t>(r.b) * sw;
            for (int x = 0; x < out.width; ++x) {
                const Tap& c = columns[static_cast<size_t>(x)];
                const float top = upper[c.a] + (upper[c.b] - upper[c.a]) * c.t;
                const float bottom = lower[c.a] + (lower[c.b] - lower[c.a]) * c.t;
                const float w = top + (bottom - top) * r.t;
                if (w >= 1.0f) continue;
                for (int k = 0; k < 3; ++k) {
                    float& v = o[x * 3 + k];
                    v = w <= 0.0f ? from[x * 3 + k] : from[x * 3 + k] + (v - from[x * 3 + k]) * w;
                }
            }
        }
    });
}

ImageBuffer applyWithinWork(const ImageBuffer& source, const QList<HealStroke>& strokes,
                            double seen)
{
    const std::vector<MaskPicture> pictures = lookAtMasks(strokes, source.width, source.height);
    if (source.width < 1 || source.height < 1) return applyStrokes(source, strokes, pictures, seen);
    const double work = retouchWork(strokes, pictures, source.width, source.height).pictures;
    if (work <= kRetouchWorkPictures) return applyStrokes(source, strokes, pictures, seen);
    const double scale = std::sqrt(kRetouchWorkPictures / work);
    const int longSide = std::max(source.width, source.height);
    const int side = std::max(static_cast<int>(longSide * scale), kMinFillSide);
    const ImageBuffer small = source.scaledToFit(side);
    const ImageBuffer retouched = applyStrokes(
        small, strokes, pictures, seen * longSide / std::max(small.width, small.height));
    ImageBuffer out = enlarged(retouched, source.width, source.height);
    keepUntouched(out, source, small, retouched);
    return out;
}

} // namespace

ImageBuffer apply(const ImageBuffer& source, const QList<HealStroke>& strokes, double seen)
{
    ImageBuffer result;
    if (!develop::finishedInMemory([&] { result = applyWithinWork(source, strokes, seen); }))
        return {};
    return result;
}

void fillRoi(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
             std::uint32_t seed)
{
    if (width < 1 || height < 1 || region.width != width || region.height != height ||
        mask.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    if (std::max(width, height) <= kMaxFillSide) {
        fill(region, mask, seed);
        return;
    }
    fillReduced(region, mask, width, height, seed, kMaxFillSide, std::max(width, height));
}

} // namespace brevo::heal
