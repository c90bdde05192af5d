/*
 * Turns drags on the current spread into edits of the selected layers: moving, resizing, turning
 * and sliding a photograph inside its frame. beginGesture has to come first, since the steps do
 * nothing while m_document has no gesture open. A step works from the layers as the gesture's
 * snapshot holds them and takes the whole drag so far, so steps replace one another instead of
 * adding up. Steps emit layerChanged; endGesture stores the result under one label, while
 * cancelGesture stores nothing, and both emit changed.
 */
#include "albumcontroller.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
// How near an edge must come to a line to snap to it, in mm.
constexpr double kSnapToleranceMm = 2.0;
// The smallest layer a resize leaves, and the smallest group box.
constexpr double kMinLayerMm = 5.0;
constexpr double kMinGroupMm = 10.0;
constexpr double kMinFontSize = 4;
constexpr double kMaxFontSize = 400;

// One NaN or infinite drag value would spread through the arithmetic into the layer rectangles, so
// the steps refuse it up front.
bool finite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}
// The edge moved to the line within reach, which joins the guides.
double snappedEdge(double edge, const QList<double>& lines, QList<double>& guides)
{
    bool snapped = false;
    const double s = albumops::snapValue(edge, lines, kSnapToleranceMm, &snapped);
    if (snapped) guides << s;
    return s;
}
} // namespace

const AlbumSpread* AlbumController::snapshotSpread() const
{
    // A null result also tells the callers that no gesture is open. The index is checked against
    // the snapshot's own spreads, because that is the list it is used on.
    const Album& snapshot = m_document.gestureSnapshot();
    if (!m_document.inGesture() || m_currentSpread < 0 ||
        m_currentSpread >= snapshot.spreads.size())
        return nullptr;
    return &snapshot.spreads.at(m_currentSpread);
}

// Pairs each selected layer of the working album with its state in the snapshot, matched by id
// because positions may differ. A layer the snapshot lacks is left out. The pointers reach into
// both layer lists, so no layer may be added or removed while the pairs are in use.
QList<std::pair<AlbumLayer*, const AlbumLayer*>> AlbumController::gestureLayers(Album& working)
{
    QList<std::pair<AlbumLayer*, const AlbumLayer*>> pairs;
    AlbumSpread* current = currentIn(working);
    const AlbumSpread* before = snapshotSpread();
    if (!current || !before) return pairs;
    for (AlbumLayer& layer : current->layers) {
        if (!m_selection.contains(layer.id)) continue;
        const int at = before->indexOf(layer.id);
        if (at >= 0) pairs.append({&layer, &before->layers.at(at)});
    }
    return pairs;
}

void AlbumController::beginGesture()
{
    m_document.beginGesture();
    m_snapGuides = {};
}

void AlbumController::moveBy(double dxMm, double dyMm, bool snap)
{
    const AlbumSpread* before = snapshotSpread();
    if (!spread() || !before || !finite(dxMm, dyMm)) return;
    m_snapGuides = {};
    const Album& snapshot = m_document.gestureSnapshot();
    QPointF d(dxMm, dyMm);
    const QRectF box = albumops::boundsOf(before->layers, m_selection);
    if (snap && m_snapping) {
        const albumops::SnapResult r = albumops::snapRect(
            box.translated(d), albumops::snapLines(snapshot, m_currentSpread, m_selection), kSnapToleranceMm);
        d += r.offset;
        m_snapGuides = r.guides;
    }
    // Runs after snapping, so the canvas bounds have the last word over a snap line.
    if (selectionIsUpright()) d += albumops::offsetInside(box.translated(d), canvasBounds());
    // The new place is the snapshot's place plus the whole drag: steps of 5 mm and then 8 mm leave
    // a layer that began at x = 10 at 18, not 23.
    for (const auto& [layer, was] : gestureLayers(m_document.gestureStep(QStringLiteral("Move"))))
        layer->rect = was->rect.translated(d);
    emit layerChanged();
}

