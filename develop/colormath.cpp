#include "detail/colormath.h"

#include "detail/x86vectors.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace brevo
{

namespace
{

// The polynomial of the given degree through f at the Chebyshev points of
// lo … hi, as coefficients of powers of x.
template <typename F> std::vector<double> chebyshevFit(const F& f, double lo, double hi, int degree)
{
    const double centre = (lo + hi) / 2.0;
    const double half = (hi - lo) / 2.0;
    const auto n = static_cast<size_t>(degree) + 1;
    std::vector<double> weights(n, 0.0);
    for (size_t j = 0; j < n; ++j) {
        for (size_t k = 0; k < n; ++k) {
            const double angle = std::numbers::pi * (static_cast<double>(k) + 0.5) / n;
            weights[j] += f(centre + half * std::cos(angle)) * std::cos(j * angle);
        }
        weights[j] *= (j == 0 ? 1.0 : 2.0) / n;
    }
    // T(j) as powers of u = (x − centre) / half, by T(j+1) = 2u T(j) − T(j−1).
    std::vector<double> around(n, 0.0), before(n, 0.0), now(n, 0.0);
    before[0] = 1.0;
    if (n > 1) now[1] = 1.0;
    for (size_t j = 0; j < n; ++j) {
        const std::vector<double>& t = j == 0 ? before : now;
        for (size_t i = 0; i < n; ++i)
            around[i] += weights[j] * t[i] / std::pow(half, static_cast<double>(i));
        if (j == 0) continue;
        std::vector<double> next(n, 0.0);
        for (size_t i = 0; i < n; ++i)
            next[i] = (i > 0 ? 2.0 * now[i - 1] : 0.0) - before[i];
        before = std::move(now);
        now = std::move(next);
    }
    // Powers of x − centre to powers of x.
    std::vector<double> powers(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double binomial = 1.0; // i over j
        for (size_t j = 0; j <= i; ++j) {
            powers[j] += around[i] * binomial * std::pow(-centre, static_cast<double>(i - j));
            binomial = binomial * static_cast<double>(i - j) / static_cast<double>(j + 1);
        }
    }
    return powers;
}

using Coefficients = TransferTable::Coefficients;
constexpr int kDegree = TransferTable::kDegree;

// The power part for lowest ≤ x < highest: with y = 2^k · (1 + u),
// y^a = (1 + u)^a · 2^(k · a). The polynomial is 1 + u · (…), so that y = 1
// gives exactly gain + lift. Every step as the AVX-512 loop takes it, fused
// multiply-adds where it has them, which gives the same bits (the file is
// built without contraction into FMA elsewhere).
inline float powerPart(const Coefficients& c, float x)
{
    const float y = x * c.scale + c.offset;
    const auto bits = std::bit_cast<std::uint32_t>(y);
    const int octave = static_cast<int>(bits >> 23) - 127 - c.lowestOctave;
    const float u = std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u) - 1.0f;
    float mantissa = c.power[kDegree - 1];
#pragma GCC unroll 8 // so that the loops around it vectorise
    for (int i = kDegree - 2; i >= 0; --i)
        mantissa = std::fma(mantissa, u, c.power[i]);
    mantissa = std::fma(mantissa, u, 1.0f);
    return std::fma(mantissa, c.octave[octave], c.lift);
}

// The whole function for v < highest (not a number excluded); the power is
// worked out on every lane, from a clamped input where it is not used.
inline float transferred(const Coefficients& c, float v)
{
    const float x = v < c.lowest ? c.lowest : v;
    const float curved = powerPart(c, x);
    return v <= 0.0f ? 0.0f : (v <= c.knee ? v * c.slope : curved);
}

// transferred over count values, in and out apart; returns how many are
// outside, for the exact function to replace.
[[gnu::always_inline]] inline size_t transferLoop(const Coefficients& coefficients,
                                                  const float* __restrict in, float* __restrict out,
                                                  size_t count)
{
    const Coefficients c = coefficients; // locals, which the loop keeps in registers
    size_t outside = 0;
    for (size_t i = 0; i < count; ++i) {
        const float v = in[i];
        const bool inside = v < c.highest;
        out[i] = transferred(c, inside ? v : c.lowest);
        outside += !inside;
    }
    return outside;
}

// Without FMA instructions each fused multiply-add is a call.
size_t transferValuesPlain(const Coefficients& c, const float* __restrict in, float* __restrict out,
                           size_t count)
{
    return transferLoop(c, in, out, count);
}

#ifdef BREVO_X86_VECTORS
__attribute__((target("avx2,fma"))) size_t transferValuesFma(const Coefficients& c,
                                                             const float* __restrict in,
                                                             float* __restrict out, size_t count)
{
    return transferLoop(c, in, out, count);
}
#endif

size_t transferValues(const Coefficients& c, const float* __restrict in, float* __restrict out,
                      size_t count)
{
#ifdef BREVO_X86_VECTORS
    if (hasAvx2Fma()) return transferValuesFma(c, in, out, count);
#endif
    return transferValuesPlain(c, in, out, count);
}

#ifdef BREVO_X86_VECTORS

// transferred for 16 values at a time from `from` on (in and out may be the
// same), the octave's entry read by a permute of two registers. Stops before
// a vector with values outside, which it leaves as it is, or before the last
// count % 16 values; returns where. Without a call in the loop its constants
// stay in registers.
__attribute__((target("avx512f"))) size_t transferAvx512(const Coefficients& c, const float* in,
                                                         float* out, size_t from, size_t count)
{
    const __m512 lowest = _mm512_set1_ps(c.lowest);
    const __m512 highest = _mm512_set1_ps(c.highest);
    const __m512 knee = _mm512_set1_ps(c.knee);
    const __m512 slope = _mm512_set1_ps(c.slope);
    const __m512 scale = _mm512_set1_ps(c.scale);
    const __m512 offset = _mm512_set1_ps(c.offset);
    const __m512 lift = _mm512_set1_ps(c.lift);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 zero = _mm512_setzero_ps();
    const __m512i mantissaBits = _mm512_set1_epi32(0x7fffff);
    const __m512i oneBits = _mm512_set1_epi32(0x3f800000);
    const __m512i octaveBase = _mm512_set1_epi32(127 + c.lowestOctave);
    const __m512 octavesLow = _mm512_loadu_ps(c.octave);
    const __m512 octavesHigh = _mm512_loadu_ps(c.octave + 16);
    __m512 power[kDegree];
    for (int i = 0; i < kDegree; ++i)
        power[i] = _mm512_set1_ps(c.power[i]);
    const __mmask16 all = 0xffff;
    size_t i = from;
    for (; i + 16 <= count; i += 16) {
        const __m512 v = _mm512_loadu_ps(in + i);
        const __mmask16 inside = _mm512_cmp_ps_mask(v, highest, _CMP_LT_OQ);
        if (inside != all) break;
        // Lanes below lowest work on lowest.
        const __m512 x = _mm512_maskz_max_ps(all, v, lowest);
        const __m512 y = _mm512_add_ps(_mm512_mul_ps(x, scale), offset);
        const __m512i bits = _mm512_castps_si512(y);
        const __m512i octave = _mm512_sub_epi32(_mm512_maskz_srli_epi32(all, bits, 23), octaveBase);
        const __m512 u = _mm512_sub_ps(
            _mm512_castsi512_ps(_mm512_or_si512(_mm512_and_si512(bits, mantissaBits), oneBits)),
            one);
        __m512 mantissa = power[kDegree - 1];
        for (int k = kDegree - 2; k >= 0; --k)
            mantissa = _mm512_fmadd_ps(mantissa, u, power[k]);
        mantissa = _mm512_fmadd_ps(mantissa, u, one);
        const __m512 factor = _mm512_permutex2var_ps(octavesLow, octave, octavesHigh);
        __m512 result = _mm512_fmadd_ps(mantissa, factor, lift);
        // At or below the knee the line, at or below 0 0.
        result = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(v, knee, _CMP_LE_OQ), result,
                                      _mm512_mul_ps(v, slope));
        result = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(v, zero, _CMP_LE_OQ), result, zero);
        _mm512_storeu_ps(out + i, result);
    }
    return i;
}

