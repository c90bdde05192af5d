// Steps of the effects stage that act on the whole frame rather than on luma
// detail: dehaze, vignette and grain.
//
// Their per-pixel work runs in row loops of their own, built for AVX-512 and
// AVX2 as well, that keep each pixel's operations in the order of a plain loop,
// never fused into one rounding: the result is the same on every processor and
// for any split into rows.
#include "detail/colormath.h"
#include "detail/effectswork.h"
#include "detail/planeblur.h"
#include "detail/vectorclones.h"
#include "detail/x86vectors.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace brevo::develop::effects
{

namespace
{

// The haze model works on cells of 4 × 4 pixels.
constexpr int kCell = 4;

// out[i] = min(out[i], in[i]).
BREVO_AVX512_CLONES void lowerTo(float* __restrict out, const float* __restrict in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = std::min(out[i], in[i]);
}

// Minimum over a window of radius r along a line of count values, limited to
// the line and never above 1; every window takes its values from left to right.
void minimumLine(const float* in, float* out, int count, int r)
{
    const auto cut = [&](int i) {
        float m = 1.0f;
        const int last = std::min(i + r, count - 1);
        for (int k = std::max(i - r, 0); k <= last; ++k)
            m = std::min(m, in[k]);
        out[i] = m;
    };
    // Whole windows, [i − r, i + r] inside the line, a lane each.
    const int first = std::min(r, count);
    const int end = std::max(count - r, first);
    for (int i = 0; i < first; ++i)
        cut(i);
    std::fill(out + first, out + end, 1.0f);
    for (int k = -r; k <= r; ++k)
        lowerTo(out + first, in + first + k, end - first);
    for (int i = end; i < count; ++i)
        cut(i);
}

// The smallest channel of each pixel of a row.
BREVO_AVX512_CLONES void pixelMinima(const float* __restrict p, float* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = std::min(p[3 * x], std::min(p[3 * x + 1], p[3 * x + 2]));
}

// Lowers the cells of a grid row to the pixel minima of a picture row: kCell
// columns each, the last cell every column from its own on.
BREVO_AVX512_CLONES void cellMinima(const float* __restrict minima, float* __restrict cells,
                                    int width, int gw)
{
    for (int gx = 0; gx < gw - 1; ++gx) {
        float c = cells[gx];
        for (int j = 0; j < kCell; ++j)
            c = std::min(c, minima[kCell * gx + j]);
        cells[gx] = c;
    }
    float c = cells[gw - 1];
    for (int x = kCell * (gw - 1); x < width; ++x)
        c = std::min(c, minima[x]);
    cells[gw - 1] = c;
}

// One grid row interpolated at every column of the picture.
BREVO_AVX512_CLONES void gridAlongRow(const float* __restrict cells, const int* __restrict left,
                                      const int* __restrict right, const float* __restrict share,
                                      float* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = cells[left[x]] * (1.0f - share[x]) + cells[right[x]] * share[x];
}

BREVO_AVX512_CLONES void clearRow(float* __restrict p, const float* __restrict upper,
                                  const float* __restrict lower, float fy, float amount,
                                  float airlight, int width)
{
    for (int x = 0; x < width; ++x) {
        const float t = upper[x] * (1.0f - fy) + lower[x] * fy;
        const float transmission = std::max(1.0f - 0.9f * amount * t / airlight, 0.3f);
        for (int c = 0; c < 3; ++c)
            p[3 * x + c] = std::max((p[3 * x + c] - airlight) / transmission + airlight, 0.0f);
    }
}

BREVO_AVX512_CLONES void hazeRow(float* __restrict p, const float* __restrict upper,
                                 const float* __restrict lower, float fy, float amount,
                                 float airlight, int width)
{
    for (int x = 0; x < width; ++x) {
        const float t = upper[x] * (1.0f - fy) + lower[x] * fy;
        const float k = (t + 0.4f) * (-0.5f * amount);
        for (int c = 0; c < 3; ++c)
            p[3 * x + c] = p[3 * x + c] + (airlight - p[3 * x + c]) * k;
    }
}

// Floats as unsigned integers in the same order.
uint32_t orderedBits(float v)
{
    const auto u = std::bit_cast<uint32_t>(v);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

float fromOrderedBits(uint32_t key)
{
    return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7fffffffu) : ~key);
}

// The value of rank `rank` of rows × rowLength values in ascending order, as
// std::nth_element finds it, without sorting a copy: the bits of the answer
// are found a digit at a time from counts made in parallel.
float valueOfRank(const float* values, int rows, int rowLength, size_t rank, unsigned threads)
{
    constexpr int kDigit = 11;
    uint32_t found = 0; // the answer's bits above `shift`
    std::vector<size_t> counts(size_t(1) << kDigit);
    std::mutex merging;
    for (int shift = 32 - kDigit; shift > -kDigit; shift -= kDigit) {
        const int low = std::max(shift, 0);
        const uint32_t digits = (1u << (shift + kDigit - low)) - 1;
        const uint32_t above = shift + kDigit >= 32 ? 0u : ~0u << (shift + kDigit);
        std::fill(counts.begin(), counts.end(), 0);
        parallelRows(
            rows,
            [&](int first, int end) {
                std::vector<size_t> mine(counts.size(), 0);
                const size_t last = static_cast<size_t>(end) * rowLength;
                for (size_t i = static_cast<size_t>(first) * rowLength; i < last; ++i) {
                    const uint32_t key = orderedBits(values[i]);
                    if ((key & above) == found) ++mine[(key >> low) & digits];
                }
                const std::lock_guard lock(merging);
                for (size_t d = 0; d < mine.size(); ++d)
                    counts[d] += mine[d];
            },
            threads);
        uint32_t digit = 0;
        while (rank >= counts[digit]) {
            rank -= counts[digit];
            ++digit;
        }
        found |= digit << low;
    }
    return fromOrderedBits(found);
}

// Deterministic value noise of one lattice point, in −1 … 1.
float latticeValue(int ix, int iy, uint32_t offset)
{
    uint32_t v =
        static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iy) * 668265263u + offset;
    const uint32_t h = (v ^ (v >> 13)) * 1274126177u;
    return static_cast<float>((h & 0xffffu) ^ (h >> 16)) / 32767.5f - 1.0f;
}

