#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// A transfer function of the sRGB kind: 0 up to 0, a straight line up to the
// knee, and gain · (scale · x + offset)^exponent + lift above it. The power is
// worked out from the exponent of its argument, through a table of one entry
// per octave, and its mantissa, through a short polynomial accurate to far
// below 1/65535, so that whole vectors of values go through it with register
// permutes instead of memory reads; inputs from `highest` on, and values that
// are not numbers, go to the exact function.
class TransferTable
{
  public:
    struct Shape {
        double knee, slope;                         // the straight part
        double scale, offset, exponent, gain, lift; // the power above it
    };
    TransferTable(float (*exact)(float), const Shape& shape, float highest);

    float operator()(float v) const;

    // operator() over count values, in and out apart or the same; built for
    // AVX-512 and AVX2 as well, with the same results.
    void apply(const float* in, float* out, size_t count) const;
    void apply(float* values, size_t count) const { apply(values, values, count); }

    static constexpr int kDegree = 6;
    static constexpr int kOctaves = 32;
    // What the loops read, in single precision.
    struct Coefficients {
        float power[kDegree];   // (1 + u)^exponent = 1 + u · (…), u in 0 … 1
        float octave[kOctaves]; // gain · 2^(k · exponent) from k = lowestOctave on
        int lowestOctave;
        float knee, slope, scale, offset, lift;
        float lowest, highest; // the power is worked out between them
    };

  private:
    float (*exact_)(float);
    Coefficients c_;
};

// sRGB encoding and decoding in bulk, set up on first use and then shared by
// every thread; within 1/65535 of srgbEncode and srgbDecode on 0 … 1.
const TransferTable& srgbEncodeTable();
const TransferTable& srgbDecodeTable();

} // namespace brevo
