#pragma once

#include <QImage>

#include <algorithm>
#include <cmath>

// Smooth light across the frame with fine ripples, so that every stage has
// gradients and texture to work on and a file of it compresses as a
// photograph does.
inline QImage rippleField(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double ripple = 0.5 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.043);
            row[x * 3] =
                uchar(std::clamp(255 * (0.2 + 0.6 * u * (1 - v)) + 20 * ripple, 0.0, 255.0));
            row[x * 3 + 1] = uchar(std::clamp(255 * (0.3 + 0.4 * v) + 15 * ripple, 0.0, 255.0));
            row[x * 3 + 2] = uchar(std::clamp(255 * (0.7 - 0.5 * v * u) + 25 * ripple, 0.0, 255.0));
        }
    }
    return image;
}
