#include "detail/planeblur.h"

#include "detail/vectorclones.h"
#include "detail/x86vectors.h"
#include "foundation.h"
#include "parallel.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace brevo::develop
{

namespace
{

// Rows are blurred kRows at a time, interleaved in a scratch block (value x of
// row j at x · kRows + j) that stays in cache for the three passes; columns in
// strips of kColumns, each row of a strip two cache lines. Every line keeps its
// own running sums, added in the same order whatever the grouping, so the result
// does not depend on it.
constexpr int kRows = 16;
constexpr int kColumns = 32;

// Scratch number `which` of at least count floats, kept by each thread for its
// next call: fresh memory costs a page fault per page and clearing it a pass of
// its own, and every value read from scratch was written in the same call.
float* scratch(int which, size_t count)
{
    thread_local std::vector<float> kept[4];
    if (kept[which].size() < count) kept[which].resize(count);
    return kept[which].data();
}

// Half width of each of three boxes approximating a Gaussian of sigma.
int boxRadius(float sigma)
{
    const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
    return std::max(1, static_cast<int>(roundHalfAway(ideal * 0.5f - 0.5f)));
}

// Eight lines side by side.
typedef float Lanes __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void load(Lanes& v, const float* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

// A running box mean along Groups · 8 lines of n values: value i of line j at
// (i & mask) · stride + j, so that a pass may run through a ring of rows;
// indices outside repeat the ends.
template <int Groups> struct RunningBox {
    const float* in;
    size_t inStride;
    unsigned inMask;
    float* out;
    size_t outStride;
    unsigned outMask;
    int n, r;
    float weight;
    Lanes sum[Groups];

    [[gnu::always_inline]] const float* at(int i) const
    {
        return in + (static_cast<unsigned>(i) & inMask) * inStride;
    }

    // The window of the first value: in[0 … r], the ends repeated.
    [[gnu::always_inline]] void start()
    {
        for (int g = 0; g < Groups; ++g)
            sum[g] = Lanes{};
        for (int k = -r; k <= r; ++k)
            for (int g = 0; g < Groups; ++g) {
                Lanes v;
                load(v, at(std::clamp(k, 0, n - 1)) + 8 * g);
                sum[g] += v;
            }
    }

    // Value i out, then the window moves on: it reads in[… i + r + 1].
    [[gnu::always_inline]] void step(int i)
    {
        const float* gain = at(std::min(i + r + 1, n - 1));
        const float* lose = at(std::max(i - r, 0));
        float* o = out + (static_cast<unsigned>(i) & outMask) * outStride;
        for (int g = 0; g < Groups; ++g) {
            const Lanes mean = sum[g] * weight;
            __builtin_memcpy(o + 8 * g, &mean, sizeof mean);
            Lanes plus, minus;
            load(plus, gain + 8 * g);
            load(minus, lose + 8 * g);
            sum[g] = sum[g] + plus - minus;
        }
    }
};

// Rows of the rings between the passes: a power of two that holds every value
// a pass may still read, 2r + 2 of them, or all n when the passes run one
// after the other.
unsigned ringRows(int n, int r)
{
    return std::bit_ceil(static_cast<unsigned>(n <= 2 * (r + 1) ? n : 2 * r + 2));
}

// Three running boxes in → a → b → out over Groups · 8 lines, a and b rings of
// ringRows(n, r) rows. Each pass trails the one before by r + 1 values, as far
// as it reads ahead, so that the three run in one sweep: three chains of
// additions in flight, and what a pass reads was just written.
template <int Groups>
[[gnu::always_inline]] inline void boxThree(const float* in, size_t inStride, float* a, float* b,
                                            float* out, size_t outStride, int n, int r,
                                            float weight)
{
    constexpr size_t kStride = 8 * Groups;
    const unsigned ring = ringRows(n, r) - 1;
    const unsigned all = ~0u;
    RunningBox<Groups> first{in, inStride, all, a, kStride, ring, n, r, weight, {}};
    RunningBox<Groups> second{a, kStride, ring, b, kStride, ring, n, r, weight, {}};
    RunningBox<Groups> third{b, kStride, ring, out, outStride, all, n, r, weight, {}};
    const int lag = r + 1;
    if (n <= 2 * lag) {
        first.start();
        for (int i = 0; i < n; ++i)
            first.step(i);
        second.start();
        for (int i = 0; i < n; ++i)
            second.step(i);
        third.start();
        for (int i = 0; i < n; ++i)
            third.step(i);
        return;
    }
    first.start();
    int t = 0;
    for (; t < lag; ++t)
        first.step(t);
    second.start();
    for (; t < 2 * lag; ++t) {
        first.step(t);
        second.step(t - lag);
    }
    third.start();
    for (; t < n; ++t) {
        // Down columns each row read is a fresh cache line that the processor
        // would not fetch ahead on its own.
        __builtin_prefetch(first.at(std::min(t + r + 17, n - 1)));
        first.step(t);
        second.step(t - lag);
        third.step(t - 2 * lag);
    }
    for (; t < n + lag; ++t) {
        second.step(t - lag);
        third.step(t - 2 * lag);
    }
    for (; t < n + 2 * lag; ++t)
        third.step(t - 2 * lag);
}

// The three passes along the rows of a block, from and back to it.
BREVO_AVX2_CLONES void boxRows(float* block, float* a, float* b, int n, int r, float weight)
{
    boxThree<kRows / 8>(block, kRows, a, b, block, kRows, n, r, weight);
}

// The three passes down a strip of `columns` columns of the plane (32, 16 or
// 8), from and back to the plane.
BREVO_AVX2_CLONES void boxColumns(float* column, size_t width, int columns, float* a, float* b,
                                  int n, int r, float weight)
{
    if (columns == 32)
        boxThree<4>(column, width, a, b, column, width, n, r, weight);
    else if (columns == 16)
        boxThree<2>(column, width, a, b, column, width, n, r, weight);
    else
        boxThree<1>(column, width, a, b, column, width, n, r, weight);
}

// Values x … x + count − 1 of `lines` lines (line j from line[j]) into the block,
// or back from it; lanes of missing lines read as 0.
void intoBlock(const float* const* line, int lines, int x, int count, float* block)
{
    for (int i = x; i < x + count; ++i)
        for (int j = 0; j < kRows; ++j)
            block[static_cast<size_t>(i) * kRows + j] = j < lines ? line[j][i] : 0.0f;
}

void fromBlock(const float* block, int x, int count, float* const* line, int lines)
{
    for (int i = x; i < x + count; ++i)
        for (int j = 0; j < lines; ++j)
            line[j][i] = block[static_cast<size_t>(i) * kRows + j];
}

#ifdef BREVO_X86_VECTORS

// Eight vectors of eight as the eight columns they make.
__attribute__((target("avx2"))) inline void transpose(__m256 v[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
    const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
    const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
    const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xee);
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xee);
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xee);
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xee);
    v[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    v[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    v[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    v[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    v[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    v[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    v[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    v[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// intoBlock and fromBlock for all kRows lines, eight lines and eight values at
// a time; give how far they got.
__attribute__((target("avx2"))) int intoBlockAvx2(const float* const* line, int width, float* block)
{
    int x = 0;
    for (; x + 8 <= width; x += 8)
        for (int g = 0; g < kRows; g += 8) {
            __m256 v[8];
            for (int j = 0; j < 8; ++j)
                v[j] = _mm256_loadu_ps(line[g + j] + x);
            transpose(v);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps(block + static_cast<size_t>(x + k) * kRows + g, v[k]);
        }
    return x;
}

__attribute__((target("avx2"))) int fromBlockAvx2(const float* block, int width, float* const* line)
{
    int x = 0;
    for (; x + 8 <= width; x += 8)
        for (int g = 0; g < kRows; g += 8) {
            __m256 v[8];
            for (int k = 0; k < 8; ++k)
                v[k] = _mm256_loadu_ps(block + static_cast<size_t>(x + k) * kRows + g);
            transpose(v);
            for (int j = 0; j < 8; ++j)
                _mm256_storeu_ps(line[g + j] + x, v[j]);
        }
    return x;
}

#endif

// Rows first … end − 1 of each plane blurred along x, through a block and two
// scratch lines of its size: from the plane or, with fill, from the rows it
// makes, of the first plane in the first scratch line and of the second in
// `more`.
void blurRows(const PlaneRowPairs* fill, float* const* data, int planes, int width, int first,
              int end, int r, float weight, float* block, float* a, float* b, float* more)
{
    for (int y0 = first; y0 < end; y0 += kRows) {
        const int lines = std::min(kRows, end - y0);
        float* made[2] = {a, more};
        if (fill)
            for (int j = 0; j < lines; ++j)
                (*fill)(y0 + j, a + static_cast<size_t>(j) * width,
                        planes > 1 ? more + static_cast<size_t>(j) * width : nullptr);
        for (int plane = 0; plane < planes; ++plane) {
            float* line[kRows];
            float* source[kRows];
            for (int j = 0; j < kRows; ++j) {
                const int y = y0 + std::min(j, lines - 1);
                line[j] = data[plane] + static_cast<size_t>(y) * width;
                source[j] = fill ? made[plane] + static_cast<size_t>(std::min(j, lines - 1)) * width
                                 : line[j];
            }
            int x = 0;
#ifdef BREVO_X86_VECTORS
            if (lines == kRows && hasAvx2()) x = intoBlockAvx2(source, width, block);
#endif
            intoBlock(source, lines, x, width - x, block);
            boxRows(block, a, b, width, r, weight);
            x = 0;
#ifdef BREVO_X86_VECTORS
            if (lines == kRows && hasAvx2()) x = fromBlockAvx2(block, width, line);
#endif
            fromBlock(block, x, width - x, line, lines);
        }
    }
}

// The columns of a plane blurred in strips of kColumns, narrower when that
// leaves too few strips to share out; a last narrower strip goes through a
// block of its own, its missing columns 0.
void blurColumns(float* data, int width, int height, int r, float weight, unsigned threads)
{
    int stripWidth = kColumns;
    while (stripWidth > 8 && width / stripWidth < 64)
        stripWidth /= 2;
    const int strips = (width + stripWidth - 1) / stripWidth;
    parallelRows(
        strips,
        [=](int first, int end) {
            const size_t stripSize = static_cast<size_t>(height) * stripWidth;
            const size_t ringSize = static_cast<size_t>(ringRows(height, r)) * stripWidth;
            float* a = scratch(0, ringSize);
            float* b = scratch(1, ringSize);
            std::vector<float> edge;
            for (int strip = first; strip < end; ++strip) {
                const int x0 = strip * stripWidth;
                const int columns = std::min(stripWidth, width - x0);
                if (columns == stripWidth) {
                    boxColumns(data + x0, width, stripWidth, a, b, height, r, weight);
                    continue;
                }
                edge.assign(stripSize, 0.0f);
                for (int y = 0; y < height; ++y)
                    std::copy_n(data + static_cast<size_t>(y) * width + x0, columns,
                                edge.data() + static_cast<size_t>(y) * stripWidth);
                boxColumns(edge.data(), stripWidth, stripWidth, a, b, height, r, weight);
                for (int y = 0; y < height; ++y)
                    std::copy_n(edge.data() + static_cast<size_t>(y) * stripWidth, columns,
                                data + static_cast<size_t>(y) * width + x0);
            }
        },
        threads);
}

// blurPlane of one plane, or of two made together by fill.
void blurPlanes(const PlaneRowPairs* fill, float* const* data, int planes, int width, int height,
                float sigma, unsigned threads)
{
    if (height < 2 || width < 2 || !(sigma >= 0.3f)) {
        if (!fill) return;
        parallelRows(
            height,
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const size_t at = static_cast<size_t>(y) * width;
                    (*fill)(y, data[0] + at, planes > 1 ? data[1] + at : nullptr);
                }
            },
            threads);
        return;
    }
    const int r = boxRadius(sigma);
    const float weight = 1.0f / static_cast<float>(2 * r + 1);
    parallelRows(
        height,
        [=](int first, int end) {
            const size_t size = static_cast<size_t>(width) * kRows;
            blurRows(fill, data, planes, width, first, end, r, weight, scratch(0, size),
                     scratch(1, size), scratch(2, size), planes > 1 ? scratch(3, size) : nullptr);
        },
        threads);
    for (int plane = 0; plane < planes; ++plane)
        blurColumns(data[plane], width, height, r, weight, threads);
}

} // namespace

// The three horizontal and the three vertical passes are linear along separate
// axes, so they are run as three of each: every block of rows, and every strip
// of columns, then stays in cache for its three passes instead of crossing
// memory six times.
void blurPlane(const PlaneRows& fill, float* data, int width, int height, float sigma,
               unsigned threads)
{
    float* const planes[] = {data};
    if (!fill) {
        blurPlanes(nullptr, planes, 1, width, height, sigma, threads);
        return;
    }
    const PlaneRowPairs rows = [&fill](int y, float* row, float*) { fill(y, row); };
    blurPlanes(&rows, planes, 1, width, height, sigma, threads);
}

void blurPlanes(const PlaneRowPairs& fill, float* first, float* second, int width, int height,
                float sigma, unsigned hardwareThreads)
{
    float* const planes[] = {first, second};
    blurPlanes(&fill, planes, 2, width, height, sigma, hardwareThreads);
}

void blurPlane(float* plane, int width, int height, float sigma, unsigned hardwareThreads)
{
    blurPlane(PlaneRows(), plane, width, height, sigma, hardwareThreads);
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
