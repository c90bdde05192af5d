#include "spreadcanvasitem.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "spreadrender.h"

#include <QCursor>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace brevo
{

namespace
{
constexpr double kRulerPx = 18;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 16;
// Canvas pixels that stay in view however far the view is panned.
constexpr double kKeepInViewPx = 80;
constexpr int kGlideMs = 620;
constexpr double kHandlePx = 9;
constexpr double kRotationStemPx = 26;
constexpr double kHandleTolerancePx = 7.5;
constexpr int kDragThresholdPx = 3;
constexpr double kSlideLabelPx = 22;
const QColor kSnapColor(230, 60, 160);
const QColor kAmber(242, 194, 0);

bool sameValue(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

double clampZoom(double zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

bool hasPhoto(const AlbumLayer& layer)
{
    return layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty();
}

// The painter turned into the layer's own frame: rotation about its centre.
void turnInto(QPainter& painter, const AlbumLayer& layer)
{
    const QPointF c = layer.rect.center();
    painter.translate(c);
    painter.rotate(layer.rotation);
    painter.translate(-c);
}

QPen pen(const QColor& color, double widthPx, double ppm, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(color, widthPx / ppm, style);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// Corners and edge midpoints in the handle order: top row, middle row
// without its centre, bottom row.
std::array<QPointF, 8> handlePoints(const QRectF& r)
{
    const double xs[3] = {r.left(), r.center().x(), r.right()};
    const double ys[3] = {r.top(), r.center().y(), r.bottom()};
    return {QPointF(xs[0], ys[0]), QPointF(xs[1], ys[0]), QPointF(xs[2], ys[0]),
            QPointF(xs[0], ys[1]), QPointF(xs[2], ys[1]), QPointF(xs[0], ys[2]),
            QPointF(xs[1], ys[2]), QPointF(xs[2], ys[2])};
}
constexpr int kHandleCodes[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                    {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

void paintHandles(QPainter& painter, const QRectF& r, const QColor& accent, double ppm)
{
    painter.setPen(pen(accent, 1, ppm));
    painter.setBrush(Qt::white);
    const double s = kHandlePx / ppm;
    for (const QPointF& p : handlePoints(r))
        painter.drawRect(QRectF(p.x() - s / 2, p.y() - s / 2, s, s));
}
} // namespace

SpreadCanvasItem::SpreadCanvasItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    // Every paint covers the item with the workspace colour.
    setOpaquePainting(true);
    connect(this, &SpreadCanvasItem::viewChanged, this, [this] {
        emit scaleChanged();
        update();
    });
}

SpreadCanvasItem::~SpreadCanvasItem() = default;

QObject* SpreadCanvasItem::controllerObject() const
{
    return m_controller.data();
}

AlbumController* SpreadCanvasItem::albumController() const
{
    AlbumController* c = m_controller.data();
    return c && c->hasAlbum() ? c : nullptr;
}

void SpreadCanvasItem::setController(QObject* controller)
{
    auto* next = qobject_cast<AlbumController*>(controller);
    if (next == m_controller.data()) return;
    if (m_controller) disconnect(m_controller.data(), nullptr, this, nullptr);
    m_controller = next;
    if (next) {
        connect(next, &AlbumController::changed, this, [this] {
            followSpread();
            emit scaleChanged();
            update();
        });
        connect(next, &AlbumController::imagesChanged, this, [this] { update(); });
    }
    emit controllerChanged();
    update();
}

// --- view -----------------------------------------------------------------

SpreadCanvasItem::View SpreadCanvasItem::view() const
{
    View v;
    const AlbumController* c = albumController();
    if (!c) return v;
    const Album& a = c->album();
    v.ruler = m_showRulers ? kRulerPx : 0;
    v.across = albumops::pagesAcross(a);
    v.width = v.across * a.pageWidthMm;
    v.height = a.pageHeightMm;
    v.bleed = a.bleedMm;
    const double w = width() - v.ruler - 2 * m_margin;
    const double h = height() - v.ruler - 2 * m_margin;
    v.fit = std::max(0.05, std::min(w / (v.width + 2 * v.bleed), h / (v.height + 2 * v.bleed)));
    v.ppm = v.fit * m_zoom;
    v.origin = QPointF(v.ruler + (width() - v.ruler) / 2 - v.ppm * v.width / 2,
                       v.ruler + (height() - v.ruler) / 2 - v.ppm * v.height / 2) +
               m_pan;
    return v;
}

double SpreadCanvasItem::pixelsPerMm() const
{
    return view().ppm;
}

QPointF SpreadCanvasItem::toSpread(double x, double y) const
{
    const View v = view();
    return {(x - v.origin.x()) / v.ppm, (y - v.origin.y()) / v.ppm};
}

QPointF SpreadCanvasItem::fromSpread(double xMm, double yMm) const
{
    const View v = view();
    return {xMm * v.ppm + v.origin.x(), yMm * v.ppm + v.origin.y()};
}

double SpreadCanvasItem::scalePercent() const
{
    const AlbumController* c = albumController();
    if (!c) return 100;
    const int dpi = c->album().dpi < 1 ? 300 : c->album().dpi;
    return view().ppm * 25.4 / dpi * 100;
}

QPointF SpreadCanvasItem::areaCentre() const
{
    const double r = m_showRulers ? kRulerPx : 0;
    return {r + (width() - r) / 2, r + (height() - r) / 2};
}

void SpreadCanvasItem::limitPan()
{
    if (!albumController()) return;
    const View v = view();
    const double lx = std::max(0.0, (width() - v.ruler) / 2 + v.ppm * v.width / 2 - kKeepInViewPx);
    const double ly =
        std::max(0.0, (height() - v.ruler) / 2 + v.ppm * v.height / 2 - kKeepInViewPx);
    m_pan = QPointF(std::clamp(m_pan.x(), -lx, lx), std::clamp(m_pan.y(), -ly, ly));
}

bool SpreadCanvasItem::applyZoom(double zoom)
{
    const double z = clampZoom(zoom);
    if (sameValue(z, m_zoom)) return false;
    m_zoom = z;
    if (z <= 1) m_pan = {};
    limitPan();
    return true;
}

void SpreadCanvasItem::setZoom(double zoom)
{
    if (applyZoom(zoom)) emit viewChanged();
}

void SpreadCanvasItem::resetView()
{
    m_zoom = 1;
    m_pan = {};
    emit viewChanged();
}

void SpreadCanvasItem::zoomBy(double factor, double x, double y)
{
    if (!albumController() || !(factor > 0)) return;
    const QPointF anchor = x >= 0 && y >= 0 ? QPointF(x, y) : areaCentre();
    const QPointF m = toSpread(anchor.x(), anchor.y());
    const double z = clampZoom(factor * m_zoom);
    if (sameValue(z, m_zoom)) return;
    m_zoom = z;
    m_pan = {};
    const QPointF p = fromSpread(m.x(), m.y());
    m_pan = z > 1 ? anchor - p : QPointF();
    limitPan();
    emit viewChanged();
}

void SpreadCanvasItem::zoomToPercent(double percent)
{
    const double now = scalePercent();
    if (percent > 0 && now > 0) zoomBy(percent / now);
}

void SpreadCanvasItem::showSlide(int slide, int count)
{
    const AlbumController* c = albumController();
    if (!c) return;
    View v = view();
    const double pageMm = c->album().pageWidthMm;
    const int first = std::clamp(slide, 0, v.across - 1);
    const int k = std::clamp(count, 1, v.across - first);
    const double target = std::min((width() - v.ruler - 2 * m_margin) / (k * pageMm),
                                   (height() - v.ruler - 2 * m_margin) / (v.height + 2 * v.bleed)) /
                          std::max(1e-9, v.fit);
    if (applyZoom(std::max(target, 1.0))) emit viewChanged();
    v = view();
    m_pan = QPointF(m_zoom > 1 ? -((first + k / 2.0) * pageMm - v.width / 2) * v.ppm : 0.0, 0.0);
    update();
    emit viewChanged();
}

void SpreadCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    emit scaleChanged();
    update();
}

namespace
{
// Stores a plain view setting; true when it changed.
template <typename T> bool store(T& member, const T& value)
{
    if (member == value) return false;
    member = value;
    return true;
}
} // namespace

void SpreadCanvasItem::setShowRulers(bool on)
{
    if (store(m_showRulers, on)) emit viewChanged();
}
void SpreadCanvasItem::setFreeEdit(bool on)
{
    if (store(m_freeEdit, on)) emit viewChanged();
}
void SpreadCanvasItem::setPhotoDrop(bool on)
{
    if (store(m_photoDrop, on)) emit viewChanged();
}
void SpreadCanvasItem::setMargin(double margin)
{
    if (store(m_margin, margin)) emit viewChanged();
}
void SpreadCanvasItem::setWorkspaceColor(const QColor& color)
{
    if (store(m_workspaceColor, color)) emit viewChanged();
}
void SpreadCanvasItem::setAccentColor(const QColor& color)
{
    if (store(m_accentColor, color)) emit viewChanged();
}
void SpreadCanvasItem::setRulerColor(const QColor& color)
{
    if (store(m_rulerColor, color)) emit viewChanged();
}
void SpreadCanvasItem::setAnimateSpreads(bool on)
{
    if (store(m_animateSpreads, on)) emit viewChanged();
}

void SpreadCanvasItem::setHandTool(bool on)
{
    if (m_handTool == on) return;
    m_handTool = on;
    setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
    emit viewChanged();
}

// --- following the spread ---------------------------------------------------

void SpreadCanvasItem::followSpread()
{
    const AlbumController* c = albumController();
    if (!c) {
        m_shownSpread = -1;
        return;
    }
    const int next = c->currentSpread();
    const int count = c->spreadCount();
    const bool glide = m_animateSpreads && c->album().kind != QLatin1String("carousel") &&
                       isVisible() && width() > 0 && m_shownSpread >= 0 && next != m_shownSpread &&
                       next < count && m_shownSpread < count;
    if (glide) {
        startGlide(m_shownSpread, next);
    } else if (next != m_shownSpread && m_glide &&
               m_glide->state() == QAbstractAnimation::Running) {
        m_glide->stop();
        m_transition = 1;
        m_glideFrom = -1;
    }
    m_shownSpread = next;
}

void SpreadCanvasItem::startGlide(int from, int to)
{
    if (!m_glide) {
        m_glide = new QVariantAnimation(this);
        m_glide->setStartValue(0.0);
        m_glide->setEndValue(1.0);
        connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_transition = value.toDouble();
            emit transitionChanged();
            update();
        });
        connect(m_glide, &QVariantAnimation::finished, this, [this] {
            m_transition = 1;
            m_glideFrom = -1;
            emit transitionChanged();
            update();
        });
    }
    m_glideFrom = from;
    m_glideDirection = from < to ? 1 : -1;
    m_glide->stop();
    m_glide->setDuration(kGlideMs);
    m_glide->setEasingCurve(QEasingCurve::OutQuart);
    m_transition = 0;
    m_glide->start();
}

// --- painting ---------------------------------------------------------------

void SpreadCanvasItem::paint(QPainter* painter)
{
    QPainter& p = *painter;
    p.fillRect(QRectF(0, 0, width(), height()), m_workspaceColor);
    AlbumController* c = albumController();
    if (!c) return;
    const View v = view();
    const Album& album = c->album();
    const bool carousel = album.kind == QLatin1String("carousel");
    // A cache read only: a miss is painted as a placeholder and handed to
    // the GUI thread, whose load ends in imagesChanged and a repaint.
    const spreadrender::ImageSource source = [c](const QString& id, int) {
        return c->cachedImage(id);
    };

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(v.origin);
    p.scale(v.ppm, v.ppm);

    if (carousel) {
        const double u = 1 / v.ppm;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            const double s = 3.0 * (i + 1);
            p.setBrush(QColor(0, 0, 0, 22 - 3 * i));
            const double r = (s / 2 + 2) * u;
            p.drawRoundedRect(
                QRectF(-s * u, (6 - s) * u, v.width + 2 * s * u, v.height + 2 * s * u), r, r);
        }
    }

    if (m_transition < 1 && m_glideFrom >= 0 && !carousel) {
        const double t = m_transition;
        const QPointF centre(v.width / 2, v.height / 2);
        const double shift = 0.085 * v.width;
        const double e = 1 - std::pow(1 - std::min(1.0, 1.6 * t), 3);
        struct Pane {
            int index;
            double dx, scale, opacity;
        };
        const Pane panes[2] = {{m_glideFrom, -m_glideDirection * shift * e, 1 - 0.04 * e, 1 - e},
                               {m_shownSpread, m_glideDirection * shift * 1.4 * (1 - t),
                                1 + 0.035 * (1 - t), std::min(1.0, 1.35 * t)}};
        for (const Pane& pane : panes) {
            if (pane.index < 0 || pane.index >= album.spreads.size() || pane.opacity <= 0.003)
                continue;
            p.save();
            p.setOpacity(std::clamp(pane.opacity, 0.0, 1.0));
            p.translate(centre + QPointF(pane.dx, 0));
            p.scale(pane.scale, pane.scale);
            p.translate(-centre);
            spreadrender::paint(p, album, pane.index, source, pane.scale * v.ppm, true);
            p.restore();
        }
        p.restore();
        return;
    }

    spreadrender::paint(p, album, c->currentSpread(), source, v.ppm, true);
    spreadrender::paintGuides(p, album, c->guides(), v.ppm);
    if (m_freeEdit) {
        p.setPen(pen(kSnapColor, 1, v.ppm));
        const albumops::SnapLines& lines = c->snapGuides();
        for (double x : lines.xs)
            p.drawLine(QPointF(x, -v.bleed), QPointF(x, v.height + v.bleed));
        for (double y : lines.ys)
            p.drawLine(QPointF(-v.bleed, y), QPointF(v.width + v.bleed, y));
    }
    paintSelection(p, album, v);
    p.restore();

    if (m_mode == Mode::Marquee && m_dragging && m_marquee.width() > 0 && m_marquee.height() > 0) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        QColor fill = m_accentColor;
        fill.setAlpha(34);
        p.fillRect(m_marquee, fill);
        p.setPen(QPen(m_accentColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_marquee);
        p.restore();
    }
    if (carousel && v.across > 1) paintSlideNumbers(p, v);
    if (m_showRulers) paintRulers(p, v);
}

void SpreadCanvasItem::paintSelection(QPainter& p, const Album& album, const View& v) const
{
    const AlbumController* c = m_controller.data();
    const int index = c->currentSpread();
    if (index < 0 || index >= album.spreads.size()) return;
    const QList<AlbumLayer>& layers = album.spreads.at(index).layers;
    const QStringList selection = c->selection();
    const double px = 1 / v.ppm;

    if (!m_freeEdit) {
        p.setBrush(Qt::NoBrush);
        for (const AlbumLayer& layer : layers) {
            const bool target = !m_dropTarget.isEmpty() && layer.id == m_dropTarget;
            if (!target && !selection.contains(layer.id)) continue;
            p.setPen(target ? pen(kAmber, 4, v.ppm, Qt::DashLine) : pen(kAmber, 3, v.ppm));
            const double inset = 1.5 * px;
            p.drawRect(layer.rect.adjusted(inset, inset, -inset, -inset));
        }
        return;
    }

    for (const AlbumLayer& layer : layers) {
        if (m_dropTarget.isEmpty() || layer.id != m_dropTarget) continue;
        p.save();
        turnInto(p, layer);
        p.setPen(pen(kAmber, 4, v.ppm, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(layer.rect);
        p.restore();
    }
    for (const AlbumLayer& layer : layers) {
        if (!selection.contains(layer.id)) continue;
        p.save();
        turnInto(p, layer);
        p.setPen(pen(m_accentColor, 1.5, v.ppm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(layer.rect);
        if (selection.size() == 1) {
            paintHandles(p, layer.rect, m_accentColor, v.ppm);
            const QPointF top(layer.rect.center().x(), layer.rect.top());
            const QPointF knob = top - QPointF(0, kRotationStemPx * px);
            p.drawLine(top, knob);
            const double r = 0.6 * kHandlePx * px;
            p.drawEllipse(knob, r, r);
        }
        p.restore();
    }
    if (selection.size() > 1) {
        const QRectF box = albumops::boundsOf(layers, selection);
        p.setPen(pen(m_accentColor, 1.2, v.ppm, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        paintHandles(p, box, m_accentColor, v.ppm);
    }
}

void SpreadCanvasItem::paintSlideNumbers(QPainter& p, const View& v) const
{
    const double pageMm = m_controller->album().pageWidthMm;
    const double top = v.origin.y() - v.bleed * v.ppm;
    if (top < kSlideLabelPx) return;
    p.save();
    QFont font = p.font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    QColor ink = m_rulerColor;
    ink.setAlpha(200);
    p.setPen(ink);
    for (int i = 0; i < v.across; ++i) {
        const QRectF box(v.origin.x() + i * pageMm * v.ppm, top - kSlideLabelPx, pageMm * v.ppm,
                         18);
        if (box.right() < 0 || box.left() > width()) continue;
        p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
    p.restore();
}

void SpreadCanvasItem::paintRulers(QPainter& p, const View& v) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor band = m_workspaceColor.lightness() > 127 ? m_workspaceColor.darker(108)
                                                           : m_workspaceColor.lighter(140);
    p.fillRect(QRectF(0, 0, width(), kRulerPx), band);
    p.fillRect(QRectF(0, 0, kRulerPx, height()), band);
    p.setPen(m_rulerColor);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);

    double step = 500;
    for (double g : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0}) {
        if (g * v.ppm >= 44) {
            step = g;
            break;
        }
    }
    const double minor = step / 5;
    // One ruler along an axis: origin and extent in item pixels.
    const auto ruler = [&](double origin, double extent, bool across) {
        const double start = std::floor((-origin / v.ppm) / minor) * minor;
        for (int i = 0;; ++i) {
            const double value = start + i * minor;
            const double at = value * v.ppm + origin;
            if (at > extent) break;
            if (at < kRulerPx) continue;
            const bool major = std::abs(std::remainder(value, step)) < 1e-6;
            const double from = major ? 4 : 13;
            if (across) {
                p.drawLine(QPointF(at, from), QPointF(at, kRulerPx));
                if (major) p.drawText(QPointF(at + 3, 10), QString::number(std::lround(value)));
            } else {
                p.drawLine(QPointF(from, at), QPointF(kRulerPx, at));
                if (major) {
                    p.save();
                    p.translate(10, at + 3);
                    p.rotate(-90);
                    p.drawText(QPointF(-18, 0), QString::number(std::lround(value)));
                    p.restore();
                }
            }
        }
    };
    ruler(v.origin.x(), width(), true);
    ruler(v.origin.y(), height(), false);
    p.fillRect(QRectF(0, 0, kRulerPx, kRulerPx), band);
    p.drawText(QRectF(0, 0, kRulerPx, kRulerPx), Qt::AlignCenter, QStringLiteral("mm"));
    p.restore();
}

// --- pointer input ----------------------------------------------------------

int SpreadCanvasItem::layerAt(const QPointF& point) const
{
    const AlbumSpread* current = m_controller ? m_controller->spread() : nullptr;
    if (!current) return -1;
    const QPointF m = toSpread(point.x(), point.y());
    return albumops::hitTest(current->layers, m);
}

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
        QTransform into;
        const QPointF centre = box.center();
        into.translate(centre.x(), centre.y());
        into.rotate(layer.rotation);
        into.translate(-centre.x(), -centre.y());
        m = into.inverted().map(m);
        const QPointF knob(centre.x(), box.top() - kRotationStemPx / ppm);
        if (std::hypot(m.x() - knob.x(), m.y() - knob.y()) <= 1.3 * t) {
            rotate = true;
            return true;
        }
    }
    const auto points = handlePoints(box);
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
        event->ignore();
        return;
    }
    event->accept();
    forceActiveFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const Album& album = c->album();

    const int across = album.spread ? 2 : album.slides;
    if (across >= 2 && album.pageWidthMm > 0 && button != Qt::MiddleButton) {
        const double page = std::floor(toSpread(pos.x(), pos.y()).x() / album.pageWidthMm);
        emit slidePressed(int(std::clamp(page, 0.0, double(across - 1))));
    }

    const auto startPanView = [&] {
        m_mode = Mode::PanView;
        m_pressPos = pos;
        m_panAtPress = m_pan;
        setCursor(Qt::ClosedHandCursor);
    };
    if (button == Qt::MiddleButton) {
        if (m_freeEdit) startPanView();
        return;
    }
    if (button == Qt::RightButton) {
        m_mode = Mode::None;
        const int at = layerAt(pos);
        QString id;
        if (at >= 0) {
            id = c->spread()->layers.at(at).id;
            if (!c->selection().contains(id)) c->select(id, false);
        } else {
            c->clearSelection();
        }
        emit contextMenuRequested(id, pos.x(), pos.y());
        return;
    }
    if (button != Qt::LeftButton) return;

    m_pressPos = pos;
    m_pressMm = toSpread(pos.x(), pos.y());
    m_dragging = false;
    m_mode = Mode::None;
    if (!m_freeEdit) {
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
            m_mode = Mode::SwapDrag;
            m_swapSource = layer.id;
        }
        return;
    }
    if (m_handTool) {
        startPanView();
        return;
    }

    int hx = 0;
    int hy = 0;
    bool rotate = false;
    if (handleAt(m_pressPos, hx, hy, rotate)) {
        if (rotate) {
            m_mode = Mode::Rotate;
        } else {
            m_mode = c->selectionCount() == 1 ? Mode::Resize : Mode::GroupResize;
            m_handleX = hx;
            m_handleY = hy;
        }
        c->beginGesture();
        return;
    }

    const bool adding = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier);
    const int at = layerAt(pos);
    if (at < 0) {
        m_marqueeAdd = adding;
        if (!m_marqueeAdd) c->clearSelection();
        m_marquee = QRectF(m_pressPos, QSizeF(0, 0));
        m_mode = Mode::Marquee;
        return;
    }
    const AlbumLayer layer = c->spread()->layers.at(at);
    if (adding)
        c->select(layer.id, true);
    else if (!c->selection().contains(layer.id))
        c->select(layer.id, false);
    if (!c->selection().contains(layer.id)) return;

    m_mode = Mode::Move;
    if ((mods & Qt::AltModifier) && hasPhoto(layer)) {
        c->select(layer.id, false);
        m_mode = Mode::PanImage;
    }
    m_swapSource.clear();
    m_dropTarget.clear();
    if (m_photoDrop && !adding && m_mode == Mode::Move && c->selectionCount() == 1 &&
        hasPhoto(layer))
        m_swapSource = layer.id;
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
        others.removeIf([this](const AlbumLayer& l) { return l.id == m_swapSource; });
        const int at = albumops::hitTest(others, toSpread(pos.x(), pos.y()));
        return at >= 0 && others.at(at).kind == AlbumLayer::Frame ? others.at(at).id : QString();
    };
    const auto aimAt = [&](const QString& target) {
        if (target == m_dropTarget) return;
        m_dropTarget = target;
        update();
    };

    if (m_mode == Mode::SwapDrag) {
        aimAt(frameUnder());
        return;
    }
    if (m_mode == Mode::PanView) {
        m_pan = m_panAtPress + (pos - m_pressPos);
        limitPan();
        emit viewChanged();
        update();
        return;
    }
    const QPointF travel = pos - m_pressPos;
    if (!m_dragging && std::abs(travel.x()) + std::abs(travel.y()) < kDragThresholdPx) return;
    m_dragging = true;

    if (m_mode == Mode::Marquee) {
        m_marquee = QRectF(m_pressPos, pos).normalized();
        const QPointF a = toSpread(m_marquee.left(), m_marquee.top());
        const QPointF b = toSpread(m_marquee.right(), m_marquee.bottom());
        c->selectInRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y(), m_marqueeAdd);
        update();
        return;
    }
    gestureMove(pos, event->modifiers());
    if (m_mode == Mode::Move && !m_swapSource.isEmpty()) aimAt(frameUnder());
}

