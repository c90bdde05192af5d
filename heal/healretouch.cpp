// The one driver: takes the photograph at its own size and the strokes, gives
// their retouch, made stroke by stroke, each once, on the retouch of the
// strokes before it; and carries a retouch to the photograph at any size. The
// fills are randomised searches whose result depends on the pixels they
// search, so a render at each size filling on its own would show a different
// picture in every hole, and a stroke made again a different one each time.
#include "detail/healwork.h"
#include "detail/outofmemory.h"
#include "heal.h"
#include "parallel.h"
#include "recipelimits.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brevo::heal
{

namespace
{

constexpr int kTile = Retouch::kTile;
constexpr size_t kTileFloats = static_cast<size_t>(kTile) * kTile * 3;

int tilesAlong(int side)
{
    return (side + kTile - 1) / kTile;
}

// The part of a side of size pixels that pixel i of target stands for, as
// ImageBuffer's box reduction takes it: [first, end).
void boxAlong(int i, int size, int target, int* first, int* end)
{
    const double ratio = static_cast<double>(size) / target;
    *first = std::min(static_cast<int>(std::floor(i * ratio)), size - 1);
    *end = static_cast<int>(std::ceil((i + 1) * ratio));
    *end = std::min(std::max(*end, *first + 1), size);
}

// The retouch's difference at pixel (x, y) of the photograph, or null where
// it makes none.
const float* deltaAt(const Retouch& r, int x, int y)
{
    const int tile = r.tiles[static_cast<size_t>(y / kTile) * tilesAlong(r.width) + x / kTile];
    if (tile < 0) return nullptr;
    return r.deltas.data() + static_cast<size_t>(tile) * kTileFloats +
           (static_cast<size_t>(y % kTile) * kTile + x % kTile) * 3;
}

const float* pixelOf(const ImageBuffer& b, int x, int y)
{
    return b.pixels.data() + (static_cast<size_t>(y) * b.width + x) * 3;
}

// The part within of the photograph as the retouch leaves it.
ImageBuffer stateWithin(const ImageBuffer& photograph, const Retouch& r, const detail::Rect& within)
{
    // A region may be most of the photograph: its memory is made on huge
    // pages by every thread at once, as the strokes' own pictures are.
    ImageBuffer out;
    out.width = within.width();
    out.height = within.height();
    const size_t floats = static_cast<size_t>(out.width) * out.height * 3;
    detail::reserveOnHugePages(out.pixels, floats);
    out.pixels.resize(floats);
    const int across = tilesAlong(r.width);
    detail::overRows(out.width, out.height, [&](int first, int end) {
        for (int y = within.top + first; y < within.top + end; ++y) {
            float* o = detail::pixelAt(out, 0, y - within.top);
            std::copy_n(pixelOf(photograph, within.left, y), static_cast<size_t>(out.width) * 3, o);
            const int ty = y / kTile;
            for (int tx = within.left / kTile; tx <= within.right / kTile; ++tx) {
                const int tile = r.tiles[static_cast<size_t>(ty) * across + tx];
                if (tile < 0) continue;
                const int x0 = std::max(tx * kTile, within.left);
                const int x1 = std::min((tx + 1) * kTile, within.right + 1);
                const float* from = r.pixels.data() + static_cast<size_t>(tile) * kTileFloats +
                                    (static_cast<size_t>(y % kTile) * kTile + x0 % kTile) * 3;
                std::copy_n(from, static_cast<size_t>(x1 - x0) * 3, o + (x0 - within.left) * 3);
            }
        }
    });
    return out;
}

// Makes room in v for more floats, copying what it holds by every thread at
// once when it must move.
void growFor(std::vector<float>& v, size_t more)
{
    if (v.capacity() >= v.size() + more) return;
    std::vector<float> grown;
    detail::copyOnHugePages(v, grown, std::max(v.size() + more, v.size() + v.size() / 2));
    v.swap(grown);
}

// The retouch from, a copy of it whose tiles are copied by every thread at
// once.
std::shared_ptr<Retouch> copyOf(const Retouch& from)
{
    auto made = std::make_shared<Retouch>();
    made->width = from.width;
    made->height = from.height;
    made->strokes = from.strokes;
    made->made = from.made;
    made->tiles = from.tiles;
    detail::copyOnHugePages(from.deltas, made->deltas);
    detail::copyOnHugePages(from.pixels, made->pixels);
    return made;
}

// Takes into r what part, the pixels within of the photograph after a
// stroke, changed in written, the part of within the stroke may write:
// tiles the stroke changed first are added.
void takeChanges(const ImageBuffer& photograph, Retouch& r, const ImageBuffer& part,
                 const detail::Rect& within, const detail::Rect& written)
{
    const int across = tilesAlong(r.width);
    const int tx0 = written.left / kTile, tx1 = written.right / kTile;
    const int ty0 = written.top / kTile, ty1 = written.bottom / kTile;
    const int tw = tx1 - tx0 + 1;
    // Which tiles the stroke changed, against what was there before it.
    std::vector<std::uint8_t> changed(static_cast<size_t>(tw) * (ty1 - ty0 + 1), 0);
    parallelRows(ty1 - ty0 + 1, [&](int first, int end) {
        for (int ty = ty0 + first; ty < ty0 + end; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                const int tile = r.tiles[static_cast<size_t>(ty) * across + tx];
                const int x0 = std::max(tx * kTile, written.left);
                const int x1 = std::min((tx + 1) * kTile, written.right + 1);
                const int y0 = std::max(ty * kTile, written.top);
                const int y1 = std::min((ty + 1) * kTile, written.bottom + 1);
                bool differs = false;
                for (int y = y0; y < y1 && !differs; ++y) {
                    const float* before =
                        tile < 0 ? pixelOf(photograph, x0, y)
                                 : r.pixels.data() + static_cast<size_t>(tile) * kTileFloats +
                                       (static_cast<size_t>(y % kTile) * kTile + x0 % kTile) * 3;
                    const float* after = pixelOf(part, x0 - within.left, y - within.top);
                    differs = !std::equal(before, before + (x1 - x0) * 3, after);
                }
                if (differs) changed[static_cast<size_t>(ty - ty0) * tw + (tx - tx0)] = 1;
            }
    });
    // Room for the tiles changed first, grown by every thread at once: a
    // retouch of many strokes holds hundreds of megabytes.
    size_t added = 0;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
            if (changed[static_cast<size_t>(ty - ty0) * tw + (tx - tx0)] &&
                r.tiles[static_cast<size_t>(ty) * across + tx] < 0)
                ++added;
    growFor(r.deltas, added * kTileFloats);
    growFor(r.pixels, added * kTileFloats);
    // A tile changed first begins as the photograph.
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            int& tile = r.tiles[static_cast<size_t>(ty) * across + tx];
            if (!changed[static_cast<size_t>(ty - ty0) * tw + (tx - tx0)] || tile >= 0) continue;
            tile = static_cast<int>(r.deltas.size() / kTileFloats);
            r.deltas.resize(r.deltas.size() + kTileFloats, 0.0f);
            r.pixels.resize(r.pixels.size() + kTileFloats, 0.0f);
            const int x1 = std::min((tx + 1) * kTile, r.width);
            const int y1 = std::min((ty + 1) * kTile, r.height);
            float* p = r.pixels.data() + static_cast<size_t>(tile) * kTileFloats;
            for (int y = ty * kTile; y < y1; ++y)
                std::copy_n(pixelOf(photograph, tx * kTile, y),
                            static_cast<size_t>(x1 - tx * kTile) * 3,
                            p + static_cast<size_t>(y % kTile) * kTile * 3);
        }
    parallelRows(ty1 - ty0 + 1, [&](int first, int end) {
        for (int ty = ty0 + first; ty < ty0 + end; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                if (!changed[static_cast<size_t>(ty - ty0) * tw + (tx - tx0)]) continue;
                const int tile = r.tiles[static_cast<size_t>(ty) * across + tx];
                const int x0 = std::max(tx * kTile, written.left);
                const int x1 = std::min((tx + 1) * kTile, written.right + 1);
                const int y0 = std::max(ty * kTile, written.top);
                const int y1 = std::min((ty + 1) * kTile, written.bottom + 1);
                for (int y = y0; y < y1; ++y) {
                    const size_t at = static_cast<size_t>(tile) * kTileFloats +
                                      (static_cast<size_t>(y % kTile) * kTile + x0 % kTile) * 3;
                    const float* a = pixelOf(photograph, x0, y);
                    const float* b = pixelOf(part, x0 - within.left, y - within.top);
                    for (int i = 0; i < (x1 - x0) * 3; ++i) {
                        r.pixels[at + static_cast<size_t>(i)] = b[i];
                        r.deltas[at + static_cast<size_t>(i)] = b[i] - a[i];
                    }
                }
            }
    });
}

// The pixels within of the photograph that r's strokes changed, a byte each;
// empty when they changed none there.
std::vector<std::uint8_t> madeWithin(const Retouch& r, const detail::Rect& within)
{
    const int across = tilesAlong(r.width);
    bool any = false;
    for (int ty = within.top / kTile; ty <= within.bottom / kTile && !any; ++ty)
        for (int tx = within.left / kTile; tx <= within.right / kTile && !any; ++tx)
            any = r.tiles[static_cast<size_t>(ty) * across + tx] >= 0;
    if (!any) return {};
    const int ww = within.width();
    std::vector<std::uint8_t> made(static_cast<size_t>(ww) * within.height(), 0);
    // As large as a region: its rows are looked at by every thread at once.
    detail::overRows(ww, within.height(), [&](int first, int end) {
        for (int y = within.top + first; y < within.top + end; ++y) {
            std::uint8_t* row = made.data() + static_cast<size_t>(y - within.top) * ww;
            for (int tx = within.left / kTile; tx <= within.right / kTile; ++tx) {
                const int tile = r.tiles[static_cast<size_t>(y / kTile) * across + tx];
                if (tile < 0) continue;
                const int x0 = std::max(tx * kTile, within.left);
                const int x1 = std::min((tx + 1) * kTile, within.right + 1);
                const float* d = r.deltas.data() + static_cast<size_t>(tile) * kTileFloats +
                                 (static_cast<size_t>(y % kTile) * kTile + x0 % kTile) * 3;
                for (int x = x0; x < x1; ++x, d += 3)
                    row[x - within.left] = d[0] != 0 || d[1] != 0 || d[2] != 0;
            }
        }
    });
    return made;
}

// The retouch r of the strokes before the index-th goes on by it, within the
// pixels it reads.
void madeAtOwnSize(const ImageBuffer& photograph, Retouch& r, const HealStroke& stroke,
                   const detail::MaskPicture& mask, qsizetype index, const detail::Reach& reach)
{
    ImageBuffer part = stateWithin(photograph, r, reach.reads);
    const std::vector<std::uint8_t> earlier = madeWithin(r, reach.reads);
    detail::strokeOn(part, {reach.reads.left, reach.reads.top, r.width, r.height}, stroke, mask,
                     index, nullptr, nullptr, &earlier);
    takeChanges(photograph, r, part, reach.reads, reach.writes);
}

// A stroke whose own work the photograph's own size cannot hold: synthesised
// alone on the retouch before it reduced by scale, and brought back to full
// size where it changed something.
void madeReduced(const ImageBuffer& photograph, Retouch& r, const HealStroke& stroke,
                 const detail::MaskPicture& mask, qsizetype index, double scale)
{
    const int longSide = std::max(r.width, r.height);
    const QSize reduced =
        photograph.sizeToFit(std::max(static_cast<int>(longSide * scale), detail::kMinFillSide));
    const detail::Reach reach =
        detail::strokeReach(stroke, mask, reduced.width(), reduced.height());
    if (reach.reads.empty()) return;
    const detail::Rect whole{0, 0, r.width - 1, r.height - 1};
    const ImageBuffer state = stateWithin(photograph, r, whole);
    const ImageBuffer before =
        detail::reducedPart(state, reduced.width(), reduced.height(), reach.reads);
    // Each pixel of the part first comes from itself.
    detail::Traced traced;
    traced.width = before.width;
    traced.from.resize(static_cast<size_t>(before.width) * before.height);
    std::iota(traced.from.begin(), traced.from.end(), 0);
    traced.removed.assign(traced.from.size(), 0);
    ImageBuffer after = before;
    const detail::Window window{reach.reads.left, reach.reads.top, reduced.width(),
                                reduced.height()};
    detail::strokeOn(after, window, stroke, mask, index, &traced);
    takeChanges(photograph, r, detail::enlargedRetouch(state, before, after, window, traced), whole,
                whole);
}

} // namespace

