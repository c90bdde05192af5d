// Patch-based hole filling: a coarse-to-fine pyramid, a randomised
// nearest-neighbour field over 7 × 7 patches and weighted voting. Patches are
// compared in sRGB-encoded values, where differences match what the eye sees.
#include "heal.h"

#include "detail/colormath.h"
#include "detail/healwork.h"
#include "detail/holefield.h"
#include "detail/vectorclones.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace brevo::heal
{

namespace
{

using detail::kPatchRadius;
constexpr int kPatchSide = 2 * kPatchRadius + 1;
constexpr size_t kMaxLevels = 7;
constexpr int kMinPyramidSide = 48;
constexpr int kMinHoleSpan = 9;
// A hole whose every pixel lies fewer than this many steps from its outline
// gets no coarser level: halved, a band a few pixels thin that crosses it
// (the dark ends of a fringe, grey hair by the temple) would be thinner than
// a pixel there, and the patches of the finer levels, which see both its
// ends across so thin a hole, would follow the coarse level's smear instead.
constexpr int kMinHoleDepth = 6;
// A deep pyramid gets no coarser level whose hole would hold fewer pixels
// than a few patches: around so few a thin column beside the hole, a
// building's side of balconies, is a pixel or two wide, and the sky and the
// wall beside it close over it. A shallower pyramid keeps its levels, which
// place what its border's means would not.
constexpr int kMinCoarsestHole = 3 * kPatchSide * kPatchSide;
// A hole counts as long when its long axis is this many times its short one,
// and its bands as running along it when the picture around changes this
// many times more across its length than along it.
constexpr double kLongHole = 2.25;
constexpr double kBandsAlong = 1.5;
// Where the line through a pixel of such a hole along its bands leaves it at
// both ends, ends this far apart (sRGB-encoded) or nearer carry one band
// between them, and ends this far apart or more none.
constexpr float kEndsAgree = 0.06f;
constexpr float kEndsDiffer = 0.18f;
constexpr float kNoCost = std::numeric_limits<float>::max();
constexpr float kOpenGrey = 0.5f;
// How much worse a match counts for each further copy of its source: many
// targets drawn to one place, as a thin band at a coarse level draws them to
// the plainest patch beside the hole, lay it along the hole as a tile.
constexpr float kReuse = 4.0f;

struct FillLevel {
    int width = 0;
    int height = 0;
    ImageBuffer image;              // sRGB-encoded values
    std::vector<std::uint8_t> mask; // nonzero: to synthesise
    // Nonzero: known, but no source's patch takes it (an earlier fill); empty
    // for none.
    std::vector<std::uint8_t> avoid;
    std::vector<int> match; // source patch centre per pixel, −1 for none
    std::vector<float> cost;
    std::vector<int> sources;
    std::vector<std::uint8_t> sourceValid;
    std::vector<int> targets;
    // Per pixel, how many matched source patches cover it; empty where the
    // copies of a source are not counted.
    std::vector<int> covers;
    // Per pixel, the nearest sources either way along the bands that run
    // along the hole, on the coarsest level; empty elsewhere.
    std::vector<int> along;
    int holeCount = 0;
    // How much more the difference of two patches' means counts than the
    // rest of their difference, and each patch centre's mean, three a pixel;
    // empty where it counts no more.
    float toneWeight = 0;
    std::vector<float> means;

    size_t count() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    bool inCentreRange(int x, int y) const
    {
        return x >= kPatchRadius && x <= width - 1 - kPatchRadius && y >= kPatchRadius &&
               y <= height - 1 - kPatchRadius;
    }
    bool isSource(int x, int y) const { return inCentreRange(x, y) && sourceValid[y * width + x]; }
};

// xorshift32, one state for the whole fill.
struct Generator {
    std::uint32_t state;
    explicit Generator(std::uint32_t seed) : state(seed * 2654435761u + 2654435769u) {}
    std::uint32_t draw()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Up to kBatch pairs of patches measured together: their sums do not wait on
// one another, so the processor overlaps them.
constexpr int kBatch = 4;
// Two neighbours, or one draw for each halving of an int radius.
constexpr int kMostCandidates = 33;

// Eight floats handled as one value: the compiler keeps them in one vector
// register where there is one of that width, else in two.
typedef float Eight __attribute__((vector_size(32)));
typedef float Four __attribute__((vector_size(16)));

template <typename Vector>
__attribute__((always_inline)) inline void load(Vector& v, const float* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

// The sum of squared differences of one patch row (21 values) of a and b.
// Its terms are added in a fixed tree, the same on every processor, so that
// the row's eight, four and two lanes need not wait on one another.
__attribute__((always_inline)) inline float rowDistance(const float* a, const float* b)
{
    Eight a0, a1, b0, b1;
    Four a2, b2;
    load(a0, a);
    load(a1, a + 8);
    load(a2, a + 16);
    load(b0, b);
    load(b1, b + 8);
    load(b2, b + 16);
    const Eight d0 = a0 - b0;
    const Eight d1 = a1 - b1;
    const Eight p = d0 * d0 + d1 * d1;
    const Four t = a2 - b2;
    const Four q = (Four{p[0], p[1], p[2], p[3]} + Four{p[4], p[5], p[6], p[7]}) + t * t;
    const float e = a[20] - b[20];
    return ((q[0] + q[2]) + (q[1] + q[3])) + e * e;
}

// The sums of squared differences of the patches centred at as[k] and bs[k],
// k < lanes, row by row; all stop after the first row at which no sum is
// below its limit, so a sum that reaches its limit may stop short of the
// whole patch, and is then at least its limit.
template <int lanes>
__attribute__((always_inline)) inline void
distancesOf(const FillLevel& l, const int* as, const int* bs, const float* limits, float* out)
{
    const size_t stride = static_cast<size_t>(l.width) * 3;
    const size_t corner = static_cast<size_t>(kPatchRadius) * (l.width + 1);
    const float* base = l.image.pixels.data();
    const float* pa[lanes];
    const float* pb[lanes];
    float sum[lanes];
    for (int k = 0; k < lanes; ++k) {
        pa[k] = base + (as[k] - corner) * 3;
        pb[k] = base + (bs[k] - corner) * 3;
        sum[k] = 0.0f;
    }
    for (int row = 0; row < kPatchSide; ++row) {
        bool active = false;
        for (int k = 0; k < lanes; ++k) {
            sum[k] += rowDistance(pa[k], pb[k]);
            pa[k] += stride;
            pb[k] += stride;
            active |= sum[k] < limits[k];
        }
        if (!active) break;
    }
    std::copy_n(sum, lanes, out);
}

// A patch's last row ends at the level's last pixel at most: a row read as
// 8 + 8 + 4 + 1 values reads no further.
static_assert(kPatchSide * 3 == 21);

// Each batch size measured inline, so that the AVX2 version keeps its sums in
// the wide registers throughout.
BREVO_AVX2_CLONES void patchDistances(const FillLevel& l, const int* as, const int* bs, int n,
                                      const float* limits, float* out)
{
    switch (n) {
    case 1:
        return distancesOf<1>(l, as, bs, limits, out);
    case 2:
        return distancesOf<2>(l, as, bs, limits, out);
    case 3:
        return distancesOf<3>(l, as, bs, limits, out);
    case 4:
        return distancesOf<4>(l, as, bs, limits, out);
    default:
        return;
    }
}

// Each patch centre's mean, for the levels whose tone counts the more: a box
// of the patch's side over rows, then over columns.
void patchMeans(FillLevel& l)
{
    if (l.toneWeight <= 0) return;
    const int w = l.width, h = l.height;
    l.means.assign(l.count() * 3, 0.0f);
    if (w < kPatchSide || h < kPatchSide) return;
    std::vector<float> across(l.count() * 3, 0.0f);
    const float* p = l.image.pixels.data();
    parallelRows(h, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* row = p + static_cast<size_t>(y) * w * 3;
            float* out = across.data() + static_cast<size_t>(y) * w * 3;
            for (int x = kPatchRadius; x < w - kPatchRadius; ++x)
                for (int c = 0; c < 3; ++c) {
                    float sum = 0;
                    for (int o = -kPatchRadius; o <= kPatchRadius; ++o)
                        sum += row[(x + o) * 3 + c];
                    out[x * 3 + c] = sum;
                }
        }
    });
    constexpr float kArea = kPatchSide * kPatchSide;
    parallelRows(h - 2 * kPatchRadius, [&](int first, int end) {
        for (int y = kPatchRadius + first; y < kPatchRadius + end; ++y)
            for (int x = kPatchRadius; x < w - kPatchRadius; ++x)
                for (int c = 0; c < 3; ++c) {
                    float sum = 0;
                    for (int o = -kPatchRadius; o <= kPatchRadius; ++o)
                        sum += across[(static_cast<size_t>(y + o) * w + x) * 3 + c];
                    l.means[(static_cast<size_t>(y) * w + x) * 3 + c] = sum / kArea;
                }
    });
}

// The distances of patches as the level counts them: where its tone counts
// the more, the difference of the means comes first, and the rest of the sum
// only up to what the limit leaves.
void matchDistances(const FillLevel& l, const int* as, const int* bs, int n, const float* limits,
                    float* out)
{
    if (l.means.empty()) return patchDistances(l, as, bs, n, limits, out);
    constexpr float kArea = kPatchSide * kPatchSide;
    float tone[kBatch] = {}, left[kBatch] = {};
    for (int k = 0; k < n; ++k) {
        const float* a = l.means.data() + static_cast<size_t>(as[k]) * 3;
        const float* b = l.means.data() + static_cast<size_t>(bs[k]) * 3;
        const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
        tone[k] = l.toneWeight * kArea * (x * x + y * y + z * z);
        left[k] = limits[k] - tone[k];
    }
    patchDistances(l, as, bs, n, left, out);
    // A sum cut short at what the limit left stays at least the limit, though
    // adding the means' part back may round below it.
    for (int k = 0; k < n; ++k)
        out[k] = out[k] >= left[k] ? std::max(out[k] + tone[k], limits[k]) : out[k] + tone[k];
}

// A source whose centre more than a patch's worth of matched patches other
// than the target's (whose match is held) cover is copied into the hole
// again: its distance counts the more for each copy.
float reuseOf(const FillLevel& l, int held, int source)
{
    constexpr int kArea = kPatchSide * kPatchSide;
    if (l.covers.empty() || source == -1) return 1.0f;
    int others = l.covers[static_cast<size_t>(source)];
    if (others <= kArea) return 1.0f;
    const int w = l.width;
    if (held != -1 && std::abs(source % w - held % w) <= kPatchRadius &&
        std::abs(source / w - held / w) <= kPatchRadius)
        --others;
    return others > kArea ? 1.0f + kReuse * static_cast<float>(others - kArea) / kArea : 1.0f;
}

void countCovers(FillLevel& l, int source, int delta)
{
    const int w = l.width;
    for (int oy = -kPatchRadius; oy <= kPatchRadius; ++oy)
        for (int ox = -kPatchRadius; ox <= kPatchRadius; ++ox)
            l.covers[static_cast<size_t>(source + oy * w + ox)] += delta;
}

// Takes the candidate sources in order, each only when its patch is strictly
// closer than the best so far, as their copies count. Measured together
// against the best before any of them, each distance still decides as if
// measured after the ones before it: one cut short is at least its limit,
// which no later best lies below; how much a candidate's copies count does
// not depend on the target's own match. So a candidate that is the match
// already, or one met before, which could not be strictly closer, is not
// measured: in a settled field most neighbours propose the match itself.
void consider(FillLevel& l, int target, const int* proposed, int count)
{
    int candidates[kMostCandidates];
    int n = 0;
    for (int k = 0; k < std::min(count, kMostCandidates); ++k) {
        const int c = proposed[k];
        if (c != l.match[target] && std::find(candidates, candidates + n, c) == candidates + n)
            candidates[n++] = c;
    }
    for (int first = 0; first < n; first += kBatch) {
        const int m = std::min(n - first, kBatch);
        int as[kBatch];
        float limits[kBatch], d[kBatch], reuse[kBatch];
        std::fill_n(as, m, target);
        const int held = l.match[target];
        const float best = l.cost[target] * reuseOf(l, held, held);
        for (int k = 0; k < m; ++k) {
            reuse[k] = reuseOf(l, held, candidates[first + k]);
            limits[k] = best / reuse[k];
        }
        matchDistances(l, as, candidates + first, m, limits, d);
        for (int k = 0; k < m; ++k) {
            const int c = candidates[first + k], now = l.match[target];
            if (!(d[k] < limits[k]) || !(d[k] * reuse[k] < l.cost[target] * reuseOf(l, now, now)))
                continue;
            if (!l.covers.empty()) {
                if (now != -1) countCovers(l, now, -1);
                countCovers(l, c, 1);
            }
            l.match[target] = c;
            l.cost[target] = d[k];
        }
    }
}

// The targets of rows [first, end): a range of the targets, which run in
// the order of the pixels.
std::pair<size_t, size_t> targetsOfRows(const FillLevel& l, int first, int end)
{
    const auto from = std::lower_bound(l.targets.begin(), l.targets.end(), first * l.width);
    const auto to = std::lower_bound(from, l.targets.end(), end * l.width);
    return {static_cast<size_t>(from - l.targets.begin()),
            static_cast<size_t>(to - l.targets.begin())};
}

// Every target's cost: the full distance to its match, kBatch at a time.
// Each is measured alone, whatever the rows running beside it.
void measureMatches(FillLevel& l)
{
    patchMeans(l);
    parallelRows(l.height, [&](int firstRow, int endRow) {
        const auto [begin, end] = targetsOfRows(l, firstRow, endRow);
        int as[kBatch], bs[kBatch];
        float limits[kBatch], d[kBatch];
        std::fill_n(limits, kBatch, std::numeric_limits<float>::infinity());
        int n = 0;
        const auto flush = [&] {
            matchDistances(l, as, bs, n, limits, d);
            for (int k = 0; k < n; ++k)
                l.cost[as[k]] = d[k];
            n = 0;
        };
        for (size_t i = begin; i < end; ++i) {
            const int t = l.targets[i];
            if (l.match[t] == -1) continue;
            as[n] = t;
            bs[n] = l.match[t];
            if (++n == kBatch) flush();
        }
        if (n > 0) flush();
    });
}

FillLevel firstLevel(const ImageBuffer& image, const std::vector<std::uint8_t>& mask)
{
    FillLevel l;
    l.width = image.width;
    l.height = image.height;
    l.image = image;
    for (float& v : l.image.pixels)
        v = srgbEncode(v);
    l.mask = mask;
    return l;
}

// A level of half the size: a pixel is masked when any of its four is, and
// holds the mean of its unmasked ones.
FillLevel halved(const FillLevel& f)
{
    FillLevel l;
    l.width = std::max(f.width / 2, 1);
    l.height = std::max(f.height / 2, 1);
    l.image = ImageBuffer(l.width, l.height);
    l.mask.assign(l.count(), 0);
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            const int xs[2] = {std::min(2 * x, f.width - 1), std::min(2 * x + 1, f.width - 1)};
            const int ys[2] = {std::min(2 * y, f.height - 1), std::min(2 * y + 1, f.height - 1)};
            float sum[3] = {0, 0, 0};
            int known = 0;
            bool masked = false;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int i = ys[dy] * f.width + xs[dx];
                    if (f.mask[i]) {
                        masked = true;
                        continue;
                    }
                    ++known;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += f.image.pixels[static_cast<size_t>(i) * 3 + c];
                }
            }
            const size_t o = static_cast<size_t>(y) * l.width + x;
            l.mask[o] = masked ? 1 : 0;
            if (!f.avoid.empty()) {
                bool avoided = false;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        avoided |= f.avoid[static_cast<size_t>(ys[dy]) * f.width + xs[dx]] != 0;
                if (l.avoid.empty()) l.avoid.assign(l.count(), 0);
                l.avoid[o] = avoided ? 1 : 0;
            }
            if (known > 0)
                for (int c = 0; c < 3; ++c)
                    l.image.pixels[o * 3 + c] = sum[c] / static_cast<float>(known);
        }
    }
    return l;
}

