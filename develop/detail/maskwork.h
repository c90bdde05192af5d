#pragma once

#include "cropsettings.h"
#include "geometry.h"
#include "masks.h"

#include <QSize>

#include <vector>

// Helpers shared by the mask rasteriser, the mask stage and the matte refinement.
namespace brevo::masks
{

// Each value the mean over the (2 · radius + 1)-square around it, only the part
// inside the plane counting; edges are not repeated. Radius 0 gives a copy.
std::vector<float> boxMean(const std::vector<float>& plane, int width, int height, int radius,
                           unsigned hardwareThreads);

// Largest side of the alpha plane that output pixels look up.
inline constexpr int kLookupSide = 1024;

// The plane side that resolves an output of width × height made from the
// source by the crop: the output's long side over the share of the source's
// long side it covers, at least 2 and at most kLookupSide.
int lookupSide(QSize source, const CropSettings& crop, int width, int height);

// The alpha of output rows firstRow … endRow − 1 of an output of width ×
// height made from the source through the mapping: width values a row into alpha.
void lookUpRows(const AlphaPlane& plane, const geometry::Mapping& mapping, int width, int height,
                int firstRow, int endRow, float* alpha);

} // namespace brevo::masks
