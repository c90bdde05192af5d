#pragma once

#include "developsettings.h"
#include "imagebuffer.h"

namespace brevo::develop
{

// The photograph developed by its recipe: healing, geometry, colour, effects
// and masks in that order, with the long side at most largestSide (0 or less:
// full size). The source is never changed. A picture without pixels when the
// render does not fit in memory.
ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide);
// render with the hardware thread count given, as for parallelRows.
ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide,
                   unsigned hardwareThreads);

} // namespace brevo::develop
