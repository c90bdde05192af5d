#include "colormath.h"

#include "vectorclones.h"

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

} // namespace

void TransferTable::apply(const float* in, float* out, size_t count) const
{
    if (lookUpSteps(in, out, count, values_.data(), lowest_, highest_, base_, kFractionBits,
                    kFractionScale) == 0)
        return;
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
