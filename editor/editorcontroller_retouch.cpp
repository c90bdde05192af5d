// Retouching strokes: brush removals, clones and red-eye corrections turned
// from what the canvas hands over into heal strokes on the source image.
#include "editorcontroller.h"

#include "geometry.h"
#include "inrange.h"
#include "masks.h"
#include "recipelimits.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
// Turns points and radii given in the shown picture, where coordinates run from 0 to 1, into heal
// strokes on the source. The methods that add a stroke first check the state, the input and the
// room in the list, then map through toSource and sourceRadius. Removals, clones and red-eye
// corrections share the list m_workingSettings.heal. Each change to it is followed by liveChanged,
// which asks for a render, and then by commit.
constexpr double kMinRadius = 0.002;
constexpr double kMaxRadius = 0.25;
constexpr int kStoredMaskSide = 1536;

// Within 0 … 1; a value that is not a number lands on 0.
double unitClamped(double v)
{
    // std::clamp cannot sort out a value that is not a number, so the non-finite ones are handled
    // apart: plus infinity gives 1, minus infinity 0.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : (v > 0 ? 1.0 : 0.0);
}

// A coordinate of the interface's point lists: anything but a finite number counts as 0.
double coordinate(const QVariant& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// The distance counts in picture heights, so a sideways shift is divided by the aspect: 0.15 at an
// aspect of 1.5 is 0.1 of the width, the same length on screen.
QPointF cloneShift(const QString& side, double distance, double aspect)
{
    if (side == QLatin1String("right")) return {distance / aspect, 0};
    if (side == QLatin1String("left")) return {-distance / aspect, 0};
    if (side == QLatin1String("up")) return {0, -distance};
    return {0, distance};
}

QString oppositeSide(const QString& side)
{
    if (side == QLatin1String("right")) return QStringLiteral("left");
    if (side == QLatin1String("left")) return QStringLiteral("right");
    if (side == QLatin1String("up")) return QStringLiteral("down");
    return QStringLiteral("up");
}
} // namespace

int EditorController::healCount() const
{
    return int(m_workingSettings.heal.size());
}

bool EditorController::healListFull() const
{
    return m_workingSettings.heal.size() >= recipe::kMaxHealStrokes;
}

bool EditorController::fillPending() const
{
    return m_fillPending;
}

// Follows the recipe and the picture shown, whichever changed.
void EditorController::noteFillPending()
{
    // Without a source or a shown picture there is nothing that could lag behind the recipe.
    const bool pending =
        m_sourceBuffer && !m_previewImage.isNull() && m_workingSettings.heal != m_shownStrokes;
    if (pending == m_fillPending) return;
    m_fillPending = pending;
    emit fillPendingChanged();
}

// In crop mode the render shows the whole frame, while toSource maps through the stored crop, so
// points would land in the wrong place.
bool EditorController::canRetouch() const
{
    return hasPhoto() && m_sourceBuffer && !m_cropMode;
}

// Undoes the display steps in reverse: the render crops first and turns last, so the turn is taken
// back before the crop.
QPointF EditorController::toSource(QPointF point) const
{
    if (!m_sourceBuffer) return point;
    const QPointF file = geometry::toFilePoint(point, quarterTurns());
    const QPointF source = geometry::sourcePoint(
        QSize(m_sourceBuffer->width, m_sourceBuffer->height), m_workingSettings.crop, file);
    return {unitClamped(source.x()), unitClamped(source.y())};
}

// Needs m_sourceBuffer, which callers make sure of through canRetouch. With a span of 0.5, a shown
// radius of 0.02 becomes 0.01, and 0.001 is raised to kMinRadius.
double EditorController::sourceRadius(double shownRadius) const
{
    const double span = geometry::croppedSpanOfSource(
        QSize(m_sourceBuffer->width, m_sourceBuffer->height), m_workingSettings.crop);
    return std::clamp(shownRadius * span, kMinRadius, kMaxRadius);
}

// Points closer than a quarter of the brush to the last kept one add nothing
// but size to the recipe.
QList<QPointF> EditorController::keptViewPoints(const QVariantList& points, double radius)
{
    QList<QPointF> kept;
    const double spacing = radius / 4;
    QPointF last(-9, -9);
    for (const QVariant& element : points) {
        const QVariantList pair = element.toList();
        if (pair.size() != 2) continue;
        const QPointF point(coordinate(pair[0]), coordinate(pair[1]));
        // Measured from the last kept point, not the last one seen, so a slow stroke of tiny steps
        // still gets its points. A radius of 0.04 keeps one about every 0.01.
        if (!kept.isEmpty() && std::hypot(point.x() - last.x(), point.y() - last.y()) < spacing)
            continue;
        last = point;
        // Once the limit is reached, the rest of the path is left out.
        if (kept.size() < recipe::kMaxPathPoints) kept.append(point);
    }
    return kept;
}