BREVO_AVX512_CLONES void latticeRow(float* __restrict out, int count, int iy, uint32_t offset)
{
    for (int ix = 0; ix < count; ++ix)
        out[ix] = latticeValue(ix, iy, offset);
}

// Lattice values interpolated at every column.
BREVO_AVX512_CLONES void alongLattice(const float* __restrict lattice, const int* __restrict column,
                                      const float* __restrict share, float* __restrict out,
                                      int width)
{
    for (int x = 0; x < width; ++x) {
        const int ix = column[x];
        out[x] = lattice[ix] + (lattice[ix + 1] - lattice[ix]) * share[x];
    }
}

BREVO_AVX512_CLONES void blendRows(const float* __restrict upper, const float* __restrict lower,
                                   float share, float* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = upper[x] + (lower[x] - upper[x]) * share;
}

BREVO_AVX512_CLONES void clump(float* __restrict noise, const float* __restrict clumps,
                               float coarse, int width)
{
    for (int x = 0; x < width; ++x)
        noise[x] *= std::max(1.0f + 1.4f * coarse * clumps[x], 0.0f);
}

BREVO_AVX512_CLONES void grainRow(float* __restrict p, const float* __restrict noise, float amount,
                                  int width)
{
    for (int x = 0; x < width; ++x) {
        const float n = noise[x];
        const float l = 0.7152f * p[3 * x + 1] + 0.2126f * p[3 * x] + 0.0722f * p[3 * x + 2];
        float weight = 0.4f;
        if (l >= 0.0f) {
            const float m = 2.0f * std::min(l, 1.0f) - 1.0f;
            weight = (1.0f - m * m) * 0.6f + 0.4f;
        }
        const float add = amount * n * weight;
        p[3 * x] += add;
        p[3 * x + 1] += add;
        p[3 * x + 2] += add;
    }
}

constexpr uint32_t kFineLattice = static_cast<uint32_t>(-1452111551);
constexpr uint32_t kCoarseLattice = static_cast<uint32_t>(-1054756067);

