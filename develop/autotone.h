#pragma once

#include "developsettings.h"
#include "imagebuffer.h"

namespace brevo::develop
{

// The recipe with exposure, contrast, highlights, shadows, whites and blacks
// proposed from the picture's luminance histogram; everything else unchanged.
DevelopSettings autoTone(const ImageBuffer& image, const DevelopSettings& settings);

} // namespace brevo::develop
