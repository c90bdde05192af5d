#include "detail/bilateral.h"

#include "detail/x86vectors.h"

#include <algorithm>
#include <cmath>

namespace brevo::develop
{

namespace
{

// One pixel, the window read with its columns clamped: the row ends, and the
// whole row on processors without AVX2.
float filteredAt(const float* const* rows, int width, const BilateralWeights& w, int x)
{
    const int r = w.radius;
    const float centre = rows[r][x];
    const float* k = w.kernel;
    float sum = 0.0f;
    float weights = 0.0f;
    for (int i = 0; i <= 2 * r; ++i)
        for (int dx = -r; dx <= r; ++dx, ++k) {
            const float t = rows[i][std::clamp(x + dx, 0, width - 1)];
            // A value that is not a number takes the cap as well.
            const float d = std::min(w.cap, std::abs(t - centre));
            const float weight = *k * w.table[static_cast<int>(d * d * w.scale)];
            sum += t * weight;
            weights += weight;
        }
    return sum / weights;
}

#ifdef BREVO_X86_VECTORS

// The same sums as filteredAt for eight pixels in each register, their
// neighbours read with shifted loads. The file is built without contraction
// into FMA, so that each product is rounded as in filteredAt.
struct Lanes {
    __m256 centre, sum, weights;
};

__attribute__((target("avx2"))) inline void
addNeighbour(Lanes& l, const float* at, __m256 k, __m256 scale, __m256 cap, const float* table)
{
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 t = _mm256_loadu_ps(at);
    // min_ps gives its second operand when the first is not a number.
    const __m256 d = _mm256_min_ps(_mm256_andnot_ps(sign, _mm256_sub_ps(t, l.centre)), cap);
    const __m256i index = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(d, d), scale));
    const __m256 weight = _mm256_mul_ps(k, _mm256_i32gather_ps(table, index, 4));
    l.sum = _mm256_add_ps(l.sum, _mm256_mul_ps(t, weight));
    l.weights = _mm256_add_ps(l.weights, weight);
}

// Pixels from x on in blocks of 16 while their windows lie inside the row;
// gives the first pixel left over.
__attribute__((target("avx2"))) int interiorAvx2(const float* const* rows, int width,
                                                 const BilateralWeights& w, float* out, int x)
{
    const int r = w.radius;
    const int side = 2 * r + 1;
    const __m256 scale = _mm256_set1_ps(w.scale);
    const __m256 cap = _mm256_set1_ps(w.cap);
    // Two blocks of eight side by side keep two chains of additions in flight.
    for (; x + 16 + r <= width; x += 16) {
        Lanes a{_mm256_loadu_ps(rows[r] + x), _mm256_setzero_ps(), _mm256_setzero_ps()};
        Lanes b{_mm256_loadu_ps(rows[r] + x + 8), _mm256_setzero_ps(), _mm256_setzero_ps()};
        const float* k = w.kernel;
        for (int i = 0; i < side; ++i) {
            const float* row = rows[i] + x - r;
            for (int j = 0; j < side; ++j, ++k) {
                const __m256 kv = _mm256_broadcast_ss(k);
                addNeighbour(a, row + j, kv, scale, cap, w.table);
                addNeighbour(b, row + j + 8, kv, scale, cap, w.table);
            }
        }
        _mm256_storeu_ps(out + x, _mm256_div_ps(a.sum, a.weights));
        _mm256_storeu_ps(out + x + 8, _mm256_div_ps(b.sum, b.weights));
    }
    return x;
}

// With AVX-512 the first 128 table entries, where the differences of a smooth
// area and of soft edges fall, are read from registers, the first 64 for every
// lane and the next 64 only where a lane needs them; only lanes beyond them
// are gathered.
struct Lanes16 {
    __m512 centre, sum, weights;
};

struct NearTable {
    __m512 t[8];
};

