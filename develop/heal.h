#pragma once

#include "healstroke.h"
#include "imagebuffer.h"

#include <QList>

#include <cstdint>
#include <vector>

// Retouching: removal, clone and red-eye strokes, and the patch-based hole
// filling behind removal. All of it is deterministic: the same picture and
// strokes always give the same pixels, on any number of threads.
namespace brevo::heal
{

// The source with every stroke applied in list order. Positions are shares of
// the picture's sides, radii shares of its long side. seen is the share of the
// source's size at which the result is looked at (a render reduces it): the
// fills synthesise their texture no finer than that. No picture when memory
// runs out.
ImageBuffer apply(const ImageBuffer& source, const QList<HealStroke>& strokes, double seen = 1);

// Fills the masked pixels (mask: one byte per pixel, 0 or 1) of a region of
// width × height pixels: regions longer than 720 pixels are synthesised
// reduced, and the fill is carried on to their own size near the hole.
void fillRoi(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
             std::uint32_t seed);

// Replaces the masked pixels of image by texture from its unmasked pixels.
// A mask whose length is not one byte per pixel leaves the image unchanged.
void fill(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed);

// The linear grey that fill gives a hole with no unmasked pixel to take from.
float openHoleGrey();

} // namespace brevo::heal
