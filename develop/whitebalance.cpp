/*
 * Converts between a photograph's light and the white balance sliders. The light a camera recorded
 * is turned into a colour temperature and a tint, falling back to a default ShotLight when the
 * numbers cannot be used. Temperature slider positions are distances in mired from a reference
 * temperature, so the two slider conversions share one scale and undo each other within their
 * limits. Automatic balance averages the midtones of an image and leaves the slider values to
 * whiteBalanceFromNeutral.
 */
#include "whitebalance.h"

#include "colorstage.h"
#include "detail/gridsample.h"

#include <algorithm>
#include <cmath>

namespace brevo::wb
{

namespace
{

struct LightRow {
    const char* key;
    const char* label;
    double kelvin;
};
constexpr LightRow kLights[] = {
    {"daylight", "Daylight", 5500}, {"cloudy", "Cloudy", 6500},           {"shade", "Shade", 7500},
    {"tungsten", "Tungsten", 2850}, {"fluorescent", "Fluorescent", 3800}, {"flash", "Flash", 5500},
};

constexpr double kMiredPerStep = 1.96; // mired shift of one slider step
constexpr int kBalanceGrid = 400;      // samples along the longer side, about
constexpr float kMidLow = 0.04f;       // luminance band of the samples that count
constexpr float kMidHigh = 0.8f;
constexpr int kMinBalanceSamples = 16;

// The clamp keeps the divisor positive and the result between about 16.7 and 666.7 mired.
double mired(double kelvin)
{
    return 1000000.0 / std::clamp(kelvin, 1500.0, 60000.0);
}

} // namespace

// Inverts the matrix and applies it to the reciprocals of the multipliers, then reads temperature
// and tint from the resulting chromaticity.
ShotLight lightFromCamera(const std::array<double, 3>& multipliers,
                          const std::array<double, 9>& matrix)
{
    const ShotLight neutral;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    for (const double m : multipliers)
        if (!(m > 0)) return neutral;

    const auto& a = matrix;
    // Adjugate (transposed cofactors) of the matrix.
    const double c00 = a[4] * a[8] - a[5] * a[7];
    const double c01 = a[2] * a[7] - a[1] * a[8];
    const double c02 = a[1] * a[5] - a[2] * a[4];
    const double c10 = a[5] * a[6] - a[3] * a[8];
    const double c11 = a[0] * a[8] - a[2] * a[6];
    const double c12 = a[2] * a[3] - a[0] * a[5];
    const double c20 = a[3] * a[7] - a[4] * a[6];
    const double c21 = a[1] * a[6] - a[0] * a[7];
    const double c22 = a[0] * a[4] - a[1] * a[3];
    const double det = a[0] * c00 + a[1] * c10 + a[2] * c20;
    if (!(std::abs(det) >= 1e-12)) return neutral;

    // The camera's neutral under the shot light, taken back to XYZ.
    const double r = 1 / multipliers[0];
    const double g = 1 / multipliers[1];
    const double b = 1 / multipliers[2];
    const double X = (c00 * r + c01 * g + c02 * b) / det;
    const double Y = (c10 * r + c11 * g + c12 * b) / det;
    const double Z = (c20 * r + c21 * g + c22 * b) / det;
    const double s = X + Y + Z;
    if (!(s > 0)) return neutral;
    const double x = X / s;
    const double y = Y / s;
    // McCamy's formula divides by this difference.
    if (std::abs(0.1858 - y) < 1e-9) return neutral;

    // McCamy's approximation of the correlated colour temperature.
    const double n = (x - 0.332) / (0.1858 - y);
    const double kelvin =
        std::clamp(449 * n * n * n + 3525 * n * n + 6823.3 * n + 5520.33, 2000.0, 50000.0);

    // Distance from the Planckian locus (Krystek) in the CIE 1960 u, v plane.
    const double d = 12 * y - 2 * x + 3;
    const double u = 4 * x / d;
    const double v = 6 * y / d;
    const double T = kelvin;
    const double uT = (0.860117757 + 1.54118254e-4 * T + 1.28641212e-7 * T * T) /
                      (1 + 8.42420235e-4 * T + 7.08145163e-7 * T * T);
    const double vT = (0.317398726 + 4.22806245e-5 * T + 4.20481691e-8 * T * T) /
                      (1 - 2.89741816e-5 * T + 1.61456053e-7 * T * T);
    const double dist = std::hypot(u - uT, v - vT);
    // Tint is negative above the locus, towards green, and positive below it, towards magenta.
    const double signedDist = v >= vT ? -dist : dist;
    // std::clamp lets NaN through, so the clamped kelvin still needs this check.
    if (!std::isfinite(kelvin) || !std::isfinite(signedDist)) return neutral;
    // A distance of 0.01 becomes a tint of 30; the limits are reached at 0.05.
    return {kelvin, std::clamp(signedDist * 3000, -150.0, 150.0)};
}

QList<LightSource> lightSources()
{
    QList<LightSource> lights;
    for (const LightRow& row : kLights)
        lights.append({QString::fromLatin1(row.key), QString::fromLatin1(row.label), row.kelvin});
    return lights;
}

// Positive for a kelvin above the reference: from 5500 to 6500 is 181.8 - 153.8 = 28 mired, about
// 14.3 steps.
double sliderForKelvin(double reference, double kelvin)
{
    return std::clamp((mired(reference) - mired(kelvin)) / kMiredPerStep, -100.0, 100.0);
}

double kelvinForSlider(double reference, double slider)
{
    // The floor keeps the divisor positive. From 10000 K, slider 100 would give 100 - 196 = -96
    // mired; 16 is used instead, and the result clamps to 60000 K.
    const double m = std::max(mired(reference) - kMiredPerStep * slider, 16.0);
    return std::clamp(1000000.0 / m, 1500.0, 60000.0);
}

void autoBalance(const ImageBuffer& image, double& temperature, double& tint)
{
    // Set before sampling, so an image with too few midtones leaves both sliders at 0.
    temperature = 0;
    tint = 0;
    double sum[3] = {0, 0, 0};
    int count = 0;
    forEachGridSample(image, kBalanceGrid, [&](const float* p, float lum) {
        // Deep shadows and near-white samples stay out of the mean; a NaN luminance fails the test
        // too.
        if (!(lum >= kMidLow && lum <= kMidHigh)) return;
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c];
        ++count;
    });
    // Also keeps the divisions below from seeing a count of 0.
    if (count < kMinBalanceSamples) return;
    develop::whiteBalanceFromNeutral(static_cast<float>(sum[0] / count),
                                     static_cast<float>(sum[1] / count),
                                     static_cast<float>(sum[2] / count), temperature, tint);
}

} // namespace brevo::wb