// Whether the masked pixels span enough to be worth a coarser level, and lie
// deep enough that a band crossing the hole stays a pixel thick there.
bool worthACoarserLevel(const FillLevel& l)
{
    size_t count = 0;
    const detail::Rect box = detail::holeBox(l.mask, l.width, l.height, &count);
    if (box.empty() || std::max(box.width(), box.height()) - 1 < kMinHoleSpan) return false;
    // Depths beyond kMinHoleDepth do not matter: they are found only up to it.
    const std::vector<std::uint8_t> depth =
        detail::depthInHole(l.mask, l.width, l.height, box, kMinHoleDepth - 1);
    return std::any_of(depth.begin(), depth.end(),
                       [](std::uint8_t d) { return d >= kMinHoleDepth; });
}

// Whether the hole is long and the picture within a patch's radius around it
// changes mostly across its length: bands that run along it, whose direction
// is set in ux, uy. The long axis is that of the masked pixels' second
// moments; the change is that of the pixels around whose four neighbours all
// lie outside the hole.
bool bandsRunAlong(const FillLevel& l, double& ux, double& uy)
{
    const int w = l.width, h = l.height;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    double n = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!l.mask[static_cast<size_t>(y) * w + x]) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            n += 1;
            sumX += x;
            sumY += y;
        }
    if (maxX < 0) return false;
    const double meanX = sumX / n, meanY = sumY / n;
    double xx = 0, yy = 0, xy = 0;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            if (!l.mask[static_cast<size_t>(y) * w + x]) continue;
            xx += (x - meanX) * (x - meanX);
            yy += (y - meanY) * (y - meanY);
            xy += (x - meanX) * (y - meanY);
        }
    const double half = (xx + yy) / 2, spread = std::hypot((xx - yy) / 2, xy);
    const double longer = half + spread, shorter = half - spread;
    if (!(longer >= kLongHole * kLongHole * std::max(shorter, 0.0)) || longer <= 0) return false;
    // The long axis: the eigenvector of the larger second moment.
    ux = xy;
    uy = longer - xx;
    if (std::abs(ux) + std::abs(uy) < 1e-12) {
        ux = xx >= yy ? 1 : 0;
        uy = xx >= yy ? 0 : 1;
    }
    const double norm = std::hypot(ux, uy);
    ux /= norm;
    uy /= norm;

    const int left = std::max(minX - kPatchRadius, 1), right = std::min(maxX + kPatchRadius, w - 2);
    const int top = std::max(minY - kPatchRadius, 1), bottom = std::min(maxY + kPatchRadius, h - 2);
    if (left > right || top > bottom) return false;
    const float* v = l.image.pixels.data();
    double along = 0, across = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (l.mask[i] || l.mask[i - 1] || l.mask[i + 1] || l.mask[i - w] || l.mask[i + w])
                continue;
            bool near = false;
            for (int py = std::max(y - kPatchRadius, 0);
                 py <= std::min(y + kPatchRadius, h - 1) && !near; ++py)
                for (int px = std::max(x - kPatchRadius, 0);
                     px <= std::min(x + kPatchRadius, w - 1) && !near; ++px)
                    near = l.mask[static_cast<size_t>(py) * w + px] != 0;
            if (!near) continue;
            for (int c = 0; c < 3; ++c) {
                const double gx = v[(i + 1) * 3 + c] - v[(i - 1) * 3 + c];
                const double gy = v[(i + w) * 3 + c] - v[(i - w) * 3 + c];
                const double a = gx * ux + gy * uy, b = gy * ux - gx * uy;
                along += a * a;
                across += b * b;
            }
        }
    return across > kBandsAlong * along;
}

