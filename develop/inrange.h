#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace brevo
{

// A number as the engine reads it from settings that may have been set in
// code: within lo … hi, and fallback when it is not finite, as a stored recipe
// is read.
inline double inRange(double v, double lo, double hi, double fallback)
{
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

inline bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace brevo