bool needsRetouch(const QList<HealStroke>& strokes)
{
    const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
    return std::any_of(strokes.begin(), strokes.begin() + count, detail::synthesises);
}

std::shared_ptr<const Retouch> retouchOf(const ImageBuffer& photograph,
                                         const QList<HealStroke>& strokes, const Retouch* from)
{
    std::shared_ptr<Retouch> made;
    const bool finished = develop::finishedInMemory([&] {
        const int w = photograph.width, h = photograph.height;
        const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
        const bool goesOn = from && from->width == w && from->height == h &&
                            from->strokes.size() <= count &&
                            std::equal(from->strokes.begin(), from->strokes.end(), strokes.begin());
        made = goesOn ? copyOf(*from) : std::make_shared<Retouch>();
        made->width = w;
        made->height = h;
        made->strokes = strokes;
        if (!goesOn) made->tiles.assign(static_cast<size_t>(tilesAlong(w)) * tilesAlong(h), -1);
        // The tiles hold the strokes up to the last that synthesises; the
        // copies after it are made at each render's size.
        const qsizetype first = goesOn ? from->made : 0;
        qsizetype last = first;
        for (qsizetype i = first; i < count; ++i)
            if (detail::synthesises(strokes.at(i))) last = i + 1;
        made->made = last;
        if (w < 1 || h < 1) return;
        // Only the strokes still to make have their mask pictures looked at.
        const std::vector<detail::MaskPicture> pictures = detail::lookAtMasks(strokes, w, h, first);
        for (qsizetype i = first; i < last; ++i) {
            const HealStroke& stroke = strokes.at(i);
            const detail::MaskPicture& mask = pictures[static_cast<size_t>(i)];
            detail::Work own;
            detail::addStrokeWork(own, stroke, mask, w, h);
            const double scale = detail::strokeScale(own);
            if (scale < 1 && detail::synthesises(stroke)) {
                madeReduced(photograph, *made, stroke, mask, i, scale);
                continue;
            }
            const detail::Reach reach = detail::strokeReach(stroke, mask, w, h);
            if (!reach.reads.empty()) madeAtOwnSize(photograph, *made, stroke, mask, i, reach);
        }
    });
    if (!finished) return {};
    return made;
}

