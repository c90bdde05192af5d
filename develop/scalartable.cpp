/*
 * Ties the text name of each listed scalar to its DevelopSettings member, range, default, stage
 * and group in one constant table. scalarRows lends a view of that table for walks in its order,
 * and findScalar searches the same rows, so both hand out the same row addresses. A caller reaches
 * the value itself by applying a row's member pointer to a DevelopSettings object. The rows are
 * compile-time constants, so nothing has to be set up before a call.
 */
#include "scalartable.h"

namespace brevo::settings
{

namespace
{
using D = DevelopSettings;
// Names for the bare bool in ScalarRow::effects, so that a row shows its stage in words.
constexpr bool Colour = false;
constexpr bool Effects = true;

// Values fill ScalarRow by position, so min, max and default must keep that order; swapped numbers
// would still compile. A default need not be zero: sharpenRadius runs from 0.5 to 3 and rests at
// 1. Stage and group are independent: presence holds vibrance under Colour and clarity under
// Effects.
constexpr ScalarRow kRows[] = {
    {"blackWhite", &D::blackWhite, 0, 1, 0, Colour, "tone"},
    {"exposure", &D::exposure, -5, 5, 0, Colour, "tone"},
    {"contrast", &D::contrast, -100, 100, 0, Colour, "tone"},
    {"highlights", &D::highlights, -100, 100, 0, Colour, "tone"},
    {"shadows", &D::shadows, -100, 100, 0, Colour, "tone"},
    {"whites", &D::whites, -100, 100, 0, Colour, "tone"},
    {"blacks", &D::blacks, -100, 100, 0, Colour, "tone"},
    {"temperature", &D::temperature, -100, 100, 0, Colour, "whiteBalance"},
    {"tint", &D::tint, -100, 100, 0, Colour, "whiteBalance"},
    {"vibrance", &D::vibrance, -100, 100, 0, Colour, "presence"},
    {"saturation", &D::saturation, -100, 100, 0, Colour, "presence"},
    {"paraHighlights", &D::paraHighlights, -100, 100, 0, Colour, "toneCurve"},
    {"paraLights", &D::paraLights, -100, 100, 0, Colour, "toneCurve"},
    {"paraDarks", &D::paraDarks, -100, 100, 0, Colour, "toneCurve"},
    {"paraShadows", &D::paraShadows, -100, 100, 0, Colour, "toneCurve"},
    {"cgShadowHue", &D::cgShadowHue, 0, 360, 0, Colour, "colorGrading"},
    {"cgShadowSat", &D::cgShadowSat, 0, 100, 0, Colour, "colorGrading"},
    {"cgShadowLum", &D::cgShadowLum, -100, 100, 0, Colour, "colorGrading"},
    {"cgMidHue", &D::cgMidHue, 0, 360, 0, Colour, "colorGrading"},
    {"cgMidSat", &D::cgMidSat, 0, 100, 0, Colour, "colorGrading"},
    {"cgMidLum", &D::cgMidLum, -100, 100, 0, Colour, "colorGrading"},
    {"cgHighHue", &D::cgHighHue, 0, 360, 0, Colour, "colorGrading"},
    {"cgHighSat", &D::cgHighSat, 0, 100, 0, Colour, "colorGrading"},
    {"cgHighLum", &D::cgHighLum, -100, 100, 0, Colour, "colorGrading"},
    {"cgGlobalHue", &D::cgGlobalHue, 0, 360, 0, Colour, "colorGrading"},
    {"cgGlobalSat", &D::cgGlobalSat, 0, 100, 0, Colour, "colorGrading"},
    {"cgGlobalLum", &D::cgGlobalLum, -100, 100, 0, Colour, "colorGrading"},
    {"cgBlending", &D::cgBlending, 0, 100, 50, Colour, "colorGrading"},
    {"cgBalance", &D::cgBalance, -100, 100, 0, Colour, "colorGrading"},
    {"calShadowTint", &D::calShadowTint, -100, 100, 0, Colour, "calibration"},
    {"calRedHue", &D::calRedHue, -100, 100, 0, Colour, "calibration"},
    {"calRedSat", &D::calRedSat, -100, 100, 0, Colour, "calibration"},
    {"calGreenHue", &D::calGreenHue, -100, 100, 0, Colour, "calibration"},
    {"calGreenSat", &D::calGreenSat, -100, 100, 0, Colour, "calibration"},
    {"calBlueHue", &D::calBlueHue, -100, 100, 0, Colour, "calibration"},
    {"calBlueSat", &D::calBlueSat, -100, 100, 0, Colour, "calibration"},
    {"defringePurple", &D::defringePurple, 0, 100, 0, Effects, "lensCorrections"},
    {"defringeGreen", &D::defringeGreen, 0, 100, 0, Effects, "lensCorrections"},
    {"texture", &D::texture, -100, 100, 0, Effects, "presence"},
    {"clarity", &D::clarity, -100, 100, 0, Effects, "presence"},
    {"dehaze", &D::dehaze, -100, 100, 0, Effects, "presence"},
    {"sharpening", &D::sharpening, 0, 150, 0, Effects, "detail"},
    {"sharpenRadius", &D::sharpenRadius, 0.5, 3, 1, Effects, "detail"},
    {"noiseLuminance", &D::noiseLuminance, 0, 100, 0, Effects, "detail"},
    {"noiseColor", &D::noiseColor, 0, 100, 0, Effects, "detail"},
    {"vignette", &D::vignette, -100, 100, 0, Effects, "effects"},
    {"vignetteMidpoint", &D::vignetteMidpoint, 0, 100, 50, Effects, "effects"},
    {"vignetteFeather", &D::vignetteFeather, 0, 100, 50, Effects, "effects"},
    {"grain", &D::grain, 0, 100, 0, Effects, "effects"},
    {"grainSize", &D::grainSize, 0, 100, 25, Effects, "effects"},
    {"grainRoughness", &D::grainRoughness, 0, 100, 50, Effects, "effects"},
};
// A row added or removed stops the build until this count is changed too. A row repeated in place
// of another keeps the count and passes.
static_assert(std::size(kRows) == 51);
} // namespace

// The span refers to static storage, so it and pointers to its rows stay valid after the call.
std::span<const ScalarRow> scalarRows()
{
    return kRows;
}

const ScalarRow* findScalar(QStringView name)
{
    // A linear search that minds case: "exposure" finds its row, "Exposure" does not.
    for (const ScalarRow& row : kRows)
        if (name == QLatin1String(row.name)) return &row;
    // Unknown and empty names end here, so callers must check before using the row.
    return nullptr;
}

} // namespace brevo::settings
