// Mask-picture removal: the painted pixels of a removal's picture, grown a
// little, filled from their surroundings.
#include "detail/healwork.h"

#include "detail/storedpicture.h"
#include "recipelimits.h"

#include <atomic>
#include <thread>

namespace brevo::heal::detail
{

namespace
{

// Sets every pixel within radius of a set pixel. Only set pixels next to an
// unset one need their disc drawn: any pixel within reach of an inner one is
// also within reach of the last set pixel on the way towards it. Each row of
// the discs of a row's edge pixels is drawn as their runs, or, where they
// overlap much (a picture of broken-up holes has an edge pixel nearly
// everywhere), all at once from how far along the row the nearest edge pixel
// lies.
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
    // Each band of rows draws what the edge pixels within radius of it draw
    // there, so that a region as large as the photograph is grown on every
    // thread at once.
    overRows(w, h, [&](int firstRow, int endRow) {
        std::vector<std::uint8_t> edge(static_cast<size_t>(w));
        std::vector<int> edges, nearest(static_cast<size_t>(w));
        std::vector<std::uint8_t> row(static_cast<size_t>(w) + 2, 1);
        for (int y = std::max(firstRow - radius, 0); y < std::min(endRow + radius, h); ++y) {
            const std::uint8_t* here = raw.data() + static_cast<size_t>(y) * w;
            const std::uint8_t* above = y > 0 ? here - w : allSet.data();
            const std::uint8_t* below = y + 1 < h ? here + w : allSet.data();
            std::copy_n(here, w, row.begin() + 1);
            const std::uint8_t* r = row.data() + 1;
            edges.clear();
            for (int x = 0; x < w; ++x) {
                edge[static_cast<size_t>(x)] = r[x] & ~(r[x - 1] & r[x + 1] & above[x] & below[x]);
                if (edge[static_cast<size_t>(x)]) edges.push_back(x);
            }
            if (edges.empty()) continue;
            bool measured = false;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int yy = y + dy;
                if (yy < firstRow || yy >= endRow) continue;
                const int half = halfWidth[static_cast<size_t>(std::abs(dy))];
                const int a = std::max(edges.front() - half, 0);
                const int b = std::min(edges.back() + half, w - 1);
                std::uint8_t* o = out.data() + static_cast<size_t>(yy) * w;
                if (edges.size() * (2 * static_cast<size_t>(half) + 1) <=
                    static_cast<size_t>(b - a + 1)) {
                    for (const int x : edges)
                        std::fill(o + std::max(x - half, 0), o + std::min(x + half, w - 1) + 1,
                                  std::uint8_t(1));
                    continue;
                }
                if (!measured) {
                    // Beyond radius, how far does not matter.
                    const int far = radius + 1;
                    for (int x = 0, d = far; x < w; ++x) {
                        d = edge[static_cast<size_t>(x)] ? 0 : std::min(d + 1, far);
                        nearest[static_cast<size_t>(x)] = d;
                    }
                    for (int x = w - 1, d = far; x >= 0; --x) {
                        d = edge[static_cast<size_t>(x)] ? 0 : std::min(d + 1, far);
                        nearest[static_cast<size_t>(x)] =
                            std::min(nearest[static_cast<size_t>(x)], d);
                    }
                    measured = true;
                }
                for (int x = a; x <= b; ++x)
                    o[x] |= static_cast<std::uint8_t>(nearest[static_cast<size_t>(x)] <= half);
            }
        }
    });
    return out;
}

// Mask pictures a recipe decodes, in pixels of the pictures themselves, at
// most: 128 of the largest the editor stores (1536 on a side). A decode
// inflates every pixel of a picture whatever size it is sampled at, so this
// bounds what outsized pictures from elsewhere cost; those beyond it are left
// out as unreadable ones are.
constexpr qint64 kMaskDecodePixels = qint64(recipe::kMaxHealStrokes) * 1536 * 1536;
// The painted parts kept between the look at every picture and its stroke.
constexpr qint64 kKeptMaskBytes = qint64(192) << 20;
// Pictures decoded at once, each into room of the size worked at, and only
// as many as hold this many pixels together (one at least): an outsized
// picture is decoded whole, and their room must not grow with the cores.
constexpr unsigned kMaskDecodeThreads = 8;
constexpr qint64 kMaskPixelsAtOnce = qint64(48) << 20;

} // namespace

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
std::vector<MaskPicture> lookAtMasks(const QList<HealStroke>& strokes, int width, int height,
                                     qsizetype from)
{
    const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
    std::vector<MaskPicture> masks(static_cast<size_t>(count));
    std::vector<qsizetype> taken;
    qint64 decoded = 0, largest = 1;
    for (qsizetype i = 0; i < count; ++i) {
        const HealStroke& stroke = strokes.at(i);
        if (stroke.clone || stroke.redEye || stroke.maskPng.isEmpty()) continue;
        const QSize size = develop::storedPictureSize(stroke.maskPng);
        const qint64 cost = qint64(size.width()) * size.height();
        if (size.isEmpty() || decoded + cost > kMaskDecodePixels) continue;
        decoded += cost;
        if (i < from) continue;
        largest = std::max(largest, cost);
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
    const unsigned threads =
        std::min({std::thread::hardware_concurrency(), kMaskDecodeThreads,
                  static_cast<unsigned>(std::max<qint64>(1, kMaskPixelsAtOnce / largest))});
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

void removeMaskPicture(ImageBuffer& image, const Window& window, const MaskPicture& mask,
                       double pad, int growth, std::uint32_t seed, const FillShares& shares,
                       Traced* traced, const std::vector<std::uint8_t>* earlier)
{
    const QImage& part = mask.part;
    const int pw = mask.sampled.width(), ph = mask.sampled.height();
    const int w = window.width, h = window.height;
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
    // The region within the pixels held.
    const Rect held{region.left - window.left, region.top - window.top, region.right - window.left,
                    region.bottom - window.top};
    fillRegion(image, seed, shares, holeOf(held, grown(raw, rw, rh, growth), earlier, image.width),
               traced);
}

} // namespace brevo::heal::detail
