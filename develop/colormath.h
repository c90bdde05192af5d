#pragma once

#include <algorithm>
#include <cmath>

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

} // namespace brevo
