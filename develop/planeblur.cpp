#include "planeblur.h"

#include "foundation.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>

namespace brevo::develop
{

namespace
{

// Lines blurred together: kBlock lines lie interleaved in a scratch block, one
// running sum per line, and a block stays in cache for all three passes.
constexpr int kBlock = 32;

// Half width of each of three boxes approximating a Gaussian of sigma.
int boxRadius(float sigma)
{
    const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
    return std::max(1, static_cast<int>(roundHalfAway(ideal * 0.5f - 0.5f)));
}

// One running box mean along kBlock interleaved lines of n values (value i of
// line j at i · kBlock + j); indices outside repeat the ends.
void boxLines(const float* in, float* out, int n, int r, float weight)
{
    float sum[kBlock] = {};
    for (int k = -r; k <= r; ++k) {
        const float* at = in + static_cast<size_t>(std::clamp(k, 0, n - 1)) * kBlock;
        for (int j = 0; j < kBlock; ++j)
            sum[j] += at[j];
    }
    for (int i = 0; i < n; ++i) {
        const float* gain = in + static_cast<size_t>(std::min(i + r + 1, n - 1)) * kBlock;
        const float* lose = in + static_cast<size_t>(std::max(i - r, 0)) * kBlock;
        float* o = out + static_cast<size_t>(i) * kBlock;
        for (int j = 0; j < kBlock; ++j) {
            o[j] = sum[j] * weight;
            sum[j] = sum[j] + gain[j] - lose[j];
        }
    }
}

// The three passes along the lines of a block; the result ends in b.
void boxThree(float* a, float* b, int n, int r, float weight)
{
    boxLines(a, b, n, r, weight);
    boxLines(b, a, n, r, weight);
    boxLines(a, b, n, r, weight);
}

} // namespace

// The three horizontal and the three vertical passes are linear along separate
// axes, so they are run as three of each: every block of rows, and every block
// of columns, then stays in cache for its three passes instead of crossing
// memory six times.
void blurPlane(float* data, int width, int height, float sigma, unsigned threads)
{
    if (height < 2 || width < 2 || !(sigma >= 0.3f)) return;
    const int r = boxRadius(sigma);
    const float weight = 1.0f / static_cast<float>(2 * r + 1);

    // Rows, kBlock at a time, transposed into the block and back.
    parallelRows(
        height,
        [=](int first, int end) {
            std::vector<float> a(static_cast<size_t>(width) * kBlock, 0.0f), b(a.size());
            for (int y0 = first; y0 < end; y0 += kBlock) {
                const int rows = std::min(kBlock, end - y0);
                for (int j = 0; j < rows; ++j) {
                    const float* row = data + static_cast<size_t>(y0 + j) * width;
                    for (int x = 0; x < width; ++x)
                        a[static_cast<size_t>(x) * kBlock + j] = row[x];
                }
                boxThree(a.data(), b.data(), width, r, weight);
                for (int j = 0; j < rows; ++j) {
                    float* row = data + static_cast<size_t>(y0 + j) * width;
                    for (int x = 0; x < width; ++x)
                        row[x] = b[static_cast<size_t>(x) * kBlock + j];
                }
            }
        },
        threads);

    // Columns, kBlock at a time: each row of a block is kBlock adjacent values.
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
                boxThree(a.data(), b.data(), height, r, weight);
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
