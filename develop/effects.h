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
// The colour stage and then the effects of a recipe whose effects are not all
// default, the values between them left sRGB-encoded: the colour stage runs on
// each row as the effects' first pass reads it. Throws std::bad_alloc when
// memory runs out.
void applyColorAndEffects(ImageBuffer& picture, const DevelopSettings& recipe,
                          unsigned hardwareThreads);

} // namespace brevo::develop
