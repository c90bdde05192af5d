// A removal's region: its hole synthesised (reduced when large, then carried on
// to the region's own size near the hole) and blended back into the picture.
#include "detail/healwork.h"

#include "detail/holefield.h"
#include "foundation.h"
#include "heal.h"

#include <atomic>
#include <functional>
#include <limits>

namespace brevo::heal::detail
{

namespace
{

// The mask of the part within of a region (width pixels a row) as a level of
// lw × lh pixels sees it: a level pixel is masked when the hole comes near its
// sample, u region pixels apart, so thin strokes are not lost in a reduction.
std::vector<std::uint8_t> maskOfLevel(const std::vector<std::uint8_t>& mask, int width, int height,
                                      const Rect& within, int lw, int lh, int u)
{
    std::vector<std::uint8_t> out(static_cast<size_t>(lw) * lh, 0);
    if (u == 0 && lw == within.width() && lh == within.height()) {
        for (int j = 0; j < lh; ++j)
            std::copy_n(mask.begin() + static_cast<std::ptrdiff_t>(within.top + j) * width +
                            within.left,
                        lw, out.begin() + static_cast<std::ptrdiff_t>(j) * lw);
        return out;
    }
    // The probes around each sample, clamped to the region: three columns and
    // three rows apart by u, or the sample alone; each column's are found once.
    const int probes = u > 0 ? 3 : 1;
    const int ww = within.width(), wh = within.height();
    std::vector<int> columns(static_cast<size_t>(lw) * probes);
    for (int i = 0; i < lw; ++i) {
        const int cx = within.left + std::min(static_cast<int>((i + 0.5) * ww / lw), ww - 1);
        for (int k = 0; k < probes; ++k)
            columns[static_cast<size_t>(i) * probes + k] =
                std::clamp(cx + (probes > 1 ? (k - 1) * u : 0), 0, width - 1);
    }
    for (int j = 0; j < lh; ++j) {
        const int cy = within.top + std::min(static_cast<int>((j + 0.5) * wh / lh), wh - 1);
        const std::uint8_t* rows[3];
        for (int k = 0; k < probes; ++k)
            rows[k] = mask.data() + static_cast<size_t>(std::clamp(
                                        cy + (probes > 1 ? (k - 1) * u : 0), 0, height - 1)) *
                                        width;
        std::uint8_t* o = out.data() + static_cast<size_t>(j) * lw;
        for (int i = 0; i < lw; ++i) {
            const int* c = columns.data() + static_cast<size_t>(i) * probes;
            std::uint8_t any = 0;
            for (int r = 0; r < probes; ++r)
                for (int k = 0; k < probes; ++k)
                    any |= rows[r][c[k]];
            o[i] = any ? 1 : 0;
        }
    }
    return out;
}

ImageBuffer cropOf(const ImageBuffer& image, const Rect& r)
{
    ImageBuffer out(r.width(), r.height());
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(image.pixels.data() +
                        (static_cast<size_t>(r.top + y) * image.width + r.left) * 3,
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

// Searches on each level the fill is carried on to; the photograph's own size,
// the largest, settles with one.
constexpr int kCarryIterations = 2;
constexpr int kFullSizeIterations = 1;

} // namespace

// The box of the masked pixels of a w × h mask and how many there are.
Rect holeBox(const std::vector<std::uint8_t>& mask, int w, int h, size_t* count)
{
    Rect box{w, h, -1, -1};
    *count = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = mask.data() + static_cast<size_t>(y) * w;
        size_t inRow = 0;
        for (int x = 0; x < w; ++x)
            inRow += row[x] ? 1 : 0;
        if (inRow == 0) continue;
        *count += inRow;
        int first = 0, last = w - 1;
        while (!row[first])
            ++first;
        while (!row[last])
            --last;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
        box.top = std::min(box.top, y);
        box.bottom = y;
    }
    return box;
}

float holeThickness(const std::vector<std::uint8_t>& mask, int w, int h, const Rect& box,
                    size_t holes)
{
    std::atomic<size_t> rim{0};
    overRows(box.width(), box.height(), [&](int first, int end) {
        size_t n = 0;
        for (int y = box.top + first; y < box.top + end; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const size_t p = static_cast<size_t>(y) * w + x;
                if (mask[p] && ((x > 0 && !mask[p - 1]) || (x + 1 < w && !mask[p + 1]) ||
                                (y > 0 && !mask[p - w]) || (y + 1 < h && !mask[p + w])))
                    ++n;
            }
        rim += n;
    });
    return rim > 0 ? static_cast<float>(holes) / static_cast<float>(rim.load()) : 0.0f;
}

// How deep inside the hole each of its pixels lies: the fewest steps to a
// pixel outside it, across or diagonally, up to rings (0 outside the hole,
// rings + 1 deeper), over the hole's box. The region's own border is no edge
// of the hole: there the picture ends. A step count is the larger of the
// distances across and down, so each row first finds how far along it the
// nearest pixel outside lies, and each pixel takes the nearest of the rows
// within rings of it.
std::vector<std::uint8_t> depthInHole(const std::vector<std::uint8_t>& mask, int w, int h,
                                      const Rect& hole, int rings)
{
    const int deep = rings + 1;
    std::vector<std::uint8_t> depth(mask.size(), 0);
    for (int y = hole.top; y <= hole.bottom; ++y)
        for (int x = hole.left; x <= hole.right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            depth[i] = mask[i] ? static_cast<std::uint8_t>(deep) : 0;
        }
    if (rings < 1 || hole.empty()) return depth;
    // Pixels more than rings from the box have no say in it.
    const int left = std::max(hole.left - deep, 0), right = std::min(hole.right + deep, w - 1);
    const int top = std::max(hole.top - deep, 0), bottom = std::min(hole.bottom + deep, h - 1);
    const int bw = right - left + 1;
    std::vector<std::uint8_t> along(static_cast<size_t>(bottom - top + 1) * bw);
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* m = mask.data() + static_cast<size_t>(y) * w + left;
        std::uint8_t* a = along.data() + static_cast<size_t>(y - top) * bw;
        int d = deep;
        for (int x = 0; x < bw; ++x) {
            d = m[x] ? std::min(d + 1, deep) : 0;
            a[x] = static_cast<std::uint8_t>(d);
        }
        d = deep;
        for (int x = bw - 1; x >= 0; --x) {
            d = m[x] ? std::min(d + 1, deep) : 0;
            a[x] = static_cast<std::uint8_t>(std::min<int>(a[x], d));
        }
    }
    const int bx = hole.left - left, boxWidth = hole.width();
    for (int y = hole.top; y <= hole.bottom; ++y) {
        std::uint8_t* out = depth.data() + static_cast<size_t>(y) * w + hole.left;
        for (int dy = -rings; dy <= rings; ++dy) {
            const int yy = y + dy;
            if (yy < top || yy > bottom) continue;
            const auto step = static_cast<std::uint8_t>(std::abs(dy));
            const std::uint8_t* a = along.data() + static_cast<size_t>(yy - top) * bw + bx;
            for (int x = 0; x < boxWidth; ++x)
                out[x] = std::min(out[x], std::max(step, a[x]));
        }
    }
    return depth;
}

namespace
{

// A region's fill at the finest level it was searched at: the level, its
// mask, the part of the region it shows and its matches.
struct SearchedLevel {
    ImageBuffer level;
    std::vector<std::uint8_t> mask;
    Rect at;
    detail::FillField field;
};

// What the levels search in: the region, its hole and the pixels kept from
// the fill's sources, each width × height.
struct LevelSource {
    const ImageBuffer& region;
    const std::vector<std::uint8_t>& mask;
    const std::vector<std::uint8_t>* avoid; // null for none
    int width, height;
    std::uint32_t seed;
};

// The region reduced to side pixels on its long side, filled.
SearchedLevel coarseLevel(const LevelSource& from, int side)
{
    const int width = from.width, height = from.height;
    const double s = static_cast<double>(side) / std::max(width, height);
    const int a = std::max(static_cast<int>(roundHalfAway(s * width)), kMinFillSide);
    const int b = std::max(static_cast<int>(roundHalfAway(s * height)), kMinFillSide);
    const Rect whole{0, 0, width - 1, height - 1};
    SearchedLevel out{from.region.scaledToFit(std::max(a, b)), {}, whole, {}};
    const int u = static_cast<int>(1.0 / s);
    out.mask = maskOfLevel(from.mask, width, height, whole, out.level.width, out.level.height, u);
    const std::vector<std::uint8_t> coarseAvoid =
        from.avoid
            ? maskOfLevel(*from.avoid, width, height, whole, out.level.width, out.level.height, u)
            : std::vector<std::uint8_t>();
    detail::fillKeepingField(out.level, out.mask, from.seed, out.field,
                             from.avoid ? &coarseAvoid : nullptr);
    return out;
}

// The fill carried on from the level before to the part window of the region
// at levelSide pixels on the region's long side, searched again there.
SearchedLevel carriedLevel(const LevelSource& from, SearchedLevel before, const Rect& window,
                           int levelSide, std::uint32_t step)
{
    const int width = from.width, height = from.height;
    const int longSide = std::max(width, height);
    const int ww = window.width(), wh = window.height();
    ImageBuffer next = cropOf(from.region, window);
    std::vector<std::uint8_t> nextMask, nextAvoid;
    if (levelSide < longSide) {
        const double f = static_cast<double>(levelSide) / longSide;
        next = next.scaledToFit(
            std::max(static_cast<int>(roundHalfAway(std::max(ww, wh) * f)), kMinFillSide));
        nextMask = maskOfLevel(from.mask, width, height, window, next.width, next.height,
                               static_cast<int>(1.0 / f));
        if (from.avoid)
            nextAvoid = maskOfLevel(*from.avoid, width, height, window, next.width, next.height,
                                    static_cast<int>(1.0 / f));
    } else {
        nextMask = maskOfLevel(from.mask, width, height, window, ww, wh, 0);
        if (from.avoid) nextAvoid = maskOfLevel(*from.avoid, width, height, window, ww, wh, 0);
    }
    const ImageBuffer& level = before.level;
    const Rect& at = before.at;
    const detail::LevelMap map{
        static_cast<double>(ww) / next.width * level.width / at.width(),
        static_cast<double>(wh) / next.height * level.height / at.height(),
        static_cast<double>(window.left - at.left) * level.width / at.width(),
        static_cast<double>(window.top - at.top) * level.height / at.height()};
    detail::carryOn(next, nextMask, from.seed + step,
                    levelSide < longSide ? kCarryIterations : kFullSizeIterations, map,
                    before.field, from.avoid ? &nextAvoid : nullptr);
    return {std::move(next), std::move(nextMask), window, std::move(before.field)};
}

// The region's hole searched reduced, then carried on, doubling the size each
// level, to finish pixels near the hole.
SearchedLevel searchedLevels(const LevelSource& from, int side, int finish)
{
    const int longSide = std::max(from.width, from.height);
    SearchedLevel searched = coarseLevel(from, side);
    int levelSide = std::max(searched.level.width, searched.level.height);
    const Rect window = searched.field.width > 0
                            ? carriedWindow(searched.field, searched.mask, from.width, from.height)
                            : Rect{};
    // Short of the region's own size, a level less than twice the one before
    // adds little detail for its passes over the region. A finish so near the
    // region's own size that the full size, searched once, costs no more than
    // the finish searched twice goes on to the full size: a fill enlarged from
    // the level is a soft block in a field of grass.
    const bool near = static_cast<double>(finish) * finish * kCarryIterations >=
                      static_cast<double>(longSide) * longSide * kFullSizeIterations;
    const int target = near                                          ? longSide
                       : finish < longSide && finish < 2 * levelSide ? levelSide
                                                                     : std::min(finish, longSide);
    for (std::uint32_t step = 1; !window.empty() && levelSide < target; ++step) {
        // The same holds for each later step: the copies take the rest.
        if (step > 1 && target < longSide && target < 2 * levelSide) break;
        levelSide = std::min(levelSide * 2, target);
        searched = carriedLevel(from, std::move(searched), window, levelSide, step);
    }
    return searched;
}

constexpr int kNoCopy = std::numeric_limits<int>::min();

// Where the region's pixels in the hole's box copy theirs from: under each
// column and row of the box, the level pixel whose match it takes (the
// nearest patch centre's, by the level's edge, where no patch is centred, as
// the levels carry matches on); the level's pixels those and their taps read;
// and per level pixel there, how far off at the region's size its match lies
// (kNoCopy across for none).
struct CopyMap {
    std::vector<int> levelColumn, levelRow;
    Rect under;
    std::vector<int> moveX, moveY;
};

CopyMap copyMapOf(const SearchedLevel& searched, const Rect& box, const std::vector<Tap>& columns,
                  const std::vector<Tap>& rows, int width, int height)
{
    const ImageBuffer& level = searched.level;
    const Rect& at = searched.at;
    const double sx = static_cast<double>(level.width) / at.width();
    const double sy = static_cast<double>(level.height) / at.height();
    CopyMap m{std::vector<int>(static_cast<size_t>(width)),
              std::vector<int>(static_cast<size_t>(height)),
              {},
              {},
              {}};
    for (int x = box.left; x <= box.right; ++x)
        m.levelColumn[static_cast<size_t>(x)] =
            std::clamp(static_cast<int>(std::floor((x - at.left + 0.5) * sx)), kPatchRadius,
                       level.width - 1 - kPatchRadius);
    for (int y = box.top; y <= box.bottom; ++y)
        m.levelRow[static_cast<size_t>(y)] =
            std::clamp(static_cast<int>(std::floor((y - at.top + 0.5) * sy)), kPatchRadius,
                       level.height - 1 - kPatchRadius);
    m.under = {
        std::min(columns[static_cast<size_t>(box.left)].a,
                 m.levelColumn[static_cast<size_t>(box.left)]),
        std::min(rows[static_cast<size_t>(box.top)].a, m.levelRow[static_cast<size_t>(box.top)]),
        std::max(columns[static_cast<size_t>(box.right)].b,
                 m.levelColumn[static_cast<size_t>(box.right)]),
        std::max(rows[static_cast<size_t>(box.bottom)].b,
                 m.levelRow[static_cast<size_t>(box.bottom)])};
    const Rect& under = m.under;
    const int uw = under.width();
    m.moveX.assign(static_cast<size_t>(uw) * under.height(), kNoCopy);
    m.moveY.assign(m.moveX.size(), 0);
    overRows(uw, under.height(), [&](int first, int end) {
        for (int ly = under.top + first; ly < under.top + end; ++ly)
            for (int lx = under.left; lx <= under.right; ++lx) {
                const int match = searched.field.match[static_cast<size_t>(ly) * level.width + lx];
                if (match < 0) continue;
                const int my = rowOf(match, level.width), mx = match - my * level.width;
                const size_t u = static_cast<size_t>(ly - under.top) * uw + (lx - under.left);
                m.moveX[u] = static_cast<int>(std::lround((mx - lx) / sx));
                m.moveY[u] = static_cast<int>(std::lround((my - ly) / sy));
            }
    });
    return m;
}

// The level's light evened in place; what the evening changed on its hole
// within under, kept when copies are carried on from it (empty otherwise, or
// when it changed nothing).
std::vector<float> evenedLevel(SearchedLevel& searched, const Rect& under, bool copies)
{
    ImageBuffer& level = searched.level;
    const std::vector<std::uint8_t>& mask = searched.mask;
    const int uw = under.width();
    std::vector<float> evened;
    const auto overUnder = [&](const auto& body) {
        overRows(uw, under.height(), [&](int first, int end) {
            for (int j = under.top + first; j < under.top + end; ++j)
                for (int i = under.left; i <= under.right; ++i)
                    if (mask[static_cast<size_t>(j) * level.width + i])
                        body(pixelAt(level, i, j),
                             evened.data() +
                                 (static_cast<size_t>(j - under.top) * uw + (i - under.left)) * 3);
        });
    };
    // Only its hole's pixels are kept first.
    if (copies) {
        evened.assign(static_cast<size_t>(uw) * under.height() * 3, 0.0f);
        overUnder([](const float* v, float* d) { std::copy_n(v, 3, d); });
    }
    const bool changed = evenLight(level, mask, searched.field);
    if (copies && changed)
        overUnder([](const float* v, float* d) {
            for (int k = 0; k < 3; ++k)
                d[k] = v[k] - d[k];
        });
    if (copies && !changed) std::vector<float>().swap(evened);
    return evened;
}

// A level much smaller than the hole's box has each of its rows sampled
// across for many rows of the box: that is done once a level row.
std::vector<float> rowsSampledAcross(const ImageBuffer& level, const Rect& box,
                                     const std::vector<Tap>& columns)
{
    const int bw = box.width();
    const size_t stride = static_cast<size_t>(level.width) * 3;
    std::vector<float> across(static_cast<size_t>(level.height) * bw * 3);
    for (int j = 0; j < level.height; ++j) {
        const float* line = level.pixels.data() + static_cast<size_t>(j) * stride;
        float* o = across.data() + static_cast<size_t>(j) * bw * 3;
        for (int x = box.left; x <= box.right; ++x, o += 3) {
            const Tap& c = columns[static_cast<size_t>(x)];
            for (int k = 0; k < 3; ++k)
                o[k] = line[c.a * 3 + k] + (line[c.b * 3 + k] - line[c.a * 3 + k]) * c.t;
        }
    }
    return across;
}

// What the hole's pixels are written from.
struct WriteBack {
    const SearchedLevel& searched;
    const std::vector<std::uint8_t>& mask; // the region's
    int width, height;
    const std::vector<Tap>& columns;
    const std::vector<Tap>& rows;
    const Rect& box;
    bool full, copies;
    const CopyMap& copyMap;
    const std::vector<float>& evened;
    const std::vector<float>& across;
    std::vector<int>* sources;
};

// The region's own pixel that the match of the level pixel under (x, y)
// points to, moved as far at the region's size, with the light the evening
// gave there; false beyond the region or onto the hole.
bool copiedPixel(const WriteBack& wb, const ImageBuffer& region, int x, int y, const Tap& c,
                 const Tap& r, float* o)
{
    const CopyMap& m = wb.copyMap;
    const Rect& under = m.under;
    const int uw = under.width(), width = wb.width;
    const size_t u = static_cast<size_t>(m.levelRow[static_cast<size_t>(y)] - under.top) * uw +
                     (m.levelColumn[static_cast<size_t>(x)] - under.left);
    if (m.moveX[u] == kNoCopy) return false;
    const int fx = x + m.moveX[u], fy = y + m.moveY[u];
    if (fx < 0 || fy < 0 || fx >= width || fy >= wb.height ||
        wb.mask[static_cast<size_t>(fy) * width + fx])
        return false;
    if (wb.sources) (*wb.sources)[static_cast<size_t>(y) * width + x] = fy * width + fx;
    const float* from = region.pixels.data() + (static_cast<size_t>(fy) * region.width + fx) * 3;
    if (wb.evened.empty()) {
        std::copy_n(from, 3, o);
        return true;
    }
    const size_t upper = static_cast<size_t>(r.a - under.top) * uw;
    const size_t lower = static_cast<size_t>(r.b - under.top) * uw;
    const size_t left = static_cast<size_t>(c.a - under.left);
    const size_t right = static_cast<size_t>(c.b - under.left);
    const float* d00 = wb.evened.data() + (upper + left) * 3;
    const float* d10 = wb.evened.data() + (upper + right) * 3;
    const float* d01 = wb.evened.data() + (lower + left) * 3;
    const float* d11 = wb.evened.data() + (lower + right) * 3;
    for (int k = 0; k < 3; ++k) {
        const float top = d00[k] + (d10[k] - d00[k]) * c.t;
        const float bottom = d01[k] + (d11[k] - d01[k]) * c.t;
        o[k] = std::max(from[k] + top + (bottom - top) * r.t, 0.0f);
    }
    return true;
}

// A hole pixel of the level at the region's own size: the level's pixel, and
// where it came from.
void takenWhole(const WriteBack& wb, int x, int y, float* o)
{
    const SearchedLevel& s = wb.searched;
    const ImageBuffer& level = s.level;
    const Rect& at = s.at;
    const int width = wb.width;
    std::copy_n(level.pixels.data() +
                    (static_cast<size_t>(y - at.top) * level.width + (x - at.left)) * 3,
                3, o);
    if (!wb.sources) return;
    const int match =
        s.field.width != level.width
            ? -1
            : s.field.match[static_cast<size_t>(y - at.top) * level.width + (x - at.left)];
    const int my = match < 0 ? 0 : rowOf(match, level.width);
    const int from = (my + at.top) * width + match - my * level.width + at.left;
    (*wb.sources)[static_cast<size_t>(y) * width + x] =
        match < 0 || wb.mask[static_cast<size_t>(from)] ? -1 : from;
}

// One row of the hole's box written back into the region.
void writtenRow(const WriteBack& wb, ImageBuffer& region, int y)
{
    const ImageBuffer& level = wb.searched.level;
    const size_t stride = static_cast<size_t>(level.width) * 3;
    const int width = wb.width, bw = wb.box.width();
    const std::uint8_t* m = wb.mask.data() + static_cast<size_t>(y) * width;
    const Tap& r = wb.rows[static_cast<size_t>(y)];
    const float* upper = level.pixels.data() + static_cast<size_t>(r.a) * stride;
    const float* lower = level.pixels.data() + static_cast<size_t>(r.b) * stride;
    const bool sampledAcross = !wb.across.empty();
    const float* top =
        sampledAcross ? wb.across.data() + static_cast<size_t>(r.a) * bw * 3 : nullptr;
    const float* bottom =
        sampledAcross ? wb.across.data() + static_cast<size_t>(r.b) * bw * 3 : nullptr;
    for (int x = wb.box.left; x <= wb.box.right; ++x) {
        const size_t bx = static_cast<size_t>(x - wb.box.left) * 3;
        if (!m[x]) continue;
        float* o = pixelAt(region, x, y);
        if (!sampledAcross && wb.full) {
            takenWhole(wb, x, y, o);
            continue;
        }
        const Tap& c = wb.columns[static_cast<size_t>(x)];
        if (wb.copies && copiedPixel(wb, region, x, y, c, r, o)) continue;
        if (wb.sources) (*wb.sources)[static_cast<size_t>(y) * width + x] = -1;
        if (sampledAcross) {
            for (int k = 0; k < 3; ++k)
                o[k] = top[bx + k] + (bottom[bx + k] - top[bx + k]) * r.t;
            continue;
        }
        const float* p00 = upper + c.a * 3;
        const float* p10 = upper + c.b * 3;
        const float* p01 = lower + c.a * 3;
        const float* p11 = lower + c.b * 3;
        for (int k = 0; k < 3; ++k) {
            const float t = p00[k] + (p10[k] - p00[k]) * c.t;
            const float b = p01[k] + (p11[k] - p01[k]) * c.t;
            o[k] = t + (b - t) * r.t;
        }
    }
}

} // namespace

// Fills the masked pixels of a region reduced to side pixels on its long side,
// then carries the fill on, doubling the size each level, to finish pixels
// (the region's own size at most) near the hole, so that the fill has the
// detail of its surroundings there. What is left to the region's own size is
// taken unsearched: each pixel copies the region's own pixel that its level
// pixel's match points to, with the light the level's evening gave it there.
void fillReduced(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
                 std::uint32_t seed, int side, int finish, std::vector<int>* sources,
                 const std::vector<std::uint8_t>* avoid)
{
    const bool avoids = avoid && avoid->size() == mask.size();
    SearchedLevel searched =
        searchedLevels({region, mask, avoids ? avoid : nullptr, width, height, seed}, side, finish);
    const ImageBuffer& level = searched.level;
    const Rect& at = searched.at;
    const bool full = level.width == at.width() && level.height == at.height();
    // The bilinear samples of each column and row, found once.
    const std::vector<Tap> columns =
        bilinearTaps(static_cast<double>(level.width) / at.width(), at.left, width, level.width);
    const std::vector<Tap> rows =
        bilinearTaps(static_cast<double>(level.height) / at.height(), at.top, height, level.height);
    size_t holes = 0;
    const Rect box = holeBox(mask, width, height, &holes);
    // A level pixel's match, moved as far at the region's size, points to the
    // region's own pixel there: a fill enlarged from the level would be a soft
    // disc in sharp surroundings. Beyond the region, or onto the hole, the
    // level's bilinear sample stands.
    const bool copies =
        !full && searched.field.width == level.width && searched.field.height == level.height;
    const CopyMap copyMap =
        copies ? copyMapOf(searched, box, columns, rows, width, height) : CopyMap{};
    const std::vector<float> evened = evenedLevel(searched, copyMap.under, copies);
    const std::vector<float> across = !full && box.height() >= 4 * level.height
                                          ? rowsSampledAcross(level, box, columns)
                                          : std::vector<float>();
    const WriteBack wb{searched, mask,   width,   height, columns, rows,   box,
                       full,     copies, copyMap, evened, across,  sources};
    // Each masked pixel costs about as much as a pass over a dozen others.
    const RowBody writeBack = [&](int first, int end) {
        for (int y = box.top + first; y < box.top + end; ++y)
            writtenRow(wb, region, y);
    };
    if (holes * 16 < kSerialPixels)
        writeBack(0, box.height());
    else
        parallelRows(box.height(), writeBack);
}

namespace
{

// Traces a hole's fill into where the picture's pixels came from: each pixel
// of the hole written mostly from the fill comes from where the fill took
// it (taken, per pixel of the region), which lies outside the hole.
void traceFill(const RemovalHole& found, const std::vector<std::uint8_t>& depth, int rings,
               const std::vector<int>& taken, Traced& traced)
{
    const int pictureWidth = traced.width;
    const Rect& region = found.region;
    const Rect& hole = found.box;
    const int w = region.width();
    const float step = 1.0f / static_cast<float>(rings + 1);
    std::vector<int>& sources = traced.from;
    std::vector<std::uint8_t>& removed = traced.removed;
    const int pictureHeight = static_cast<int>(sources.size() / pictureWidth);
    const auto atPicture = [&](int x, int y) {
        return static_cast<size_t>(region.top + y) * pictureWidth + region.left + x;
    };
    overRows(hole.width(), hole.height(), [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y)
            for (int x = hole.left; x <= hole.right; ++x)
                if (depth[static_cast<size_t>(y) * w + x]) removed[atPicture(x, y)] = 1;
    });
    // Beside a hole, a pixel of the picture made smaller may stand for
    // full-size pixels in it: one that is still its own is copied from no more.
    const auto byHole = [&](int px, int py) {
        for (int j = std::max(py - 1, 0); j <= std::min(py + 1, pictureHeight - 1); ++j)
            for (int i = std::max(px - 1, 0); i <= std::min(px + 1, pictureWidth - 1); ++i)
                if (removed[static_cast<size_t>(j) * pictureWidth + i]) return true;
        return false;
    };
    overRows(hole.width(), hole.height(), [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y)
            for (int x = hole.left; x <= hole.right; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (!depth[i] || depth[i] * step < 0.5f) continue;
                const int from = taken[i];
                if (from < 0) {
                    sources[atPicture(x, y)] = -1;
                    continue;
                }
                const int fy = rowOf(from, w), fx = from - fy * w;
                const size_t source = atPicture(fx, fy);
                const int origin = sources[source];
                sources[atPicture(x, y)] = static_cast<size_t>(origin) == source &&
                                                   byHole(region.left + fx, region.top + fy)
                                               ? -1
                                               : origin;
            }
    });
}