ImageBuffer retouchedAtOwnSize(const ImageBuffer& photograph, const Retouch& retouch)
{
    ImageBuffer out;
    if (!develop::finishedInMemory([&] {
            if (photograph.width != retouch.width || photograph.height != retouch.height ||
                photograph.width < 1 || photograph.height < 1) {
                out = photograph;
                return;
            }
            out = stateWithin(photograph, retouch,
                              {0, 0, photograph.width - 1, photograph.height - 1});
            detail::copiesOn(out, retouch.strokes, retouch.made);
        }))
        return {};
    return out;
}

namespace
{

// Per pixel of a picture w × h, the box of the photograph it stands for.
struct Boxes {
    std::vector<int> x0, x1, y0, y1;
};

Boxes boxesFor(const Retouch& retouch, int w, int h)
{
    Boxes b{std::vector<int>(static_cast<size_t>(w)), std::vector<int>(static_cast<size_t>(w)),
            std::vector<int>(static_cast<size_t>(h)), std::vector<int>(static_cast<size_t>(h))};
    for (int i = 0; i < w; ++i)
        boxAlong(i, retouch.width, w, &b.x0[static_cast<size_t>(i)], &b.x1[static_cast<size_t>(i)]);
    for (int j = 0; j < h; ++j)
        boxAlong(j, retouch.height, h, &b.y0[static_cast<size_t>(j)],
                 &b.y1[static_cast<size_t>(j)]);
    return b;
}

// Per row of tiles, the columns whose boxes reach a changed tile in that row,
// so that a retouch of strokes far apart costs their tiles, not the rectangle
// around them all.
std::vector<std::vector<int>> columnsReaching(const Retouch& retouch, const Boxes& boxes)
{
    const int across = tilesAlong(retouch.width), down = tilesAlong(retouch.height);
    const int w = static_cast<int>(boxes.x0.size());
    std::vector<std::vector<int>> columnsOf(static_cast<size_t>(down));
    for (int ty = 0; ty < down; ++ty) {
        const int* row = retouch.tiles.data() + static_cast<size_t>(ty) * across;
        if (std::none_of(row, row + across, [](int t) { return t >= 0; })) continue;
        for (int i = 0; i < w; ++i) {
            const int a = boxes.x0[static_cast<size_t>(i)] / kTile;
            const int b = (boxes.x1[static_cast<size_t>(i)] - 1) / kTile;
            if (std::any_of(row + a, row + b + 1, [](int t) { return t >= 0; }))
                columnsOf[static_cast<size_t>(ty)].push_back(i);
        }
    }
    return columnsOf;
}

// The columns, in order and once each, that reach a changed tile in any row
// of tiles from ya to yb − 1, in columns: one vector a thread, refilled row
// by row, spares an allocation a row.
void columnsOfRows(const std::vector<std::vector<int>>& columnsOf, int ya, int yb,
                   std::vector<int>& columns)
{
    columns.clear();
    for (int ty = ya / kTile; ty <= (yb - 1) / kTile; ++ty) {
        const std::vector<int>& more = columnsOf[static_cast<size_t>(ty)];
        const size_t had = columns.size();
        columns.insert(columns.end(), more.begin(), more.end());
        std::inplace_merge(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(had),
                           columns.end());
    }
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
}

// The sum of the retouch's differences over the box [xa, xb) × [ya, yb);
// false when it reaches no changed tile.
bool deltaSumOver(const Retouch& retouch, int xa, int xb, int ya, int yb, double* sum)
{
    const int across = tilesAlong(retouch.width);
    bool any = false;
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb;) {
            // A tile without a difference is stepped over whole.
            const int tileEnd = std::min((x / kTile + 1) * kTile, xb);
            if (retouch.tiles[static_cast<size_t>(y / kTile) * across + x / kTile] < 0) {
                x = tileEnd;
                continue;
            }
            for (; x < tileEnd; ++x) {
                const float* d = deltaAt(retouch, x, y);
                sum[0] += d[0];
                sum[1] += d[1];
                sum[2] += d[2];
            }
            any = true;
        }
    return any;
}

