/*
 * Shows the current spread on a zoomable canvas and glides from one spread to the next. Scale and
 * origin are worked out afresh by view() from the item's size, margin, rulers, zoom and pan, and
 * the conversions between pixels and millimetres rest on it. Changes lead to refresh(), after
 * which updatePolish copies the state into the painter's scene and paints the pieces, and
 * updatePaintNode hands them to the scene graph. The painter is shared between those two steps, so
 * each one brackets its use with the handoff marks.
 */
#include "spreadcanvasitem.h"

#include "albumcontroller.h"
#include "threadhandoff.h"

#include <QEasingCurve>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace brevo
{

using namespace spreadcanvas;

namespace
{
// Zoom is relative to the fitted size: at 1 the whole spread fits the canvas.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 16;
// Canvas pixels that stay in view however far the view is panned.
constexpr double kKeepInViewPx = 80;
constexpr int kGlideMs = 620;

// The tolerance is relative, about one part in 10^12, so zero equals only zero itself. Zooms stay
// clear of that, as clampZoom keeps them at 0.25 or more.
bool sameValue(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

double clampZoom(double zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}
} // namespace

SpreadCanvasItem::SpreadCanvasItem(QQuickItem* parent)
    : QQuickItem(parent), m_painter(std::make_unique<SpreadPainter>())
{
    // Without this flag Qt Quick does not call updatePaintNode.
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    // Since this connection repaints and announces the scale, the setters need to emit no more
    // than viewChanged.
    connect(this, &SpreadCanvasItem::viewChanged, this, [this] {
        emit scaleChanged();
        refresh();
    });
}

SpreadCanvasItem::~SpreadCanvasItem()
{
    // The render thread may have taken up the last pieces.
    handoff::acquire(m_painter.get());
}

QObject* SpreadCanvasItem::controllerObject() const
{
    return m_controller.data();
}

// Null both without a controller and with one that has no album, so a single test covers the two
// cases for callers.
AlbumController* SpreadCanvasItem::albumController() const
{
    AlbumController* c = m_controller.data();
    return c && c->hasAlbum() ? c : nullptr;
}

void SpreadCanvasItem::setController(QObject* controller)
{
    // An object of another type becomes null here, which detaches the canvas just as a null
    // controller does.
    auto* next = qobject_cast<AlbumController*>(controller);
    if (next == m_controller.data()) return;
    // Otherwise the former controller would go on driving this canvas.
    if (m_controller) disconnect(m_controller.data(), nullptr, this, nullptr);
    m_controller = next;
    if (next) {
        // A gesture's steps move layers only; the spread in view and the
        // zoom can change only with a whole change of the document.
        connect(next, &AlbumController::changed, this, [this] {
            followDocument();
            followSpread();
            emit scaleChanged();
        });
        connect(next, &AlbumController::layerChanged, this, [this] { refresh(); });
        connect(next, &AlbumController::imagesChanged, this, [this] { refresh(); });
        connect(next, &AlbumController::filesChanged, this, [this] { refresh(); });
    }
    emit controllerChanged();
    refresh();
}

// --- view -----------------------------------------------------------------

SpreadCanvasItem::View SpreadCanvasItem::view() const
{
    // Without an album the defaults of View are returned as they are.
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
    // Pixels per millimetre at zoom 1, with the bleed counted on both sides. An area of 960 by 560
    // pixels and a spread of 410 by 210 mm with bleed give 2.34 and 2.67, and the smaller one fits
    // both ways. The floor of 0.05 keeps the scale above zero when the item is smaller than its
    // margins, as toSpread divides by it.
    v.fit = std::max(0.05, std::min(w / (v.width + 2 * v.bleed), h / (v.height + 2 * v.bleed)));
    v.ppm = v.fit * m_zoom;
    // Where the spread's top left corner, without bleed, falls on the canvas. With no pan the
    // spread is centred in the area that the rulers leave free.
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
    // 100 percent means one canvas pixel for each pixel at the album's resolution. At 3 pixels per
    // millimetre the canvas shows 76.2 per inch, which is 25.4 percent of 300.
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
    // Half the area plus half the spread would push the spread just out of view, and 80 pixels
    // less keeps a strip. With an area of 1000 and a spread of 1600 pixels the limit is 500 + 800
    // - 80 = 1220, which puts the left edge at 920. The lower bound of 0 keeps the clamp's range
    // in order.
    const double lx = std::max(0.0, (width() - v.ruler) / 2 + v.ppm * v.width / 2 - kKeepInViewPx);
    const double ly =
        std::max(0.0, (height() - v.ruler) / 2 + v.ppm * v.height / 2 - kKeepInViewPx);
    m_pan = QPointF(std::clamp(m_pan.x(), -lx, lx), std::clamp(m_pan.y(), -ly, ly));
}

// Emits nothing itself but tells the caller whether the zoom changed. The pan is kept in pixels,
// so unlike zoomBy this holds no point of the spread in place.
bool SpreadCanvasItem::applyZoom(double zoom)
{
    const double z = clampZoom(zoom);
    if (sameValue(z, m_zoom)) return false;
    m_zoom = z;
    // At the fitted size or below, the spread goes back to the centre.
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
    // Written as a negation so that a factor that is not a number is refused too.
    if (!albumController() || !(factor > 0)) return;
    // A negative coordinate asks for the centre of the canvas instead of a point under the
    // pointer.
    const QPointF anchor = x >= 0 && y >= 0 ? QPointF(x, y) : areaCentre();
    const QPointF m = toSpread(anchor.x(), anchor.y());
    const double z = clampZoom(factor * m_zoom);
    if (sameValue(z, m_zoom)) return;
    m_zoom = z;
    // With the pan at zero, fromSpread tells where the anchored point would land at the new zoom,
    // and the difference is the pan that holds it still. If it lands at 420 and the anchor is at
    // 300, the pan is -120. limitPan may still shift it afterwards.
    m_pan = {};
    const QPointF p = fromSpread(m.x(), m.y());
    m_pan = z > 1 ? anchor - p : QPointF();
    limitPan();
    emit viewChanged();
}

void SpreadCanvasItem::zoomToPercent(double percent)
{
    const double now = scalePercent();
    // Going from 50 to 200 percent is a factor of 4. The result still passes through the zoom
    // limits, so the percentage asked for may not be reached.
    if (percent > 0 && now > 0) zoomBy(percent / now);
}

void SpreadCanvasItem::showSlide(int slide, int count)
{
    const AlbumController* c = albumController();
    if (!c) return;
    View v = view();
    const double pageMm = c->album().pageWidthMm;
    const int first = std::clamp(slide, 0, v.across - 1);
    // Cut to the pages that are left: of 3 pages, slide 2 with a count of 2 shows one page.
    const int k = std::clamp(count, 1, v.across - first);
    // The scale at which these pages fill the area, divided by the fit to make it a zoom. The
    // tighter of width and height decides.
    const double target = std::min((width() - v.ruler - 2 * m_margin) / (k * pageMm),
                                   (height() - v.ruler - 2 * m_margin) / (v.height + 2 * v.bleed)) /
                          std::max(1e-9, v.fit);
    if (applyZoom(std::max(target, 1.0))) emit viewChanged();
    // Read again because the new zoom has changed the scale that the pan needs.
    v = view();
    // Brings the middle of the chosen pages to the centre. With 4 pages of 100 mm, slide 3 alone
    // has its middle at 350 mm, 150 right of the spread's centre, so the pan is -150 times the
    // scale. At zoom 1 the whole spread is in view and needs none.
    m_pan = QPointF(m_zoom > 1 ? -((first + k / 2.0) * pageMm - v.width / 2) * v.ppm : 0.0, 0.0);
    refresh();
    // Needed even when applyZoom changed nothing, since the pan may be new.
    emit viewChanged();
}

void SpreadCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The fit follows the item's size, so the scale can change while the zoom stays the same.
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

// The rulers take room from the canvas, so this changes the fit and the origin as well as the
// painting.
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
    // Set at once, as the pointer may rest on the canvas without a hover event to update it.
    setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
    emit viewChanged();
}

// --- following the spread ---------------------------------------------------

void SpreadCanvasItem::followDocument()
{
    // Another document opens fitted whole: a zoom and pan made for the last
    // one's canvas would show the new one partly or far off.
    const AlbumController* c = albumController();
    const QString id = c ? c->album().id : QString();
    // Edits within one album also get here and must leave the user's zoom and pan alone.
    if (id == m_shownDocument) return;
    m_shownDocument = id;
    if (sameValue(m_zoom, 1) && m_pan.isNull()) return;
    m_zoom = 1;
    m_pan = {};
    emit viewChanged();
}

void SpreadCanvasItem::followSpread()
{
    const AlbumController* c = albumController();
    if (!c) {
        // With -1 the first spread of the next album appears without a glide.
        m_shownSpread = -1;
        return;
    }
    const int next = c->currentSpread();
    const int count = c->spreadCount();
    // Both ends must still exist: if spread 4 was shown and only 4 spreads are left, its index is
    // past the end and the canvas jumps instead.
    const bool glide = m_animateSpreads && c->album().kind != QLatin1String("carousel") &&
                       isVisible() && width() > 0 && m_shownSpread >= 0 && next != m_shownSpread &&
                       next < count && m_shownSpread < count;
    if (glide) {
        startGlide(m_shownSpread, next);
    } else if (next != m_shownSpread && m_glide &&
               m_glide->state() == QAbstractAnimation::Running) {
        // Stopping early does not send finished, so the end state is set by hand here.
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
            // The glide is over, and -1 makes capture leave out the spread it came from.
            m_transition = 1;
            m_glideFrom = -1;
            emit transitionChanged();
            refresh();
        });
    }
    m_glideFrom = from;
    m_glideDirection = from < to ? 1 : -1;
    // A glide still running is stopped first, because start does nothing to a running animation.
    m_glide->stop();
    m_glide->setDuration(kGlideMs);
    m_glide->setEasingCurve(QEasingCurve::OutQuart);
    m_transition = 0;
    m_glide->start();
}