// A region wholly masked has nothing to take from: the fill could only give
// it the grey of an open hole, at whatever size it ran.
void greyRegion(ImageBuffer& result, const Rect& region, Traced* traced)
{
    const float grey = openHoleGrey();
    const int w = region.width();
    overRows(w, region.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            std::fill_n(pixelAt(result, region.left, region.top + y), static_cast<size_t>(w) * 3,
                        grey);
            if (!traced) continue;
            const std::ptrdiff_t at =
                static_cast<std::ptrdiff_t>(region.top + y) * result.width + region.left;
            std::fill_n(traced->from.begin() + at, w, -1);
            std::fill_n(traced->removed.begin() + at, w, std::uint8_t(1));
        }
    });
}

// Where a fill at the region's own size took each masked pixel, from its
// field: -1 for one it took from no pixel outside the hole.
void takenFrom(const FillField& field, const RemovalHole& found, std::vector<int>& taken)
{
    const std::vector<std::uint8_t>& mask = found.mask;
    const Rect& hole = found.box;
    const int w = found.region.width();
    const bool matched = field.match.size() == mask.size();
    overRows(hole.width(), hole.height(), [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y)
            for (int x = hole.left; x <= hole.right; ++x) {
                const size_t p = static_cast<size_t>(y) * w + x;
                if (!mask[p]) continue;
                const int match = matched ? field.match[p] : -1;
                taken[p] = match < 0 || mask[static_cast<size_t>(match)] ? -1 : match;
            }
    });
}

