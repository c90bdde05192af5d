#include "colormath.h"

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
