/*
 * Fits an album's frames to the shapes its look admits and gives them its border. dress walks the
 * laid layers and passes each frame through shaped, which asks admitted for the nearest allowed
 * aspect. Nothing is kept between calls, and a filter other than the two named here admits every
 * shape.
 */
#include "albumlook.h"

#include <cmath>

namespace brevo::look
{

namespace
{
constexpr double kThreeTwo = 1.5;
// How near a frame must come to 3:2 (or 2:3) to count as it, and to 1:1 to
// count as square.
constexpr double kThreeTwoReach = 0.04;
// Takes aspects from about 0.637 to 0.697.
constexpr double kTwoThreeReach = 0.03;
constexpr double kSquareReach = 0.06;
// What a square frame becomes where squares are not offered.
constexpr double kNotSquare = 1.25;

bool threeTwo(const AlbumLook& look)
{
    return look.filter == QLatin1String("ratio-3-2");
}

bool noSquare(const AlbumLook& look)
{
    return look.filter == QLatin1String("no-square");
}
} // namespace

// A negative border becomes 0, which dress reads as leaving a layer's own border alone.
AlbumLook of(const AlbumSpec& spec)
{
    return AlbumLook{spec.gapMm, spec.borderMm > 0 ? spec.borderMm : 0.0, spec.borderColor,
                     spec.layoutFilter};
}

bool admits(const AlbumLook& look, double aspect)
{
    if (threeTwo(look))
        return std::abs(aspect - kThreeTwo) < kThreeTwoReach ||
               std::abs(aspect - 1 / kThreeTwo) < kTwoThreeReach;
    if (noSquare(look)) return std::abs(aspect - 1) > kSquareReach;
    return true;
}

double admitted(const AlbumLook& look, double aspect)
{
    // Written as a negation so that NaN is returned unchanged, like zero.
    if (!(aspect > 0) || admits(look, aspect)) return aspect;
    if (threeTwo(look)) return aspect >= 1 ? kThreeTwo : 1 / kThreeTwo;
    return aspect >= 1 ? kNotSquare : 1 / kNotSquare;
}

// Shortens one side about the centre, so the result stays within rect: under ratio-3-2, 120 by 100
// becomes 120 by 80.
QRectF shaped(const AlbumLook& look, const QRectF& rect)
{
    if (!(rect.width() > 0) || !(rect.height() > 0)) return rect;
    const double aspect = rect.width() / rect.height();
    const double wanted = admitted(look, aspect);
    if (wanted == aspect) return rect;
    QRectF out = rect;
    if (wanted < aspect)
        out.setWidth(rect.height() * wanted);
    else
        out.setHeight(rect.width() / wanted);
    out.moveCenter(rect.center());
    return out;
}

void dress(const AlbumLook& look, QList<AlbumLayer>& laid)
{
    for (AlbumLayer& layer : laid) {
        if (layer.kind != AlbumLayer::Frame) continue;
        layer.rect = shaped(look, layer.rect);
        if (look.borderMm > 0) {
            layer.borderWidth = look.borderMm;
            layer.borderColor = look.borderColor;
        }
    }
}

} // namespace brevo::look
