#pragma once

#include "developsettings.h"

#include <QPointF>

// The sliders of a typical edit: exposure, contrast, highlights, shadows,
// vibrance, sharpening and noise reduction.
inline brevo::DevelopSettings typicalSliders(double exposure)
{
    struct Setting {
        const char* name;
        double value;
    };
    static const Setting settings[] = {
        {"contrast", 15},   {"highlights", -40},    {"shadows", 30},    {"vibrance", 20},
        {"sharpening", 40}, {"noiseLuminance", 20}, {"noiseColor", 25},
    };
    brevo::DevelopSettings recipe;
    for (const Setting& s : settings)
        recipe.setValue(QLatin1String(s.name), s.value);
    recipe.setValue(QStringLiteral("exposure"), exposure);
    return recipe;
}

// An elliptic radial mask that brightens its inside by exposure.
inline brevo::MaskLayer radialMask(QPointF centre, double radiusX, double radiusY, double exposure)
{
    brevo::MaskLayer mask;
    mask.kind = QStringLiteral("radial");
    mask.centre = centre;
    mask.radiusX = radiusX;
    mask.radiusY = radiusY;
    mask.adjust.insert(QStringLiteral("exposure"), exposure);
    return mask;
}