// The first pixel from (x, y) k steps along (ux, uy) at a time, k from 1 up,
// for which found holds; -1 when the level ends first.
template <typename Found>
int firstAlong(const FillLevel& l, int x, int y, double ux, double uy, Found found)
{
    for (int k = 1; k < l.width + l.height; ++k) {
        const int px = static_cast<int>(std::lround(x + k * ux));
        const int py = static_cast<int>(std::lround(y + k * uy));
        if (px < 0 || px >= l.width || py < 0 || py >= l.height) return -1;
        if (found(px, py)) return py * l.width + px;
    }
    return -1;
}

// The coarsest level of a long hole whose bands run along it, after the
// rings: each masked pixel takes the pixels where the line through it along
// the bands leaves the hole, the nearer the more, as far as the two agree,
// else the nearer one. The rings close the tones beside the hole over a band
// that lies wholly inside it, which its patches there, all hole, then follow.
void fillAlongBands(FillLevel& l, double ux, double uy)
{
    const int w = l.width;
    const auto outside = [&](int px, int py) { return !l.mask[static_cast<size_t>(py) * w + px]; };
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (!l.mask[i]) continue;
            const int e0 = firstAlong(l, x, y, -ux, -uy, outside);
            const int e1 = firstAlong(l, x, y, ux, uy, outside);
            if (e0 == -1 || e1 == -1) continue;
            const float* a = &l.image.pixels[static_cast<size_t>(e0) * 3];
            const float* b = &l.image.pixels[static_cast<size_t>(e1) * 3];
            const float da = std::hypot(e0 % w - x, e0 / w - y);
            const float db = std::hypot(e1 % w - x, e1 / w - y);
            const float apart =
                std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                          (a[2] - b[2]) * (a[2] - b[2]));
            const float share =
                std::clamp((kEndsDiffer - apart) / (kEndsDiffer - kEndsAgree), 0.0f, 1.0f);
            const float* nearer = da <= db ? a : b;
            float* v = &l.image.pixels[i * 3];
            for (int c = 0; c < 3; ++c) {
                const float mean = (db * a[c] + da * b[c]) / (da + db);
                v[c] = nearer[c] + share * (mean - nearer[c]);
            }
        }
}