// Where every column of the picture lies on a noise lattice.
struct Lattice {
    // cell: lattice spacing in pixels; smooth: share by which the fractions
    // move towards a smoothstep.
    Lattice(int width, float cell, uint32_t offset, float smooth)
        : cell(cell), offset(offset), smooth(smooth), column(static_cast<size_t>(width)),
          share(column.size())
    {
        for (int x = 0; x < width; ++x) {
            const float p = static_cast<float>(x) / cell;
            const float f = std::floor(p);
            column[x] = static_cast<int>(f);
            share[x] = smoothed(p - f);
        }
        points = (width > 0 ? column.back() : 0) + 2;
    }

    float smoothed(float f) const
    {
        return smooth > 0.0f ? f + smooth * (f * f * (3.0f - 2.0f * f) - f) : f;
    }

    float cell;
    uint32_t offset;
    float smooth;
    std::vector<int> column;
    std::vector<float> share;
    int points = 0;
};

// Value noise along picture rows. The rows of one lattice cell all blend the
// same two lattice rows, so those are interpolated along the picture once per
// cell; not to be shared between threads.
class NoiseRows
{
  public:
    explicit NoiseRows(const Lattice& lattice)
        : lattice_(lattice), points_(static_cast<size_t>(lattice.points)),
          upper_(lattice.column.size()), lower_(upper_.size())
    {
    }

    void row(int y, float* out)
    {
        const float p = static_cast<float>(y) / lattice_.cell;
        const float f = std::floor(p);
        const int iy = static_cast<int>(f);
        if (iy != iy_) {
            if (iy == iy_ + 1) {
                std::swap(upper_, lower_);
            } else {
                along(iy, upper_);
            }
            along(iy + 1, lower_);
            iy_ = iy;
        }
        blendRows(upper_.data(), lower_.data(), lattice_.smoothed(p - f), out,
                  static_cast<int>(upper_.size()));
    }

  private:
    void along(int iy, std::vector<float>& out)
    {
        latticeRow(points_.data(), lattice_.points, iy, lattice_.offset);
        alongLattice(points_.data(), lattice_.column.data(), lattice_.share.data(), out.data(),
                     static_cast<int>(out.size()));
    }

    const Lattice& lattice_;
    std::vector<float> points_;
    std::vector<float> upper_, lower_;
    int iy_ = INT_MIN;
};

// Square roots of across[x] + down; the file is built not to set errno, so
// that the loop vectorises.
BREVO_AVX512_CLONES void rootsOfSums(const float* __restrict across, float down,
                                     float* __restrict out, int count)
{
    for (int x = 0; x < count; ++x)
        out[x] = std::sqrt(across[x] + down);
}

BREVO_AVX512_CLONES void darkenRow(float* __restrict p, const float* __restrict distance,
                                   float inner, float outer, float amount, int width)
{
    for (int x = 0; x < width; ++x) {
        const float s = smoothstep(inner, outer, distance[x]);
        for (int c = 0; c < 3; ++c)
            p[3 * x + c] = p[3 * x + c] * (1.0f + 0.9f * amount * s);
    }
}

BREVO_AVX512_CLONES void lightenRow(float* __restrict p, const float* __restrict distance,
                                    float inner, float outer, float amount, int width)
{
    for (int x = 0; x < width; ++x) {
        const float s = smoothstep(inner, outer, distance[x]);
        for (int c = 0; c < 3; ++c)
            p[3 * x + c] = p[3 * x + c] + amount * (1.0f - p[3 * x + c]) * s * 0.8f;
    }
}

// The vignette's ellipse, worked out once for all rows.
class Vignette
{
  public:
    Vignette(const Work& work, const DevelopSettings& recipe)
        : amount_(static_cast<float>(recipe.vignette) / 100.0f),
          height_(static_cast<float>(work.height)), across_(static_cast<size_t>(work.width))
    {
        const float midpoint = static_cast<float>(recipe.vignetteMidpoint) / 100.0f * 1.1f;
        const float feather = static_cast<float>(recipe.vignetteFeather) / 100.0f * 0.9f + 0.1f;
        inner_ = 0.7f * midpoint;
        outer_ = inner_ + std::max(0.000001f, (1.2f * feather + inner_) - inner_);
        const float width = static_cast<float>(work.width);
        for (int x = 0; x < work.width; ++x) {
            const float dx = 2.0f * (static_cast<float>(x) + 0.5f) / width - 1.0f;
            across_[x] = dx * dx;
        }
    }

