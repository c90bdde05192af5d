#pragma once

#include "developsettings.h"
#include "heal.h"
#include "imagebuffer.h"

namespace brevo::develop
{

// The photograph developed by its recipe: healing, geometry, colour, effects
// and masks in that order, with the long side at most largestSide (0 or less:
// full size). Removals are filled at the source's own size, whatever the
// output's, and the result reduced: every size shows the same fill; clones and
// red-eye corrections are copies, made at the size the output needs. The
// source is never changed. A picture without pixels when the render does not
// fit in memory.
ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide);
// render with the hardware thread count given, as for parallelRows.
ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide,
                   unsigned hardwareThreads);
// render of the photograph at any size, its strokes' retouch made at its own
// size (heal::sharedRetouch) carried over. Without one, or one of other
// strokes, the source is taken as the photograph at its own size.
ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide,
                   const heal::Retouch* retouch);

} // namespace brevo::develop
