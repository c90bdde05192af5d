// A recipe's retouch made once at the photograph's own size and carried to any
// other: the fills are randomised searches whose result depends on the pixels
// they search, so a render at each size filling on its own would show a
// different picture in every hole.
#include "detail/outofmemory.h"
#include "heal.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>

namespace brevo::heal
{

namespace
{

constexpr int kTile = Retouch::kTile;
// Every stored tile takes this many floats, three per pixel, even where the photograph's right or
// bottom edge cuts it short. Slot n therefore starts at n * kTileFloats.
constexpr size_t kTileFloats = static_cast<size_t>(kTile) * kTile * 3;

int tilesAlong(int side)
{
    // Rounds up, so a last tile that is only partly covered still counts: a side of kTile + 1
    // pixels gives 2 tiles, a side of 0 gives none.
    return (side + kTile - 1) / kTile;
}

// The part of a side of size pixels that pixel i of target stands for, as
// ImageBuffer's box reduction takes it: [first, end).
void boxAlong(int i, int size, int target, int* first, int* end)
{
    // With 10 pixels reduced to 4 the ratio is 2.5, so pixel 0 takes [0, 3) and pixel 1 takes [2,
    // 5), sharing pixel 2. The limits below keep each box at least one pixel long and inside the
    // side, also when target is larger than size.
    const double ratio = static_cast<double>(size) / target;
    *first = std::min(static_cast<int>(std::floor(i * ratio)), size - 1);
    *end = static_cast<int>(std::ceil((i + 1) * ratio));
    *end = std::min(std::max(*end, *first + 1), size);
}

// The retouch's difference at pixel (x, y) of the photograph, or null where
// it makes none.
const float* deltaAt(const Retouch& r, int x, int y)
{
    // Tiles are numbered row by row, and an entry is the tile's slot in deltas or negative for
    // none. There is no range check: x and y must lie within the photograph.
    const int tile = r.tiles[static_cast<size_t>(y / kTile) * tilesAlong(r.width) + x / kTile];
    if (tile < 0) return nullptr;
    return r.deltas.data() + static_cast<size_t>(tile) * kTileFloats +
           (static_cast<size_t>(y % kTile) * kTile + x % kTile) * 3;
}

} // namespace

// Heals the whole photograph, then keeps healed minus original for just the tiles that differ. The
// result is null when memory runs out, and holds no deltas when the strokes changed nothing.
std::shared_ptr<const Retouch> retouchOf(const ImageBuffer& photograph,
                                         const QList<HealStroke>& strokes)
{
    std::shared_ptr<Retouch> made;
    const bool finished = develop::finishedInMemory([&] {
        const ImageBuffer healed = apply(photograph, strokes);
        // apply gives an empty buffer when its memory runs out. Leaving here keeps made null, so
        // that failure reaches the caller although this block itself finished.
        if (healed.pixels.size() != photograph.pixels.size()) return;
        made = std::make_shared<Retouch>();
        made->width = photograph.width;
        made->height = photograph.height;
        made->strokes = strokes;
        const int across = tilesAlong(photograph.width), down = tilesAlong(photograph.height);
        // -1 stands for a tile without a difference until a slot is given out below.
        made->tiles.assign(static_cast<size_t>(across) * down, -1);
        if (photograph.width < 1 || photograph.height < 1) return;
        const auto pixel = [&](const ImageBuffer& b, int x, int y) {
            return b.pixels.data() + (static_cast<size_t>(y) * b.width + x) * 3;
        };
        // Which tiles the strokes changed, then their differences.
        std::vector<std::uint8_t> changed(made->tiles.size(), 0);
        // The work is split by rows of tiles, not of pixels, so no two ranges write the same entry
        // of changed. The comparison is exact: the smallest change in one channel marks the whole
        // tile.
        parallelRows(down, [&](int first, int end) {
            for (int ty = first; ty < end; ++ty) {
                const int y1 = std::min((ty + 1) * kTile, photograph.height);
                for (int y = ty * kTile; y < y1; ++y) {
                    const float* a = pixel(photograph, 0, y);
                    const float* b = pixel(healed, 0, y);
                    for (int x = 0; x < photograph.width; ++x)
                        if (a[3 * x] != b[3 * x] || a[3 * x + 1] != b[3 * x + 1] ||
                            a[3 * x + 2] != b[3 * x + 2])
                            changed[static_cast<size_t>(ty) * across + x / kTile] = 1;
                }
            }
        });
        // Slots are given out densely in tile order: flags 0, 1, 0, 1 become -1, 0, -1, 1, and
        // deltas then holds two tiles.
        int count = 0;
        for (size_t t = 0; t < changed.size(); ++t)
            if (changed[t]) made->tiles[t] = count++;
        // Sized in full before the parallel part, which writes through pointers into it. The zeros
        // remain in the part of an edge tile that lies beyond the photograph.
        made->deltas.assign(static_cast<size_t>(count) * kTileFloats, 0.0f);
        parallelRows(down, [&](int first, int end) {
            for (int ty = first; ty < end; ++ty)
                for (int tx = 0; tx < across; ++tx) {
                    const int tile = made->tiles[static_cast<size_t>(ty) * across + tx];
                    if (tile < 0) continue;
                    float* d = made->deltas.data() + static_cast<size_t>(tile) * kTileFloats;
                    const int x0 = tx * kTile, x1 = std::min(x0 + kTile, photograph.width);
                    const int y0 = ty * kTile, y1 = std::min(y0 + kTile, photograph.height);
                    for (int y = y0; y < y1; ++y) {
                        const float* a = pixel(photograph, x0, y);
                        const float* b = pixel(healed, x0, y);
                        // Rows inside a tile are kTile pixels apart even when the tile is cut, the
                        // layout deltaAt reads.
                        float* o = d + static_cast<size_t>(y - y0) * kTile * 3;
                        for (int i = 0; i < (x1 - x0) * 3; ++i)
                            o[i] = b[i] - a[i];
                    }
                }
        });
    });
    // made may already be set when memory gives out halfway, so a half-filled retouch is dropped
    // here.
    if (!finished) return {};
    return made;
}

// Adds to each pixel of source the mean difference over the box of the photograph it stands for.
// The two sides are scaled independently, and source must show the whole photograph; sums are not
// clamped.
ImageBuffer retouched(const ImageBuffer& source, const Retouch& retouch)
{
    ImageBuffer out;
    const bool finished = develop::finishedInMemory([&] {
        // Copied first, so that the early return below gives the source back unchanged.
        out = source;
        if (source.width < 1 || source.height < 1 || retouch.width < 1 || retouch.height < 1 ||
            retouch.deltas.empty())
            return;
        const int w = source.width, h = source.height;
        const int across = tilesAlong(retouch.width);
        // Each pixel of the source stands for a box of the photograph.
        std::vector<int> x0(static_cast<size_t>(w)), x1(x0.size());
        std::vector<int> y0(static_cast<size_t>(h)), y1(y0.size());
        for (int i = 0; i < w; ++i)
            boxAlong(i, retouch.width, w, &x0[static_cast<size_t>(i)], &x1[static_cast<size_t>(i)]);
        for (int j = 0; j < h; ++j)
            boxAlong(j, retouch.height, h, &y0[static_cast<size_t>(j)],
                     &y1[static_cast<size_t>(j)]);
        // Only the rows and columns whose boxes reach a changed tile are
        // visited.
        std::vector<std::uint8_t> tileRows(static_cast<size_t>(tilesAlong(retouch.height)), 0);
        std::vector<std::uint8_t> tileColumns(static_cast<size_t>(across), 0);
        // A coarse test: changed tiles at (0, 0) and (2, 2) mark columns 0 and 2 and rows 0 and 2,
        // so boxes over (0, 2) are visited as well. The flag any sorts those out later.
        for (size_t t = 0; t < retouch.tiles.size(); ++t)
            if (retouch.tiles[t] >= 0) {
                tileRows[t / static_cast<size_t>(across)] = 1;
                tileColumns[t % static_cast<size_t>(across)] = 1;
            }
        // end is exclusive, so the last tile touched is that of end - 1.
        const auto reaches = [](const std::vector<std::uint8_t>& tiles, int first, int end) {
            for (int t = first / kTile; t <= (end - 1) / kTile; ++t)
                if (tiles[static_cast<size_t>(t)]) return true;
            return false;
        };
        std::vector<int> columns;
        for (int i = 0; i < w; ++i)
            if (reaches(tileColumns, x0[static_cast<size_t>(i)], x1[static_cast<size_t>(i)]))
                columns.push_back(i);
        parallelRows(h, [&](int first, int end) {
            for (int j = first; j < end; ++j) {
                const int ya = y0[static_cast<size_t>(j)], yb = y1[static_cast<size_t>(j)];
                if (!reaches(tileRows, ya, yb)) continue;
                for (const int i : columns) {
                    const int xa = x0[static_cast<size_t>(i)], xb = x1[static_cast<size_t>(i)];
                    double sum[3] = {0, 0, 0};
                    bool any = false;
                    for (int y = ya; y < yb; ++y)
                        for (int x = xa; x < xb;) {
                            // A tile without a difference is stepped over whole.
                            const int tileEnd = std::min((x / kTile + 1) * kTile, xb);
                            if (retouch.tiles[static_cast<size_t>(y / kTile) * across + x / kTile] <
                                0) {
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
                    if (!any) continue;
                    // Divides by the whole box, with pixels of unchanged tiles counting as zero:
                    // one difference of 0.2 in a box of 4 pixels adds 0.05. That is what reducing
                    // the healed photograph itself would add.
                    const double count = static_cast<double>(yb - ya) * (xb - xa);
                    float* o = out.pixels.data() + (static_cast<size_t>(j) * w + i) * 3;
                    for (int c = 0; c < 3; ++c)
                        o[c] += static_cast<float>(sum[c] / count);
                }
            }
        });
    });
    // out may be partly retouched by then, so it is not returned.
    if (!finished) return {};
    return out;
}

} // namespace brevo::heal
