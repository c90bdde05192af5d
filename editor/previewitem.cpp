/*
 * Paints an editor's picture at the current zoom and compare mode, and turns zoom and pan requests
 * into a new view. Zoom and centre live in the editor's view object; refresh works out m_imageRect
 * from them, reports the percent and the visible share back, and paint draws into that rectangle.
 * The zoom methods calculate from the m_imageRect last placed, so they need a picture already on
 * show. With m_alwaysAfter set the item is a navigator instead: it shows the whole picture, frames
 * the visible part and moves the view with the pointer. m_reporting keeps the item's own changes
 * to the view from being reported again.
 */
#include "detail/previewitem.h"

#include "editorcontroller.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace brevo
{

namespace
{
// The scales, in percent, that zooming in and out steps through.
constexpr std::array<double, 15> kStops{5,     6.25, 8.33, 12.5, 16.67, 25,  33.33, 50,
                                        66.67, 100,  200,  300,  400,   600, 800};
constexpr double kGap = 6; // half the gap between the halves of a two-picture mode
// Zoom counts from the fitted size, so this is a quarter of it.
constexpr double kMinZoom = 0.25;
// Slightly over 1, so that rounding at the fitted size does not bring up the navigator's frame.
constexpr double kFrameAbove = 1.0001;

// Also true for negative sizes, which the halved areas reach in a very small item: a width of 10
// gives 10 / 2 - 6 = -1. It guards the divisions by a rectangle's size.
bool empty(const QRectF& rect)
{
    return rect.width() <= 0 || rect.height() <= 0;
}

bool halved(const QString& mode)
{
    return mode == QLatin1String("side") || mode == QLatin1String("reference");
}

bool sameRect(const QRectF& a, const QRectF& b)
{
    // A null rectangle means no picture, which equals only another null one. The comparison below
    // is relative, so next to an exact 0 only another 0 counts as equal; a tiny difference there
    // costs one more signal.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()) &&
           qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}
} // namespace

PreviewItem::PreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setClip(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

QObject* PreviewItem::editor() const
{
    return m_editor.data();
}

void PreviewItem::setEditor(QObject* object)
{
    // An object of another type casts to null and so clears the editor.
    auto* controller = qobject_cast<EditorController*>(object);
    if (controller == m_editor) return;
    if (m_editor) {
        // The view is a sender of its own, so both links have to be cut; otherwise the former
        // editor would go on driving this item.
        disconnect(m_editor, nullptr, this, nullptr);
        disconnect(m_editor->view(), nullptr, this, nullptr);
    }
    m_editor = controller;
    if (controller) {
        // Hover and reference pictures do not move m_imageRect, so a repaint is enough for them;
        // the other signals go through refresh.
        const auto repaint = [this] { update(); };
        connect(controller, &EditorController::previewChanged, this, &PreviewItem::refresh);
        connect(controller, &EditorController::loadingChanged, this, &PreviewItem::refresh);
        connect(controller, &EditorController::photoChanged, this, &PreviewItem::refresh);
        connect(controller, &EditorController::presetHoverChanged, this, repaint);
        connect(controller, &EditorController::referenceChanged, this, repaint);
        connect(controller, &EditorController::compareModeChanged, this, &PreviewItem::refresh);
        connect(controller->view(), &EditorView::viewChanged, this, &PreviewItem::refresh);
        connect(controller->view(), &EditorView::zoomRequested, this,
                &PreviewItem::onZoomRequested);
    }
    emit editorChanged();
    refresh();
}

void PreviewItem::setAlwaysAfter(bool on)
{
    if (on == m_alwaysAfter) return;
    m_alwaysAfter = on;
    // Only the navigator takes the left button, for viewFromPointer.
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
    emit alwaysAfterChanged();
    refresh();
}

QString PreviewItem::mode() const
{
    // "after" also stands in when there is no editor, so callers need no test of their own.
    if (m_alwaysAfter || !m_editor) return QStringLiteral("after");
    return m_editor->compareMode();
}

// In a "side" view 812 wide, this area starts at 412 and is 400 wide, and secondArea covers 0 to
// 400, leaving the gap of 12 between them. In "stack" the main picture is the lower one.
QRectF PreviewItem::mainArea() const
{
    const double w = width();
    const double h = height();
    const QString current = mode();
    if (current == QLatin1String("stack")) return QRectF(0, h / 2 + kGap, w, h / 2 - kGap);
    if (halved(current)) return QRectF(w / 2 + kGap, 0, w / 2 - kGap, h);
    return QRectF(0, 0, w, h);
}

QRectF PreviewItem::secondArea() const
{
    const double w = width();
    const double h = height();
    if (mode() == QLatin1String("stack")) return QRectF(0, 0, w, h / 2 - kGap);
    // Returned for the single-picture modes as well, where it means nothing; paint asks only in
    // the two-picture modes.
    return QRectF(0, 0, w / 2 - kGap, h);
}

QRectF PreviewItem::fit(QSizeF size, QRectF rect) const
{
    if (size.width() <= 0 || size.height() <= 0 || empty(rect)) return {};
    // Enlarges as well as shrinks: 100 by 50 in an area of 400 by 400 becomes 400 by 200, placed
    // 100 from the top.
    const QSizeF fitted = size.scaled(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

// Gives the picture's rectangle, which may reach far outside the area. The view's centre is a
// fraction of the picture, with 0.5 as its middle, and lands on the centre of the area.
QRectF PreviewItem::place(QSizeF size, QRectF area, bool zoomed) const
{
    const QRectF fitted = fit(size, area);
    if (fitted.isNull()) return {};
    if (!zoomed || !m_editor) return fitted;
    const QSizeF shown = fitted.size() * m_editor->view()->zoom();
    const QPointF centre = m_editor->view()->viewCentre();
    // A picture smaller than the area stays centred; a larger one always covers it.
    const auto along = [](double extent, double picture, double wanted) {
        if (extent >= picture) return 0.5;
        // Half the area as a share of the picture. For an area of 400 and a picture of 1000 it is
        // 0.2, so the centre stays within 0.2 and 0.8; at 0.2 the left edges just meet.
        const double half = extent / (2 * picture);
        return std::clamp(wanted, half, 1 - half);
    };
    const double cx = along(area.width(), shown.width(), centre.x());
    const double cy = along(area.height(), shown.height(), centre.y());
    return QRectF(area.center() - QPointF(cx * shown.width(), cy * shown.height()), shown);
}

// The one place that sets m_imageRect; anything that changes the picture, the view, the mode or
// the item's size has to end up here.
void PreviewItem::refresh()
{
    QRectF next;
    if (m_editor && !m_editor->previewImage().isNull()) {
        const QString current = mode();
        const QRectF area = m_alwaysAfter ? QRectF(0, 0, width(), height()) : mainArea();
        const QImage& picture =
            current == QLatin1String("before") ? m_editor->beforeImage() : m_editor->previewImage();
        next = place(picture.size(), area, !m_alwaysAfter);
        if (!m_alwaysAfter && !m_reporting && !empty(next)) {
            const int outputWidth = m_editor->outputPixels().width();
            // Measured against the output's width and not the preview's: 1500 units on screen for
            // 6000 output pixels are 25 percent.
            const double percent = outputWidth > 0 ? next.width() / outputWidth * 100 : 0;
            const QSizeF visible(std::min(area.width() / next.width(), 1.0),
                                 std::min(area.height() / next.height(), 1.0));
            // The centre really shown, after place has limited it.
            const QPointF shown((area.center().x() - next.x()) / next.width(),
                                (area.center().y() - next.y()) / next.height());
            // viewChanged leads back into this method. The flag lets such an inner call place the
            // picture but not report a second time.
            m_reporting = true;
            m_editor->view()->reportView(percent, visible);
            const QPointF held = m_editor->view()->viewCentre();
            // Writes the limited centre back, so the next pan starts from what is on screen and
            // not from a point beyond the edge. The tolerance keeps rounding from causing endless
            // small corrections.
            if (std::abs(shown.x() - held.x()) > 1e-6 || std::abs(shown.y() - held.y()) > 1e-6)
                m_editor->view()->setViewCentre(shown);
            m_reporting = false;
        }
    } else if (m_editor && !m_alwaysAfter && !m_reporting && !opening()) {
        // Nothing is shown at any zoom: the percent of the picture gone would mislead.
        m_reporting = true;
        // Skipped while a photograph is opening, so the last percent stays until its preview
        // comes.
        m_editor->view()->reportView(0, QSizeF(1, 1));
        m_reporting = false;
    }
    // Both in place before either is told: a binding woken by the first
    // reads the second, and would keep what it read in between.
    const bool wasHolding = holding();
    const bool moved = !sameRect(next, m_imageRect);
    m_imageRect = next;
    hold();
    if (moved) emit imageRectChanged();
    if (holding() != wasHolding) emit holdingChanged();
    update();
}

bool PreviewItem::opening() const
{
    // Stays true once the preview has arrived; it means a photograph without an error, and hold
    // relies on that to store the preview.
    return m_editor && m_editor->hasPhoto() && m_editor->error().isEmpty();
}

void PreviewItem::hold()
{
    // Dropped first when the photograph changed or failed, so that one photograph's picture never
    // stands in for another's.
    if (!opening() || m_heldFor != m_editor->currentAssetId()) {
        m_held = QImage();
        m_heldFor.clear();
    }
    if (opening() && !m_editor->previewImage().isNull()) {
        // Keeps the image alive after the editor's preview turns null, for paint to show
        // meanwhile.
        m_held = m_editor->previewImage();
        m_heldFor = m_editor->currentAssetId();
    }
}

double PreviewItem::maxZoom() const
{
    if (!m_editor) return 1;
    const QImage& picture = m_editor->previewImage();
    if (picture.isNull()) return 1;
    const QRectF fitted = fit(picture.size(), mainArea());
    if (empty(fitted)) return 1;
    // Allows four units on screen for each preview pixel: a picture 2000 wide fitted to 500 may
    // reach 4 * 2000 / 500 = 16. It is never below 1, so the fitted size can always be reached.
    return std::max(4.0 * picture.width() / fitted.width(), 1.0);
}

// Sets zoom and centre as a pair. Without the flag, a refresh after setZoom could limit the old
// centre and write it back before the new one is in place. The caller must have checked m_editor.
void PreviewItem::applyZoom(double target, QPointF centre)
{
    m_reporting = true;
    m_editor->view()->setZoom(target);
    m_editor->view()->setViewCentre(centre);
    m_reporting = false;
    refresh();
}

void PreviewItem::zoomBy(double factor, double x, double y)
{
    if (!m_editor || m_alwaysAfter || m_editor->previewImage().isNull() || factor <= 0 ||
        empty(m_imageRect))
        return;
    const QRectF area = mainArea();
    // A negative coordinate means no pointer position, and the zoom then holds the middle of the
    // area.
    const QPointF anchor = x >= 0 && y >= 0 ? QPointF(x, y) : area.center();
    const double wanted = factor * m_editor->view()->zoom();
    const double target = wanted < kMinZoom ? kMinZoom : std::min(wanted, maxZoom());
    // Already at a limit, so the centre must not move either.
    if (std::abs(target - m_editor->view()->zoom()) < 1e-9) return;
    const QRectF fitted = fit(m_editor->previewImage().size(), area);
    const QSizeF shown = fitted.size() * target;
    if (shown.isEmpty()) return;
    // Keeps the picture's point under the anchor where it is. Take an area 600 wide, a picture at
    // 100 with width 400, and the anchor at 200: its share is 0.25, so at width 800 the offset is
    // 200, the left edge is 0 and the new centre is 300 / 800 = 0.375.
    const QPointF offset((anchor.x() - m_imageRect.x()) / m_imageRect.width() * shown.width(),
                         (anchor.y() - m_imageRect.y()) / m_imageRect.height() * shown.height());
    const QPointF topLeft = anchor - offset;
    applyZoom(target, QPointF((area.center().x() - topLeft.x()) / shown.width(),
                              (area.center().y() - topLeft.y()) / shown.height()));
}

void PreviewItem::applyStop(double percent, double x, double y)
{
    const int outputWidth = m_editor->outputPixels().width();
    if (m_alwaysAfter || outputWidth <= 0) return;
    // Turns a percent into a factor on the current width: 25 percent of 6000 output pixels is
    // 1500, which from 1000 is 1.5. Callers must have ruled out an empty m_imageRect, since it
    // divides here.
    zoomBy(outputWidth * percent / 100 / m_imageRect.width(), x, y);
}

void PreviewItem::zoomToPercent(double percent, double x, double y)
{
    if (!m_editor || m_alwaysAfter || empty(m_imageRect) || percent <= 0) return;
    applyStop(percent, x, y);
}

void PreviewItem::zoomIn(double x, double y)
{
    if (!m_editor || empty(m_imageRect)) return;
    const double current = m_editor->view()->zoomPercent();
    // Without a known percent there is no stop to look for, so a plain factor is used.
    if (current <= 0) {
        zoomBy(1.25, x, y);
        return;
    }
    // The one percent margin passes over a stop that is practically reached: from 49.9 the search
    // starts at 50.4 and gives 66.67, not 50.
    const double above = current * 1.01;
    // Past this test the last stop is greater than above, so the search finds one and the result
    // can be read.
    if (above >= kStops.back()) return;
    const auto stop =
        std::find_if(kStops.begin(), kStops.end(), [&](double s) { return s > above; });
    applyStop(*stop, x, y);
}

void PreviewItem::zoomOut(double x, double y)
{
    if (!m_editor || empty(m_imageRect)) return;
    const double current = m_editor->view()->zoomPercent();
    const double below = current / 1.01;
    // At or under the lowest stop the steps go on by a factor, down to kMinZoom. Above it, the
    // backward search has at least the first stop to find: from 50 it looks below 49.5 and gives
    // 33.33.
    if (current <= 0 || below <= kStops.front()) {
        zoomBy(0.8, x, y);
        return;
    }
    const auto stop =
        std::find_if(kStops.rbegin(), kStops.rend(), [&](double s) { return s < below; });
    applyStop(*stop, x, y);
}

void PreviewItem::fitOnScreen()
{
    if (!m_editor) return;
    m_editor->view()->setZoom(1);
    m_editor->view()->setViewCentre(QPointF(0.5, 0.5));
    refresh();
}

void PreviewItem::fillScreen()
{
    if (!m_editor || m_editor->previewImage().isNull()) return;
    const QRectF area = mainArea();
    const QRectF fitted = fit(m_editor->previewImage().size(), area);
    if (empty(fitted)) return;
    m_editor->view()->setViewCentre(QPointF(0.5, 0.5));
    // The larger ratio covers both directions: a square fitted to 400 in an area of 600 by 400
    // needs 1.5. maxZoom may hold it lower, and then the area is not fully covered.
    const double cover = std::max(area.width() / fitted.width(), area.height() / fitted.height());
    m_editor->view()->setZoom(std::min(maxZoom(), cover));
    refresh();
}

void PreviewItem::zoomToRect(const QRectF& rect)
{
    // A rectangle less than 4 units wide or high is ignored.
    if (!m_editor || m_alwaysAfter || m_editor->previewImage().isNull() || empty(m_imageRect) ||
        rect.width() < 4 || rect.height() < 4)
        return;
    const QRectF area = mainArea();
    const QPointF centre((rect.center().x() - m_imageRect.x()) / m_imageRect.width(),
                         (rect.center().y() - m_imageRect.y()) / m_imageRect.height());
    // The smaller ratio keeps the whole rectangle in sight: 100 by 50 in an area of 800 by 600
    // gives 8, not 12.
    const double wanted = std::min(area.width() / rect.width(), area.height() / rect.height()) *
                          m_editor->view()->zoom();
    applyZoom(wanted < kMinZoom ? kMinZoom : std::min(wanted, maxZoom()), centre);
}

void PreviewItem::panBy(double dx, double dy)
{
    if (!m_editor || m_alwaysAfter || empty(m_imageRect)) return;
    const QPointF centre = m_editor->view()->viewCentre();
    // The picture follows the movement, so the centre goes the other way: 50 to the right on a
    // width of 1000 takes 0.05 off x. The limits are left to place.
    m_editor->view()->setViewCentre(
        QPointF(centre.x() - dx / m_imageRect.width(), centre.y() - dy / m_imageRect.height()));
}

void PreviewItem::viewFromPointer(QPointF point)
{
    if (!m_editor || empty(m_imageRect)) return;
    // A pointer outside the picture gives a value under 0 or over 1, which is not limited here.
    m_editor->view()->setViewCentre(QPointF((point.x() - m_imageRect.x()) / m_imageRect.width(),
                                            (point.y() - m_imageRect.y()) / m_imageRect.height()));
}

void PreviewItem::onZoomRequested(const QString& action, double value)
{
    // A navigator listens to the same view as the canvas; acting here too would apply one request
    // twice.
    if (m_alwaysAfter || !m_editor) return;
    if (action == QLatin1String("in")) {
        zoomIn();
    } else if (action == QLatin1String("out")) {
        zoomOut();
    } else if (action == QLatin1String("fit")) {
        fitOnScreen();
    } else if (action == QLatin1String("fill")) {
        fillScreen();
    } else if (action == QLatin1String("percent")) {
        zoomToPercent(value);
    }
}

void PreviewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The areas depend on the item's size, so the picture is placed anew.
    refresh();
}

void PreviewItem::mousePressEvent(QMouseEvent* event)
{
    // The canvas leaves presses to the tools beneath it.
    if (!m_alwaysAfter || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The drag moves the canvas's view, not a flickable the navigator sits in.
    setKeepMouseGrab(true);
    viewFromPointer(event->position());
}

void PreviewItem::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the buttons held down are tested.
    if (!m_alwaysAfter || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    viewFromPointer(event->position());
}

void PreviewItem::paint(QPainter* painter)
{
    if (!m_editor) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (m_editor->previewImage().isNull()) {
        // While no preview exists, the held picture is shown fitted, without zoom, overlay or
        // comparison.
        const QRectF target =
            fit(m_held.size(), m_alwaysAfter ? QRectF(0, 0, width(), height()) : mainArea());
        if (!m_held.isNull() && !empty(target)) painter->drawImage(target, m_held);
        return;
    }
    const QImage& preview = m_editor->previewImage();
    const QImage& hover = m_editor->hoverImage();
    // Only the navigator previews the preset under the pointer.
    const QImage& after = m_alwaysAfter && !hover.isNull() ? hover : preview;
    // Without a "before" picture the current one takes its place, so that no half stays blank.
    const QImage& before = m_editor->beforeImage().isNull() ? after : m_editor->beforeImage();
    const QString current = mode();
    const auto draw = [&](const QImage& picture, const QRectF& target) {
        if (!picture.isNull() && !empty(target)) painter->drawImage(target, picture);
    };
    const auto clipped = [&](const QRectF& clip, const QImage& picture, const QRectF& target) {
        // Saved and restored so that the clip holds for this one picture only.
        painter->save();
        painter->setClipRect(clip);
        draw(picture, target);
        painter->restore();
    };

    if (current == QLatin1String("stack") || halved(current)) {
        const QImage& second =
            current == QLatin1String("reference") ? m_editor->referenceImage() : before;
        const QRectF area = secondArea();
        // Placed by its own size, as a reference may have another shape, but with the same zoom
        // and centre, so both halves show the matching part.
        clipped(area, second, place(second.size(), area, true));
        clipped(mainArea(), after, m_imageRect);
    } else if (current == QLatin1String("split")) {
        draw(after, m_imageRect);
        // Both pictures fill the same rectangle and only the clip differs, so details meet at the
        // dividing line.
        const QRectF half(m_imageRect.x(), m_imageRect.y(), m_imageRect.width() / 2,
                          m_imageRect.height());
        clipped(half.intersected(QRectF(0, 0, width(), height())), before, m_imageRect);
        const double x = m_imageRect.x() + m_imageRect.width() / 2;
        painter->setPen(QPen(QColor(255, 255, 255, 220), 1));
        // The line's ends stay within the item when the zoomed picture reaches beyond it.
        painter->drawLine(QPointF(x, std::max(m_imageRect.y(), 0.0)),
                          QPointF(x, std::min(m_imageRect.bottom(), height())));
    } else if (current == QLatin1String("before")) {
        draw(before, m_imageRect);
    } else {
        draw(after, m_imageRect);
    }

    if (current != QLatin1String("before") && !m_alwaysAfter)
        draw(m_editor->overlayImage(), m_imageRect);

    if (m_alwaysAfter && m_editor->view()->zoom() > kFrameAbove && !empty(m_imageRect)) {
        const QPointF centre = m_editor->view()->viewCentre();
        const QSizeF visible = m_editor->view()->viewVisible();
        // For a picture of 200 by 100 with 0.5 by 0.4 of it visible around the middle, the frame
        // is 100 by 40 and starts 50 from the left and 30 from the top.
        const QSizeF size(visible.width() * m_imageRect.width(),
                          visible.height() * m_imageRect.height());
        const QPointF topLeft((centre.x() - visible.width() / 2) * m_imageRect.width(),
                              (centre.y() - visible.height() / 2) * m_imageRect.height());
        const QRectF frame(topLeft + m_imageRect.topLeft(), size);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        // A wide dark line lies under a thinner light one, so the frame shows on bright and dark
        // pictures alike.
        painter->setPen(QPen(QColor(0, 0, 0, 150), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(frame.adjusted(-0.5, -0.5, 0.5, 0.5));
        painter->setPen(
            QPen(QColor(255, 255, 255, 240), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(frame);
    }
}

} // namespace brevo
