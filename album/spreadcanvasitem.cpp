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
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QTransform>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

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
    : QQuickItem(parent), m_scene(std::make_unique<Scene>()), m_still(std::make_unique<Still>()),
      m_pieces(std::make_unique<Pieces>())
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    connect(this, &SpreadCanvasItem::viewChanged, this, [this] {
        emit scaleChanged();
        refresh();
    });
}

SpreadCanvasItem::~SpreadCanvasItem()
{
    // The render thread may have taken up the last pieces.
    handoff::acquire(m_pieces.get());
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
        // A gesture's steps move layers only; the spread in view and the
        // zoom can change only with a whole change of the document.
        connect(next, &AlbumController::changed, this, [this] {
            followSpread();
            emit scaleChanged();
        });
        connect(next, &AlbumController::layerChanged, this, [this] { refresh(); });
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
    QQuickItem::geometryChange(newGeometry, oldGeometry);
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

namespace
{
// What a picture is painted on: its pixels and the painter's settings, which a
// kept picture shares with the paint it stands in for.
struct Surface {
    QSize size;
    QImage::Format format = QImage::Format_RGB32;
    QPoint dotsPerMeter;
    QTransform toDevice;
    QFont font;
    int hints = 0;
    bool operator==(const Surface&) const = default;

    // A blank picture of this kind, transparent where it has an alpha channel.
    QImage image(const QSize& pixels, QImage::Format kind) const
    {
        QImage made(pixels, kind);
        if (!dotsPerMeter.isNull()) {
            made.setDotsPerMeterX(dotsPerMeter.x());
            made.setDotsPerMeterY(dotsPerMeter.y());
        }
        made.fill(Qt::transparent);
        return made;
    }
    // Starts painter on a picture of the part at corner of the whole surface.
    void begin(QPainter& painter, QImage& picture, const QPoint& corner = {}) const
    {
        painter.begin(&picture);
        painter.setRenderHints(QPainter::RenderHints(hints));
        painter.setFont(font);
        painter.setTransform(toDevice * QTransform::fromTranslate(-corner.x(), -corner.y()));
    }
};

// A picture on the scene graph with the texture made from it.
class PictureNode : public QSGSimpleTextureNode
{
  public:
    qint64 shown = 0;
    std::unique_ptr<QSGTexture> texture;
};
} // namespace

// Everything one paint shows, copied on the GUI thread, so that painting reads
// one consistent state of the album and view.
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
    bool glides() const { return transition < 1 && glideFrom >= 0 && !carousel(); }
    // Whether a still picture can stand for what stays in place: a spread on
    // an opaque workspace, no glide running.
    bool keepsStill() const
    {
        return hasAlbum && !glides() && workspace.alpha() == 255 && spread >= 0 &&
               spread < album.spreads.size();
    }
    bool moves(const AlbumLayer& layer) const { return gesture && selection.contains(layer.id); }
    spreadrender::ImageSource source() const
    {
        return [this](const QString& id, int) { return images.value(id); };
    }
    QTransform spreadTo(const QTransform& toDevice) const
    {
        return QTransform::fromScale(view.ppm, view.ppm) *
               QTransform::fromTranslate(view.origin.x(), view.origin.y()) * toDevice;
    }
    // Device pixels a turned rectangle of the spread may touch, its edges'
    // smoothing and reachPx item pixels around it included.
    QRectF deviceBounds(const QRectF& rect, double rotation, const QTransform& spreadToDevice,
                        double reachPx = 0) const;

    // Everything at once, from the still picture where one is given and the
    // painter's device allows it.
    void paintWhole(QPainter& p, Still* still) const;
    // Workspace, carousel shadow, the spread and its guides.
    void paintSpread(QPainter& p, const Album& shown, int index) const;
    void paintGlide(QPainter& p) const;
    // Snap lines, what paintPointed paints, and slide numbers.
    void paintMarks(QPainter& p) const;
    void paintSnapLines(QPainter& p) const;
    // Selection, drop target and marquee.
    void paintPointed(QPainter& p) const;
    void paintSelection(QPainter& p) const;
    void paintSlideNumbers(QPainter& p) const;
    void paintRulers(QPainter& p) const;
    // Paints from the still picture; false when the painter's device does not
    // allow it.
    bool paintFromStill(QPainter& p, Still& still) const;
    // Makes the still picture anew when what it shows changed.
    void renewStill(Still& still, const Surface& surface) const;
    // Device pixels around the layers the gesture moves, within area.
    QRect liveRect(const QTransform& toDevice, const QRect& area) const;
    // The spread with the layers that reach into live alone; the caller keeps
    // the paint inside live.
    void paintLive(QPainter& p, const QRect& live, const QTransform& toDevice) const;
    // Device pixels the selection, drop target and marquee may touch.
    QRect pointedRect(const QTransform& toDevice) const;
};

