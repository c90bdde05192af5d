#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Colour maths shared by the engine's stages: linear light with sRGB primaries.
namespace brevo
{

// Soft threshold: 0 at e0, 1 at e1, smooth in between; single precision on purpose
// so that every stage gets the same values.
inline float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// sRGB encoding of a linear value, without an upper limit.
inline float srgbEncode(float v)
{
    if (v <= 0.0f) return 0.0f;
    if (v <= 0.0031308f) return 12.92f * v;
    return 1.055f * std::pow(v, 0.41666666f) - 0.055f;
}

// sRGB decoding of an encoded value to linear light.
inline float srgbDecode(float e)
{
    if (e <= 0.0f) return 0.0f;
    if (e <= 0.04045f) return e / 12.92f;
    return std::pow((e + 0.055f) / 1.055f, 2.4f);
}

// A transfer function read from a table: 512 linear steps per octave of the
// input, accurate to far below 1/65535 within its octaves; inputs outside them,
// and values that are not numbers, go to the exact function.
class TransferTable
{
  public:
    TransferTable(float (*exact)(float), double (*precise)(double), int lowExponent, int octaves);

    float operator()(float v) const
    {
        if (!(v >= lowest_ && v < highest_)) return exact_(v);
        // The exponent and the top kStepBits of the mantissa pick the step; the
        // other bits are the position within it.
        const auto bits = std::bit_cast<std::uint32_t>(v);
        const std::uint32_t i = (bits >> kFractionBits) - base_;
        const float t = static_cast<float>(bits & kFraction) * kFractionScale;
        return values_[i] + (values_[i + 1] - values_[i]) * t;
    }

    // operator() over count values, in and out apart; built for AVX2 as well,
    // whose gathers read eight table entries at once. Same results.
    void apply(const float* in, float* out, size_t count) const;
    // The same in place.
    void apply(float* values, size_t count) const;

    static constexpr int kStepBits = 9;

  private:
    static constexpr int kFractionBits = 23 - kStepBits;
    static constexpr std::uint32_t kFraction = (1u << kFractionBits) - 1;
    static constexpr float kFractionScale = 1.0f / static_cast<float>(1u << kFractionBits);

    float (*exact_)(float);
    float lowest_, highest_;
    std::uint32_t base_;
    std::vector<float> values_;
    // Each step's value and its rise to the next, side by side, so that one
    // 64-bit gather reads both.
    std::vector<std::uint64_t> steps_;
};

// sRGB encoding and decoding through tables, built on first use and then shared
// by every thread; within 1/65535 of srgbEncode and srgbDecode on 0 … 1.
const TransferTable& srgbEncodeTable();
const TransferTable& srgbDecodeTable();

} // namespace brevo