// --- the pieces on the scene graph -----------------------------------------

namespace
{
// A picture on the scene graph with the texture made from it.
class PictureNode : public QSGSimpleTextureNode
{
  public:
    // The cache key of the image that the texture was made from, used to tell whether a new
    // texture is needed.
    qint64 shown = 0;
    // The node does not own its texture by default, so it is held here and freed with the node.
    std::unique_ptr<QSGTexture> texture;
};

// Shows the picture as the slot's only child, making a texture only for a
// picture the node does not show yet.
void showPicture(QSGNode* slot, const QImage& image, const QRectF& rect, const QRect& part,
                 QQuickWindow* window)
{
    auto* node = static_cast<PictureNode*>(slot->firstChild());
    if (image.isNull() || rect.isEmpty()) {
        // Removing the node keeps the last picture from staying on screen.
        if (node) {
            slot->removeChildNode(node);
            delete node;
        }
        return;
    }
    if (!node) {
        node = new PictureNode;
        // Pictures are painted at the window's pixels.
        node->setFiltering(QSGTexture::Nearest);
    }
    if (!node->texture || node->shown != image.cacheKey()) {
        // Without the flag the texture is drawn opaque.
        std::unique_ptr<QSGTexture> texture(window->createTextureFromImage(
            image, image.hasAlphaChannel() ? QQuickWindow::TextureHasAlphaChannel
                                           : QQuickWindow::CreateTextureOptions()));
        // The node gets the new texture before the old one is freed by the move below, so it does
        // not point at a deleted one.
        node->setTexture(texture.get());
        node->texture = std::move(texture);
        node->shown = image.cacheKey();
    }
    node->setRect(rect);
    // A null part stands for the whole image.
    node->setSourceRect(part.isNull() ? QRectF(image.rect()) : QRectF(part));
    // A new node joins the tree only once its texture and rectangles are set.
    if (!node->parent()) slot->appendChildNode(node);
}

void showRects(QSGNode* slot, const QList<QRectF>& rects, const QColor& color, QQuickWindow* window)
{
    // Nodes are added or removed only to match the number of rectangles; the rest are reused with
    // new positions and colour.
    while (slot->childCount() > rects.size()) {
        QSGNode* last = slot->lastChild();
        slot->removeChildNode(last);
        delete last;
    }
    while (slot->childCount() < rects.size())
        slot->appendChildNode(window->createRectangleNode());
    int i = 0;
    for (QSGNode* n = slot->firstChild(); n; n = n->nextSibling()) {
        auto* rect = static_cast<QSGRectangleNode*>(n);
        rect->setRect(rects.at(i++));
        rect->setColor(color);
    }
}
} // namespace

