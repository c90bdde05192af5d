/*
 * Records where a layer such as a caption stands next to a photograph, and finds it a clear place
 * among a given set of layers. besideOf turns the position into a Beside: the photograph's asset,
 * a side, a gap and a point along that side. placedClear turns such a record back into a rectangle
 * and tries other places when that one is taken. Both measure covering boxes, so a turned layer
 * counts with the whole upright area it takes up.
 */
#include "albumops.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brevo::albumops
{

namespace
{
// Boxes that merely touch, or miss by rounding, do not count as overlapping or as outside the
// canvas.
constexpr double kClearSlack = 1e-6;
// Farther than this from every photograph, in fractions of the canvas, a
// layer belongs to the page rather than to a photograph.
constexpr double kNearFraction = 0.1;
// The gap a layer that had none of its own keeps from a photograph it is moved beside.
constexpr double kMovedGapFraction = 0.01;

// The box a layer covers on the canvas, turned as it is.
QRectF coveredBox(const AlbumLayer& layer)
{
    const QSizeF box = coveringBox(layer.rect.size(), layer.rotation);
    const QPointF c = layer.rect.center();
    return QRectF(c.x() - box.width() / 2, c.y() - box.height() / 2, box.width(), box.height());
}

bool boxesOverlap(const QRectF& a, const QRectF& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return w > kClearSlack && h > kClearSlack;
}

bool holdsPhotograph(const AlbumLayer& layer)
{
    return layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty();
}

// The first match wins when two frames hold one asset. The pointer goes into the caller's list and
// is good only while that list is unchanged.
const AlbumLayer* frameHolding(const QList<AlbumLayer>& layers, const QString& asset)
{
    for (const AlbumLayer& l : layers)
        if (holdsPhotograph(l) && l.asset == asset) return &l;
    return nullptr;
}

// The coveredBox's new centre beside the frame's coveredBox f.
QPointF besideCentre(const QSizeF& box, const QRectF& f, int side, double gap, double along,
                     const QSizeF& canvas)
{
    // Sides are 0 below, 1 above, 2 right and 3 left. With f ending at y 300, a canvas height of
    // 1000, a gap of 0.02 and a box 40 high, side 0 puts the centre at 300 + 20 + 20 = 340.
    switch (side) {
    case 0:
        return {f.left() + along * f.width(),
                f.bottom() + gap * canvas.height() + box.height() / 2};
    case 1:
        return {f.left() + along * f.width(), f.top() - gap * canvas.height() - box.height() / 2};
    case 2:
        return {f.right() + gap * canvas.width() + box.width() / 2, f.top() + along * f.height()};
    default:
        return {f.left() - gap * canvas.width() - box.width() / 2, f.top() + along * f.height()};
    }
}
} // namespace

bool liesOnPhotograph(const QList<AlbumLayer>& layers, const AlbumLayer& layer)
{
    // The id test keeps a photograph from counting as lying on itself.
    const QRectF mine = coveredBox(layer);
    return std::any_of(layers.cbegin(), layers.cend(), [&](const AlbumLayer& l) {
        return holdsPhotograph(l) && l.id != layer.id && boxesOverlap(coveredBox(l), mine);
    });
}

std::optional<Beside> besideOf(const QList<AlbumLayer>& layers, const AlbumLayer& layer,
                               const QSizeF& canvas)
{
    // Written as !(x > 0) so that a NaN size is refused along with zero; both sizes are divisors
    // below.
    if (holdsPhotograph(layer) || !(canvas.width() > 0) || !(canvas.height() > 0) ||
        liesOnPhotograph(layers, layer))
        return std::nullopt;
    const QRectF t = coveredBox(layer);
    std::optional<Beside> nearest;
    double best = kNearFraction;
    for (const AlbumLayer& l : layers) {
        if (!holdsPhotograph(l)) continue;
        const QRectF f = coveredBox(l);
        const double gx =
            std::max({f.left() - t.right(), t.left() - f.right(), 0.0}) / canvas.width();
        const double gy =
            std::max({f.top() - t.bottom(), t.top() - f.bottom(), 0.0}) / canvas.height();
        const double distance = std::hypot(gx, gy);
        if (distance > best + kClearSlack) continue;
        // Once one is found, another must be nearer by more than the slack, so ties stay with the
        // earlier layer in the list.
        if (nearest && distance >= best - kClearSlack) continue;
        Beside b;
        b.asset = l.asset;
        // The axis with the larger share of the canvas decides: on 1000 by 500, 20 across is 0.02
        // and 15 down is 0.03, so the layer counts as above or below.
        if (gy >= gx) {
            b.side = t.top() >= f.bottom() - kClearSlack ? 0 : 1;
            b.gap = gy;
            b.along = f.width() > 0 ? (t.center().x() - f.left()) / f.width() : 0.5;
        } else {
            b.side = t.left() >= f.right() - kClearSlack ? 2 : 3;
            b.gap = gx;
            b.along = f.height() > 0 ? (t.center().y() - f.top()) / f.height() : 0.5;
        }
        nearest = b;
        best = distance;
    }
    return nearest;
}

QRectF placedClear(const QList<AlbumLayer>& layers, const AlbumLayer& layer,
                   const std::optional<Beside>& beside, const QSizeF& canvas, Placed* how)
{
    const QRectF bounds(0, 0, canvas.width(), canvas.height());
    const QSizeF box = coveredBox(layer).size();
    const QPointF offset = layer.rect.center() - coveredBox(layer).center();
    const auto clear = [&](const QRectF& rect) {
        AlbumLayer probe = layer;
        probe.rect = rect;
        const QRectF f = coveredBox(probe);
        return f.left() >= -kClearSlack && f.top() >= -kClearSlack &&
               f.right() <= bounds.right() + kClearSlack &&
               f.bottom() <= bounds.bottom() + kClearSlack && !liesOnPhotograph(layers, probe);
    };
    const auto at = [&](const QPointF& centre) {
        return QRectF(centre + offset - QPointF(layer.rect.width() / 2, layer.rect.height() / 2),
                      layer.rect.size());
    };
    // Null without a record, or when its photograph is not among the layers.
    const AlbumLayer* anchor = beside ? frameHolding(layers, beside->asset) : nullptr;

    std::optional<QRectF> first;
    if (anchor) {
        const QRectF kept = at(besideCentre(box, coveredBox(*anchor), beside->side, beside->gap,
                                            beside->along, canvas));
        if (clear(kept)) {
            if (how) *how = Placed::Beside;
            return kept;
        }
        first = kept;
    }
    if (clear(layer.rect)) {
        // Staying put counts as Moved if the photograph is there, since the recorded place beside
        // it was given up.
        if (how) *how = anchor ? Placed::Moved : Placed::Beside;
        return layer.rect;
    }
    // Beside its own photograph on another side first, then beside any other.
    QList<const AlbumLayer*> frames;
    if (anchor) frames << anchor;
    for (const AlbumLayer& l : layers)
        if (holdsPhotograph(l) && &l != anchor) frames << &l;
    const double gap = anchor ? beside->gap : kMovedGapFraction;
    for (const AlbumLayer* f : frames)
        for (int side = 0; side < 4; ++side) {
            const QRectF moved = at(besideCentre(box, coveredBox(*f), side, gap, 0.5, canvas));
            if (clear(moved)) {
                if (how) *how = Placed::Moved;
                return moved;
            }
        }
    if (how) *how = Placed::OnPhotograph;
    // Nothing was clear, so the recorded place, if there is one, is the starting point rather than
    // the current one, and OnPhotograph tells the caller that the result may overlap.
    return keptInside(first.value_or(layer.rect), bounds);
}

} // namespace brevo::albumops