    // distance: room for one float per column.
    void row(float* p, int y, float* distance) const
    {
        const int width = static_cast<int>(across_.size());
        const float dy = 2.0f * (static_cast<float>(y) + 0.5f) / height_ - 1.0f;
        rootsOfSums(across_.data(), dy * dy, distance, width);
        if (amount_ < 0.0f)
            darkenRow(p, distance, inner_, outer_, amount_, width);
        else
            lightenRow(p, distance, inner_, outer_, amount_, width);
    }

  private:
    float amount_;
    float inner_ = 0.0f, outer_ = 0.0f;
    float height_;
    std::vector<float> across_;
};

} // namespace

// Dark-channel haze model on a quarter-resolution grid. The grid is not kept in
// the work's planes, which the step before may still read: this step runs its
// final pass on each row as it reads the row.
void dehaze(Work& work, float amount)
{
    const int width = work.width, height = work.height;
    const int gw = std::max(width / kCell, 1), gh = std::max(height / kCell, 1);
    const size_t cells = static_cast<size_t>(gw) * gh;
    const std::shared_ptr<float[]> grids(Work::allocatePlane(2 * cells));
    float* const across = grids.get();
    float* const dark = across + cells;
    int r = static_cast<int>(0.01f * static_cast<float>(std::max(gw, gh)));
    if (r < 3) r = 2;

    // Cell minima, and their horizontal minimum while the grid row is in cache.
    parallelRows(
        gh,
        [&](int first, int end) {
            std::vector<float> minima(static_cast<size_t>(width)), block(static_cast<size_t>(gw));
            for (int gy = first; gy < end; ++gy) {
                std::fill(block.begin(), block.end(), 1.0f);
                const int y1 = gy == gh - 1 ? height : kCell * gy + kCell;
                for (int y = kCell * gy; y < y1; ++y) {
                    work.startRow(y);
                    pixelMinima(work.px + static_cast<size_t>(y) * width * 3, minima.data(), width);
                    cellMinima(minima.data(), block.data(), width, gw);
                }
                minimumLine(block.data(), across + static_cast<size_t>(gy) * gw, gw, r);
            }
        },
        work.threads);
    // The vertical pass reads whole columns of the horizontal result.
    parallelRows(
        gh,
        [&](int first, int end) {
            for (int gy = first; gy < end; ++gy) {
                float* out = dark + static_cast<size_t>(gy) * gw;
                std::fill(out, out + gw, 1.0f);
                const int last = std::min(gy + r, gh - 1);
                for (int k = std::max(gy - r, 0); k <= last; ++k)
                    lowerTo(out, across + static_cast<size_t>(k) * gw, gw);
            }
        },
        work.threads);
    blurPlane(dark, gw, gh, static_cast<float>(r) * 0.8f, work.threads);

    const size_t at = static_cast<size_t>(static_cast<float>(cells - 1) * 0.995f);
    const float airlight =
        std::clamp(valueOfRank(dark, gh, gw, at, work.threads) + 0.12f, 0.6f, 0.98f);

    // Grid position of a pixel: cell index and share towards the next cell.
    const auto gridAt = [](int i, int cellsOnAxis, int& i0, int& i1, float& f) {
        const float g = (static_cast<float>(i) + 0.5f) * 0.25f - 0.5f;
        i0 = std::clamp(static_cast<int>(std::floor(g)), 0, cellsOnAxis - 1);
        i1 = std::min(i0 + 1, cellsOnAxis - 1);
        f = std::clamp(g - static_cast<float>(i0), 0.0f, 1.0f);
    };
    struct Along {
        std::vector<int> left, right;
        std::vector<float> share;
    };
    auto along = std::make_shared<Along>();
    along->left.resize(static_cast<size_t>(width));
    along->right.resize(along->left.size());
    along->share.resize(along->left.size());
    for (int x = 0; x < width; ++x)
        gridAt(x, gw, along->left[x], along->right[x], along->share[x]);
    // Two grid rows interpolated along the picture, kept by each thread: four
    // picture rows share a pair, and the next pair shares one of them.
    static std::atomic<uint64_t> calls{0};
    const uint64_t call = ++calls;
    work.finalPass([&work, grids, along, dark, gw, gh, amount, airlight, gridAt, call](int y) {
        const int width = work.width;
        thread_local std::vector<float> rows;
        thread_local int held[2];
        thread_local uint64_t heldFor = 0;
        if (heldFor != call) {
            rows.resize(2 * static_cast<size_t>(width));
            held[0] = held[1] = -1;
            heldFor = call;
        }
        const auto gridRow = [&](int gy, int keep) -> const float* {
            for (int s = 0; s < 2; ++s)
                if (held[s] == gy) return rows.data() + static_cast<size_t>(s) * width;
            const int s = held[0] == keep ? 1 : 0;
            held[s] = gy;
            float* out = rows.data() + static_cast<size_t>(s) * width;
            gridAlongRow(dark + static_cast<size_t>(gy) * gw, along->left.data(),
                         along->right.data(), along->share.data(), out, width);
            return out;
        };
        int y0, y1;
        float fy;
        gridAt(y, gh, y0, y1, fy);
        const float* upper = gridRow(y0, -1);
        const float* lower = gridRow(y1, y0);
        float* p = work.px + static_cast<size_t>(y) * width * 3;
        if (amount > 0.0f)
            clearRow(p, upper, lower, fy, amount, airlight, width);
        else
            hazeRow(p, upper, lower, fy, amount, airlight, width);
    });
}

