#pragma once

#include <QRectF>

namespace brevo
{

// Crop, straightening, flips, perspective, scale and lens corrections.
struct CropSettings {
    bool flipH = false;
    bool flipV = false;
    double straighten = 0;            // degrees
    QRectF rect = QRectF(0, 0, 1, 1); // shares of the straightened frame
    double vert = 0;
    double horiz = 0;
    double zoom = 100; // percent
    double dist = 0;
    double caR = 0;
    double caB = 0;

    bool isNeutral() const { return *this == CropSettings(); }
    // Every member exactly; the rectangle too (QRectF's own comparison is fuzzy).
    bool operator==(const CropSettings& other) const;
};

} // namespace brevo
