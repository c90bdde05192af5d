/*
 * Measures, finds, moves and restacks album layers. The functions that act on a selection match
 * layers by id, and ids that fit no layer have no effect. List order is stacking order with the
 * last layer on top, which is why hitTest searches from the end and reorder changes nothing but
 * the list. Bounds, aligning and distributing use the unturned rectangles; rotation counts only in
 * turnedBounds and hitTest.
 */
#include "albumops.h"

#include <QTransform>

#include <algorithm>

namespace brevo::albumops
{

namespace
{
// Qt's united() drops empty rectangles; a zero-size rectangle must add nothing,
// but a line (zero width, some height) still counts.
QRectF united(const QRectF& a, const QRectF& b)
{
    if (b.width() == 0 && b.height() == 0) return a;
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    const double right = std::max(a.right(), b.right());
    const double bottom = std::max(a.bottom(), b.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

// Indexes come out in stacking order, whatever the order of ids, and an id given twice lists its
// layer once.
QList<int> listedIndexes(const QList<AlbumLayer>& layers, const QStringList& ids)
{
    QList<int> out;
    for (int i = 0; i < layers.size(); ++i)
        if (ids.contains(layers[i].id)) out.append(i);
    return out;
}
} // namespace

QRectF boundsOf(const QList<AlbumLayer>& layers, const QStringList& ids)
{
    bool any = false;
    QRectF bounds(0, 0, 0, 0);
    for (int i : listedIndexes(layers, ids)) {
        // The first listed rectangle starts the bounds; uniting from the initial one would always
        // pull in the origin.
        bounds = any ? united(bounds, layers[i].rect) : layers[i].rect;
        any = true;
    }
    return bounds;
}

QRectF turnedBounds(const AlbumLayer& layer)
{
    if (layer.rotation == 0) return layer.rect;
    const QPointF c = layer.rect.center();
    // The steps apply to a point from last to first: centre to origin, turn, and back. A 40 by 20
    // layer turned by 90 degrees gives a 20 by 40 box about the same centre.
    return QTransform()
        .translate(c.x(), c.y())
        .rotate(layer.rotation)
        .translate(-c.x(), -c.y())
        .mapRect(layer.rect);
}

// Turns the point back by the layer's angle instead of turning the rectangle, so plain edge
// comparisons are enough. Returns the topmost hit, or -1.
int hitTest(const QList<AlbumLayer>& layers, const QPointF& point)
{
    for (int i = int(layers.size()) - 1; i >= 0; --i) {
        const QRectF r = layers[i].rect;
        if (r.width() <= 0 || r.height() <= 0) continue;
        const QPointF c = r.center();
        const QPointF p = QTransform()
                              .translate(c.x(), c.y())
                              .rotate(-layers[i].rotation)
                              .translate(-c.x(), -c.y())
                              .map(point);
        // Edges count; a tiny slack absorbs the rounding of the rotation.
        const double e = 1e-9;
        if (p.x() >= r.left() - e && p.x() <= r.right() + e && p.y() >= r.top() - e &&
            p.y() <= r.bottom() + e)
            return i;
    }
    return -1;
}

void align(QList<AlbumLayer>& layers, const QStringList& ids, Align how, const QRectF& reference)
{
    const QList<int> listed = listedIndexes(layers, ids);
    if (listed.isEmpty()) return;
    // A single layer lines up with reference, several with their own common bounds. The target is
    // a copy taken before any layer moves, so it stays put during the loop.
    const QRectF t = listed.size() == 1 ? reference : boundsOf(layers, ids);
    for (int i : listed) {
        QRectF& r = layers[i].rect;
        switch (how) {
        case Align::Left:
            r.moveLeft(t.left());
            break;
        case Align::CenterH:
            r.moveLeft(t.left() + t.width() / 2 - r.width() / 2);
            break;
        case Align::Right:
            r.moveLeft(t.left() + t.width() - r.width());
            break;
        case Align::Top:
            r.moveTop(t.top());
            break;
        case Align::CenterV:
            r.moveTop(t.top() + t.height() / 2 - r.height() / 2);
            break;
        case Align::Bottom:
            r.moveTop(t.top() + t.height() - r.height());
            break;
        }
    }
}

// Equalises the gaps while the first and last layers keep their places. Widths 20, 30 and 10
// between 0 and 100 leave 40 over, so the gap is 20 and the left edges become 0, 40 and 90. If the
// layers need more room than there is, the gap turns negative and they overlap evenly.
void distribute(QList<AlbumLayer>& layers, const QStringList& ids, Qt::Orientation orientation)
{
    QList<int> listed = listedIndexes(layers, ids);
    // With fewer than three there is none in between to move, and a single one would make the gap
    // divide by zero.
    if (listed.size() < 3) return;
    const bool across = orientation == Qt::Horizontal;
    auto lead = [&](int i) { return across ? layers[i].rect.left() : layers[i].rect.top(); };
    auto length = [&](int i) { return across ? layers[i].rect.width() : layers[i].rect.height(); };
    // Stable, so equal edges keep their stacking order and the result is repeatable.
    std::stable_sort(listed.begin(), listed.end(), [&](int a, int b) { return lead(a) < lead(b); });
    const double start = lead(listed.first());
    const double end = lead(listed.last()) + length(listed.last());
    double total = 0;
    for (int i : listed)
        total += length(i);
    const double gap = (end - start - total) / double(listed.size() - 1);
    double p = start;
    for (int i : listed) {
        if (across)
            layers[i].rect.moveLeft(p);
        else
            layers[i].rect.moveTop(p);
        p += length(i) + gap;
    }
}

void reorder(QList<AlbumLayer>& layers, const QStringList& ids, Order how)
{
    auto listed = [&](int i) { return ids.contains(layers[i].id); };
    const int count = int(layers.size());
    if (how == Order::Front || how == Order::Back) {
        QList<AlbumLayer> chosen, others;
        // Both parts keep their inner order, so the chosen layers move as a stack.
        for (int i = 0; i < count; ++i)
            (listed(i) ? chosen : others).append(layers[i]);
        layers = how == Order::Front ? others + chosen : chosen + others;
        return;
    }
    if (how == Order::Forward) {
        // Goes from the top down so that a layer moves one step at most and neighbours move
        // together: with b and c listed, A b c D becomes A D b c. Going upwards would carry a lone
        // layer all the way to the top.
        for (int i = count - 2; i >= 0; --i)
            if (listed(i) && !listed(i + 1)) layers.swapItemsAt(i, i + 1);
        return;
    }
    // The mirror image, from the bottom up for the same reason.
    for (int i = 0; i + 1 < count; ++i)
        if (listed(i + 1) && !listed(i)) layers.swapItemsAt(i, i + 1);
}

} // namespace brevo::albumops