// Each target's nearest sources either way along the bands. A band wholly
// inside a long hole lies outside it only beyond its ends, ever further off
// as the targets lie deeper, where a neighbour's match moved by a pixel does
// not lead and a random draw seldom lands on so thin a band.
void findAlong(FillLevel& l, double ux, double uy)
{
    l.along.assign(l.count() * 2, -1);
    const auto source = [&](int px, int py) { return l.isSource(px, py); };
    for (int t : l.targets) {
        const int x = t % l.width, y = t / l.width;
        l.along[static_cast<size_t>(t) * 2] = firstAlong(l, x, y, -ux, -uy, source);
        l.along[static_cast<size_t>(t) * 2 + 1] = firstAlong(l, x, y, ux, uy, source);
    }
}

// Valid sources (patch wholly unmasked) and targets (patch touching the hole),
// from a summed-area table of the mask.
void listCentres(FillLevel& l)
{
    l.sourceValid.assign(l.count(), 0);
    l.holeCount = 0;
    for (std::uint8_t m : l.mask)
        l.holeCount += m ? 1 : 0;
    if (l.width < kPatchSide || l.height < kPatchSide) return;

    // Summed areas of the hole, and of the hole with what no source takes.
    const int sw = l.width + 1;
    std::vector<int> area(static_cast<size_t>(sw) * (l.height + 1), 0), any(area.size(), 0);
    for (int y = 0; y < l.height; ++y) {
        int row = 0, rowAny = 0;
        for (int x = 0; x < l.width; ++x) {
            const size_t p = static_cast<size_t>(y) * l.width + x;
            row += l.mask[p] ? 1 : 0;
            rowAny += l.mask[p] || (!l.avoid.empty() && l.avoid[p]) ? 1 : 0;
            area[static_cast<size_t>(y + 1) * sw + x + 1] =
                area[static_cast<size_t>(y) * sw + x + 1] + row;
            any[static_cast<size_t>(y + 1) * sw + x + 1] =
                any[static_cast<size_t>(y) * sw + x + 1] + rowAny;
        }
    }
    const auto inPatch = [&](const std::vector<int>& a, int x, int y) {
        const int x0 = x - kPatchRadius, x1 = x + kPatchRadius + 1;
        const int y0 = y - kPatchRadius, y1 = y + kPatchRadius + 1;
        return a[static_cast<size_t>(y1) * sw + x1] - a[static_cast<size_t>(y0) * sw + x1] -
               a[static_cast<size_t>(y1) * sw + x0] + a[static_cast<size_t>(y0) * sw + x0];
    };
    for (int y = kPatchRadius; y < l.height - kPatchRadius; ++y) {
        for (int x = kPatchRadius; x < l.width - kPatchRadius; ++x) {
            const int index = y * l.width + x;
            if (inPatch(area, x, y) > 0) {
                l.targets.push_back(index);
            } else if (inPatch(any, x, y) == 0) {
                l.sourceValid[index] = 1;
                l.sources.push_back(index);
            }
        }
    }
    // With every known patch avoided, the fill takes from them after all.
    if (l.sources.empty() && !l.avoid.empty()) {
        l.avoid.clear();
        l.targets.clear();
        return listCentres(l);
    }
}

// The coarsest level of a shallow pyramid: the hole grows inwards from its
// border, each ring taking the mean of its known 4-neighbours; what no ring
// reaches turns mid grey.
void fillFromBorder(FillLevel& l)
{
    const int w = l.width, h = l.height;
    std::vector<std::uint8_t> known(l.count());
    std::vector<int> open;
    for (size_t i = 0; i < l.count(); ++i) {
        known[i] = l.mask[i] ? 0 : 1;
        if (l.mask[i]) open.push_back(static_cast<int>(i));
    }
    struct Found {
        int index;
        float value[3];
    };
    std::vector<Found> frontier;
    std::vector<int> stillOpen;
    for (int pass = 0; pass < w + h + 8 && !open.empty(); ++pass) {
        frontier.clear();
        stillOpen.clear();
        for (int i : open) {
            const int x = i % w, y = i / w;
            const int neighbours[4] = {x + 1 < w ? i + 1 : -1, x > 0 ? i - 1 : -1,
                                       y + 1 < h ? i + w : -1, y > 0 ? i - w : -1};
            Found f{i, {0, 0, 0}};
            int n = 0;
            for (int k : neighbours) {
                if (k < 0 || !known[k]) continue;
                ++n;
                for (int c = 0; c < 3; ++c)
                    f.value[c] += l.image.pixels[static_cast<size_t>(k) * 3 + c];
            }
            if (n == 0) {
                stillOpen.push_back(i);
                continue;
            }
            for (float& v : f.value)
                v /= static_cast<float>(n);
            frontier.push_back(f);
        }
        if (frontier.empty()) break;
        for (const Found& f : frontier) {
            std::copy(f.value, f.value + 3,
                      l.image.pixels.begin() + static_cast<std::ptrdiff_t>(f.index) * 3);
            known[f.index] = 1;
        }
        open.swap(stillOpen);
    }
    for (int i : open)
        std::fill_n(l.image.pixels.begin() + static_cast<std::ptrdiff_t>(i) * 3, 3, kOpenGrey);
}

