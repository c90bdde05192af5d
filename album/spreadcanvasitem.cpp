#include "spreadcanvasitem.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "spreadrender.h"
#include "threadhandoff.h"

#include <QCursor>
#include <QEasingCurve>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QThread>
#include <QTransform>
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

SpreadCanvasItem::SpreadCanvasItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_scene(std::make_unique<Scene>()),
      m_still(std::make_unique<Still>())
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    // Every paint covers the item with the workspace colour.
    setOpaquePainting(true);
    connect(this, &SpreadCanvasItem::viewChanged, this, [this] {
        emit scaleChanged();
        refresh();
    });
}

SpreadCanvasItem::~SpreadCanvasItem()
{
    // The last paint may have run on the render thread.
    handoff::acquire(m_scene.get());
}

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
            refresh();
        });
        connect(next, &AlbumController::imagesChanged, this, [this] { refresh(); });
    }
    emit controllerChanged();
    refresh();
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
    refresh();
    emit viewChanged();
}

void SpreadCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    emit scaleChanged();
    refresh();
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
            refresh();
        });
        connect(m_glide, &QVariantAnimation::finished, this, [this] {
            m_transition = 1;
            m_glideFrom = -1;
            emit transitionChanged();
            refresh();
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

// Everything one paint shows, copied on the GUI thread: the render thread of a
// threaded loop paints from it while the GUI thread goes on editing.
struct SpreadCanvasItem::Scene {
    QSizeF size;
    bool hasAlbum = false;
    View view;
    Album album;
    int spread = -1;
    SpreadGuides guides;
    albumops::SnapLines snapLines;
    QStringList selection;
    bool gesture = false;
    // The pictures of the photographs on the spreads shown; null while loading.
    QHash<QString, QImage> images;
    QColor workspace;
    QColor accent;
    QColor ruler;
    bool rulers = true;
    bool freeEdit = true;
    QString dropTarget;
    QRectF marquee;
    double transition = 1;
    int glideFrom = -1;
    int glideDirection = 1;
    int shown = -1;

    bool carousel() const { return album.kind == QLatin1String("carousel"); }
    spreadrender::ImageSource source() const
    {
        return [this](const QString& id, int) { return images.value(id); };
    }
    // Workspace, carousel shadow, the spread and its guides.
    void paintSpread(QPainter& p, const Album& shown, int index) const;
    void paintGlide(QPainter& p) const;
    // Snap lines, selection, marquee and slide numbers.
    void paintMarks(QPainter& p) const;
    void paintSelection(QPainter& p) const;
    void paintSlideNumbers(QPainter& p) const;
    void paintRulers(QPainter& p) const;
    // Paints from the still picture, made anew when what it shows changed;
    // false when the painter's device does not allow it.
    bool paintFromStill(QPainter& p, Still& still) const;
};

// A picture of the canvas without the layers the running gesture moves (all
// of them when none runs), so that a gesture step repaints only around them.
struct SpreadCanvasItem::Still {
    struct Key {
        Album album; // with the current spread alone, less the moving layers
        View view;
        QTransform device;
        QSize size;
        int format = 0;
        QColor workspace;
        QFont font;
        int hints = 0;
        std::array<double, 5> guides{};
        QList<qint64> images;
        bool operator==(const Key&) const = default;
    };
    Key key;
    QImage image;
};

void SpreadCanvasItem::updatePolish()
{
    // Ordered before the render thread's paint by Qt's sync, out of the
    // thread checker's sight; the marks show it the hand-off.
    handoff::acquire(m_scene.get());
    capture();
    handoff::release(m_scene.get());
}

void SpreadCanvasItem::refresh()
{
    polish();
    update();
}

void SpreadCanvasItem::capture()
{
    Scene& s = *m_scene;
    s.size = QSizeF(width(), height());
    s.workspace = m_workspaceColor;
    s.accent = m_accentColor;
    s.ruler = m_rulerColor;
    s.rulers = m_showRulers;
    s.freeEdit = m_freeEdit;
    s.dropTarget = m_dropTarget;
    const bool marquee =
        m_mode == Mode::Marquee && m_dragging && m_marquee.width() > 0 && m_marquee.height() > 0;
    s.marquee = marquee ? m_marquee : QRectF();
    s.transition = m_transition;
    s.glideFrom = m_glideFrom;
    s.glideDirection = m_glideDirection;
    s.shown = m_shownSpread;
    AlbumController* c = albumController();
    s.hasAlbum = c != nullptr;
    if (!c) {
        s.album = Album();
        s.images.clear();
        return;
    }
    s.view = view();
    s.album = c->album();
    s.spread = c->currentSpread();
    s.guides = c->guides();
    s.snapLines = c->snapGuides();
    s.selection = c->selection();
    s.gesture = c->inGesture();
    // A photograph not loaded yet starts loading here, on the GUI thread.
    QHash<QString, QImage> images;
    for (const int index : {s.spread, s.shown, s.glideFrom}) {
        if (index < 0 || index >= s.album.spreads.size()) continue;
        for (const AlbumLayer& layer : s.album.spreads.at(index).layers)
            if (!layer.asset.isEmpty() && !images.contains(layer.asset))
                images.insert(layer.asset, c->imageFor(layer.asset));
    }
    s.images = std::move(images);
}

void SpreadCanvasItem::paint(QPainter* painter)
{
    if (QThread::currentThread() == thread()) capture();
    handoff::acquire(m_scene.get());
    const Scene& s = *m_scene;
    QPainter& p = *painter;
    if (!s.hasAlbum) {
        p.fillRect(QRectF(QPointF(), s.size), s.workspace);
    } else if (s.transition < 1 && s.glideFrom >= 0 && !s.carousel()) {
        s.paintGlide(p);
    } else if (!s.paintFromStill(p, *m_still)) {
        s.paintSpread(p, s.album, s.spread);
        s.paintMarks(p);
        if (s.rulers) s.paintRulers(p);
    }
    handoff::release(m_scene.get());
}

void SpreadCanvasItem::Scene::paintSpread(QPainter& p, const Album& shown, int index) const
{
    p.fillRect(QRectF(QPointF(), size), workspace);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    if (carousel()) {
        const double u = 1 / view.ppm;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            const double s = 3.0 * (i + 1);
            p.setBrush(QColor(0, 0, 0, 22 - 3 * i));
            const double r = (s / 2 + 2) * u;
            p.drawRoundedRect(
                QRectF(-s * u, (6 - s) * u, view.width + 2 * s * u, view.height + 2 * s * u), r, r);
        }
    }
    spreadrender::paint(p, shown, index, source(), view.ppm, true);
    spreadrender::paintGuides(p, shown, guides, view.ppm);
    p.restore();
}

void SpreadCanvasItem::Scene::paintGlide(QPainter& p) const
{
    p.fillRect(QRectF(QPointF(), size), workspace);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    const double t = transition;
    const QPointF centre(view.width / 2, view.height / 2);
    const double shift = 0.085 * view.width;
    const double e = 1 - std::pow(1 - std::min(1.0, 1.6 * t), 3);
    struct Pane {
        int index;
        double dx, scale, opacity;
    };
    const Pane panes[2] = {{glideFrom, -glideDirection * shift * e, 1 - 0.04 * e, 1 - e},
                           {shown, glideDirection * shift * 1.4 * (1 - t), 1 + 0.035 * (1 - t),
                            std::min(1.0, 1.35 * t)}};
    for (const Pane& pane : panes) {
        if (pane.index < 0 || pane.index >= album.spreads.size() || pane.opacity <= 0.003) continue;
        p.save();
        p.setOpacity(std::clamp(pane.opacity, 0.0, 1.0));
        p.translate(centre + QPointF(pane.dx, 0));
        p.scale(pane.scale, pane.scale);
        p.translate(-centre);
        spreadrender::paint(p, album, pane.index, source(), pane.scale * view.ppm, true);
        p.restore();
    }
    p.restore();
}

void SpreadCanvasItem::Scene::paintMarks(QPainter& p) const
{
    p.save();
    // Crisp, like the guides under them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    if (freeEdit) {
        p.setPen(pen(kSnapColor, 1, view.ppm));
        for (double x : snapLines.xs)
            p.drawLine(QPointF(x, -view.bleed), QPointF(x, view.height + view.bleed));
        for (double y : snapLines.ys)
            p.drawLine(QPointF(-view.bleed, y), QPointF(view.width + view.bleed, y));
    }
    paintSelection(p);
    p.restore();

    if (!marquee.isEmpty()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        QColor fill = accent;
        fill.setAlpha(34);
        p.fillRect(marquee, fill);
        p.setPen(QPen(accent, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(marquee);
        p.restore();
    }
    if (carousel() && view.across > 1) paintSlideNumbers(p);
}

bool SpreadCanvasItem::Scene::paintFromStill(QPainter& p, Still& still) const
{
    const QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || device->devicePixelRatio() != 1 ||
        p.hasClipping() || workspace.alpha() != 255 || spread < 0 || spread >= album.spreads.size())
        return false;
    const QTransform toDevice = p.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) return false;
    const QImage& target = *static_cast<const QImage*>(device);
    const AlbumSpread& current = album.spreads.at(spread);
    const auto moves = [this](const AlbumLayer& layer) {
        return gesture && selection.contains(layer.id);
    };
    const QTransform spreadToDevice = QTransform::fromScale(view.ppm, view.ppm) *
                                      QTransform::fromTranslate(view.origin.x(), view.origin.y()) *
                                      toDevice;
    // Device pixels a layer may touch, its edges' smoothing included.
    const auto bounds = [&](const AlbumLayer& layer) {
        QTransform turn;
        const QPointF c = layer.rect.center();
        turn.translate(c.x(), c.y());
        turn.rotate(layer.rotation);
        turn.translate(-c.x(), -c.y());
        return (turn * spreadToDevice).mapRect(layer.rect).adjusted(-2, -2, 2, 2);
    };

    Still::Key key;
    key.album = album;
    AlbumSpread stays = current;
    stays.layers.removeIf(moves);
    for (const AlbumLayer& layer : stays.layers)
        if (!layer.asset.isEmpty()) key.images << images.value(layer.asset).cacheKey();
    key.album.spreads = {stays};
    key.view = view;
    key.device = toDevice;
    key.size = target.size();
    key.format = target.format();
    key.workspace = workspace;
    key.font = p.font();
    key.hints = int(p.renderHints());
    key.guides = {double(guides.bleed), double(guides.safeArea), double(guides.fold),
                  double(guides.grid), guides.gridStepMm};
    if (still.image.isNull() || !(key == still.key)) {
        still.image = QImage(target.size(), target.format());
        still.image.setDotsPerMeterX(target.dotsPerMeterX());
        still.image.setDotsPerMeterY(target.dotsPerMeterY());
        still.image.fill(Qt::transparent);
        QPainter q(&still.image);
        q.setRenderHints(p.renderHints());
        q.setFont(p.font());
        q.setTransform(toDevice);
        paintSpread(q, key.album, 0);
        q.end();
        still.key = std::move(key);
    }

    p.save();
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), still.image);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Around the moving layers, the spread again with every layer there.
    QRectF around;
    for (const AlbumLayer& layer : current.layers)
        if (moves(layer)) around |= bounds(layer);
    const QRect live = around.toAlignedRect() & target.rect();
    if (!live.isEmpty()) {
        p.setClipRect(live);
        p.setTransform(toDevice);
        Album near = album;
        AlbumSpread there = current;
        there.layers.removeIf(
            [&](const AlbumLayer& layer) { return !bounds(layer).intersects(QRectF(live)); });
        near.spreads = {there};
        paintSpread(p, near, 0);
    }
    p.restore();
    paintMarks(p);
    if (rulers) paintRulers(p);
    return true;
}