// A picture of the canvas without the layers the running gesture moves (all
// of them when none runs), so that a gesture step repaints only around them.
struct SpreadCanvasItem::Still {
    struct Key {
        Album album; // with the current spread alone, less the moving layers
        View view;
        Surface surface;
        QColor workspace;
        std::array<double, 5> guides{};
        QList<qint64> images;
        bool operator==(const Key&) const = default;
    };
    Key key;
    QImage image;
};

// The window shows the canvas in pieces, bottom to top: the bare workspace
// around the rest, the still picture (or everything, while no still picture
// serves), the spread around the moving layers, the snap lines, the selection
// and marquee, the slide numbers and the rulers. Only the pieces that change
// are uploaded again, and only the still picture's part that is not bare
// workspace is drawn, flat colour being cheaper to draw.
struct SpreadCanvasItem::Pieces {
    // A picture, the part of it shown (all when null) and where, in item
    // coordinates; none when null.
    struct Picture {
        QImage image;
        QRectF rect;
        QRect part;
    };
    enum Slot { Workspace, Base, Live, Lines, Marks, Slides, RulerLeft, RulerTop, Slots };
    std::array<Picture, Slots> pictures;
    QList<QRectF> bare;
    QColor bareColor;
    QList<QRectF> lines;
    Still still;
    // The still picture's pixels that are not bare workspace, and the picture
    // they were found in.
    QRect ink;
    qint64 inkOf = 0;
    // What the slide numbers and rulers were painted for.
    struct Overlay {
        View view;
        Surface surface;
        QColor workspace;
        QColor ruler;
        bool rulers = false;
        bool slides = false;
        double pageMm = 0;
        bool operator==(const Overlay&) const = default;
    };
    std::optional<Overlay> overlay;
};

void SpreadCanvasItem::updatePolish()
{
    // Ordered before the scene graph's sync by Qt, out of the thread checker's
    // sight; the marks show it the hand-off.
    handoff::acquire(m_pieces.get());
    capture();
    paintPieces();
    handoff::release(m_pieces.get());
}

void SpreadCanvasItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) refresh();
}

namespace
{
// Shows the picture as the slot's only child, making a texture only for a
// picture the node does not show yet.
void showPicture(QSGNode* slot, const QImage& image, const QRectF& rect, const QRect& part,
                 QQuickWindow* window)
{
    auto* node = static_cast<PictureNode*>(slot->firstChild());
    if (image.isNull() || rect.isEmpty()) {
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
        node->setTexture(texture.get());
        node->texture = std::move(texture);
        node->shown = image.cacheKey();
    }
    node->setRect(rect);
    node->setSourceRect(part.isNull() ? QRectF(image.rect()) : QRectF(part));
    if (!node->parent()) slot->appendChildNode(node);
}

void showRects(QSGNode* slot, const QList<QRectF>& rects, const QColor& color, QQuickWindow* window)
{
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

// The pixels of a picture that are not of the flat colour, as one rectangle.
QRect inkOf(const QImage& image, QRgb flat)
{
    if (image.format() != QImage::Format_RGB32) return image.rect();
    const int w = image.width();
    int top = -1;
    int bottom = -1;
    int left = w;
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < w && row[x] == flat)
            ++x;
        if (x == w) continue;
        int last = w - 1;
        while (row[last] == flat)
            --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, last);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

QSGNode* SpreadCanvasItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    if (!node) {
        node = new QSGNode;
        for (int i = 0; i < Pieces::Slots; ++i)
            node->appendChildNode(new QSGNode);
    }
    handoff::acquire(m_pieces.get());
    const Pieces& k = *m_pieces;
    for (int i = 0; i < Pieces::Slots; ++i) {
        QSGNode* slot = node->childAtIndex(i);
        const Pieces::Picture& picture = k.pictures[i];
        if (i == Pieces::Workspace)
            showRects(slot, k.bare, k.bareColor, window());
        else if (i == Pieces::Lines)
            showRects(slot, k.lines, kSnapColor, window());
        else
            showPicture(slot, picture.image, picture.rect, picture.part, window());
    }
    handoff::release(m_pieces.get());
    return node;
}

