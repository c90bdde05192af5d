// Healing from a matching neighbourhood: the hole takes the pixels of the
// place nearby whose surroundings match the hole's own, so that lines running
// through the hole go on and its grain is real grain, and a smooth correction
// brings that place's light to the light around the hole.
#include "heal.h"

#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevo::heal
{

namespace
{

// The search runs on a copy reduced until the hole spans about this much.
constexpr int kSearchHoleSpan = 24;
// The light correction weighs at most this many points of the hole's edge,
// and is worked out at about this many points across the hole.
constexpr size_t kEdgeSamples = 384;
constexpr int kCorrectionGrid = 96;

struct Offset {
    int dx = 0, dy = 0;
};

// Pixel rectangle, inclusive; empty when left > right or top > bottom.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
};

Box unite(const Box& a, const Box& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The picture as grey values, reduced by a whole factor, worked out over one
// part of it: where a search reads, never the whole picture at full size.
struct Plane {
    int width = 0, height = 0; // of the whole reduced picture
    Box part;
    int partWidth = 0;
    std::vector<float> values; // one grey value a pixel of the part
    std::vector<std::uint8_t> blocked;

    size_t indexOf(int x, int y) const
    {
        return static_cast<size_t>(y - part.top) * partWidth + (x - part.left);
    }
    float at(int x, int y) const { return values[indexOf(x, y)]; }
    bool free(int x, int y) const
    {
        return x >= part.left && y >= part.top && x <= part.right && y <= part.bottom &&
               !blocked[indexOf(x, y)];
    }
};

// The plane of the picture reduced by factor over part (clipped to it); a
// reduced pixel is blocked when any of its pixels is masked.
Plane reduced(const ImageBuffer& image, const std::vector<std::uint8_t>& mask, int factor, Box part)
{
    Plane p;
    p.width = std::max(image.width / factor, 1);
    p.height = std::max(image.height / factor, 1);
    p.part = {std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, p.width - 1),
              std::min(part.bottom, p.height - 1)};
    if (p.part.empty()) return p;
    p.partWidth = p.part.right - p.part.left + 1;
    p.values.assign(static_cast<size_t>(p.partWidth) * (p.part.bottom - p.part.top + 1), 0.0f);
    p.blocked.assign(p.values.size(), 0);
    for (int y = p.part.top; y <= p.part.bottom; ++y) {
        for (int x = p.part.left; x <= p.part.right; ++x) {
            float sum = 0;
            int n = 0;
            bool masked = false;
            for (int j = y * factor; j < std::min((y + 1) * factor, image.height); ++j) {
                for (int i = x * factor; i < std::min((x + 1) * factor, image.width); ++i) {
                    const size_t o = static_cast<size_t>(j) * image.width + i;
                    masked = masked || mask[o] != 0;
                    const float* px = image.pixels.data() + o * 3;
                    sum += 0.25f * px[0] + 0.5f * px[1] + 0.25f * px[2];
                    ++n;
                }
            }
            const size_t o = p.indexOf(x, y);
            p.values[o] = n ? sum / static_cast<float>(n) : 0.0f;
            p.blocked[o] = masked ? 1 : 0;
        }
    }
    return p;
}

// The pixels within reach (a square) of a blocked one that are not blocked
// themselves: the ring around the hole that a source must match. The square
// is a window of counts of blocked pixels, run along each row, then down the
// columns a row at a time.
std::vector<int> ringOf(const Plane& p, int reach)
{
    const int w = p.partWidth, h = p.part.bottom - p.part.top + 1;
    std::vector<int> ring;
    if (p.part.empty()) return ring;
    std::vector<std::uint8_t> across(p.blocked.size());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* from = p.blocked.data() + static_cast<size_t>(y) * w;
        std::uint8_t* to = across.data() + static_cast<size_t>(y) * w;
        int inWindow = 0;
        for (int x = 0; x < std::min(reach, w); ++x)
            inWindow += from[x];
        for (int x = 0; x < w; ++x) {
            if (x + reach < w) inWindow += from[x + reach];
            to[x] = inWindow > 0 ? 1 : 0;
            if (x >= reach) inWindow -= from[x - reach];
        }
    }
    std::vector<int> inWindow(static_cast<size_t>(w), 0);
    const auto add = [&](int y, int sign) {
        const std::uint8_t* row = across.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            inWindow[static_cast<size_t>(x)] += sign * row[x];
    };
    for (int y = 0; y < std::min(reach, h); ++y)
        add(y, 1);
    for (int y = 0; y < h; ++y) {
        if (y + reach < h) add(y + reach, 1);
        const std::uint8_t* blocked = p.blocked.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            if (inWindow[static_cast<size_t>(x)] > 0 && !blocked[x])
                ring.push_back((p.part.top + y) * p.width + p.part.left + x);
        if (y >= reach) add(y - reach, -1);
    }
    return ring;
}