void SpreadCanvasItem::Scene::paintSelection(QPainter& p) const
{
    if (spread < 0 || spread >= album.spreads.size()) return;
    const QList<AlbumLayer>& layers = album.spreads.at(spread).layers;
    const double px = 1 / view.ppm;

    if (!freeEdit) {
        p.setBrush(Qt::NoBrush);
        for (const AlbumLayer& layer : layers) {
            const bool target = !dropTarget.isEmpty() && layer.id == dropTarget;
            if (!target && !selection.contains(layer.id)) continue;
            p.setPen(target ? pen(kAmber, 4, view.ppm, Qt::DashLine) : pen(kAmber, 3, view.ppm));
            const double inset = 1.5 * px;
            p.drawRect(layer.rect.adjusted(inset, inset, -inset, -inset));
        }
        return;
    }

    for (const AlbumLayer& layer : layers) {
        if (dropTarget.isEmpty() || layer.id != dropTarget) continue;
        p.save();
        turnInto(p, layer);
        p.setPen(pen(kAmber, 4, view.ppm, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(layer.rect);
        p.restore();
    }
    for (const AlbumLayer& layer : layers) {
        if (!selection.contains(layer.id)) continue;
        p.save();
        turnInto(p, layer);
        p.setPen(pen(accent, 1.5, view.ppm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(layer.rect);
        if (selection.size() == 1) {
            paintHandles(p, layer.rect, accent, view.ppm);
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
        p.setPen(pen(accent, 1.2, view.ppm, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        paintHandles(p, box, accent, view.ppm);
    }
}

void SpreadCanvasItem::Scene::paintSlideNumbers(QPainter& p) const
{
    const double pageMm = album.pageWidthMm;
    const double top = view.origin.y() - view.bleed * view.ppm;
    if (top < kSlideLabelPx) return;
    p.save();
    QFont font = p.font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    QColor ink = ruler;
    ink.setAlpha(200);
    p.setPen(ink);
    for (int i = 0; i < view.across; ++i) {
        const QRectF box(view.origin.x() + i * pageMm * view.ppm, top - kSlideLabelPx,
                         pageMm * view.ppm, 18);
        if (box.right() < 0 || box.left() > size.width()) continue;
        p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
    p.restore();
}

void SpreadCanvasItem::Scene::paintRulers(QPainter& p) const
{
    const View& v = view;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor band =
        workspace.lightness() > 127 ? workspace.darker(108) : workspace.lighter(140);
    p.fillRect(QRectF(0, 0, size.width(), kRulerPx), band);
    p.fillRect(QRectF(0, 0, kRulerPx, size.height()), band);
    p.setPen(ruler);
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
    const auto axis = [&](double origin, double extent, bool across) {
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
    axis(v.origin.x(), size.width(), true);
    axis(v.origin.y(), size.height(), false);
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
        refresh();
    };

    if (m_mode == Mode::SwapDrag) {
        aimAt(frameUnder());
        return;
    }
    if (m_mode == Mode::PanView) {
        m_pan = m_panAtPress + (pos - m_pressPos);
        limitPan();
        emit viewChanged();
        refresh();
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
