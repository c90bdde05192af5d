#pragma once

#include <vector>

// Helpers shared by the mask rasteriser and the matte refinement.
namespace brevo::masks
{

// Each value the mean over the (2 · radius + 1)-square around it, only the part
// inside the plane counting; edges are not repeated. Radius 0 gives a copy.
std::vector<float> boxMean(const std::vector<float>& plane, int width, int height, int radius,
                           unsigned hardwareThreads);

} // namespace brevo::masks
