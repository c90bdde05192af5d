#pragma once

#include "developsettings.h"
#include "imagebuffer.h"

#include <cstddef>
#include <memory>

// Global tone and colour of a development recipe, applied to linear light.
namespace brevo::develop
{

// White balance, exposure, calibration, tone, curves, mixer, black and white,
// grading, vibrance and saturation, in place; the result is linear light within
// 0 … 1. Default colour settings leave every value of the image untouched.
void applyColor(ImageBuffer& image, const DevelopSettings& settings);
// applyColor with the hardware thread count given, as for parallelRows.
void applyColor(ImageBuffer& image, const DevelopSettings& settings, unsigned hardwareThreads);
// The colour stage of a recipe made ready once and then applied to rows of
// pixels, on any thread while it lives, leaving them sRGB-encoded as the
// effects stage works on them: it runs this on each row as its first pass
// reads the row.
class EncodedColourRows
{
  public:
    explicit EncodedColourRows(const DevelopSettings& settings);
    ~EncodedColourRows();
    // count pixels of three floats each.
    void apply(float* pixels, size_t count) const;

  private:
    struct Ready;
    std::unique_ptr<Ready> ready_;
};

// The master curve as the user shaped it (parametric regions, then the RGB point
// curve), without profile, contrast or levels; x is clamped to 0 … 1.
double toneCurveAt(const DevelopSettings& settings, double x);

// The temperature and tint (each −100 … 100) that make the linear colour r, g, b
// neutral under applyColor.
void whiteBalanceFromNeutral(float r, float g, float b, double& temperature, double& tint);

// x moved by the four parametric tone regions; 0 and 1 never move.
double parametricCurve(const DevelopSettings& settings, double x);

} // namespace brevo::develop