// The region of result copied out, its fill made there, and blended back
// into the hole over its outermost rings (depth, rings + 1 deep).
void fillAside(ImageBuffer& result, const RemovalHole& found,
               const std::vector<std::uint8_t>& depth, int rings,
               const std::function<void(ImageBuffer&)>& fillWithin)
{
    const Rect& region = found.region;
    const Rect& hole = found.box;
    const int w = region.width(), h = region.height();
    const float step = 1.0f / static_cast<float>(rings + 1);
    // A large region's room is made on huge pages by every thread at once:
    // made a page at a time as it is first written, it costs more than the copy.
    ImageBuffer roi;
    roi.width = w;
    roi.height = h;
    const size_t floats = static_cast<size_t>(w) * h * 3;
    reserveOnHugePages(roi.pixels, floats);
    roi.pixels.resize(floats);
    overRows(w, h, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::copy_n(pixelAt(result, region.left, region.top + y), static_cast<size_t>(w) * 3,
                        pixelAt(roi, 0, y));
    });
    fillWithin(roi);
    // Only the hole's box is written.
    overRows(hole.width(), hole.height(), [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y) {
            const std::uint8_t* d = depth.data() + static_cast<size_t>(y) * w;
            const float* from = pixelAt(roi, 0, y);
            float* to = pixelAt(result, region.left, region.top + y);
            for (int x = hole.left; x <= hole.right; ++x) {
                if (!d[x]) continue;
                const float t = std::min(1.0f, d[x] * step);
                for (int c = 0; c < 3; ++c)
                    to[x * 3 + c] = t >= 1.0f
                                        ? from[x * 3 + c]
                                        : to[x * 3 + c] + (from[x * 3 + c] - to[x * 3 + c]) * t;
            }
        }
    });
}

