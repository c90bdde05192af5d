/*
 * Turns a stroke, stored as points in shares of the frame, into pixel positions for its dabs.
 * centres() measures the path with pathLength(), settles a spacing and walks the segments, while
 * thinned() only drops points that lie too close together. Both convert through inPixels() and
 * stop at readable() points, so they see the same path.
 */
#include "detail/dabpath.h"

#include "inrange.h"
#include "recipelimits.h"

#include <algorithm>
#include <cmath>

namespace brevo::dabs
{

namespace
{

// Beyond this many sides from the frame no dab reaches it; the limit keeps
// pixel coordinates far from overflowing.
constexpr double kFar = 1000;

// How many of the points a stored path would keep.
qsizetype readable(const QList<QPointF>& points)
{
    return std::min(points.size(), recipe::kMaxPathPoints);
}

double distance(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

QPointF inPixels(const QPointF& point, double width, double height)
{
    return {inRange(point.x(), -kFar, kFar, 0.0) * width,
            inRange(point.y(), -kFar, kFar, 0.0) * height};
}

double pathLength(const QList<QPointF>& points, double width, double height)
{
    double length = 0.0;
    QPointF a = points.isEmpty() ? QPointF() : inPixels(points.front(), width, height);
    for (qsizetype i = 1; i < readable(points); ++i) {
        const QPointF b = inPixels(points[i], width, height);
        length += distance(a, b);
        a = b;
    }
    return length;
}

void centres(const QList<QPointF>& points, double width, double height, double spacing,
             size_t maxCentres, std::vector<QPointF>& out)
{
    out.clear();
    if (points.isEmpty()) return;
    const double length = pathLength(points, width, height);
    // At least one gap, so the division below never meets 0.
    const double gaps = static_cast<double>(std::max<size_t>(maxCentres, 2) - 1);
    // Long paths get wider gaps to respect the limit: 1000 pixels with 11 centres need 100, even
    // if 20 was asked for.
    spacing = std::max(spacing > 0.0 ? spacing : 1.0, length / gaps);

    QPointF a = inPixels(points.front(), width, height);
    out.push_back(a);
    // How far along the current segment the next dab falls.
    double next = spacing;
    for (qsizetype i = 1; i < readable(points); ++i) {
        const QPointF b = inPixels(points[i], width, height);
        const double d = distance(a, b);
        // A segment of no length never enters the loop, so d is not 0 in the division.
        for (; next < d; next += spacing)
            out.push_back(a + (b - a) * (next / d));
        // Carries the remainder across the corner: with spacing 10 and a segment of 25, the next
        // dab falls 5 into the following one.
        next -= d;
        a = b;
    }
    if (a != out.back()) out.push_back(a);
}

void thinned(const QList<QPointF>& points, double width, double height, double spacing,
             std::vector<QPointF>& out)
{
    out.clear();
    for (qsizetype i = 0; i < readable(points); ++i) {
        const QPointF p = inPixels(points[i], width, height);
        const bool last = i + 1 == readable(points);
        if (out.empty() || distance(out.back(), p) >= spacing || (last && p != out.back()))
            out.push_back(p);
    }
}

} // namespace brevo::dabs
