#pragma once

#include "developsettings.h"
#include "imagebuffer.h"

// Noise reduction, defringe, detail, dehaze, sharpening, vignette and grain of a
// development recipe, applied to linear light through a display-referred copy.
namespace brevo::develop
{

// Renders the recipe's effects settings onto the picture in place. Default
// effects settings leave every value untouched; otherwise negative values come
// back as 0. When memory runs out the picture becomes no picture and the
// answer is false.
bool applyEffects(ImageBuffer& picture, const DevelopSettings& recipe);
// applyEffects with the hardware thread count given, as for parallelRows.
bool applyEffects(ImageBuffer& picture, const DevelopSettings& recipe, unsigned hardwareThreads);
// applyEffects on a picture whose values are sRGB-encoded already, as the colour
// stage leaves them when asked; the result is linear light as from applyEffects.
// Default effects settings leave the picture encoded.
void applyEffectsToEncoded(ImageBuffer& picture, const DevelopSettings& recipe,
                           unsigned hardwareThreads);

} // namespace brevo::develop
