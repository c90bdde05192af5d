/*
 * Turns mouse, wheel and hover events into layer edits, selections and view changes. A press picks
 * one mode for the drag and notes where it began; moves feed that mode, and the release ends it
 * and closes the controller's gesture. Outside free editing a left press selects and then swaps
 * photographs or pans one inside its frame, while in free editing it tries the handles first, then
 * the layers, then a marquee. Hit tests and edits use the spread's millimetres through toSpread,
 * but the drag threshold, the marquee and the pan stay in canvas pixels.
 */
#include "spreadcanvasitem.h"

#include "albumcontroller.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brevo
{

using namespace spreadcanvas;

namespace
{
// Half the side of a handle's square hit zone, in canvas pixels, so the zone looks the same size
// at every zoom.
constexpr double kHandleTolerancePx = 7.5;
// Compared with the sum of both distances: 2 pixels right and 1 down already make a drag.
constexpr int kDragThresholdPx = 3;
// Horizontal and vertical side of each handle. The order must match handlePoints, because handleAt
// pairs the two by index.
constexpr int kHandleCodes[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                    {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
} // namespace

// The result is an index into the current spread's layers. Without a spread it is -1, so callers
// test for a negative value before they use it.
int SpreadCanvasItem::layerAt(const QPointF& point) const
{
    const AlbumSpread* current = m_controller ? m_controller->spread() : nullptr;
    if (!current) return -1;
    const QPointF m = toSpread(point.x(), point.y());
    return albumops::hitTest(current->layers, m);
}

// Both outputs are reset first, so a miss leaves hx and hy at 0 and rotate false. The knob is
// tested only for a single layer; a group has the eight resize handles alone.
bool SpreadCanvasItem::handleAt(const QPointF& point, int& hx, int& hy, bool& rotate) const
{
    hx = hy = 0;
    rotate = false;
    const AlbumController* c = albumController();
    const AlbumSpread* current = c ? c->spread() : nullptr;
    if (!current) return false;
    const QStringList selection = c->selection();
    if (selection.isEmpty()) return false;
    const double ppm = view().ppm;
    // The tolerance in millimetres: at 2 pixels per millimetre, 7.5 pixels become 3.75 mm.
    const double t = kHandleTolerancePx / ppm;
    QPointF m = toSpread(point.x(), point.y());
    QRectF box;
    if (selection.size() > 1) {
        box = albumops::boundsOf(current->layers, selection);
    } else {
        const int at = current->indexOf(selection.first());
        if (at < 0) return false;
        const AlbumLayer& layer = current->layers.at(at);
        box = layer.rect;
        // This maps the unrotated layer onto the spread. Its inverse takes the pointer back into
        // the layer's own axes, so the box and handles below can be tested as if the layer stood
        // upright.
        QTransform into;
        const QPointF centre = box.center();
        into.translate(centre.x(), centre.y());
        into.rotate(layer.rotation);
        into.translate(-centre.x(), -centre.y());
        m = into.inverted().map(m);
        const QPointF knob(centre.x(), box.top() - kRotationStemPx / ppm);
        // The knob has a round zone, 1.3 times 7.5 or 9.75 pixels in radius, and wins over a
        // resize handle that it overlaps.
        if (std::hypot(m.x() - knob.x(), m.y() - knob.y()) <= 1.3 * t) {
            rotate = true;
            return true;
        }
    }
    const auto points = handlePoints(box);
    // The first match wins, so on a box too small to keep the zones apart the earlier entry of
    // kHandleCodes is taken.
    for (int i = 0; i < 8; ++i) {
        if (std::abs(m.x() - points[i].x()) <= t && std::abs(m.y() - points[i].y()) <= t) {
            hx = kHandleCodes[i][0];
            hy = kHandleCodes[i][1];
            return true;
        }
    }
    return false;
}

void SpreadCanvasItem::mousePressEvent(QMouseEvent* event)
{
    AlbumController* c = albumController();
    if (!c) {
        // Qt sends an item no moves or release for a press that it ignored.
        event->ignore();
        return;
    }
    event->accept();
    forceActiveFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    const Qt::MouseButton button = event->button();
    const Album& album = c->album();

    const int across = album.spread ? 2 : album.slides;
    if (across >= 2 && album.pageWidthMm > 0 && button != Qt::MiddleButton) {
        // With pages of 200 mm, x = 450 gives page 2. A press left of the spread gives a negative
        // page and one far right a large one, so the clamp brings both to the nearest page.
        const double page = std::floor(toSpread(pos.x(), pos.y()).x() / album.pageWidthMm);
        emit slidePressed(int(std::clamp(page, 0.0, double(across - 1))));
    }

    if (button == Qt::MiddleButton) {
        if (m_freeEdit) startPanView(pos);
        return;
    }
    if (button == Qt::RightButton) {
        pressForMenu(pos);
        return;
    }
    if (button != Qt::LeftButton) return;

    m_pressPos = pos;
    // Stays fixed for the whole drag, as gestureMove measures its travel from here.
    m_pressMm = toSpread(pos.x(), pos.y());
    m_dragging = false;
    m_mode = Mode::None;
    // Handles go before layers because the knob stands outside the layer's box, where pressLayer
    // would find another layer or start a marquee.
    if (!m_freeEdit)
        pressInLayout(pos);
    else if (m_handTool)
        startPanView(pos);
    else if (!pressHandle(pos))
        pressLayer(pos, event->modifiers());
}

void SpreadCanvasItem::startPanView(const QPointF& pos)
{
    m_mode = Mode::PanView;
    // Set here too, since the middle button gets here without passing the left button's setup.
    m_pressPos = pos;
    m_panAtPress = m_pan;
    setCursor(Qt::ClosedHandCursor);
}

void SpreadCanvasItem::pressForMenu(const QPointF& pos)
{
    AlbumController* c = m_controller.data();
    m_mode = Mode::None;
    const int at = layerAt(pos);
    // Stays empty over bare canvas, which tells the receiver of the signal that no layer was hit.
    QString id;
    if (at >= 0) {
        id = c->spread()->layers.at(at).id;
        // A layer that is already selected keeps the selection whole, so the menu can serve a
        // group.
        if (!c->selection().contains(id)) c->select(id, false);
    } else {
        c->clearSelection();
    }
    emit contextMenuRequested(id, pos.x(), pos.y());
}

void SpreadCanvasItem::pressInLayout(const QPointF& pos)
{
    AlbumController* c = m_controller.data();
    m_swapSource.clear();
    m_dropTarget.clear();
    const int at = layerAt(pos);
    if (at < 0) {
        c->clearSelection();
        return;
    }
    const AlbumLayer layer = c->spread()->layers.at(at);
    c->select(layer.id, false);
    if (!hasPhoto(layer)) return;
    if (m_handTool) {
        m_mode = Mode::PanImage;
        c->beginGesture();
    } else {
        // No gesture is opened here: the photographs change only if the release finds a target.
        m_mode = Mode::SwapDrag;
        m_swapSource = layer.id;
    }
}

// On a miss nothing is changed, so the caller can go on to pressLayer with the mode still None.
bool SpreadCanvasItem::pressHandle(const QPointF& pos)
{
    int hx = 0;
    int hy = 0;
    bool rotate = false;
    if (!handleAt(pos, hx, hy, rotate)) return false;
    AlbumController* c = m_controller.data();
    if (rotate) {
        m_mode = Mode::Rotate;
    } else {
        // Follows the same split as handleAt, which gave a single layer its turned box and a group
        // the upright bounds.
        m_mode = c->selectionCount() == 1 ? Mode::Resize : Mode::GroupResize;
        m_handleX = hx;
        m_handleY = hy;
    }
    c->beginGesture();
    return true;
}

void SpreadCanvasItem::startMarquee(const QPointF& pos, bool adding)
{
    m_marqueeAdd = adding;
    // Clearing at the press means that a plain click on bare canvas deselects, even if no drag
    // follows.
    if (!m_marqueeAdd) m_controller->clearSelection();
    m_marquee = QRectF(pos, QSizeF(0, 0));
    m_mode = Mode::Marquee;
}

void SpreadCanvasItem::pressLayer(const QPointF& pos, Qt::KeyboardModifiers mods)
{
    AlbumController* c = m_controller.data();
    const bool adding = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier);
    const int at = layerAt(pos);
    if (at < 0) {
        startMarquee(pos, adding);
        return;
    }
    const AlbumLayer layer = c->spread()->layers.at(at);
    // A plain press on a selected layer leaves the selection alone, so that a whole group can be
    // dragged by one of its members.
    if (adding)
        c->select(layer.id, true);
    else if (!c->selection().contains(layer.id))
        c->select(layer.id, false);
    // With a modifier held, the press can end with this layer unselected, and then there is
    // nothing to drag.
    if (!c->selection().contains(layer.id)) return;

    m_mode = Mode::Move;
    // Alt pans the photograph inside its frame, for this layer alone, instead of moving the frame.
    if ((mods & Qt::AltModifier) && hasPhoto(layer)) {
        c->select(layer.id, false);
        m_mode = Mode::PanImage;
    }
    m_swapSource.clear();
    m_dropTarget.clear();
    // A lone photograph moved without a modifier can also be dropped on another frame. A set
    // m_swapSource is what makes mouseMoveEvent look for a target and the release swap.
    if (m_photoDrop && !adding && m_mode == Mode::Move && c->selectionCount() == 1 &&
        hasPhoto(layer))
        m_swapSource = layer.id;
    // Opened at the press, before any travel, so the release must close it even after a mere
    // click.
    c->beginGesture();
}

void SpreadCanvasItem::mouseMoveEvent(QMouseEvent* event)
{
    AlbumController* c = m_controller.data();
    if (!c || m_mode == Mode::None) return;
    const QPointF pos = event->position();

    // The frame under the pointer other than the dragged one, or none.
    const auto frameUnder = [&] {
        const AlbumSpread* current = c->spread();
        if (!current) return QString();
        QList<AlbumLayer> others = current->layers;
        // The dragged layer lies under the pointer and could hit itself, so it is taken out of a
        // copy. The index found below counts in that copy, not in the spread.
        others.removeIf([this](const AlbumLayer& l) { return l.id == m_swapSource; });
        const int at = albumops::hitTest(others, toSpread(pos.x(), pos.y()));
        return at >= 0 && others.at(at).kind == AlbumLayer::Frame ? others.at(at).id : QString();
    };
    const auto aimAt = [&](const QString& target) {
        // Repaints only when the target changes, not at each mouse event.
        if (target == m_dropTarget) return;
        m_dropTarget = target;
        refresh();
    };

    if (m_mode == Mode::SwapDrag) {
        aimAt(frameUnder());
        return;
    }
    if (m_mode == Mode::PanView) {
        // Taken from the pan at the press, so a pan held back by limitPan does not add up errors
        // from event to event.
        m_pan = m_panAtPress + (pos - m_pressPos);
        limitPan();
        emit viewChanged();
        refresh();
        return;
    }
    const QPointF travel = pos - m_pressPos;
    // Once passed, the threshold no longer counts, so a layer can be dragged back close to where
    // it started.
    if (!m_dragging && std::abs(travel.x()) + std::abs(travel.y()) < kDragThresholdPx) return;
    m_dragging = true;

    if (m_mode == Mode::Marquee) {
        // A drag up or left would give negative sizes; normalized swaps the edges.
        m_marquee = QRectF(m_pressPos, pos).normalized();
        const QPointF a = toSpread(m_marquee.left(), m_marquee.top());
        const QPointF b = toSpread(m_marquee.right(), m_marquee.bottom());
        c->selectInRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y(), m_marqueeAdd);
        refresh();
        return;
    }
    gestureMove(pos, event->modifiers());
    if (m_mode == Mode::Move && !m_swapSource.isEmpty()) aimAt(frameUnder());
}

void SpreadCanvasItem::gestureMove(const QPointF& pos, Qt::KeyboardModifiers modifiers)
{
    AlbumController* c = m_controller.data();
    const QPointF p = toSpread(pos.x(), pos.y());
    // The whole travel since the press, not the step since the last event.
    const QPointF d = p - m_pressMm;
    const bool snap = !(modifiers & Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    const AlbumLayer* primary = c->primary();
    switch (m_mode) {
    case Mode::Move:
        c->moveBy(d.x(), d.y(), snap);
        break;
    case Mode::Resize: {
        // Turns the travel into the layer's own axes. With a layer rotated by 90 degrees, a drag
        // of 10 mm straight down gives dx = 10 and dy = 0, a change along its width.
        const double r = (primary ? primary->rotation : 0) * std::numbers::pi / 180;
        const double dx = d.x() * std::cos(r) + d.y() * std::sin(r);
        const double dy = -d.x() * std::sin(r) + d.y() * std::cos(r);
        c->resizeBy(m_handleX, m_handleY, dx, dy, shift, snap);
        break;
    }
    case Mode::GroupResize:
        c->resizeGroupBy(m_handleX, m_handleY, d.x(), d.y(), shift);
        break;
    case Mode::Rotate: {
        if (!primary) break;
        const QPointF centre = primary->rect.center();
        // The knob is above the centre, where atan2 gives -90, so 90 is added to make that 0. A
        // pointer straight to the right gives 90.
        double angle =
            std::atan2(p.y() - centre.y(), p.x() - centre.x()) * 180 / std::numbers::pi + 90;
        // Shift keeps to steps of 15 degrees: 52 / 15 is about 3.5, just under, and rounds to 3,
        // which gives 45.
        if (shift) angle = std::round(angle / 15) * 15;
        c->rotateTo(angle);
        break;
    }
    case Mode::PanImage:
        c->panImageBy(d.x(), d.y());
        break;
    default:
        break;
    }
}

void SpreadCanvasItem::mouseReleaseEvent(QMouseEvent* event)
{
    AlbumController* c = m_controller.data();
    if (!c) return;
    const Mode mode = m_mode;
    const QString source = m_swapSource;
    const QString target = m_dropTarget;
    // Reset before the controller is called, so whatever those calls set off finds no drag under
    // way.
    m_mode = Mode::None;
    switch (mode) {
    case Mode::None:
        return;
    case Mode::Move:
    case Mode::Resize:
    case Mode::GroupResize:
    case Mode::Rotate:
    case Mode::PanImage:
        m_swapSource.clear();
        m_dropTarget.clear();
        if (mode == Mode::Move && !source.isEmpty() && !target.isEmpty()) {
            // The gesture is cancelled, not ended, so the travel is not committed as a move on top
            // of the swap.
            c->cancelGesture();
            c->swapPhotos(source, target);
            refresh();
            return;
        }
        c->endGesture(mode == Mode::Move       ? QStringLiteral("Move")
                      : mode == Mode::Rotate   ? QStringLiteral("Rotate")
                      : mode == Mode::PanImage ? QStringLiteral("Reposition Photograph")
                                               : QStringLiteral("Resize"));
        break;
    case Mode::PanView:
        setCursor(m_handTool ? Qt::OpenHandCursor : Qt::ArrowCursor);
        break;
    case Mode::SwapDrag:
        m_swapSource.clear();
        m_dropTarget.clear();
        // Without a target nothing is swapped, but the refresh still follows.
        if (!target.isEmpty()) c->swapPhotos(source, target);
        refresh();
        break;
    case Mode::Marquee:
        m_marquee = QRectF(0, 0, 0, 0);
        refresh();
        break;
    }
    updateCursor(event->position());
}

void SpreadCanvasItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    AlbumController* c = albumController();
    if (!c) return;
    const int at = layerAt(event->position());
    if (at < 0) return;
    const AlbumLayer layer = c->spread()->layers.at(at);
    // Text can be edited in both modes, while a frame reacts to a double click only outside free
    // editing.
    if (layer.kind == AlbumLayer::Text) {
        c->select(layer.id, false);
        emit textEditRequested();
    } else if (layer.kind == AlbumLayer::Frame && !m_freeEdit) {
        m_swapSource.clear();
        m_dropTarget.clear();
        m_mode = Mode::None;
        c->select(layer.id, false);
        emit frameDoubleClicked(layer.id);
    }
}

void SpreadCanvasItem::wheelEvent(QWheelEvent* event)
{
    if (!m_freeEdit) {
        event->ignore();
        return;
    }
    event->accept();
    // Touchpads report pixels; a plain wheel reports eighths of a degree, so one notch of 120
    // scrolls 30 pixels.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                        : QPointF(event->angleDelta()) / 4;
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch gives 1.0015 to the power of 120, a factor of about 1.2, and a notch back
        // gives its inverse.
        zoomBy(std::pow(1.0015, 4 * delta.y()), event->position().x(), event->position().y());
    } else if (m_zoom > 1 && albumController()) {
        m_pan += delta;
        limitPan();
        emit viewChanged();
    }
}

