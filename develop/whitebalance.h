#pragma once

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

} // namespace brevo::wb
