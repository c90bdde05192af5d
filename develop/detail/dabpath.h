#pragma once

#include <QList>
#include <QPointF>

#include <cstddef>
#include <vector>

// Where the dabs of a brushed path fall, for mask brushes and retouching
// strokes alike: one dab every spacing along the path, however densely its
// points were recorded, so that a stroke costs its length, not its points.
// Points are shares of a width × height frame and may lie outside it; a
// coordinate that is not finite reads as 0, and points beyond the most a
// stored path holds are not read, as a stored recipe reads them.
namespace brevo::dabs
{

// One point in pixels.
QPointF inPixels(const QPointF& point, double width, double height);

// The path's length in pixels.
double pathLength(const QList<QPointF>& points, double width, double height);

// Dab centres in pixels, into centres (its room is kept from call to call):
// the first point, one every spacing of the path's length after it, and the
// last point. Where that would make more than maxCentres (at least 2), the
// spacing grows so that it does not. No points give no centres.
void centres(const QList<QPointF>& points, double width, double height, double spacing,
             size_t maxCentres, std::vector<QPointF>& centres);

// The path in pixels, into out: the first point, each later one that lies at
// least spacing from the last one kept, and the last point. A stroke drawn
// along it then costs its shape rather than how densely it was recorded.
void thinned(const QList<QPointF>& points, double width, double height, double spacing,
             std::vector<QPointF>& out);

} // namespace brevo::dabs