// Each pixel of out whose box reaches a changed tile gains the mean
// difference over its box.
void addMeanDeltas(ImageBuffer& out, const Retouch& retouch)
{
    const int w = out.width;
    const Boxes boxes = boxesFor(retouch, w, out.height);
    const std::vector<std::vector<int>> columnsOf = columnsReaching(retouch, boxes);
    parallelRows(out.height, [&](int first, int end) {
        std::vector<int> columns;
        for (int j = first; j < end; ++j) {
            const int ya = boxes.y0[static_cast<size_t>(j)], yb = boxes.y1[static_cast<size_t>(j)];
            columnsOfRows(columnsOf, ya, yb, columns);
            for (const int i : columns) {
                const int xa = boxes.x0[static_cast<size_t>(i)];
                const int xb = boxes.x1[static_cast<size_t>(i)];
                double sum[3] = {0, 0, 0};
                if (!deltaSumOver(retouch, xa, xb, ya, yb, sum)) continue;
                const double count = static_cast<double>(yb - ya) * (xb - xa);
                float* o = out.pixels.data() + (static_cast<size_t>(j) * w + i) * 3;
                for (int c = 0; c < 3; ++c)
                    o[c] += static_cast<float>(sum[c] / count);
            }
        }
    });
}

} // namespace

ImageBuffer retouched(const ImageBuffer& source, const Retouch& retouch)
{
    ImageBuffer out;
    const bool finished = develop::finishedInMemory([&] {
        out = source;
        if (source.width < 1 || source.height < 1) return;
        // The copies after the syntheses, at the source's own size.
        const auto copies =
            qScopeGuard([&] { detail::copiesOn(out, retouch.strokes, retouch.made); });
        if (retouch.width < 1 || retouch.height < 1 || retouch.deltas.empty()) return;
        addMeanDeltas(out, retouch);
    });
    if (!finished) return {};
    return out;
}

} // namespace brevo::heal
