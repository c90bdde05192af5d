/*
 * Returns preset answers for vision requests and draws synthetic masks and faces to put in them.
 * Both request methods add to one counter and overwrite the same last-picture fields, so after
 * mixed calls those fields describe the latest one. Faces are laid out in a unit square and scaled
 * by placed, so their proportions follow the pixel box.
 */
#include "fakevision.h"

#include <cmath>
#include <numbers>

namespace brevo::test
{

brevo::Result<vision::Instances> FakeVision::foreground(const QImage& rgb) const
{
    ++requests;
    lastFormat = rgb.format();
    lastSize = rgb.size();
    return foregroundAnswer;
}

brevo::Result<vision::PeopleObservation> FakeVision::people(const QImage& rgb) const
{
    ++requests;
    lastFormat = rgb.format();
    lastSize = rgb.size();
    return peopleAnswer;
}

namespace
{

vision::SoftMask ellipse(QSize size, const QRectF& box, bool floats)
{
    vision::SoftMask mask;
    mask.width = size.width();
    mask.height = size.height();
    mask.format = floats ? vision::SoftMask::Format::Floats : vision::SoftMask::Format::Bytes;
    const size_t count = static_cast<size_t>(size.width()) * size.height();
    floats ? mask.floats.assign(count, 0) : mask.bytes.assign(count, 0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Tests the pixel's centre. In a box 10 wide and high at (0, 0), pixel (0, 4) gives
            // -0.9 and -0.1, sum of squares 0.82, inside; pixel (0, 0) gives 1.62, outside.
            const double dx = (x + 0.5 - box.center().x()) / (box.width() / 2);
            const double dy = (y + 0.5 - box.center().y()) / (box.height() / 2);
            if (dx * dx + dy * dy > 1) continue;
            const size_t i = static_cast<size_t>(y) * size.width() + x;
            floats ? void(mask.floats[i] = 1) : void(mask.bytes[i] = 255);
        }
    return mask;
}

// count points on the ellipse arc from angle a0 to a1 (radians, y down), in
// the box's unit square.
QList<QPointF> arc(QPointF centre, double rx, double ry, double a0, double a1, int count)
{
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        // Both ends are included; the max avoids dividing by zero when count is 1.
        const double a = a0 + (a1 - a0) * i / std::max(1, count - 1);
        points.append(QPointF(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a)));
    }
    return points;
}

QList<QPointF> ring(QPointF centre, double rx, double ry, int count)
{
    // Stops one step short of the full turn, so the first point is not repeated: 6 points end at
    // 300 degrees.
    return arc(centre, rx, ry, 0, 2 * std::numbers::pi * (count - 1) / count, count);
}

QList<QPointF> placed(const QList<QPointF>& unit, const QRectF& box)
{
    QList<QPointF> out;
    for (const QPointF& p : unit)
        out.append(QPointF(box.x() + p.x() * box.width(), box.y() + p.y() * box.height()));
    return out;
}

} // namespace

vision::SoftMask ellipseMask(QSize size, const QRectF& box)
{
    return ellipse(size, box, false);
}

vision::SoftMask ellipseMaskFloats(QSize size, const QRectF& box)
{
    return ellipse(size, box, true);
}

vision::FaceObservation observedFace(const QRectF& pixels, bool mouthOpen)
{
    const double pi = std::numbers::pi;
    vision::FaceObservation face;
    face.box = pixels;
    face.confidence = 0.9;
    face.hasLandmarks = true;
    // With y down, going from pi to 0 passes the bottom: the jaw starts at (0, 0.35), dips to
    // (0.5, 1) and ends at (1, 0.35).
    face.faceContour = placed(arc({0.5, 0.35}, 0.5, 0.65, pi, 0, 17), pixels);
    // Going from pi to 2 pi passes the top instead, which arches the brows upwards.
    face.leftEyebrow = placed(arc({0.28, 0.29}, 0.14, 0.05, pi, 2 * pi, 5), pixels);
    face.rightEyebrow = placed(arc({0.72, 0.29}, 0.14, 0.05, pi, 2 * pi, 5), pixels);
    face.leftEye = placed(ring({0.3, 0.4}, 0.1, 0.045, 6), pixels);
    face.rightEye = placed(ring({0.7, 0.4}, 0.1, 0.045, 6), pixels);
    face.leftPupil = placed({{0.3, 0.4}}, pixels);
    face.rightPupil = placed({{0.7, 0.4}}, pixels);
    face.outerLips = placed(ring({0.5, 0.78}, 0.18, 0.07, 12), pixels);
    // In a box 200 pixels high the inner lips are 16 pixels apart when open, 2 when closed.
    face.innerLips = placed(ring({0.5, 0.78}, 0.12, mouthOpen ? 0.04 : 0.005, 8), pixels);
    return face;
}

} // namespace brevo::test