bool EditorController::strokeFrom(const QVariantList& points, double radius,
                                  HealStroke& stroke) const
{
    stroke.radius = sourceRadius(radius);
    for (const QPointF& point : keptViewPoints(points, radius))
        stroke.points.append(toSource(point));
    // False when the list held no well-formed pair, even though it was not empty.
    return !stroke.points.isEmpty();
}

QByteArray EditorController::storedMask(const QImage& mask)
{
    // One the recipe could not keep would leave a bare spot where an object was removed.
    return masks::encodeStoredRaster(mask, kStoredMaskSide);
}

void EditorController::appendHealStroke(const HealStroke& stroke, const QString& label)
{
    // The append comes first, because liveChanged renders the recipe as it stands and can drop the
    // change when the recipe is locked.
    m_workingSettings.heal.append(stroke);
    liveChanged(false);
    commit(label);
}

void EditorController::addHealStroke(const QVariantList& points, double radius)
{
    if (!canRetouch() || points.isEmpty() || !std::isfinite(radius)) return;
    if (healListFull()) {
        emit notify(QStringLiteral("That is as many removals as one photograph can hold."), true);
        return;
    }
    HealStroke stroke;
    if (!strokeFrom(points, radius, stroke)) return;
    appendHealStroke(stroke, QStringLiteral("Remove Object"));
}

void EditorController::addCloneStroke(const QVariantList& points, double radius,
                                      const QString& side)
{
    if (!canRetouch() || points.isEmpty() || !std::isfinite(radius)) return;
    if (healListFull()) {
        emit notify(QStringLiteral("That is as many corrections as one photograph can hold."),
                    true);
        return;
    }
    static const QStringList sides{QStringLiteral("right"), QStringLiteral("left"),
                                   QStringLiteral("up"), QStringLiteral("down")};
    // cloneShift would take an unknown side for down.
    if (!sides.contains(side)) return;

    // Kept in view coordinates as well, since the test against the frame's edges below needs them.
    const QList<QPointF> view = keptViewPoints(points, radius);
    if (view.isEmpty()) return;
    HealStroke stroke;
    stroke.clone = true;
    stroke.radius = sourceRadius(radius);
    for (const QPointF& point : view)
        stroke.points.append(toSource(point));

    const double aspect = std::max(frameAspect(), 0.05);
    // Two and a half brush radii, with the radius counted along the longer side: 0.02 at an aspect
    // of 1.5 gives 0.075 of the height, or 0.05 of the width.
    const double distance = std::max(1.0, aspect) * 2.5 * radius;
    QPointF shift = cloneShift(side, distance, aspect);
    const bool leaves = std::any_of(view.begin(), view.end(), [&](const QPointF& p) {
        const QPointF moved = p + shift;
        return moved.x() < 0 || moved.x() > 1 || moved.y() < 0 || moved.y() > 1;
    });
    // One point outside is enough to turn the whole stroke round: x = 0.97 shifted by 0.05 would
    // be 1.02, so right becomes left.
    if (leaves) shift = cloneShift(oppositeSide(side), distance, aspect);
    // Both ends are mapped before subtracting, so the offset takes in the crop and the turn, which
    // the bare shift does not.
    stroke.offset = toSource(view.first() + shift) - stroke.points.first();
    appendHealStroke(stroke, QStringLiteral("Clone"));
}

void EditorController::fixRedEye(double x, double y, double size)
{
    if (!canRetouch() || !allFinite({x, y, size})) return;
    if (healListFull()) {
        emit notify(QStringLiteral("That is as many corrections as one photograph can hold."),
                    true);
        return;
    }
    HealStroke stroke;
    stroke.redEye = true;
    stroke.radius = sourceRadius(size);
    stroke.points.append(toSource(QPointF(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0))));
    appendHealStroke(stroke, QStringLiteral("Red Eye"));
}

void EditorController::undoHeal()
{
    // Nothing to take back means no render and no commit. The last stroke goes whatever its kind,
    // clones and red-eye corrections included.
    if (m_workingSettings.heal.isEmpty()) return;
    m_workingSettings.heal.removeLast();
    liveChanged(false);
    commit(QStringLiteral("Undo Removal"));
}

void EditorController::clearHeals()
{
    if (m_workingSettings.heal.isEmpty()) return;
    m_workingSettings.heal.clear();
    liveChanged(false);
    commit(QStringLiteral("Restore Removed Objects"));
}

} // namespace brevo