void SpreadCanvasItem::gestureMove(const QPointF& pos, Qt::KeyboardModifiers modifiers)
{
    AlbumController* c = m_controller.data();
    const QPointF p = toSpread(pos.x(), pos.y());
    const QPointF d = p - m_pressMm;
    const bool snap = !(modifiers & Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    const AlbumLayer* primary = c->primary();
    switch (m_mode) {
    case Mode::Move:
        c->moveBy(d.x(), d.y(), snap);
        break;
    case Mode::Resize: {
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
        double angle =
            std::atan2(p.y() - centre.y(), p.x() - centre.x()) * 180 / std::numbers::pi + 90;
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
            c->cancelGesture();
            c->swapPhotos(source, target);
            update();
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
        if (!target.isEmpty()) c->swapPhotos(source, target);
        update();
        break;
    case Mode::Marquee:
        m_marquee = QRectF(0, 0, 0, 0);
        update();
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
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                        : QPointF(event->angleDelta()) / 4;
    if (event->modifiers() & Qt::ControlModifier) {
        zoomBy(std::pow(1.0015, 4 * delta.y()), event->position().x(), event->position().y());
    } else if (m_zoom > 1 && albumController()) {
        m_pan += delta;
        limitPan();
        emit viewChanged();
    }
}

void SpreadCanvasItem::hoverMoveEvent(QHoverEvent* event)
{
    if (m_mode == Mode::None) updateCursor(event->position());
    QQuickPaintedItem::hoverMoveEvent(event);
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
    angle = std::fmod(std::fmod(angle, 180) + 180, 180);
    static constexpr Qt::CursorShape kShapes[4] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor,
                                                   Qt::SizeVerCursor, Qt::SizeBDiagCursor};
    setCursor(kShapes[int(std::lround(angle / 45)) % 4]);
}

void registerAlbumItems()
{
    // Once per process: the module refuses new types after its first import.
    static const bool registered = [] {
        qmlRegisterType<SpreadCanvasItem>("Brevolinta", 1, 0, "SpreadCanvasItem");
        return true;
    }();
    (void)registered;
}

} // namespace brevo
