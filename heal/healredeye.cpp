// Red-eye correction: red pupils neutralised and darkened around one point.
#include "detail/healwork.h"

#include "detail/dabpath.h"

namespace brevo::heal::detail
{

// Works in whole-picture pixels around the stroke's first point, so the stroke must have one; the
// window's origin is subtracted only to reach the pixels held. Each pixel changes in place by its
// redness times its falloff.
void redEye(ImageBuffer& image, const Window& window, const HealStroke& stroke, double longSide)
{
    const QPointF c = dabs::inPixels(stroke.points.front(), window.width, window.height);
    const double cx = c.x(), cy = c.y();
    const double k = std::max(radiusOf(stroke) * longSide, 2.0);
    const Rect box =
        clippedTo({floorToInt(cx - k), floorToInt(cy - k), ceilToInt(cx + k), ceilToInt(cy + k)},
                  window.width, window.height);
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const double t = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / k;
            if (t >= 1.0) continue;
            // Full strength out to 0.7 of the radius, then a straight fade to the rim: 0.5 at t =
            // 0.85.
            const double falloff = t < 0.7 ? 1.0 : (1.0 - t) / 0.3;
            float* p = pixelAt(image, x - window.left, y - window.top);
            const float strongest = std::max(p[1], p[2]);
            // A ratio of 1.5 or less gives 0, 3 or more gives 1; the 0.01 keeps black pixels from
            // dividing by zero.
            const double redness =
                std::clamp((p[0] / (static_cast<double>(strongest) + 0.01) - 1.5) / 1.5, 0.0, 1.0);
            const double s = redness * redness * (3.0 - 2.0 * redness) * falloff;
            if (s <= 0.0) continue;
            const float darken = static_cast<float>(1.0 - 0.45 * s);
            // Taken before green and blue are darkened below; at s = 1 red ends at 0.55 of it.
            const float mean = (p[1] + p[2]) * 0.5f;
            const double red = p[0] + s * (mean - p[0]);
            p[0] = static_cast<float>(red) * darken;
            p[1] *= darken;
            p[2] *= darken;
        }
    }
}

} // namespace brevo::heal::detail