// How far the ring at the offset differs from the ring itself; infinite
// when the hole or its ring would take pixels from the hole or beyond the
// picture.
double costAt(const Plane& p, const std::vector<int>& hole, const std::vector<int>& ring, Offset d,
              double limit)
{
    for (int i : hole)
        if (!p.free(i % p.width + d.dx, i / p.width + d.dy))
            return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int i : ring) {
        const int x = i % p.width, y = i / p.width;
        if (!p.free(x + d.dx, y + d.dy)) return std::numeric_limits<double>::infinity();
        const double e = p.at(x, y) - p.at(x + d.dx, y + d.dy);
        sum += e * e;
        if (sum >= limit) return sum;
    }
    return sum;
}

struct Search {
    Offset best;
    double cost = std::numeric_limits<double>::infinity();
};

void tryOffset(const Plane& p, const std::vector<int>& hole, const std::vector<int>& ring, Offset d,
               Search& s)
{
    if (d.dx == 0 && d.dy == 0) return;
    const double c = costAt(p, hole, ring, d, s.cost);
    if (c < s.cost) s = {d, c};
}

// The hole's pixels of a plane, as indices into the whole reduced picture.
std::vector<int> holeOf(const Plane& p)
{
    std::vector<int> hole;
    for (int y = p.part.top; y <= p.part.bottom; ++y)
        for (int x = p.part.left; x <= p.part.right; ++x)
            if (p.blocked[p.indexOf(x, y)]) hole.push_back(y * p.width + x);
    return hole;
}

// The offset whose place matches the hole's ring best: every offset of a
// copy reduced until the hole spans about kSearchHoleSpan, on a grid whose
// phase the seed picks, then refined around the best on copies twice as
// large each time, up to full size. A refinement reads only the hole, its
// ring and the places within reach of the offset found, so only they are
// reduced. holeBox bounds the masked pixels.
bool bestOffset(const ImageBuffer& image, const std::vector<std::uint8_t>& mask, const Box& holeBox,
                int span, std::uint32_t seed, Offset& found)
{
    int factor = std::max(span / kSearchHoleSpan, 1);
    constexpr int kWhole = std::numeric_limits<int>::max();
    Plane p = reduced(image, mask, factor, {0, 0, kWhole, kWhole});
    std::vector<int> hole = holeOf(p);
    std::vector<int> ring = ringOf(p, std::max(span / factor / 6, 2));
    if (hole.empty() || ring.empty()) return false;
    Search s;
    for (int step : {2, 1}) {
        const int phaseX = step == 2 ? static_cast<int>(seed % 2) : 0;
        const int phaseY = step == 2 ? static_cast<int>(seed / 2 % 2) : 0;
        for (int dy = -p.height + 1 + phaseY; dy < p.height; dy += step)
            for (int dx = -p.width + 1 + phaseX; dx < p.width; dx += step)
                tryOffset(p, hole, ring, {dx, dy}, s);
        if (std::isfinite(s.cost)) break;
    }
    if (!std::isfinite(s.cost)) return false;

    while (factor > 1) {
        const int finer = factor / 2;
        const int ratio = (factor + finer - 1) / finer;
        const Offset centre{s.best.dx * factor / finer, s.best.dy * factor / finer};
        factor = finer;
        const int reach = std::max(span / factor / 6, 2);
        // The hole and its ring, and the places they are compared with.
        const Box near{holeBox.left / factor - reach, holeBox.top / factor - reach,
                       holeBox.right / factor + reach, holeBox.bottom / factor + reach};
        const Box places{near.left + centre.dx - ratio, near.top + centre.dy - ratio,
                         near.right + centre.dx + ratio, near.bottom + centre.dy + ratio};
        p = reduced(image, mask, factor, unite(near, places));
        hole = holeOf(p);
        ring = ringOf(p, reach);
        s = Search{};
        for (int dy = centre.dy - ratio; dy <= centre.dy + ratio; ++dy)
            for (int dx = centre.dx - ratio; dx <= centre.dx + ratio; ++dx)
                tryOffset(p, hole, ring, {dx, dy}, s);
        if (!std::isfinite(s.cost)) return false;
    }
    found = s.best;
    return true;
}

} // namespace