void SpreadCanvasItem::paintPieces()
{
    const Scene& s = *m_scene;
    Pieces& k = *m_pieces;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    Surface surface;
    surface.size =
        QSize(int(std::ceil(s.size.width() * dpr)), int(std::ceil(s.size.height() * dpr)));
    surface.format =
        s.workspace.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    surface.toDevice = QTransform::fromScale(dpr, dpr);
    surface.hints =
        int(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRect all(QPoint(), surface.size);
    const auto toItem = [dpr](const QRect& at) {
        return QRectF(QPointF(at.topLeft()) / dpr, QSizeF(at.size()) / dpr);
    };
    const auto place = [&](const QImage& image, const QRect& at) {
        return Pieces::Picture{image, toItem(at), {}};
    };
    // The part at of the whole canvas, painted by paint.
    const auto piece = [&](const QRect& at, bool alpha, const auto& paint) {
        QImage image =
            surface.image(at.size(), alpha ? QImage::Format_ARGB32_Premultiplied : surface.format);
        QPainter p;
        surface.begin(p, image, at.topLeft());
        paint(p);
        p.end();
        return place(image, at);
    };
    auto& pictures = k.pictures;
    for (int i : {Pieces::Live, Pieces::Marks})
        pictures[i] = {};
    k.lines.clear();
    k.bare.clear();
    if (all.isEmpty() || !s.keepsStill()) {
        pictures.fill({});
        k.overlay.reset();
        if (!all.isEmpty())
            pictures[Pieces::Base] =
                piece(all, false, [&](QPainter& p) { s.paintWhole(p, nullptr); });
        return;
    }

    s.renewStill(k.still, surface);
    if (k.inkOf != k.still.image.cacheKey()) {
        k.ink = inkOf(k.still.image, s.workspace.rgb());
        k.inkOf = k.still.image.cacheKey();
    }
    const QRect& ink = k.ink;
    pictures[Pieces::Base] = ink.isEmpty() ? Pieces::Picture{} : place(k.still.image, ink);
    pictures[Pieces::Base].part = ink;
    k.bareColor = s.workspace;
    if (ink.isEmpty()) {
        k.bare << toItem(all);
    } else {
        const int below = ink.bottom() + 1;
        const int beside = ink.right() + 1;
        for (const QRect& bare : {QRect(0, 0, all.width(), ink.top()),
                                  QRect(0, below, all.width(), all.height() - below),
                                  QRect(0, ink.top(), ink.left(), ink.height()),
                                  QRect(beside, ink.top(), all.width() - beside, ink.height())})
            if (!bare.isEmpty()) k.bare << toItem(bare);
    }
    const QRect live = s.liveRect(surface.toDevice, all);
    if (!live.isEmpty())
        pictures[Pieces::Live] =
            piece(live, false, [&](QPainter& p) { s.paintLive(p, live, surface.toDevice); });
    if (s.freeEdit) {
        // The pixels paintSnapLines' one pixel wide lines cover, ends included.
        const View& v = s.view;
        const QRectF area(QPointF(), s.size);
        const auto pixel = [dpr](double at) { return std::floor(at * dpr) / dpr; };
        const auto span = [&](double from, double lengthMm) {
            return std::pair(pixel(from), pixel(from + lengthMm * v.ppm) + 1 / dpr);
        };
        const auto [top, bottom] = span(v.origin.y() - v.bleed * v.ppm, v.height + 2 * v.bleed);
        const auto [left, right] = span(v.origin.x() - v.bleed * v.ppm, v.width + 2 * v.bleed);
        for (double x : s.snapLines.xs) {
            const double at = pixel(x * v.ppm + v.origin.x());
            k.lines << (QRectF(QPointF(at, top), QPointF(at + 1 / dpr, bottom)) & area);
        }
        for (double y : s.snapLines.ys) {
            const double at = pixel(y * v.ppm + v.origin.y());
            k.lines << (QRectF(QPointF(left, at), QPointF(right, at + 1 / dpr)) & area);
        }
        k.lines.removeIf([](const QRectF& r) { return r.isEmpty(); });
    }
    const QRect pointed = s.pointedRect(surface.toDevice) & all;
    if (!pointed.isEmpty())
        pictures[Pieces::Marks] = piece(pointed, true, [&](QPainter& p) { s.paintPointed(p); });

    const Pieces::Overlay overlay{s.view,
                                  surface,
                                  s.workspace,
                                  s.ruler,
                                  s.rulers,
                                  s.carousel() && s.view.across > 1,
                                  s.album.pageWidthMm};
    if (k.overlay == overlay) return;
    k.overlay = overlay;
    for (int i : {Pieces::Slides, Pieces::RulerLeft, Pieces::RulerTop})
        pictures[i] = {};
    const double top = s.view.origin.y() - s.view.bleed * s.view.ppm;
    if (overlay.slides && top >= kSlideLabelPx) {
        const QRect band =
            surface.toDevice.mapRect(QRectF(0, top - kSlideLabelPx, s.size.width(), kSlideLabelPx))
                .toAlignedRect() &
            all;
        if (!band.isEmpty())
            pictures[Pieces::Slides] =
                piece(band, true, [&](QPainter& p) { s.paintSlideNumbers(p); });
    }
    if (s.rulers) {
        // The ticks reach one pixel past the band.
        const auto rulers = [&](QPainter& p) { s.paintRulers(p); };
        const int band = int(std::ceil((kRulerPx + 1) * dpr));
        pictures[Pieces::RulerTop] = piece(QRect(0, 0, all.width(), band) & all, true, rulers);
        pictures[Pieces::RulerLeft] =
            piece(QRect(0, band, band, all.height() - band) & all, true, rulers);
    }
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
    for (const int index : {s.spread, s.shown, s.glideFrom}) {
        if (index < 0 || index >= s.album.spreads.size()) continue;
        for (const AlbumLayer& layer : s.album.spreads.at(index).layers)
            if (!layer.asset.isEmpty() && !images.contains(layer.asset))
                images.insert(layer.asset, c->imageFor(layer.asset, index));
    }
    s.images = std::move(images);
    m_placeholders = 0;
    if (s.spread >= 0 && s.spread < s.album.spreads.size())
        for (const AlbumLayer& layer : s.album.spreads.at(s.spread).layers)
            m_placeholders += hasPhoto(layer) && s.images.value(layer.asset).isNull();
    // A gesture's steps leave the spreads beside alone.
    if (!s.gesture) c->loadAhead();
}

void SpreadCanvasItem::paint(QPainter* painter)
{
    capture();
    m_scene->paintWhole(*painter, m_still.get());
}

void SpreadCanvasItem::Scene::paintWhole(QPainter& p, Still* still) const
{
    if (!hasAlbum) {
        p.fillRect(QRectF(QPointF(), size), workspace);
    } else if (glides()) {
        paintGlide(p);
    } else if (!still || !paintFromStill(p, *still)) {
        paintSpread(p, album, spread);
        paintMarks(p);
        if (rulers) paintRulers(p);
    }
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
    paintSnapLines(p);
    paintPointed(p);
    if (carousel() && view.across > 1) paintSlideNumbers(p);
}

void SpreadCanvasItem::Scene::paintSnapLines(QPainter& p) const
{
    if (!freeEdit) return;
    p.save();
    // Crisp, like the guides under them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    p.setPen(pen(kSnapColor, 1, view.ppm));
    for (double x : snapLines.xs)
        p.drawLine(QPointF(x, -view.bleed), QPointF(x, view.height + view.bleed));
    for (double y : snapLines.ys)
        p.drawLine(QPointF(-view.bleed, y), QPointF(view.width + view.bleed, y));
    p.restore();
}

void SpreadCanvasItem::Scene::paintPointed(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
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
}

QRectF SpreadCanvasItem::Scene::deviceBounds(const QRectF& rect, double rotation,
                                             const QTransform& spreadToDevice, double reachPx) const
{
    QTransform turn;
    const QPointF c = rect.center();
    turn.translate(c.x(), c.y());
    turn.rotate(rotation);
    turn.translate(-c.x(), -c.y());
    const double r = reachPx / view.ppm;
    return (turn * spreadToDevice).mapRect(rect.adjusted(-r, -r, r, r)).adjusted(-2, -2, 2, 2);
}

bool SpreadCanvasItem::Scene::paintFromStill(QPainter& p, Still& still) const
{
    const QPaintDevice* device = p.device();
    if (!keepsStill() || !device || device->devType() != QInternal::Image ||
        device->devicePixelRatio() != 1 || p.hasClipping())
        return false;
    Surface surface;
    surface.toDevice = p.deviceTransform();
    if (surface.toDevice.type() > QTransform::TxScale) return false;
    const QImage& target = *static_cast<const QImage*>(device);
    surface.size = target.size();
    surface.format = target.format();
    surface.dotsPerMeter = QPoint(target.dotsPerMeterX(), target.dotsPerMeterY());
    surface.font = p.font();
    surface.hints = int(p.renderHints());
    renewStill(still, surface);

    p.save();
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), still.image);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect live = liveRect(surface.toDevice, target.rect());
    if (!live.isEmpty()) {
        p.setClipRect(live);
        p.setTransform(surface.toDevice);
        paintLive(p, live, surface.toDevice);
    }
    p.restore();
    paintMarks(p);
    if (rulers) paintRulers(p);
    return true;
}