// The whole picture filled where it lies, its outermost rings kept first to
// blend with.
void fillInPlace(ImageBuffer& result, const RemovalHole& found,
                 const std::vector<std::uint8_t>& depth, int rings,
                 const std::function<void(ImageBuffer&)>& fillWithin)
{
    const Rect& hole = found.box;
    const int w = found.region.width();
    const float step = 1.0f / static_cast<float>(rings + 1);
    std::vector<size_t> ring;
    for (int y = hole.top; y <= hole.bottom; ++y)
        for (int x = hole.left; x <= hole.right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (depth[i] && depth[i] <= rings) ring.push_back(i);
        }
    std::vector<float> before(ring.size() * 3);
    for (size_t k = 0; k < ring.size(); ++k)
        std::copy_n(result.pixels.data() + ring[k] * 3, 3, before.data() + k * 3);
    fillWithin(result);
    for (size_t k = 0; k < ring.size(); ++k) {
        const float t = depth[ring[k]] * step;
        float* v = result.pixels.data() + ring[k] * 3;
        for (int c = 0; c < 3; ++c)
            v[c] = before[k * 3 + c] + (v[c] - before[k * 3 + c]) * t;
    }
}

} // namespace

RemovalHole holeOf(const Rect& region, std::vector<std::uint8_t>&& mask,
                   const std::vector<std::uint8_t>* earlier, int heldWidth)
{
    RemovalHole hole;
    hole.region = region;
    hole.mask = std::move(mask);
    hole.box = holeBox(hole.mask, region.width(), region.height(), &hole.count);
    if (!earlier || earlier->empty()) return hole;
    const int w = region.width();
    hole.avoid.assign(hole.mask.size(), 0);
    bool any = false;
    for (int y = 0; y < region.height(); ++y) {
        const std::uint8_t* from =
            earlier->data() + static_cast<size_t>(region.top + y) * heldWidth + region.left;
        std::uint8_t* to = hole.avoid.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            to[x] = from[x] && !hole.mask[static_cast<size_t>(y) * w + x] ? 1 : 0;
            any |= to[x] != 0;
        }
    }
    if (!any) hole.avoid.clear();
    return hole;
}