// Darkens (negative amount) or lightens the picture towards its borders, on an
// ellipse stretched to the frame.
void vignette(Work& work, const DevelopSettings& recipe)
{
    const auto shape = std::make_shared<const Vignette>(work, recipe);
    const auto row = [&work, shape](int y) {
        thread_local std::vector<float> distance;
        distance.resize(static_cast<size_t>(work.width));
        shape->row(work.px + static_cast<size_t>(y) * work.width * 3, y, distance.data());
    };
    // Its one pass is left to the step after, with what the step before left;
    // not when it comes first, whose pass also encodes the rows.
    if (!work.decodeRows && !work.encodeRows) {
        work.left = [before = std::move(work.before), row](int y) {
            if (before) before(y);
            row(y);
        };
        return;
    }
    work.rows([&](int first, int end) {
        for (int y = first; y < end; ++y) {
            work.startRow(y);
            row(y);
            work.finishRow(y);
        }
    });
}

// Monochrome value noise weighted towards the midtones. It depends only on the
// pixel's position, the long side and the grain settings, never on a random state.
void grain(Work& work, const DevelopSettings& recipe)
{
    const float amount = static_cast<float>(recipe.grain) / 100.0f * 0.07f;
    const float cell = std::max(static_cast<float>(recipe.grainSize) / 100.0f * 6.0f + 1.0f, 1.0f) *
                       std::max(work.longSide / 3000.0f, 1.0f);
    const float roughness = static_cast<float>(recipe.grainRoughness - 50.0) / 50.0f;
    const float smooth = std::max(-roughness, 0.0f);
    const float coarse = std::max(roughness, 0.0f) * 0.9f;

    const Lattice fine(work.width, cell, kFineLattice, smooth);
    const Lattice clumps(work.width, 6.0f * cell, kCoarseLattice, 0.0f);
    work.rows([&](int first, int end) {
        NoiseRows fineRows(fine);
        NoiseRows clumpRows(clumps);
        std::vector<float> noise(static_cast<size_t>(work.width)), clumped(noise.size());
        for (int y = first; y < end; ++y) {
            work.startRow(y);
            float* p = work.px + static_cast<size_t>(y) * work.width * 3;
            fineRows.row(y, noise.data());
            if (coarse > 0.0f) {
                clumpRows.row(y, clumped.data());
                clump(noise.data(), clumped.data(), coarse, work.width);
            }
            grainRow(p, noise.data(), amount, work.width);
            work.finishRow(y);
        }
    });
}

} // namespace brevo::develop::effects
