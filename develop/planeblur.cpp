#include "planeblur.h"

#include "foundation.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>

namespace brevo::develop
{

namespace
{

// Columns handled together by a vertical pass: one running sum per column,
// and a block of rows stays in cache for all three passes.
constexpr int kBlock = 32;

// Half width of each of three boxes approximating a Gaussian of sigma.
int boxRadius(float sigma)
{
    const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
    return std::max(1, static_cast<int>(roundHalfAway(ideal * 0.5f - 0.5f)));
}

// One running box mean along a line of n values; indices outside repeat the ends.
void boxLine(const float* in, float* out, int n, int r, float weight)
{
    float sum = 0.0f;
    for (int k = -r; k <= r; ++k)
        sum += in[std::clamp(k, 0, n - 1)];
    for (int x = 0; x < n; ++x) {
        out[x] = sum * weight;
        sum = sum + in[std::min(x + r + 1, n - 1)] - in[std::max(x - r, 0)];
    }
}

// The same running mean down kBlock interleaved columns of n rows.
void boxColumns(const float* in, float* out, int n, int r, float weight)
{
    float sum[kBlock] = {};
    for (int k = -r; k <= r; ++k) {
        const float* row = in + static_cast<size_t>(std::clamp(k, 0, n - 1)) * kBlock;
        for (int j = 0; j < kBlock; ++j)
            sum[j] += row[j];
    }
    for (int y = 0; y < n; ++y) {
        const float* gain = in + static_cast<size_t>(std::min(y + r + 1, n - 1)) * kBlock;
        const float* lose = in + static_cast<size_t>(std::max(y - r, 0)) * kBlock;
        float* o = out + static_cast<size_t>(y) * kBlock;
        for (int j = 0; j < kBlock; ++j) {
            o[j] = sum[j] * weight;
            sum[j] = sum[j] + gain[j] - lose[j];
        }
    }
}

} // namespace

// The three horizontal and the three vertical passes are linear along separate
// axes, so they are run as three of each: every row, and every block of
// columns, then stays in cache for its three passes instead of crossing memory
// six times.
void blurPlane(float* data, int width, int height, float sigma, unsigned threads)
{
    if (height < 2 || width < 2 || !(sigma >= 0.3f)) return;
    const int r = boxRadius(sigma);
    const float weight = 1.0f / static_cast<float>(2 * r + 1);

    parallelRows(
        height,
        [=](int first, int end) {
            std::vector<float> a(static_cast<size_t>(width)), b(a.size());
            for (int y = first; y < end; ++y) {
                float* row = data + static_cast<size_t>(y) * width;
                boxLine(row, a.data(), width, r, weight);
                boxLine(a.data(), b.data(), width, r, weight);
                boxLine(b.data(), row, width, r, weight);
            }
        },
        threads);

    const int blocks = (width + kBlock - 1) / kBlock;
    parallelRows(
        blocks,
        [=](int first, int end) {
            std::vector<float> a(static_cast<size_t>(height) * kBlock, 0.0f), b(a.size());
            for (int block = first; block < end; ++block) {
                const int x0 = block * kBlock;
                const int columns = std::min(kBlock, width - x0);
                for (int y = 0; y < height; ++y)
                    std::copy_n(data + static_cast<size_t>(y) * width + x0, columns,
                                a.data() + static_cast<size_t>(y) * kBlock);
                boxColumns(a.data(), b.data(), height, r, weight);
                boxColumns(b.data(), a.data(), height, r, weight);
                boxColumns(a.data(), b.data(), height, r, weight);
                for (int y = 0; y < height; ++y)
                    std::copy_n(b.data() + static_cast<size_t>(y) * kBlock, columns,
                                data + static_cast<size_t>(y) * width + x0);
            }
        },
        threads);
}

void blurPlane(std::vector<float>& plane, int width, int height, float sigma,
               unsigned hardwareThreads)
{
    if (plane.size() < static_cast<size_t>(std::max(width, 0)) * std::max(height, 0)) return;
    blurPlane(plane.data(), width, height, sigma, hardwareThreads);
}

void blurPlane(std::vector<float>& plane, int width, int height, float sigma)
{
    blurPlane(plane, width, height, sigma, std::thread::hardware_concurrency());
}

} // namespace brevo::develop