void SpreadCanvasItem::Scene::renewStill(Still& still, const Surface& surface) const
{
    Still::Key key;
    key.album = album;
    AlbumSpread stays = album.spreads.at(spread);
    stays.layers.removeIf([this](const AlbumLayer& layer) { return moves(layer); });
    for (const AlbumLayer& layer : stays.layers)
        if (!layer.asset.isEmpty()) key.images << images.value(layer.asset).cacheKey();
    key.album.spreads = {stays};
    key.view = view;
    key.surface = surface;
    key.workspace = workspace;
    key.guides = {double(guides.bleed), double(guides.safeArea), double(guides.fold),
                  double(guides.grid), guides.gridStepMm};
    if (!still.image.isNull() && key == still.key) return;
    QImage image = surface.image(surface.size, surface.format);
    QPainter q;
    surface.begin(q, image);
    paintSpread(q, key.album, 0);
    q.end();
    still.image = std::move(image);
    still.key = std::move(key);
}

QRect SpreadCanvasItem::Scene::liveRect(const QTransform& toDevice, const QRect& area) const
{
    const QTransform to = spreadTo(toDevice);
    QRectF around;
    for (const AlbumLayer& layer : album.spreads.at(spread).layers)
        if (moves(layer)) around |= deviceBounds(layer.rect, layer.rotation, to);
    return around.toAlignedRect() & area;
}