#endif

} // namespace

TransferTable::TransferTable(float (*exact)(float), const Shape& shape, float highest)
    : exact_(exact)
{
    // ((1 + u)^a − 1) / u, smooth through 0.
    const double a = shape.exponent;
    const std::vector<double> power = chebyshevFit(
        [a](double u) { return std::expm1(a * std::log1p(u)) / u; }, 0.0, 1.0, kDegree - 1);
    for (int i = 0; i < kDegree; ++i)
        c_.power[i] = static_cast<float>(power[static_cast<size_t>(i)]);
    c_.knee = static_cast<float>(shape.knee);
    c_.slope = static_cast<float>(shape.slope);
    c_.scale = static_cast<float>(shape.scale);
    // Taken from 1 − scale where that is what it is meant to be, so that 1
    // goes to exactly 1.
    c_.offset = std::abs(shape.scale + shape.offset - 1.0) < 1e-12
                    ? 1.0f - c_.scale
                    : static_cast<float>(shape.offset);
    c_.lift = static_cast<float>(shape.lift);
    c_.lowest = std::nextafter(c_.knee, 1.0f);
    c_.highest = highest;
    // The octaves that y = scale · x + offset reaches between lowest and highest.
    const auto octaveOf = [this](float x) { return std::ilogb(x * c_.scale + c_.offset); };
    c_.lowestOctave = octaveOf(c_.lowest);
    const int highestOctave = octaveOf(std::nextafter(highest, 0.0f));
    if (highestOctave - c_.lowestOctave >= kOctaves) std::abort(); // a shape this table cannot take
    for (int k = 0; k < kOctaves; ++k)
        c_.octave[k] = static_cast<float>(shape.gain * std::exp2((k + c_.lowestOctave) * a));
}