// Fills the masked pixels of the hole inside result and writes only them
// back, blending the fill into the picture over the outermost feather rings
// of the hole so that its outline leaves no seam. share below 1 fills it
// smaller by that share of the side it is filled at; finish is the share of
// its own size that the fill is carried on to.
void fillRegion(ImageBuffer& result, std::uint32_t seed, const FillShares& shares,
                const RemovalHole& found, Traced* traced)
{
    const int feather = std::max(shares.feather, 0);
    const Rect& region = found.region;
    const std::vector<std::uint8_t>& mask = found.mask;
    const int w = region.width(), h = region.height();
    if (found.count == 0) return;
    if (found.count == mask.size()) return greyRegion(result, region, traced);
    const int longSide = std::max(w, h);
    const int side = std::max(static_cast<int>(roundHalfAway(std::min(longSide, kMaxFillSide) *
                                                             std::min(shares.synthesis, 1.0))),
                              kMinFillSide);
    const int finishSide = std::max(
        side, static_cast<int>(roundHalfAway(longSide * std::clamp(shares.finish, 0.0, 1.0))));
    // Where the fill took each pixel from, in the region, when the retouch
    // keeps where its pixels came from: every masked pixel's is written.
    std::vector<int> taken(traced ? mask.size() : 0);
    const std::vector<std::uint8_t>* avoid = found.avoid.empty() ? nullptr : &found.avoid;
    const auto fillWithin = [&](ImageBuffer& target) {
        if (side < longSide) {
            fillReduced(target, mask, w, h, seed, side, finishSide, traced ? &taken : nullptr,
                        avoid);
            return;
        }
        FillField field;
        fillEvened(target, mask, seed, field, avoid);
        if (traced) takenFrom(field, found, taken);
    };
    const std::vector<std::uint8_t> depth = depthInHole(mask, w, h, found.box, feather);
    if (w == result.width && h == result.height)
        fillInPlace(result, found, depth, feather, fillWithin);
    else
        fillAside(result, found, depth, feather, fillWithin);
    if (traced) traceFill(found, depth, feather, taken, *traced);
}

} // namespace brevo::heal::detail

namespace brevo::heal
{

void fillRoi(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
             std::uint32_t seed)
{
    if (width < 1 || height < 1 || region.width != width || region.height != height ||
        mask.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    if (std::max(width, height) <= detail::kMaxFillSide) {
        fill(region, mask, seed);
        return;
    }
    detail::fillReduced(region, mask, width, height, seed, detail::kMaxFillSide,
                        std::max(width, height));
}

} // namespace brevo::heal