void SpreadCanvasItem::Scene::paintLive(QPainter& p, const QRect& live,
                                        const QTransform& toDevice) const
{
    const QTransform to = spreadTo(toDevice);
    Album near = album;
    AlbumSpread there = album.spreads.at(spread);
    there.layers.removeIf([&](const AlbumLayer& layer) {
        return !deviceBounds(layer.rect, layer.rotation, to).intersects(QRectF(live));
    });
    near.spreads = {there};
    paintSpread(p, near, 0);
}

QRect SpreadCanvasItem::Scene::pointedRect(const QTransform& toDevice) const
{
    // Handles, the turning knob and the widest pen around a marked layer.
    constexpr double kReachPx = kRotationStemPx + kHandlePx + 4;
    QRectF around;
    if (!marquee.isEmpty()) around |= toDevice.mapRect(marquee).adjusted(-2, -2, 2, 2);
    if (spread >= 0 && spread < album.spreads.size()) {
        const QTransform to = spreadTo(toDevice);
        const QList<AlbumLayer>& layers = album.spreads.at(spread).layers;
        for (const AlbumLayer& layer : layers)
            if (selection.contains(layer.id) || (!dropTarget.isEmpty() && layer.id == dropTarget))
                around |= deviceBounds(layer.rect, layer.rotation, to, kReachPx);
        if (freeEdit && selection.size() > 1)
            around |= deviceBounds(albumops::boundsOf(layers, selection), 0, to, kReachPx);
    }
    return around.toAlignedRect();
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
