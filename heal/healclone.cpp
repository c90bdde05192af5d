// Clone strokes: pixels copied from a displaced source through a soft brush.
#include "detail/healwork.h"

#include "detail/vectorclones.h"

#include <tuple>

namespace brevo::heal::detail
{

namespace
{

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

} // namespace

Rect cloneSource(const Rect& box, QPointF offset, int width, int height)
{
    // A bilinear sample reads the pixel after the one it falls on; one
    // beyond the picture repeats its edge, which is kept however far off.
    const double dx = offset.x() * width, dy = offset.y() * height;
    const auto along = [](double from, double to, int size, int* a, int* b) {
        *a = std::clamp(floorToInt(from) - 1, 0, size - 1);
        *b = std::clamp(ceilToInt(to) + 2, *a, size - 1);
    };
    Rect r;
    along(box.left + dx, box.right + dx, width, &r.left, &r.right);
    along(box.top + dy, box.bottom + dy, height, &r.top, &r.bottom);
    return r;
}

namespace
{

// The pieces of a stroke's path, each once: a piece drawn again over itself
// measures the same distances.
std::vector<Segment> segmentsOf(const std::vector<QPointF>& points)
{
    std::vector<Segment> path;
    path.reserve(points.size());
    for (size_t i = 0; i + 1 < points.size() || (i == 0 && points.size() == 1); ++i)
        path.emplace_back(points[i], points[std::min(i + 1, points.size() - 1)]);
    const auto key = [](const Segment& s) { return std::tie(s.ax, s.ay, s.dx, s.dy); };
    std::sort(path.begin(), path.end(),
              [&](const Segment& a, const Segment& b) { return key(a) < key(b); });
    path.erase(std::unique(path.begin(), path.end(),
                           [&](const Segment& a, const Segment& b) { return key(a) == key(b); }),
               path.end());
    return path;
}

// Where a clone's samples fall: the same offset for every pixel, so the same
// weights of the four pixels a sample mixes.
struct CloneTaps {
    double dx = 0, dy = 0;
    int ix = 0, iy = 0;
    float fx = 0, fy = 0;
};

// One row y of box cloned from image (which holds the part window says of
// the picture) into out, blended by alpha over the row's own pixels p.
// Columns whose four pixels lie inside the picture are mixed as one run of
// floats; the others clamp. Columns the brush leaves alone keep their pixels.
void cloneRow(const ImageBuffer& image, const Window& window, const Rect& box, const CloneTaps& k,
              int y, const float* a, const float* p, float* out)
{
    const int bw = box.width();
    const int r = k.iy + y;
    const bool rowInside = r >= 0 && r + 1 < window.height;
    const int xa = rowInside ? std::clamp(-k.ix, 0, bw) : bw;
    const int xb = rowInside ? std::clamp(window.width - 1 - k.ix, xa, bw) : bw;
    const auto from = [&](int px, int py) {
        return image.pixels.data() +
               (static_cast<size_t>(py - window.top) * image.width + (px - window.left)) * 3;
    };
    for (int x = 0; x < bw;) {
        int end = x;
        const bool cloned = a[x] > 0.0f;
        while (end < bw && (a[end] > 0.0f) == cloned)
            ++end;
        if (!cloned) {
            std::copy_n(p + x * 3, static_cast<size_t>(end - x) * 3, out + x * 3);
            x = end;
            continue;
        }
        const int ma = std::clamp(xa, x, end), mb = std::clamp(xb, ma, end);
        if (ma < mb)
            mixRows(from(k.ix + ma, r), from(k.ix + ma, r + 1),
                    out + static_cast<ptrdiff_t>(ma) * 3, (mb - ma) * 3, k.fx, k.fy);
        for (int c = x; c < end; ++c)
            if (c < ma || c >= mb)
                image.sample(box.left + c + k.dx - window.left, box.top + y + k.dy - window.top,
                             out + c * 3);
        for (int c = x; c < end; ++c) {
            const float weight = a[c];
            if (weight >= 1.0f) continue;
            for (int v = 0; v < 3; ++v)
                out[c * 3 + v] = p[c * 3 + v] + (out[c * 3 + v] - p[c * 3 + v]) * weight;
        }
        x = end;
    }
}

// Where the pixels a clone writes mostly (alpha a of row y of box) came
// from: from the nearest of the four pixels each one's sample mixes, as
// before lists them for the rectangle from of the picture.
void traceRow(Traced& traced, const Rect& box, const Rect& from, const std::vector<int>& before,
              int sx, int sy, int y, const float* a)
{
    int* to = traced.from.data() + static_cast<size_t>(box.top + y) * traced.width + box.left;
    const int fy = box.top + y + sy;
    for (int x = 0; x < box.width(); ++x) {
        if (a[x] < 0.5f) continue;
        const int fx = box.left + x + sx;
        to[x] = fx < from.left || fx > from.right || fy < from.top || fy > from.bottom
                    ? -1
                    : before[static_cast<size_t>(fy - from.top) * from.width() + (fx - from.left)];
    }
}

// Where the pixels of from came from, taken before the clone writes: its
// source and its box may overlap.
std::vector<int> tracedWithin(const Traced& traced, const Rect& from)
{
    std::vector<int> before;
    if (from.empty()) return before;
    before.reserve(static_cast<size_t>(from.width()) * from.height());
    for (int y = from.top; y <= from.bottom; ++y) {
        const auto row = traced.from.begin() + static_cast<std::ptrdiff_t>(y) * traced.width;
        before.insert(before.end(), row + from.left, row + from.right + 1);
    }
    return before;
}

} // namespace

void cloneAlong(ImageBuffer& image, const Window& window, const std::vector<QPointF>& points,
                double brush, QPointF offset, std::vector<float>& scratch, Traced* traced)
{
    const int w = window.width, h = window.height;
    const Rect box = boxAround(points, brush, w, h);
    if (box.empty()) return;
    const std::vector<Segment> path = segmentsOf(points);
    CloneTaps k;
    k.dx = offset.x() * w;
    k.dy = offset.y() * h;
    k.ix = floorToInt(box.left + k.dx);
    k.iy = floorToInt(box.top + k.dy);
    k.fx = static_cast<float>(box.left + k.dx - k.ix);
    k.fy = static_cast<float>(box.top + k.dy - k.iy);
    const int bw = box.width();
    // The clone is written aside while its source, which the box may
    // overlap, is read, and then put in place; a large room is made on huge
    // pages by every thread at once.
    const size_t floats = static_cast<size_t>(bw) * box.height() * 3;
    if (scratch.capacity() < floats) reserveOnHugePages(scratch, floats);
    scratch.resize(floats);
    // Traced only on the whole picture, as the copies beyond their work are.
    const int sx = static_cast<int>(std::lround(k.dx)), sy = static_cast<int>(std::lround(k.dy));
    const Rect from =
        traced ? clippedTo({box.left + sx, box.top + sy, box.right + sx, box.bottom + sy}, w, h)
               : Rect{};
    const std::vector<int> before = traced ? tracedWithin(*traced, from) : std::vector<int>();
    const auto rowOfBox = [&](int y) {
        return pixelAt(image, box.left - window.left, box.top + y - window.top);
    };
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
                cloneRow(image, window, box, k, y, a, rowOfBox(y),
                         scratch.data() + static_cast<size_t>(y) * bw * 3);
                if (traced) traceRow(*traced, box, from, before, sx, sy, y, a);
            }
        }
    });
    parallelRows(box.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::copy_n(scratch.data() + static_cast<size_t>(y) * bw * 3,
                        static_cast<size_t>(bw) * 3, rowOfBox(y));
    });
}

} // namespace brevo::heal::detail
