#pragma once

#include <functional>
#include <vector>

namespace brevo::develop
{

// Blurs a plane of width × height floats (row-major) in place with three box
// passes approximating a Gaussian of the given sigma; edges repeat. Planes
// under 2 pixels wide or high and sigmas below 0.3 are left as they are.
void blurPlane(std::vector<float>& plane, int width, int height, float sigma);
// blurPlane with the hardware thread count given, as for parallelRows.
void blurPlane(std::vector<float>& plane, int width, int height, float sigma,
               unsigned hardwareThreads);
// The same on width × height floats that the caller owns.
void blurPlane(float* plane, int width, int height, float sigma, unsigned hardwareThreads);

// fill(y, row) writes the width values of row y.
using PlaneRows = std::function<void(int y, float* row)>;
// The blurred plane of the rows that fill gives, written to plane, which need not
// hold them first: each row is asked for once, as its rows are blurred, so that
// it is read from memory once less; fill may read the same row of plane, which
// is written only after. An empty fill blurs plane in place. fill runs on
// several threads at once and must not blur itself: each thread's scratch
// rows are held while it runs.
void blurPlane(const PlaneRows& fill, float* plane, int width, int height, float sigma,
               unsigned hardwareThreads);

// fill(y, first, second) writes the width values of row y of each plane.
using PlaneRowPairs = std::function<void(int y, float* first, float* second)>;
// Two planes blurred as blurPlane blurs them, their rows made together by fill
// under the same conditions.
void blurPlanes(const PlaneRowPairs& fill, float* first, float* second, int width, int height,
                float sigma, unsigned hardwareThreads);

} // namespace brevo::develop
