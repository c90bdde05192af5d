// Healing from a matching neighbourhood: the hole takes the pixels of the
// place nearby whose surroundings match the hole's own, so that lines running
// through the hole go on and its grain is real grain, and a smooth correction
// brings that place's light to the light around the hole.
#include "heal.h"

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

struct Plane {
    int width = 0, height = 0;
    std::vector<float> values; // one grey value a pixel
    std::vector<std::uint8_t> blocked;

    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    bool free(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               !blocked[static_cast<size_t>(y) * width + x];
    }
};

// The picture as grey values, reduced by a whole factor; a reduced pixel is
// blocked when any of its pixels is masked.
Plane reduced(const ImageBuffer& image, const std::vector<std::uint8_t>& mask, int factor)
{
    Plane p;
    p.width = std::max(image.width / factor, 1);
    p.height = std::max(image.height / factor, 1);
    p.values.assign(static_cast<size_t>(p.width) * p.height, 0.0f);
    p.blocked.assign(p.values.size(), 0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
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
            const size_t o = static_cast<size_t>(y) * p.width + x;
            p.values[o] = n ? sum / static_cast<float>(n) : 0.0f;
            p.blocked[o] = masked ? 1 : 0;
        }
    }
    return p;
}

// The pixels within reach (a square) of a blocked one that are not blocked
// themselves: the ring around the hole that a source must match.
std::vector<int> ringOf(const Plane& p, int reach)
{
    std::vector<std::uint8_t> near(p.blocked.size(), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!p.blocked[static_cast<size_t>(y) * p.width + x]) continue;
            for (int j = std::max(y - reach, 0); j <= std::min(y + reach, p.height - 1); ++j)
                std::fill_n(near.begin() + static_cast<std::ptrdiff_t>(j) * p.width +
                                std::max(x - reach, 0),
                            std::min(x + reach, p.width - 1) - std::max(x - reach, 0) + 1,
                            std::uint8_t(1));
        }
    std::vector<int> ring;
    for (size_t i = 0; i < near.size(); ++i)
        if (near[i] && !p.blocked[i]) ring.push_back(static_cast<int>(i));
    return ring;
}

// How far the ring at the offset differs from the ring itself; infinite
// when the hole or its ring would take pixels from the hole or beyond the
// picture.
double costAt(const Plane& p, const std::vector<int>& hole, const std::vector<int>& ring,
              Offset d, double limit)
{
    for (int i : hole)
        if (!p.free(i % p.width + d.dx, i / p.width + d.dy))
            return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int i : ring) {
        const int x = i % p.width + d.dx, y = i / p.width + d.dy;
        if (!p.free(x, y)) return std::numeric_limits<double>::infinity();
        const double e = p.values[static_cast<size_t>(i)] - p.at(x, y);
        sum += e * e;
        if (sum >= limit) return sum;
    }
    return sum;
}

struct Search {
    Offset best;
    double cost = std::numeric_limits<double>::infinity();
};

void tryOffset(const Plane& p, const std::vector<int>& hole, const std::vector<int>& ring,
               Offset d, Search& s)
{
    if (d.dx == 0 && d.dy == 0) return;
    const double c = costAt(p, hole, ring, d, s.cost);
    if (c < s.cost) s = {d, c};
}

// The hole's pixels of a plane.
std::vector<int> holeOf(const Plane& p)
{
    std::vector<int> hole;
    for (size_t i = 0; i < p.blocked.size(); ++i)
        if (p.blocked[i]) hole.push_back(static_cast<int>(i));
    return hole;
}

// The offset whose place matches the hole's ring best: every offset of a
// copy reduced until the hole spans about kSearchHoleSpan, on a grid whose
// phase the seed picks, then refined around the best on copies twice as
// large each time, up to full size.
bool bestOffset(const ImageBuffer& image, const std::vector<std::uint8_t>& mask, int span,
                std::uint32_t seed, Offset& found)
{
    int factor = std::max(span / kSearchHoleSpan, 1);
    Plane p = reduced(image, mask, factor);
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
        p = reduced(image, mask, factor);
        hole = holeOf(p);
        ring = ringOf(p, std::max(span / factor / 6, 2));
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
    if (!bestOffset(image, mask, span, seed, d)) return false;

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
    if (!edge.empty()) {
        for (int j = 0; j < gh; ++j)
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
    }

    const std::vector<float> before = image.pixels;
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
                before.data() + (static_cast<size_t>(y + d.dy) * w + (x + d.dx)) * 3;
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
