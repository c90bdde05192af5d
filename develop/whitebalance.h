#pragma once

#include "imagebuffer.h"

#include <QList>
#include <QString>

#include <array>

// White-balance arithmetic of the engine. Pure functions: no state, any thread.
namespace brevo::wb
{

// The light a photograph was shot under: colour temperature and tint.
struct ShotLight {
    double kelvin = 5500; // 2000 … 50000
    double tint = 0;      // -150 … 150
};

// The light that the camera's white-balance multipliers (red, green, blue, as
// LibRaw's cam_mul) neutralise, through its XYZ-to-camera matrix (row by row,
// rows are camera channels). Inputs that give no light answer 5500 K, tint 0.
ShotLight lightFromCamera(const std::array<double, 3>& multipliers,
                          const std::array<double, 9>& matrix);

// A named light the user can pick as white balance.
struct LightSource {
    QString key;
    QString label;
    double kelvin = 0;
};

// Daylight, cloudy, shade, tungsten, fluorescent and flash, in that order.
QList<LightSource> lightSources();

// The "temperature" slider value (-100 … 100) that neutralises a light of
// `kelvin` when the slider's 0 stands for `reference`; kelvin below 1500 or
// above 60000 counts as those limits.
double sliderForKelvin(double reference, double kelvin);
// The inverse: the light (1500 … 60000 K) a slider value neutralises.
double kelvinForSlider(double reference, double slider);

// Grey-world estimate over the mid tones of a sampled grid: the temperature and
// tint that make the picture's average colour neutral; both 0 when too few
// samples are usable.
void autoBalance(const ImageBuffer& image, double& temperature, double& tint);

} // namespace brevo::wb
