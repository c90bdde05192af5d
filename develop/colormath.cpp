#include "colormath.h"

#include "vectorclones.h"
#include "x86vectors.h"

namespace brevo
{

TransferTable::TransferTable(float (*exact)(float), double (*precise)(double), int lowExponent,
                             int octaves)
    : exact_(exact), lowest_(std::ldexp(1.0f, lowExponent)),
      highest_(std::ldexp(1.0f, lowExponent + octaves)),
      base_(std::bit_cast<std::uint32_t>(lowest_) >> kFractionBits)
{
    constexpr int kSteps = 1 << kStepBits;
    values_.resize(static_cast<size_t>(octaves) * kSteps + 1);
    for (size_t i = 0; i < values_.size(); ++i) {
        const double x = std::ldexp(1.0 + static_cast<double>(i % kSteps) / kSteps,
                                    lowExponent + static_cast<int>(i / kSteps));
        values_[i] = static_cast<float>(precise(x));
    }
    steps_.resize(values_.size() - 1);
    for (size_t i = 0; i < steps_.size(); ++i)
        steps_[i] = std::bit_cast<std::uint32_t>(values_[i]) |
                    std::uint64_t{std::bit_cast<std::uint32_t>(values_[i + 1] - values_[i])} << 32;
}

namespace
{

// The table's step for every value, in range or not, so that the loop has no
// branch and vectorises; values out of range get the lowest entry, for the
// exact function to replace. Returns how many there are.
BREVO_AVX2_CLONES size_t lookUpSteps(const float* __restrict in, float* __restrict out,
                                     size_t count, const float* __restrict table, float lowest,
                                     float highest, std::uint32_t base, int fractionBits,
                                     float fractionScale)
{
    const std::uint32_t fraction = (1u << fractionBits) - 1;
    // On the bits, positive floats order as integers; negative ones, infinity
    // and values that are not numbers fall outside. Integer comparisons can be
    // made for every lane without a branch.
    const auto low = std::bit_cast<std::int32_t>(lowest);
    const auto high = std::bit_cast<std::int32_t>(highest);
    size_t outside = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto v = std::bit_cast<std::int32_t>(in[i]);
        const bool inside = (v >= low) & (v < high);
        const auto bits = static_cast<std::uint32_t>(inside ? v : low);
        const std::uint32_t k = (bits >> fractionBits) - base;
        const float t = static_cast<float>(bits & fraction) * fractionScale;
        const float looked = table[k] + (table[k + 1] - table[k]) * t;
        out[i] = looked; // the exact function replaces it where outside
        outside += !inside;
    }
    return outside;
}

#ifdef BREVO_X86_VECTORS

// lookUpSteps for 16 values at a time, each step's value and rise read by one
// 64-bit gather; the sum is rounded as in lookUpSteps (the file is built
// without contraction into FMA). Leaves the last count % 16 values alone.
__attribute__((target("avx512f"))) size_t
lookUpPairedSteps(const float* __restrict in, float* __restrict out, size_t count,
                  const std::uint64_t* __restrict steps, float lowest, float highest,
                  std::uint32_t base, int fractionBits, float fractionScale)
{
    const __m512i low = _mm512_set1_epi32(std::bit_cast<std::int32_t>(lowest));
    const __m512i high = _mm512_set1_epi32(std::bit_cast<std::int32_t>(highest));
    const __m512i baseLanes = _mm512_set1_epi32(static_cast<std::int32_t>(base));
    const __m512i fraction = _mm512_set1_epi32((1 << fractionBits) - 1);
    const __m512 scale = _mm512_set1_ps(fractionScale);
    const __m512i evens =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    const auto* lookedUp = reinterpret_cast<const long long*>(steps);
    // The masked forms, all lanes on, spare GCC 12 a false warning about the
    // undefined lanes of the plain ones.
    const __mmask16 all = 0xffff;
    const __m512i zero = _mm512_setzero_si512();
    size_t outside = 0;
    for (size_t i = 0; i + 16 <= count; i += 16) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __mmask16 inside = _mm512_cmpge_epi32_mask(v, low) & _mm512_cmplt_epi32_mask(v, high);
        const __m512i bits = _mm512_mask_blend_epi32(inside, low, v);
        const __m512i k =
            _mm512_sub_epi32(_mm512_maskz_srli_epi32(all, bits, fractionBits), baseLanes);
        const __m512 t =
            _mm512_mul_ps(_mm512_maskz_cvtepi32_ps(all, _mm512_and_si512(bits, fraction)), scale);
        const __m512 first = _mm512_castsi512_ps(_mm512_mask_i32gather_epi64(
            zero, 0xff, _mm512_maskz_extracti64x4_epi64(0xf, k, 0), lookedUp, 8));
        const __m512 second = _mm512_castsi512_ps(_mm512_mask_i32gather_epi64(
            zero, 0xff, _mm512_maskz_extracti64x4_epi64(0xf, k, 1), lookedUp, 8));
        const __m512 value = _mm512_permutex2var_ps(first, evens, second);
        const __m512 rise = _mm512_permutex2var_ps(first, odds, second);
        _mm512_storeu_ps(out + i, _mm512_add_ps(value, _mm512_mul_ps(rise, t)));
        outside += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(~inside & 0xffff)));
    }
    return outside;
}

#endif

} // namespace

void TransferTable::apply(const float* in, float* out, size_t count) const
{
    size_t outside = 0;
    size_t done = 0;
#ifdef BREVO_X86_VECTORS
    if (hasAvx512()) {
        done = count / 16 * 16;
        outside = lookUpPairedSteps(in, out, done, steps_.data(), lowest_, highest_, base_,
                                    kFractionBits, kFractionScale);
    }
#endif
    outside += lookUpSteps(in + done, out + done, count - done, values_.data(), lowest_, highest_,
                           base_, kFractionBits, kFractionScale);
    if (outside == 0) return;
    for (size_t i = 0; i < count; ++i)
        if (const float v = in[i]; !(v >= lowest_ && v < highest_)) out[i] = exact_(v);
}

void TransferTable::apply(float* values, size_t count) const
{
    constexpr size_t kChunk = 1024;
    float in[kChunk];
    for (size_t start = 0; start < count; start += kChunk) {
        const size_t n = std::min(kChunk, count - start);
        std::copy_n(values + start, n, in);
        apply(in, values + start, n);
    }
}

namespace
{

double encodePrecisely(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double decodePrecisely(double e)
{
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

} // namespace

// Below the lowest octave both functions are linear, and the exact form is as
// fast as a table; above the highest no picture has values.
const TransferTable& srgbEncodeTable()
{
    static const TransferTable table(srgbEncode, encodePrecisely, -9, 25);
    return table;
}

const TransferTable& srgbDecodeTable()
{
    static const TransferTable table(srgbDecode, decodePrecisely, -5, 12);
    return table;
}

} // namespace brevo