// How far from a pixel, in pixels of the coarsest level, the grown start looks
// for its source: a far place that happens to match the few known pixels of a
// patch is rarely what runs on into the hole.
constexpr int kGrowReach = 16;

// The coarsest level of a deep pyramid: the hole grows inwards from its border
// a ring at a time, each pixel taking its pixel of the nearby source whose
// patch best matches what is known of its own. A band that meets the hole
// runs on into it, where the border's means fade it into the plain tones
// beside it and the search then settles there.
//
// A finer level grows again, each patch's source looked for only within
// guideReach of its match in guide, the coarser match scaled up: that match
// is right only to a pixel of the coarser level, and a building's side that
// drifts by a few pixels over the floors between is carried in shifted,
// which patches matched against the shifted fill itself keep. Grown from
// the border, the first rings line up with the side above and below the hole
// and the inner ones with them. A pixel whose patch has no guide keeps its
// start.
void growFromBorder(FillLevel& l, std::vector<int>& grown, const std::vector<int>* guide = nullptr,
                    int guideReach = 0)
{
    const int w = l.width, h = l.height;
    // 1 for a known pixel, 2 for one of the next ring, 0 for the rest.
    std::vector<std::uint8_t> known(l.count());
    std::vector<int> ring, next;
    grown.assign(l.count(), -1);
    for (size_t i = 0; i < l.count(); ++i)
        known[i] = l.mask[i] ? 0 : 1;
    // Each ring is the open pixels beside the one before it: found so, the
    // rings cost as much as the hole, however deep it is.
    const auto queueOpenAround = [&](int i, std::vector<int>& into) {
        const int x = i % w, y = i / w;
        for (int k : {x + 1 < w ? i + 1 : -1, x > 0 ? i - 1 : -1, y + 1 < h ? i + w : -1,
                      y > 0 ? i - w : -1})
            if (k >= 0 && known[static_cast<size_t>(k)] == 0) {
                known[static_cast<size_t>(k)] = 2;
                into.push_back(k);
            }
    };
    for (size_t i = 0; i < l.count(); ++i)
        if (known[i] == 1) {
            const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
            // Only a known pixel beside the hole has open neighbours.
            if ((x + 1 < w && !known[i + 1]) || (x > 0 && !known[i - 1]) ||
                (y + 1 < h && !known[i + w]) || (y > 0 && !known[i - w]))
                queueOpenAround(static_cast<int>(i), ring);
        }
    // A pixel within a patch's radius of the level's edge is matched by the
    // nearest patch centre's patch, and takes its pixel at the same offset.
    const auto centreOf = [&](int i) {
        return std::pair(std::clamp(i % w, kPatchRadius, w - 1 - kPatchRadius),
                         std::clamp(i / w, kPatchRadius, h - 1 - kPatchRadius));
    };
    // The known pixels of the patch at (tx, ty) against the source's, given up
    // once past limit; they are gathered once for all the sources.
    constexpr int kArea = kPatchSide * kPatchSide;
    int offsets[kArea], rowEnds[kPatchSide];
    float values[kArea * 3];
    const auto gather = [&](int tx, int ty) {
        int n = 0;
        for (int oy = -kPatchRadius; oy <= kPatchRadius; ++oy) {
            for (int ox = -kPatchRadius; ox <= kPatchRadius; ++ox) {
                const size_t t = static_cast<size_t>(ty + oy) * w + tx + ox;
                if (known[t] != 1) continue;
                offsets[n] = oy * w + ox;
                std::copy_n(&l.image.pixels[t * 3], 3, values + n * 3);
                ++n;
            }
            rowEnds[oy + kPatchRadius] = n;
        }
    };
    const auto distance = [&](int source, float limit) {
        float sum = 0;
        for (int row = 0, k = 0; row < kPatchSide && sum < limit; ++row)
            for (; k < rowEnds[row]; ++k) {
                const float* a = values + k * 3;
                const float* b = &l.image.pixels[static_cast<size_t>(source + offsets[k]) * 3];
                for (int c = 0; c < 3; ++c)
                    sum += (a[c] - b[c]) * (a[c] - b[c]);
            }
        return sum;
    };
    while (!ring.empty()) {
        for (int t : ring) {
            const auto [x, y] = centreOf(t);
            float bestCost = kNoCost;
            int best = -1;
            int gx = x, gy = y, reach = kGrowReach;
            if (guide) {
                const int g = (*guide)[static_cast<size_t>(y) * w + x];
                if (g == -1) continue;
                gx = g % w;
                gy = g / w;
                reach = guideReach;
            }
            gather(x, y);
            for (int sy = std::max(gy - reach, kPatchRadius);
                 sy <= std::min(gy + reach, h - 1 - kPatchRadius); ++sy)
                for (int sx = std::max(gx - reach, kPatchRadius);
                     sx <= std::min(gx + reach, w - 1 - kPatchRadius); ++sx) {
                    if (!l.sourceValid[static_cast<size_t>(sy) * w + sx]) continue;
                    const float d = distance(sy * w + sx, bestCost);
                    if (d < bestCost) {
                        bestCost = d;
                        best = sy * w + sx;
                    }
                }
            grown[static_cast<size_t>(t)] = best;
        }
        // The whole ring is matched against what was known before it.
        next.clear();
        for (int t : ring) {
            const int s = grown[static_cast<size_t>(t)];
            const auto [x, y] = centreOf(t);
            float* p = &l.image.pixels[static_cast<size_t>(t) * 3];
            if (s != -1)
                std::copy_n(&l.image.pixels[static_cast<size_t>(s + t - (y * w + x)) * 3], 3, p);
            else if (!guide)
                std::fill_n(p, 3, kOpenGrey);
            known[static_cast<size_t>(t)] = 1;
        }
        for (int t : ring)
            queueOpenAround(t, next);
        ring.swap(next);
    }
    if (!guide)
        for (size_t i = 0; i < l.count(); ++i)
            if (!known[i]) std::fill_n(&l.image.pixels[i * 3], 3, kOpenGrey);
}

// How far, in its own pixels, a finer level of a deep pyramid grows each
// patch's source from its coarser match.
constexpr int kRegrowReach = 1;

// A finer level's hole starts as the bilinear upsampling of the coarser result.
void fillFromCoarser(FillLevel& l, const FillLevel& coarser)
{
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            const size_t o = static_cast<size_t>(y) * l.width + x;
            if (l.mask[o])
                coarser.image.sample((x + 0.5) * 0.5 - 0.5, (y + 0.5) * 0.5 - 0.5,
                                     &l.image.pixels[o * 3]);
        }
    }
}

