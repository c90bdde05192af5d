#pragma once

#include "developsettings.h"
#include "tonecurve.h"

#include <QString>

#include <array>

// Arithmetic of the targeted-adjustment tool: drag on the picture to change the
// tone or colour under the pointer. Pure functions.
namespace brevo::targeted
{

// The two neighbouring mixer bands a hue falls between; the weights sum to 1.
struct HueBands {
    int first = 0;
    int second = 1;
    double firstWeight = 1;
    double secondWeight = 0;
};

// Any hue in degrees; negative hues and those beyond 360 wrap around.
HueBands bandsForHue(double hue);

// Adds amount to "hue", "saturation" or "luminance" of the two bands around the
// hue, shared by their weights; another component name changes nothing.
std::array<HslBand, 8> mixerNudged(const std::array<HslBand, 8>& bands, double hue,
                                   const QString& component, double amount);

// Raises the curve by amount at tone x: moves a point within 0.04 of x, or adds one.
ToneCurve curveBentAt(const ToneCurve& curve, double x, double amount);

} // namespace brevo::targeted