// The signs of hx and hy name the dragged edges: negative for left or top, positive for right or
// bottom, zero for an axis whose edges are not snapped.
void AlbumController::resizeBy(int hx, int hy, double dxMm, double dyMm, bool keepAspect, bool snap)
{
    const AlbumSpread* before = snapshotSpread();
    if (!primary() || !before || !finite(dxMm, dyMm)) return;
    AlbumLayer* p = primaryIn(m_document.gestureStep(QStringLiteral("Resize")));
    const int at = before->indexOf(p->id);
    if (at < 0) return;
    const QRectF r0 = before->layers.at(at).rect;
    const bool upright = p->rotation == 0;
    const QPointF drag(dxMm, dyMm);
    QRectF r =
        upright ? albumops::resizedInside(r0, hx, hy, drag, keepAspect, canvasBounds(), kMinLayerMm)
                : albumops::resized(r0, hx, hy, drag, keepAspect, kMinLayerMm);
    m_snapGuides = {};
    // Snapping shifts one edge alone, which would break a kept aspect, and the lines run along the
    // axes, so a turned layer has no edge to match them.
    if (snap && !keepAspect && m_snapping && upright) {
        const albumops::SnapLines lines =
            albumops::snapLines(m_document.gestureSnapshot(), m_currentSpread, m_selection);
        if (hx < 0) r.setLeft(snappedEdge(r.left(), lines.xs, m_snapGuides.xs));
        if (hx > 0) r.setRight(snappedEdge(r.right(), lines.xs, m_snapGuides.xs));
        if (hy < 0) r.setTop(snappedEdge(r.top(), lines.ys, m_snapGuides.ys));
        if (hy > 0) r.setBottom(snappedEdge(r.bottom(), lines.ys, m_snapGuides.ys));
    }
    // A layer that already stuck out may stay out.
    if (upright) r = albumops::keptInside(r, canvasBounds().united(r0));
    // A rectangle under 1 mm on either side is not written; the layer then keeps the one it had.
    if (r.width() >= 1 && r.height() >= 1) p->rect = r;
    emit layerChanged();
}

void AlbumController::resizeGroupBy(int hx, int hy, double dxMm, double dyMm, bool keepAspect)
{
    const AlbumSpread* before = snapshotSpread();
    if (!spread() || !before || m_selection.size() < 2 || !finite(dxMm, dyMm)) return;
    const QRectF box = albumops::boundsOf(before->layers, m_selection);
    // The scales below divide by these sides.
    if (box.width() < 1 || box.height() < 1) return;
    const bool upright = selectionIsUpright();
    const auto boxFor = [&](const QPointF& drag) {
        return upright ? albumops::resizedInside(box, hx, hy, drag, keepAspect, canvasBounds(),
                                                 kMinGroupMm)
                       : albumops::resized(box, hx, hy, drag, keepAspect, kMinGroupMm);
    };
    // The floor of a single layer holds for each layer of a group: the group
    // stops shrinking along an axis when its narrowest layer reaches it.
    double narrowest = box.width(), lowest = box.height();
    const QList<std::pair<AlbumLayer*, const AlbumLayer*>> layers =
        gestureLayers(m_document.gestureStep(QStringLiteral("Resize")));
    for (const auto& [layer, was] : layers) {
        narrowest = std::min(narrowest, was->rect.width());
        lowest = std::min(lowest, was->rect.height());
    }
    // The smallest scale that keeps a side at kMinSideMm. A narrowest layer twice that wide gives
    // 0.5, so a box of 200 mm may shrink to 100. A side already at or under the floor gives 1,
    // which forbids shrinking.
    const auto floorOf = [](double side) {
        return side > 0 ? std::min(1.0, AlbumLayer::kMinSideMm / side) : 1.0;
    };
    const double minWidth = box.width() * floorOf(narrowest);
    const double minHeight = box.height() * floorOf(lowest);
    const auto holds = [&](const QRectF& r) {
        return r.width() >= minWidth - 1e-9 && r.height() >= minHeight - 1e-9;
    };
    QPointF drag(dxMm, dyMm);
    // With free aspect each axis is limited by itself, so one that reaches its floor does not stop
    // the other. With a 200 mm box and a minimum of 100, a drag of -150 on the right edge becomes
    // -100.
    if (!keepAspect) {
        const double w = box.width() - minWidth, h = box.height() - minHeight;
        if (hx != 0) drag.setX(hx > 0 ? std::max(drag.x(), -w) : std::min(drag.x(), w));
        if (hy != 0) drag.setY(hy > 0 ? std::max(drag.y(), -h) : std::min(drag.y(), h));
    }
    QRectF r = boxFor(drag);
    // Searches for the largest part of the drag that still respects the floors. lo is zero or a
    // fraction that held, hi is one that failed or the full drag; forty halvings bring them within
    // a millionth of a millionth of each other, and lo is the one used.
    if (!holds(r)) {
        double lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (holds(boxFor(mid * drag)) ? lo : hi) = mid;
        }
        r = boxFor(lo * drag);
    }
    const double sx = r.width() / box.width();
    const double sy = r.height() / box.height();
    // Text has one size for two scales, so it takes their geometric mean: doubling the width while
    // halving the height leaves the font as it was.
    const double k = std::sqrt(sx * sy);
    m_snapGuides = {};
    for (const auto& [layer, was] : layers) {
        const QRectF& t = was->rect;
        // Rounding must not take the group's thinnest layer under the floor.
        const auto side = [](double was, double s) {
            // The inner minimum lets a layer that was already under the floor keep its own size
            // instead of being forced up to it.
            return std::max(was * s, std::min(was, AlbumLayer::kMinSideMm));
        };
        // Distances from the box's corner scale with the box. With both boxes starting at x = 20
        // and sx = 0.5, a layer at 50 goes to 35.
        layer->rect =
            QRectF(r.left() + (t.left() - box.left()) * sx, r.top() + (t.top() - box.top()) * sy,
                   side(t.width(), sx), side(t.height(), sy));
        if (was->kind == AlbumLayer::Text)
            layer->fontSize = std::clamp(was->fontSize * k, kMinFontSize, kMaxFontSize);
    }
    emit layerChanged();
}