void SpreadCanvasItem::updatePolish()
{
    // Ordered before the scene graph's sync by Qt, out of the thread checker's
    // sight; the marks show it the hand-off.
    handoff::acquire(m_painter.get());
    capture();
    // Pieces are painted at the window's pixel ratio, or at 1 while the item has no window.
    m_painter->paintPieces(window() ? window()->effectiveDevicePixelRatio() : 1.0);
    handoff::release(m_painter.get());
}

void SpreadCanvasItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Another window or pixel ratio makes the painted pieces the wrong size in pixels, so they are
    // painted anew.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) refresh();
}

QSGNode* SpreadCanvasItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    if (!node) {
        // The root has one child for each slot from the start, so childAtIndex below finds them
        // all. Their order is also the order in which they are stacked.
        node = new QSGNode;
        for (int i = 0; i < SpreadPieces::Slots; ++i)
            node->appendChildNode(new QSGNode);
    }
    handoff::acquire(m_painter.get());
    const SpreadPieces& k = m_painter->pieces();
    for (int i = 0; i < SpreadPieces::Slots; ++i) {
        QSGNode* slot = node->childAtIndex(i);
        const SpreadPieces::Picture& picture = k.pictures[i];
        if (i == SpreadPieces::Workspace)
            showRects(slot, k.bare, k.bareColor, window());
        else if (i == SpreadPieces::Lines)
            showRects(slot, k.lines, kSnapColor, window());
        else
            showPicture(slot, picture.image, picture.rect, picture.part, window());
    }
    handoff::release(m_painter.get());
    return node;
}

