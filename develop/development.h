#pragma once

#include "developsettings.h"
#include "imagebuffer.h"

namespace brevo::develop
{

// The global development of a picture: the colour stage, then the effects
// stage, without healing, geometry or masks. The picture keeps its size; when
// memory runs out it becomes no picture and the answer is false.
bool applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe);
// applyDevelopment with the hardware thread count given, as for parallelRows.
bool applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe,
                      unsigned hardwareThreads);

// The recipe as the colour and effects stages read it: every scalar setting and
// colour-mixer value within its range, one that is not finite at its default,
// as when a recipe is read.
DevelopSettings withSettingsInRange(const DevelopSettings& recipe);

} // namespace brevo::develop