void SpreadCanvasItem::hoverMoveEvent(QHoverEvent* event)
{
    // During a drag the cursor stays as the press left it.
    if (m_mode == Mode::None) updateCursor(event->position());
    QQuickItem::hoverMoveEvent(event);
}

void SpreadCanvasItem::updateCursor(const QPointF& pos)
{
    if (m_handTool) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    int hx = 0;
    int hy = 0;
    bool rotate = false;
    if (!m_freeEdit || !handleAt(pos, hx, hy, rotate)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (rotate) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    // The handle's direction on screen, turned with a single layer.
    const AlbumLayer* primary =
        m_controller->selectionCount() == 1 ? m_controller->primary() : nullptr;
    double angle = std::atan2(double(hy), double(hx)) * 180 / std::numbers::pi +
                   (primary ? primary->rotation : 0);
    // Opposite handles share a double arrow, so the angle is folded into 0 to 180. The left
    // handle's 180 becomes 0, and the top right one's -45 becomes 135; the inner 180 is added
    // because fmod keeps the sign.
    angle = std::fmod(std::fmod(angle, 180) + 180, 180);
    static constexpr Qt::CursorShape kShapes[4] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor,
                                                   Qt::SizeVerCursor, Qt::SizeBDiagCursor};
    // An angle of 170 rounds to 4, which wraps to the horizontal arrow at 0.
    setCursor(kShapes[int(std::lround(angle / 45)) % 4]);
}

} // namespace brevo