void AlbumController::rotateTo(double degrees)
{
    if (!primary() || !m_document.inGesture() || !std::isfinite(degrees)) return;
    AlbumLayer* p = primaryIn(m_document.gestureStep(QStringLiteral("Rotate")));
    // fmod keeps the sign, so -30 needs the added turn to become 330. The outer fmod folds 360
    // back to 0, which matters because resizeBy treats only a rotation of exactly 0 as upright.
    p->rotation = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    emit layerChanged();
}

void AlbumController::panImageBy(double dxMm, double dyMm)
{
    const AlbumLayer* shown = primary();
    const AlbumSpread* before = snapshotSpread();
    if (!shown || !before || shown->kind != AlbumLayer::Frame || shown->asset.isEmpty() ||
        !finite(dxMm, dyMm))
        return;
    AlbumLayer* p = primaryIn(m_document.gestureStep(QStringLiteral("Reposition Photograph")));
    const int at = before->indexOf(p->id);
    if (at < 0) return;
    const QSize image = developedSize(p->asset);
    if (image.width() < 1 || image.height() < 1) return;
    const AlbumLayer& t = before->layers.at(at);
    const QSizeF b = albumops::coveringBox(p->rect.size(), p->imageAngle);
    const QRectF v = albumops::visibleImageRect(image, b, p->imageScale, 0, 0);
    // Millimetres per image pixel, and how far the photograph can slide.
    const double k = b.width() / v.width();
    const double travelX = (image.width() - v.width()) * k;
    const double travelY = (image.height() - v.height()) * k;
    // Offsets run from -1 to 1, so a span of 2 covers the whole travel. A 3000 pixel wide image
    // showing 2000 of them across 100 mm has 50 mm of travel, and a 10 mm drag to the right lowers
    // the offset by 0.4. Without travel there is nothing to slide, and dividing by it would fail.
    if (travelX > 1e-6)
        p->imageOffset.setX(std::clamp(t.imageOffset.x() - 2 * dxMm / travelX, -1.0, 1.0));
    if (travelY > 1e-6)
        p->imageOffset.setY(std::clamp(t.imageOffset.y() - 2 * dyMm / travelY, -1.0, 1.0));
    emit layerChanged();
}

void AlbumController::cancelGesture()
{
    if (!m_document.inGesture()) return;
    m_document.cancelGesture();
    m_snapGuides = {};
    emit changed();
}

void AlbumController::endGesture(const QString& label)
{
    if (!m_document.inGesture()) return;
    // The gesture is closed before the store, and the guides are dropped so that none outlives the
    // drag.
    m_document.endGesture();
    m_snapGuides = {};
    store(label);
    emit changed();
}

} // namespace brevo
