// Steps of the effects stage that act on the whole frame rather than on luma
// detail: dehaze, vignette and grain.
#include "colormath.h"
#include "effectswork.h"
#include "planeblur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brevo::develop::effects
{

namespace
{

// The haze model works on cells of 4 × 4 pixels.
constexpr int kCell = 4;

// Minimum over a window of radius r along a line of count values, limited to
// the line and never above 1.
void minimumLine(const float* in, float* out, int count, int r)
{
    for (int i = 0; i < count; ++i) {
        float m = 1.0f;
        const int last = std::min(i + r, count - 1);
        for (int k = std::max(i - r, 0); k <= last; ++k)
            m = std::min(m, in[k]);
        out[i] = m;
    }
}

// Deterministic value noise of one lattice point, in −1 … 1.
float latticeValue(int ix, int iy, uint32_t offset)
{
    uint32_t v =
        static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iy) * 668265263u + offset;
    const uint32_t h = (v ^ (v >> 13)) * 1274126177u;
    return static_cast<float>((h & 0xffffu) ^ (h >> 16)) / 32767.5f - 1.0f;
}

constexpr uint32_t kFineLattice = static_cast<uint32_t>(-1452111551);
constexpr uint32_t kCoarseLattice = static_cast<uint32_t>(-1054756067);

// Value noise along one picture row: the lattice cells and shares of every
// column are fixed for the whole picture, and the lattice values of the two
// lattice rows around the picture row are hashed once per row.
class NoiseRows
{
  public:
    // cell: lattice spacing in pixels; smooth: share by which the fractions
    // move towards a smoothstep.
    NoiseRows(int width, float cell, uint32_t offset, float smooth)
        : cell_(cell), offset_(offset), smooth_(smooth), column_(static_cast<size_t>(width)),
          share_(column_.size())
    {
        for (int x = 0; x < width; ++x) {
            const float p = static_cast<float>(x) / cell;
            const float f = std::floor(p);
            column_[x] = static_cast<int>(f);
            share_[x] = smoothed(p - f);
        }
        const size_t lattice = static_cast<size_t>(width > 0 ? column_.back() : 0) + 2;
        top_.resize(lattice);
        bottom_.resize(lattice);
    }

    // Prepares the row's lattice values; not to be shared between threads.
    void setRow(int y)
    {
        const float p = static_cast<float>(y) / cell_;
        const float f = std::floor(p);
        const int iy = static_cast<int>(f);
        rowShare_ = smoothed(p - f);
        for (size_t ix = 0; ix < top_.size(); ++ix) {
            top_[ix] = latticeValue(static_cast<int>(ix), iy, offset_);
            bottom_[ix] = latticeValue(static_cast<int>(ix), iy + 1, offset_);
        }
    }

    float at(int x) const
    {
        const int ix = column_[x];
        const float fx = share_[x];
        const float upper = top_[ix] + (top_[ix + 1] - top_[ix]) * fx;
        const float lower = bottom_[ix] + (bottom_[ix + 1] - bottom_[ix]) * fx;
        return upper + (lower - upper) * rowShare_;
    }

  private:
    float smoothed(float f) const
    {
        return smooth_ > 0.0f ? f + smooth_ * (f * f * (3.0f - 2.0f * f) - f) : f;
    }

    float cell_;
    uint32_t offset_;
    float smooth_;
    std::vector<int> column_;
    std::vector<float> share_;
    std::vector<float> top_, bottom_;
    float rowShare_ = 0.0f;
};

} // namespace

