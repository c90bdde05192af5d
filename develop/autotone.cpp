/*
 * Proposes six tone settings from a luminance histogram of grid samples. Percentiles of the
 * gamma-encoded histogram give the dark end, middle and bright end; the middle sets exposure. The
 * same histogram is then read through that exposure, so the other five settings correct only what
 * exposure leaves over. The settings passed in are copied, and the old values of those six do not
 * affect the result.
 */
#include "autotone.h"

#include "detail/gridsample.h"
#include "foundation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brevo::develop
{

namespace
{

constexpr int kBins = 256;
constexpr int kGridEdge = 500; // samples along the longer side, at most about this many
constexpr qint64 kMinSamples = 16;
constexpr double kTargetMid = 0.17261061; // linear value of the encoded mid-grey target 0.45
constexpr double kGamma = 2.2;

using Histogram = std::array<qint64, kBins>;

// The encoded value (bin / 255) below which `share` of the samples lie.
double percentile(const Histogram& histogram, qint64 count, double share)
{
    // The threshold is truncated and must be exceeded, so a threshold of 0 still skips empty bins
    // and finds the first filled one.
    const qint64 threshold = static_cast<qint64>(share * static_cast<double>(count));
    qint64 cumulative = 0;
    for (int i = 0; i < kBins; ++i) {
        cumulative += histogram[i];
        if (cumulative > threshold) return i / 255.0;
    }
    return 1.0;
}

} // namespace

DevelopSettings autoTone(const ImageBuffer& image, const DevelopSettings& settings)
{
    DevelopSettings out = settings;
    out.exposure = out.contrast = out.highlights = out.shadows = out.whites = out.blacks = 0;
    Histogram histogram{};
    qint64 count = 0;
    forEachGridSample(image, kGridEdge, [&](const float*, float lum) {
        int bin = 0;
        // Negative values and values that are not numbers fail this test and count in bin 0.
        if (lum >= 0) {
            const double encoded = std::pow(std::min(lum, 1.0f), 1.0 / kGamma);
            bin = std::clamp(static_cast<int>(255.0 * encoded + 0.5), 0, kBins - 1);
        }
        ++histogram[bin];
        ++count;
    });
    // With too few samples the six settings come back as 0, not as they were passed in.
    if (count < kMinSamples) return out;

    const double lo = percentile(histogram, count, 0.005);
    const double mid = percentile(histogram, count, 0.5);
    const double hi = percentile(histogram, count, 0.995);

    const double midLinear = std::pow(std::min(mid, 1.0), kGamma);
    // Three quarters of the distance to the target in stops; the floor keeps log2 finite for a
    // black middle. A mid of 0.2 is about 0.029 linear, giving 1.93 and, in steps of 0.05, an
    // exposure of 1.95.
    const double e = 0.75 * std::log2(kTargetMid / std::max(midLinear, 0.0001));
    const double exposure = e < -2.5 ? -2.5 : roundHalfAway(std::min(e, 2.5) * 20) / 20.0;

    const float gain = std::exp2(static_cast<float>(exposure));
    auto enc = [gain](double v) {
        const double lin = std::pow(std::min(v, 1.0), kGamma) * gain;
        return lin < 0 ? 0.0 : std::pow(std::min(lin, 1.0), 1.0 / kGamma);
    };

    qint64 high = 0;
    qint64 low = 0;
    for (int i = 0; i < kBins; ++i) {
        const double v = enc(i / 255.0);
        if (v >= 0.98) high += histogram[i];
        if (v <= 0.08) low += histogram[i];
    }
    const double highFrac = static_cast<double>(high) / static_cast<double>(count);
    const double lowFrac = static_cast<double>(low) / static_cast<double>(count);
    const double loE = enc(lo);
    const double midE = enc(mid);
    const double hiE = enc(hi);

    const double l = 700 * highFrac + 300 * std::max(hiE - 0.93, 0.0);
    const double s = 400 * lowFrac + 100 * std::max(0.25 - midE, 0.0);
    const double w = 170 * (0.97 - hiE);
    double blacks = 0;
    // A loE of 0.1 gives blacks of -21.
    if (loE > 0.04)
        blacks = -roundHalfAway(std::min(300 * (loE - 0.03), 80.0));
    else if (lowFrac > 0.08)
        blacks = 10;
    const double range = hiE - loE;
    double contrast = 0;
    if (range < 0.7)
        contrast = roundHalfAway(std::min(100 * (0.7 - range), 50.0));
    else if (range > 0.96)
        contrast = -roundHalfAway(std::min(150 * (range - 0.96), 20.0));

    out.exposure = exposure;
    out.highlights = -roundHalfAway(std::min(l, 80.0));
    out.shadows = roundHalfAway(std::min(s, 70.0));
    out.whites = roundHalfAway(std::clamp(w, -30.0, 60.0));
    out.blacks = blacks;
    out.contrast = contrast;
    return out;
}

} // namespace brevo::develop