// Every target's first match: the coarser level's match scaled up where that
// is a valid source, otherwise a random source.
void firstMatches(FillLevel& l, const FillLevel* coarser, Generator& random)
{
    const size_t n = l.sources.size();
    for (int t : l.targets) {
        const int x = t % l.width, y = t / l.width;
        int m = -1;
        if (coarser) {
            // A patch within a patch's radius of the level's edge lies over
            // a coarser pixel that is no patch centre and has no match: it
            // takes the nearest centre's, moved by the same displacement,
            // where a random source would paste a piece of another place
            // along the edge.
            const int cx =
                std::min(std::max(x / 2, kPatchRadius), coarser->width - 1 - kPatchRadius);
            const int cy =
                std::min(std::max(y / 2, kPatchRadius), coarser->height - 1 - kPatchRadius);
            const int cm = coarser->inCentreRange(cx, cy)
                               ? coarser->match[static_cast<size_t>(cy) * coarser->width + cx]
                               : -1;
            if (cm != -1) {
                const int sx = std::min(x + 2 * (cm % coarser->width - cx), l.width - 1);
                const int sy = std::min(y + 2 * (cm / coarser->width - cy), l.height - 1);
                if (l.isSource(sx, sy)) m = sy * l.width + sx;
            }
        }
        if (m == -1) m = n >= 2 ? l.sources[random.draw() % n] : l.sources.front();
        l.match[t] = m;
    }
}

// Propagation from the neighbour on the side d, then random search around the
// match with radii halving from reach (the level's long side when 0) down to 1.
void improve(FillLevel& l, int t, int d, Generator& random, int reach = 0)
{
    const int w = l.width;
    const int x = t % w, y = t / w;
    int candidates[kMostCandidates];
    int n = 0;
    if (l.inCentreRange(x + d, y)) {
        const int nm = l.match[t + d];
        if (nm != -1) {
            const int cx = nm % w - d, cy = nm / w;
            if (l.isSource(cx, cy)) candidates[n++] = cy * w + cx;
        }
    }
    if (l.inCentreRange(x, y + d)) {
        const int nm = l.match[t + d * w];
        if (nm != -1) {
            const int cx = nm % w, cy = nm / w - d;
            if (l.isSource(cx, cy)) candidates[n++] = cy * w + cx;
        }
    }
    if (!l.along.empty())
        for (int e = 0; e < 2; ++e) {
            const int a = l.along[static_cast<size_t>(t) * 2 + e];
            if (a != -1) candidates[n++] = a;
        }
    consider(l, t, candidates, n);
    if (l.match[t] == -1) return;
    // The search centres on the match the neighbours left, so it waits for
    // them; its draws do not depend on what it finds.
    const int cx = l.match[t] % w, cy = l.match[t] / w;
    n = 0;
    for (int r = reach > 0 ? reach : std::max(w, l.height);; r /= 2) {
        const std::uint32_t span = 2u * static_cast<std::uint32_t>(r) + 1u;
        const int sx = cx - r + static_cast<int>(random.draw() % span);
        const int sy = cy - r + static_cast<int>(random.draw() % span);
        if (l.isSource(sx, sy)) candidates[n++] = sy * w + sx;
        if (r <= 1) break;
    }
    consider(l, t, candidates, n);
}

// Rows of targets that search beside one another: a band reads the rows
// beside it only where they belong to bands of the other parity, which wait
// for it, so the pass is the same however many threads run it.
constexpr int kBandRows = 16;

// One pass of improve over every target in the direction d, the bands of
// one parity at a time, each band in the order of its targets (d −1) or
// against it (d 1) with a generator of its own. Only for levels that do not
// count the copies of their sources, which every target would share.
void improveInBands(FillLevel& l, int d, std::uint32_t seed, int reach)
{
    const int bands = (l.height + kBandRows - 1) / kBandRows;
    // parallelRows runs few rows inline: each band stands for many.
    constexpr int kSpread = 64;
    for (int parity = 0; parity < 2; ++parity) {
        const int ofParity = (bands - parity + 1) / 2;
        parallelRows(ofParity * kSpread, [&](int first, int end) {
            for (int k = (first + kSpread - 1) / kSpread; k * kSpread < end; ++k) {
                const int band = 2 * k + parity;
                Generator random(seed ^ (static_cast<std::uint32_t>(band) * 0x85ebca6bu));
                const auto [begin, stop] =
                    targetsOfRows(l, band * kBandRows, std::min((band + 1) * kBandRows, l.height));
                if (d < 0)
                    for (size_t i = begin; i < stop; ++i)
                        improve(l, l.targets[i], -1, random, reach);
                else
                    for (size_t i = stop; i-- > begin;)
                        improve(l, l.targets[i], 1, random, reach);
            }
        });
    }
}

// Each matched patch votes its source pixels into the masked pixels it covers,
// weighted by how well it matches.
void vote(FillLevel& l, std::vector<float>& sums, std::vector<float>& weights)
{
    const int w = l.width;
    std::fill(sums.begin(), sums.end(), 0.0f);
    std::fill(weights.begin(), weights.end(), 0.0f);
    for (int t : l.targets) {
        const int s = l.match[t];
        if (s == -1) continue;
        const float weight = 1.0f / (1.0f + 4.0f * l.cost[t]);
        for (int oy = -kPatchRadius; oy <= kPatchRadius; ++oy) {
            for (int ox = -kPatchRadius; ox <= kPatchRadius; ++ox) {
                const size_t p = static_cast<size_t>(t + oy * w + ox);
                if (!l.mask[p]) continue;
                const size_t q = static_cast<size_t>(s + oy * w + ox);
                for (int c = 0; c < 3; ++c)
                    sums[p * 3 + c] += weight * l.image.pixels[q * 3 + c];
                weights[p] += weight;
            }
        }
    }
    for (size_t p = 0; p < l.count(); ++p) {
        if (!l.mask[p] || !(weights[p] > 0.0f)) continue;
        for (int c = 0; c < 3; ++c)
            l.image.pixels[p * 3 + c] = sums[p * 3 + c] / weights[p];
    }
}