void SpreadCanvasItem::refresh()
{
    // Both calls are needed: polish has the pieces painted again, and update has them taken to the
    // scene graph.
    polish();
    update();
}

void SpreadCanvasItem::capture()
{
    SpreadScene& s = m_painter->scene();
    s.size = QSizeF(width(), height());
    s.workspace = m_workspaceColor;
    s.accent = m_accentColor;
    s.ruler = m_rulerColor;
    s.rulers = m_showRulers;
    s.freeEdit = m_freeEdit;
    s.dropTarget = m_dropTarget;
    // The marquee shows only after the drag threshold, so a click on bare canvas draws none.
    const bool marquee =
        m_mode == Mode::Marquee && m_dragging && m_marquee.width() > 0 && m_marquee.height() > 0;
    s.marquee = marquee ? m_marquee : QRectF();
    s.transition = m_transition;
    s.glideFrom = m_glideFrom;
    s.glideDirection = m_glideDirection;
    s.shown = m_shownSpread;
    AlbumController* c = albumController();
    s.hasAlbum = c != nullptr;
    // The album and images are emptied so that the scene does not hold on to those of a closed
    // album.
    if (!c) {
        s.album = Album();
        s.images.clear();
        s.unreadable.clear();
        m_placeholders = 0;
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
    QSet<QString> unreadable;
    // The spread in view and those of a glide, which may coincide or be -1. A photograph used more
    // than once is asked for once, with the first spread that holds it.
    for (const int index : {s.spread, s.shown, s.glideFrom}) {
        if (index < 0 || index >= s.album.spreads.size()) continue;
        for (const AlbumLayer& layer : s.album.spreads.at(index).layers) {
            if (layer.asset.isEmpty() || images.contains(layer.asset)) continue;
            images.insert(layer.asset, c->imageFor(layer.asset, index));
            if (c->unreadable(layer.asset)) unreadable.insert(layer.asset);
        }
    }
    // Replaced as a whole, so images of spreads no longer shown drop out of the scene.
    s.images = std::move(images);
    s.unreadable = std::move(unreadable);
    m_placeholders = 0;
    // Counts the layers on the current spread whose photograph is still to come. Of three frames,
    // one loaded and one unreadable, it gives 1.
    if (s.spread >= 0 && s.spread < s.album.spreads.size())
        for (const AlbumLayer& layer : s.album.spreads.at(s.spread).layers)
            m_placeholders += hasPhoto(layer) && s.images.value(layer.asset).isNull() &&
                              !s.unreadable.contains(layer.asset);
    // A gesture's steps leave the spreads beside alone.
    if (!s.gesture) c->loadAhead();
}

void SpreadCanvasItem::paint(QPainter* painter)
{
    // Draws through a given painter without the scene graph, but from the same captured state.
    capture();
    m_painter->paint(*painter);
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