bool transplant(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed)
{
    const int w = image.width, h = image.height;
    if (w < 1 || h < 1 || mask.size() != static_cast<size_t>(w) * h) return false;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<size_t>(y) * w + x]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) return true;
    const int span = std::max(maxX - minX, maxY - minY) + 1;
    Offset d;
    if (!bestOffset(image, mask, {minX, minY, maxX, maxY}, span, seed, d)) return false;

    // The light of the hole's edge against that of the place it copies, from
    // small neighbourhoods of known pixels so that grain does not carry in.
    const auto known = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && !mask[static_cast<size_t>(y) * w + x];
    };
    const auto meanAround = [&](int x, int y, float* out) {
        float sum[3] = {0, 0, 0};
        int n = 0;
        for (int j = y - 1; j <= y + 1; ++j)
            for (int i = x - 1; i <= x + 1; ++i) {
                if (!known(i, j)) continue;
                const float* px = image.pixels.data() + (static_cast<size_t>(j) * w + i) * 3;
                for (int c = 0; c < 3; ++c)
                    sum[c] += px[c];
                ++n;
            }
        for (int c = 0; c < 3; ++c)
            out[c] = n ? sum[c] / static_cast<float>(n) : 0.0f;
    };
    struct EdgePoint {
        float x, y;
        float difference[3];
    };
    std::vector<EdgePoint> edge;
    for (int y = minY - 1; y <= maxY + 1; ++y)
        for (int x = minX - 1; x <= maxX + 1; ++x) {
            if (!known(x, y)) continue;
            const auto masked = [&](int i, int j) {
                return i >= 0 && j >= 0 && i < w && j < h && !known(i, j);
            };
            const bool touches =
                masked(x - 1, y) || masked(x + 1, y) || masked(x, y - 1) || masked(x, y + 1);
            if (!touches) continue;
            EdgePoint e{static_cast<float>(x), static_cast<float>(y), {0, 0, 0}};
            float here[3], there[3];
            meanAround(x, y, here);
            meanAround(x + d.dx, y + d.dy, there);
            for (int c = 0; c < 3; ++c)
                e.difference[c] = here[c] - there[c];
            edge.push_back(e);
        }
    // A long edge is thinned evenly; the correction stays smooth either way.
    if (edge.size() > kEdgeSamples) {
        std::vector<EdgePoint> kept;
        kept.reserve(kEdgeSamples);
        for (size_t i = 0; i < kEdgeSamples; ++i)
            kept.push_back(edge[i * edge.size() / kEdgeSamples]);
        edge.swap(kept);
    }

    // The correction, as a membrane stretched over the edge's differences:
    // weights falling with the cube of the distance let the nearest edge
    // lead. It is smooth, so it is worked out on a grid and interpolated.
    const int step = std::max(span / kCorrectionGrid, 1);
    const int gw = (maxX - minX) / step + 2, gh = (maxY - minY) / step + 2;
    std::vector<float> correction(static_cast<size_t>(gw) * gh * 3, 0.0f);
    // Grid points are independent: rows of them are worked out on every thread.
    if (!edge.empty()) {
        parallelRows(gh, [&](int firstRow, int endRow) {
            for (int j = firstRow; j < endRow; ++j)
                for (int i = 0; i < gw; ++i) {
                    const double x = minX + i * step, y = minY + j * step;
                    double sum[3] = {0, 0, 0}, weights = 0;
                    for (const EdgePoint& e : edge) {
                        const double dx = x - e.x, dy = y - e.y;
                        const double d2 = std::max(dx * dx + dy * dy, 0.25);
                        const double weight = 1.0 / (d2 * std::sqrt(d2));
                        weights += weight;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += weight * e.difference[c];
                    }
                    for (int c = 0; c < 3; ++c)
                        correction[(static_cast<size_t>(j) * gw + i) * 3 + c] =
                            static_cast<float>(sum[c] / weights);
                }
        });
    }

    // The place copied lies wholly outside the hole, so no pixel read here is
    // one written here: the picture itself is the source.
    for (int y = minY; y <= maxY; ++y) {
        const int j = (y - minY) / step;
        const float fy = static_cast<float>(y - minY - j * step) / static_cast<float>(step);
        for (int x = minX; x <= maxX; ++x) {
            const size_t o = static_cast<size_t>(y) * w + x;
            if (!mask[o]) continue;
            const int i = (x - minX) / step;
            const float fx = static_cast<float>(x - minX - i * step) / static_cast<float>(step);
            const float* c00 = correction.data() + (static_cast<size_t>(j) * gw + i) * 3;
            const float* c10 = c00 + 3;
            const float* c01 = c00 + static_cast<size_t>(gw) * 3;
            const float* c11 = c01 + 3;
            const float* from =
                image.pixels.data() + (static_cast<size_t>(y + d.dy) * w + (x + d.dx)) * 3;
            float* to = image.pixels.data() + o * 3;
            for (int c = 0; c < 3; ++c) {
                const float top = c00[c] + (c10[c] - c00[c]) * fx;
                const float bottom = c01[c] + (c11[c] - c01[c]) * fx;
                to[c] = from[c] + top + (bottom - top) * fy;
            }
        }
    }
    return true;
}

} // namespace brevo::heal