// The vote of the finest levels: each masked pixel takes its value from the
// one matched patch covering it that matches best, not the mean of them all. Where the matches
// disagree by a pixel or two, as they do in fine texture and along an edge, a mean is a blur: the
// flat disc of a removal in rippled water, an edge gone soft. One patch's pixel keeps the detail.
void takeBestPatches(FillLevel& l)
{
    const int w = l.width, h = l.height;
    // Each masked pixel looks at the patches over it in the order of their
    // centres and keeps the first of the lowest cost, as one pass over the
    // targets in their order would: rows are taken on their own.
    std::vector<int> from(l.count(), -1);
    parallelRows(h, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t p = static_cast<size_t>(y) * w + x;
                if (!l.mask[p]) continue;
                float best = kNoCost;
                for (int oy = kPatchRadius; oy >= -kPatchRadius; --oy) {
                    const int ty = y - oy;
                    if (ty < kPatchRadius || ty > h - 1 - kPatchRadius) continue;
                    for (int ox = kPatchRadius; ox >= -kPatchRadius; --ox) {
                        const int tx = x - ox;
                        if (tx < kPatchRadius || tx > w - 1 - kPatchRadius) continue;
                        const size_t t = static_cast<size_t>(ty) * w + tx;
                        const int s = l.match[t];
                        if (s == -1 || !(l.cost[t] < best)) continue;
                        best = l.cost[t];
                        from[p] = s + oy * w + ox;
                    }
                }
            }
    });
    // Sources are whole patches outside the hole: no pixel read here changes.
    parallelRows(h, [&](int first, int end) {
        for (size_t p = static_cast<size_t>(first) * w; p < static_cast<size_t>(end) * w; ++p)
            if (from[p] != -1)
                std::copy_n(&l.image.pixels[static_cast<size_t>(from[p]) * 3], 3,
                            &l.image.pixels[p * 3]);
    });
}

// Each masked pixel whose own patch has a match takes the centre of that
// match: a finer level whose hole starts as its coarser level enlarged has
// none of the detail finer than the coarser level, and patches without it
// only match sources as plain; the matches themselves, scaled up, point at
// the detail.
void copyMatchedCentres(FillLevel& l)
{
    // Sources lie outside the hole, which alone is written.
    parallelRows(l.height, [&](int first, int end) {
        const auto [begin, stop] = targetsOfRows(l, first, end);
        for (size_t i = begin; i < stop; ++i) {
            const int t = l.targets[i];
            const int s = l.match[static_cast<size_t>(t)];
            if (s == -1 || !l.mask[static_cast<size_t>(t)]) continue;
            std::copy_n(&l.image.pixels[static_cast<size_t>(s) * 3], 3,
                        &l.image.pixels[static_cast<size_t>(t) * 3]);
        }
    });
}

// The coarsest level starts from the border's means, far from any patch of
// the picture: a few iterations leave it there, a lump of the means where an
// edge should run on; it is the smallest level, so it costs little to let its
// matches settle. That holds where it lies two levels or more below the
// finest; a shallower pyramid's coarsest level is a large part of its work,
// and the finest level's own iterations correct it.
constexpr int kCoarsestIterations = 40;
constexpr size_t kDeepPyramid = 3;

// The coarser levels of a deep pyramid over a hole this thick or more (its
// area over its outline: a disc's half radius) count the difference of two
// patches' means this much more than the rest: they place every structure,
// and in shape alone a boat's white rim over its dark hull matches a hill's
// ridge under the sky, a bud the edge of a petal, which the fill would paste
// there in their own colours.
constexpr float kThickHole = 16.0f;
constexpr float kToneWeight = 2.0f;

// Levels numbered this or more (0 is the finest) keep each pixel from its
// best patch, as the finest level does; the ones between take the mean.
constexpr size_t kFirstKeepingLevel = 3;

// The finest level starts from its coarser level's matches, which place every
// structure: one short search around them settles the detail. Searching the
// whole level again for each patch finds the plainest patches that match,
// whose pixels smooth the detail away.
constexpr int kFinestIterations = 1;
constexpr int kFinestReach = 8;

int iterationsOf(size_t level, bool coarsestOfDeep)
{
    if (coarsestOfDeep) return kCoarsestIterations;
    return level >= 2 ? 6 : level == 1 ? 5 : 4;
}

// The level's hole back into the image, decoded from sRGB.
void decodeHole(ImageBuffer& image, const FillLevel& l)
{
    parallelRows(l.height, [&](int first, int end) {
        for (size_t p = static_cast<size_t>(first) * l.width;
             p < static_cast<size_t>(end) * l.width; ++p) {
            if (!l.mask[p]) continue;
            for (int c = 0; c < 3; ++c)
                image.pixels[p * 3 + c] = srgbDecode(l.image.pixels[p * 3 + c]);
        }
    });
}

} // namespace

float openHoleGrey()
{
    return srgbDecode(kOpenGrey);
}

namespace detail
{

void fillKeepingField(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed,
                      FillField& field, const std::vector<std::uint8_t>* avoid)
{
    field = FillField();
    if (image.width < 1 || image.height < 1) return;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (mask.size() != count || image.pixels.size() != count * 3) return;
    if (std::none_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m != 0; })) return;
    // A hole over the whole picture has no pixel to take from: every level
    // would end in the grey of an open hole, at the cost of a full synthesis.
    if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m != 0; })) {
        std::fill(image.pixels.begin(), image.pixels.end(), openHoleGrey());
        return;
    }

    std::vector<FillLevel> levels;
    levels.push_back(firstLevel(image, mask));
    if (avoid && avoid->size() == count) levels.back().avoid = *avoid;
    while (levels.size() < kMaxLevels) {
        const FillLevel& last = levels.back();
        if (std::min(last.width, last.height) < kMinPyramidSide || !worthACoarserLevel(last)) break;
        FillLevel next = halved(last);
        if (levels.size() >= kDeepPyramid &&
            std::count_if(next.mask.begin(), next.mask.end(),
                          [](std::uint8_t m) { return m != 0; }) < kMinCoarsestHole)
            break;
        levels.push_back(std::move(next));
    }
    for (FillLevel& l : levels)
        listCentres(l);
    const FillLevel& first = levels.front();
    if (levels.size() >= kDeepPyramid &&
        detail::holeThickness(first.mask, first.width, first.height,
                              {0, 0, first.width - 1, first.height - 1},
                              static_cast<size_t>(first.holeCount)) >= kThickHole)
        for (size_t li = 1; li < levels.size(); ++li)
            levels[li].toneWeight = kToneWeight;

    Generator random(seed);
    std::vector<float> sums, weights;
    std::vector<int> grown;
    for (size_t li = levels.size(); li-- > 0;) {
        FillLevel& l = levels[li];
        const FillLevel* coarser = li + 1 < levels.size() ? &levels[li + 1] : nullptr;
        const bool coarsestOfDeep = !coarser && levels.size() >= kDeepPyramid;
        grown.clear();
        if (coarser)
            fillFromCoarser(l, *coarser);
        else if (coarsestOfDeep)
            growFromBorder(l, grown);
        else
            fillFromBorder(l);
        // The coarsest level places every structure; the finer ones, which
        // start from its matches, would only be drawn to the few plain
        // sources along the bands and lose the detail beside them.
        double ux = 0, uy = 0;
        if (!coarser && bandsRunAlong(l, ux, uy)) {
            fillAlongBands(l, ux, uy);
            findAlong(l, ux, uy);
        }
        l.match.assign(l.count(), -1);
        l.cost.assign(l.count(), kNoCost);
        if (l.sources.empty()) continue;

        firstMatches(l, coarser, random);
        if (coarser && levels.size() >= kDeepPyramid)
            growFromBorder(l, grown, &l.match, kRegrowReach);
        // A pixel the hole grew from a source starts matched to it.
        if (!grown.empty()) {
            for (int t : l.targets)
                if (grown[static_cast<size_t>(t)] != -1)
                    l.match[static_cast<size_t>(t)] = grown[static_cast<size_t>(t)];
        }
        // The coarsest level's hole is a few patches across, and what lies
        // along its edge, as the sky over a horizon, is in only a few patches
        // there: it must take them again and again. The finer levels count
        // the copies.
        if (coarser) {
            l.covers.assign(l.count(), 0);
            for (int t : l.targets)
                countCovers(l, l.match[static_cast<size_t>(t)], 1);
        }
        // The finest level keeps the detail of the pixels it takes: a mean of
        // the votes would smooth it away, iteration by iteration.
        const bool finest = li == 0 && coarser;
        if (finest) copyMatchedCentres(l);
        // The matches are measured once they and the pixels they are
        // measured against are all in place.
        measureMatches(l);
        // So do the coarsest level, which places every structure, and the
        // others down to level 3: a mean of patches a pixel apart blurs an
        // edge or a thin band into the tones beside it, and a texture into a
        // plain tone, and the iterations and the finer levels then settle on
        // sources as plain as the blur, sky over a building's corner, skin
        // over grey hair, calm water for rippled. Levels 1 and 2 still take
        // the mean: patches kept whole so near the finest level lay a few
        // pieces along an edge over and over, or a block of the near field
        // over a panorama's distance, which the finest level's short search
        // keeps.
        const bool keepsDetail = finest || !coarser || li >= kFirstKeepingLevel;
        sums.resize(l.count() * 3);
        weights.resize(l.count());
        const int iterations = finest ? kFinestIterations : iterationsOf(li, coarsestOfDeep);
        const int reach = finest ? kFinestReach : 0;
        for (int iteration = 0; iteration < iterations; ++iteration) {
            for (int t : l.targets)
                improve(l, t, -1, random, reach);
            for (auto t = l.targets.rbegin(); t != l.targets.rend(); ++t)
                improve(l, *t, 1, random, reach);
            if (keepsDetail)
                takeBestPatches(l);
            else
                vote(l, sums, weights);
            measureMatches(l);
        }
    }

    FillLevel& finest = levels.front();
    decodeHole(image, finest);
    field.width = finest.width;
    field.height = finest.height;
    field.encoded = std::move(finest.image.pixels);
    field.match = std::move(finest.match);
}

