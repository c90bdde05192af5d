#pragma once

#include "imagebuffer.h"

#include <algorithm>

namespace brevo
{

// Calls visit(rgb, luminance) for the pixels whose column and row are multiples
// of max(width, height) / gridEdge (at least 1), from (0, 0): an estimate whose
// cost hardly grows with the picture size.
template <typename Visit>
void forEachGridSample(const ImageBuffer& image, int gridEdge, Visit&& visit)
{
    if (image.width <= 0 || image.height <= 0) return;
    const int step = std::max(1, std::max(image.width, image.height) / gridEdge);
    for (int y = 0; y < image.height; y += step) {
        const float* row = image.pixels.data() + static_cast<size_t>(y) * image.width * 3;
        for (int x = 0; x < image.width; x += step) {
            const float* p = row + static_cast<size_t>(x) * 3;
            visit(p, 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]);
        }
    }
}

} // namespace brevo