float TransferTable::operator()(float v) const
{
    return v < c_.highest ? transferred(c_, v) : exact_(v);
}

void TransferTable::apply(const float* in, float* out, size_t count) const
{
    size_t done = 0;
#ifdef BREVO_X86_VECTORS
    if (hasAvx512()) {
        while ((done = transferAvx512(c_, in, out, done, count)) + 16 <= count) {
            // A vector with values outside, one by one.
            for (size_t end = done + 16; done < end; ++done)
                out[done] = (*this)(in[done]);
        }
    }
#endif
    // The rest a buffer's worth at a time, so that in and out may be the same
    // and the inputs are still there for the exact function.
    constexpr size_t kChunk = 256;
    for (; done < count; done += kChunk) {
        const size_t n = std::min(kChunk, count - done);
        float values[kChunk];
        if (transferValues(c_, in + done, values, n) != 0)
            for (size_t i = 0; i < n; ++i)
                if (!(in[done + i] < c_.highest)) values[i] = exact_(in[done + i]);
        std::copy_n(values, n, out + done);
    }
}

// Above the highest input no picture has values.
const TransferTable& srgbEncodeTable()
{
    static const TransferTable table(
        srgbEncode, {0.0031308, 12.92, 1.0, 0.0, 1.0 / 2.4, 1.055, -0.055}, 65536.0f);
    return table;
}

const TransferTable& srgbDecodeTable()
{
    static const TransferTable table(
        srgbDecode, {0.04045, 1.0 / 12.92, 1.0 / 1.055, 0.055 / 1.055, 2.4, 1.0, 0.0}, 128.0f);
    return table;
}

} // namespace brevo