void carryOn(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed,
             int iterations, const LevelMap& map, FillField& field,
             const std::vector<std::uint8_t>* avoid)
{
    const int w = image.width, h = image.height;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (w < 1 || h < 1 || mask.size() != count || field.width < 1 || field.height < 1) return;
    // Encoded in bulk: a level here is as large as the photograph's own
    // pixels near the hole.
    FillLevel l;
    l.width = w;
    l.height = h;
    l.image = image;
    srgbEncodeTable().apply(l.image.pixels.data(), l.image.pixels.size());
    l.mask = mask;
    if (avoid && avoid->size() == count) l.avoid = *avoid;
    listCentres(l);
    const int cw = field.width, ch = field.height;
    const double sx = map.scaleX, sy = map.scaleY;
    const auto coarseX = [&](int x) { return (x + 0.5) * sx + map.offsetX; };
    const auto coarseY = [&](int y) { return (y + 0.5) * sy + map.offsetY; };
    // The hole starts as the coarser fill enlarged.
    ImageBuffer coarse;
    coarse.width = cw;
    coarse.height = ch;
    coarse.pixels = std::move(field.encoded);
    parallelRows(h, [&](int first, int end) {
        for (size_t p = static_cast<size_t>(first) * w; p < static_cast<size_t>(end) * w; ++p)
            if (l.mask[p])
                coarse.sample(coarseX(static_cast<int>(p % w)) - 0.5,
                              coarseY(static_cast<int>(p / w)) - 0.5, &l.image.pixels[p * 3]);
    });
    l.match.assign(count, -1);
    l.cost.assign(count, kNoCost);
    if (!l.sources.empty()) {
        // Each target takes its coarser pixel's match moved by the same
        // displacement, scaled; the neighbours' propagation mends the rest.
        Generator random(seed ^ 0x9e3779b9u);
        const size_t n = l.sources.size();
        for (int t : l.targets) {
            const int x = t % w, y = t / w;
            // As within the pyramid, the match of the nearest coarser patch centre.
            const int cx =
                std::min(std::max(static_cast<int>(std::floor(coarseX(x))), kPatchRadius),
                         cw - 1 - kPatchRadius);
            const int cy =
                std::min(std::max(static_cast<int>(std::floor(coarseY(y))), kPatchRadius),
                         ch - 1 - kPatchRadius);
            const int cm = cx >= 0 && cy >= 0 ? field.match[static_cast<size_t>(cy) * cw + cx] : -1;
            int m = -1;
            if (cm != -1) {
                const int mx = x + static_cast<int>(std::lround((cm % cw - cx) / sx));
                const int my = y + static_cast<int>(std::lround((cm / cw - cy) / sy));
                if (l.isSource(mx, my)) m = my * w + mx;
            }
            if (m == -1) m = n >= 2 ? l.sources[random.draw() % n] : l.sources.front();
            l.match[static_cast<size_t>(t)] = m;
        }
        copyMatchedCentres(l);
        measureMatches(l);
        // The coarser match is right to within the scale: the search looks
        // only a few pixels around it.
        const int reach = std::max(4, static_cast<int>(std::ceil(2 / std::min(sx, sy))));
        // A carried level is as large as the region near the hole: its
        // passes run in bands side by side.
        for (int iteration = 0; iteration < iterations; ++iteration) {
            const std::uint32_t pass = seed * 2654435761u + static_cast<std::uint32_t>(iteration);
            improveInBands(l, -1, pass ^ 0x27d4eb2fu, reach);
            improveInBands(l, 1, pass ^ 0x165667b1u, reach);
            takeBestPatches(l);
            measureMatches(l);
        }
    }
    decodeHole(image, l);
    field.width = w;
    field.height = h;
    field.encoded = std::move(l.image.pixels);
    field.match = std::move(l.match);
}

} // namespace detail

void detail::fillEvened(ImageBuffer& image, const std::vector<std::uint8_t>& mask,
                        std::uint32_t seed, FillField& field,
                        const std::vector<std::uint8_t>* avoid)
{
    fillKeepingField(image, mask, seed, field, avoid);
    evenLight(image, mask, field);
}

void fill(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed)
{
    detail::FillField field;
    detail::fillEvened(image, mask, seed, field);
}

} // namespace brevo::heal