// Entries 32 · half … 32 · half + 63 of the table, by the index's low six bits.
__attribute__((target("avx512f"))) inline __m512 nearEntries(const NearTable& near, int half,
                                                             __m512i index)
{
    const __m512 low = _mm512_permutex2var_ps(near.t[2 * half], index, near.t[2 * half + 1]);
    const __m512 high = _mm512_permutex2var_ps(near.t[2 * half + 2], index, near.t[2 * half + 3]);
    return _mm512_mask_blend_ps(_mm512_test_epi32_mask(index, _mm512_set1_epi32(32)), low, high);
}

__attribute__((target("avx512f"))) inline void addNeighbour16(Lanes16& l, const float* at, __m512 k,
                                                              __m512 scale, __m512 cap,
                                                              const NearTable& near,
                                                              const float* table)
{
    // The masked forms, all lanes on, spare GCC 12 a false warning about the
    // undefined lanes of the plain ones.
    const __mmask16 all = 0xffff;
    const __m512 t = _mm512_loadu_ps(at);
    const __m512 d = _mm512_maskz_min_ps(all, _mm512_abs_ps(_mm512_sub_ps(t, l.centre)), cap);
    const __m512i index = _mm512_maskz_cvttps_epi32(all, _mm512_mul_ps(_mm512_mul_ps(d, d), scale));
    __m512 range = nearEntries(near, 0, index);
    const __mmask16 far = _mm512_cmpge_epi32_mask(index, _mm512_set1_epi32(64));
    if (far) {
        range = _mm512_mask_blend_ps(far, range, nearEntries(near, 2, index));
        const __mmask16 farther = _mm512_cmpge_epi32_mask(index, _mm512_set1_epi32(128));
        if (farther) range = _mm512_mask_i32gather_ps(range, farther, index, table, 4);
    }
    const __m512 weight = _mm512_mul_ps(k, range);
    l.sum = _mm512_add_ps(l.sum, _mm512_mul_ps(t, weight));
    l.weights = _mm512_add_ps(l.weights, weight);
}

// As interiorAvx2, in blocks of 32.
__attribute__((target("avx512f"))) int interiorAvx512(const float* const* rows, int width,
                                                      const BilateralWeights& w, float* out, int x)
{
    const int r = w.radius;
    const int side = 2 * r + 1;
    const __m512 scale = _mm512_set1_ps(w.scale);
    const __m512 cap = _mm512_set1_ps(w.cap);
    NearTable near;
    for (int i = 0; i < 8; ++i)
        near.t[i] = _mm512_loadu_ps(w.table + 16 * i);
    for (; x + 32 + r <= width; x += 32) {
        Lanes16 a{_mm512_loadu_ps(rows[r] + x), _mm512_setzero_ps(), _mm512_setzero_ps()};
        Lanes16 b{_mm512_loadu_ps(rows[r] + x + 16), _mm512_setzero_ps(), _mm512_setzero_ps()};
        const float* k = w.kernel;
        for (int i = 0; i < side; ++i) {
            const float* row = rows[i] + x - r;
            for (int j = 0; j < side; ++j, ++k) {
                const __m512 kv = _mm512_set1_ps(*k);
                addNeighbour16(a, row + j, kv, scale, cap, near, w.table);
                addNeighbour16(b, row + j + 16, kv, scale, cap, near, w.table);
            }
        }
        _mm512_storeu_ps(out + x, _mm512_div_ps(a.sum, a.weights));
        _mm512_storeu_ps(out + x + 16, _mm512_div_ps(b.sum, b.weights));
    }
    return x;
}

#endif

} // namespace

void bilateralRow(const float* const* rows, int width, const BilateralWeights& weights, float* out)
{
    int x = 0;
#ifdef BREVO_X86_VECTORS
    if (hasAvx2() && width >= 16 + 2 * weights.radius) {
        for (; x < weights.radius; ++x)
            out[x] = filteredAt(rows, width, weights, x);
        if (hasAvx512()) x = interiorAvx512(rows, width, weights, out, x);
        x = interiorAvx2(rows, width, weights, out, x);
    }
#endif
    for (; x < width; ++x)
        out[x] = filteredAt(rows, width, weights, x);
}

} // namespace brevo::develop