// Dark-channel haze model on a quarter-resolution grid.
void dehaze(Work& work, float amount)
{
    const int width = work.width, height = work.height;
    const int gw = std::max(width / kCell, 1), gh = std::max(height / kCell, 1);
    const size_t cells = static_cast<size_t>(gw) * gh;
    std::vector<float> block(cells, 1.0f), across(cells), dark(cells);

    parallelRows(
        gh,
        [&](int first, int end) {
            for (int gy = first; gy < end; ++gy) {
                float* cellRow = block.data() + static_cast<size_t>(gy) * gw;
                const int y1 = gy == gh - 1 ? height : kCell * gy + kCell;
                for (int y = kCell * gy; y < y1; ++y) {
                    work.startRow(y);
                    const float* p = work.px + static_cast<size_t>(y) * width * 3;
                    for (int x = 0; x < width; ++x, p += 3) {
                        float& cell = cellRow[std::min(x / kCell, gw - 1)];
                        cell = std::min(cell, std::min(p[0], std::min(p[1], p[2])));
                    }
                }
            }
        },
        work.threads);

    int r = static_cast<int>(0.01f * static_cast<float>(std::max(gw, gh)));
    if (r < 3) r = 2;
    parallelRows(
        gh,
        [&](int first, int end) {
            for (int gy = first; gy < end; ++gy) {
                const size_t at = static_cast<size_t>(gy) * gw;
                minimumLine(block.data() + at, across.data() + at, gw, r);
            }
        },
        work.threads);
    // The vertical pass reads whole columns of the horizontal result.
    parallelRows(
        gh,
        [&](int first, int end) {
            for (int gy = first; gy < end; ++gy) {
                float* out = dark.data() + static_cast<size_t>(gy) * gw;
                std::fill(out, out + gw, 1.0f);
                const int last = std::min(gy + r, gh - 1);
                for (int k = std::max(gy - r, 0); k <= last; ++k) {
                    const float* in = across.data() + static_cast<size_t>(k) * gw;
                    for (int gx = 0; gx < gw; ++gx)
                        out[gx] = std::min(out[gx], in[gx]);
                }
            }
        },
        work.threads);
    blurPlane(dark, gw, gh, static_cast<float>(r) * 0.8f, work.threads);

    std::vector<float> sorted = dark;
    const size_t at = static_cast<size_t>(static_cast<float>(cells - 1) * 0.995f);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                     sorted.end());
    const float airlight = std::clamp(sorted[at] + 0.12f, 0.6f, 0.98f);
    sorted = {};

    // Grid position of a pixel: cell index and share towards the next cell.
    const auto gridAt = [](int i, int cellsOnAxis, int& i0, int& i1, float& f) {
        const float g = (static_cast<float>(i) + 0.5f) * 0.25f - 0.5f;
        i0 = std::clamp(static_cast<int>(std::floor(g)), 0, cellsOnAxis - 1);
        i1 = std::min(i0 + 1, cellsOnAxis - 1);
        f = std::clamp(g - static_cast<float>(i0), 0.0f, 1.0f);
    };
    std::vector<int> left(static_cast<size_t>(width)), right(left.size());
    std::vector<float> share(left.size());
    for (int x = 0; x < width; ++x)
        gridAt(x, gw, left[x], right[x], share[x]);
    work.rows([&](int first, int end) {
        for (int y = first; y < end; ++y) {
            int y0, y1;
            float fy;
            gridAt(y, gh, y0, y1, fy);
            const float* d0 = dark.data() + static_cast<size_t>(y0) * gw;
            const float* d1 = dark.data() + static_cast<size_t>(y1) * gw;
            float* p = work.px + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x, p += 3) {
                const int x0 = left[x], x1 = right[x];
                const float fx = share[x];
                const float t = (d0[x0] * (1.0f - fx) + d0[x1] * fx) * (1.0f - fy) +
                                (d1[x0] * (1.0f - fx) + d1[x1] * fx) * fy;
                if (amount > 0.0f) {
                    const float transmission = std::max(1.0f - 0.9f * amount * t / airlight, 0.3f);
                    for (int c = 0; c < 3; ++c)
                        p[c] = std::max((p[c] - airlight) / transmission + airlight, 0.0f);
                } else {
                    const float k = (t + 0.4f) * (-0.5f * amount);
                    for (int c = 0; c < 3; ++c)
                        p[c] = p[c] + (airlight - p[c]) * k;
                }
            }
            work.finishRow(y);
        }
    });
}

// Darkens (negative amount) or lightens the picture towards its borders, on an
// ellipse stretched to the frame.
void vignette(Work& work, const DevelopSettings& recipe)
{
    const float amount = static_cast<float>(recipe.vignette) / 100.0f;
    const float midpoint = static_cast<float>(recipe.vignetteMidpoint) / 100.0f * 1.1f;
    const float feather = static_cast<float>(recipe.vignetteFeather) / 100.0f * 0.9f + 0.1f;
    const float inner = 0.7f * midpoint;
    const float outer = inner + std::max(0.000001f, (1.2f * feather + inner) - inner);
    const float width = static_cast<float>(work.width);
    const float height = static_cast<float>(work.height);
    std::vector<float> across(static_cast<size_t>(work.width));
    for (int x = 0; x < work.width; ++x) {
        const float dx = 2.0f * (static_cast<float>(x) + 0.5f) / width - 1.0f;
        across[x] = dx * dx;
    }

    // The weights of a row are worked out first, in a loop the compiler can
    // vectorise, then applied to the pixels.
    work.rows([&](int first, int end) {
        std::vector<float> weights(across.size());
        for (int y = first; y < end; ++y) {
            work.startRow(y);
            const float dy = 2.0f * (static_cast<float>(y) + 0.5f) / height - 1.0f;
            const float down = dy * dy;
            for (size_t x = 0; x < weights.size(); ++x)
                weights[x] = smoothstep(inner, outer, std::sqrt(across[x] + down));
            float* p = work.px + static_cast<size_t>(y) * work.width * 3;
            for (float s : weights) {
                for (int c = 0; c < 3; ++c)
                    p[c] = amount < 0.0f ? p[c] * (1.0f + 0.9f * amount * s)
                                         : p[c] + amount * (1.0f - p[c]) * s * 0.8f;
                p += 3;
            }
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

    const NoiseRows fine(work.width, cell, kFineLattice, smooth);
    const NoiseRows clumps(work.width, 6.0f * cell, kCoarseLattice, 0.0f);
    work.rows([&](int first, int end) {
        NoiseRows fineRow = fine;
        NoiseRows clumpRow = clumps;
        for (int y = first; y < end; ++y) {
            work.startRow(y);
            fineRow.setRow(y);
            if (coarse > 0.0f) clumpRow.setRow(y);
            float* p = work.px + static_cast<size_t>(y) * work.width * 3;
            for (int x = 0; x < work.width; ++x, p += 3) {
                float n = fineRow.at(x);
                if (coarse > 0.0f) n *= std::max(1.0f + 1.4f * coarse * clumpRow.at(x), 0.0f);
                const float l = 0.7152f * p[1] + 0.2126f * p[0] + 0.0722f * p[2];
                float weight = 0.4f;
                if (l >= 0.0f) {
                    const float m = 2.0f * std::min(l, 1.0f) - 1.0f;
                    weight = (1.0f - m * m) * 0.6f + 0.4f;
                }
                const float add = amount * n * weight;
                p[0] += add;
                p[1] += add;
                p[2] += add;
            }
            work.finishRow(y);
        }
    });
}

} // namespace brevo::develop::effects
