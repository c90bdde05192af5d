/*
 * Draws one album spread with its guides, selection, snap lines and rulers, either at once into a
 * painter or as separate pictures that are kept from call to call. Both ways rest on a still
 * picture of the spread without its moving layers, compared by a key and repainted only when that
 * key changes; the area around the moving layers is then painted over it. Measures pass through
 * three systems: millimetres on the spread, item pixels by way of the view's origin and ppm, and
 * device pixels by way of a surface's transform. The still must be renewed before its ink is
 * measured or the live area is laid over it.
 */
#include "spreadpainter.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brevo
{

using namespace spreadcanvas;

namespace
{
// Room the slide numbers need above the bleed, in item pixels. With less than this they are left
// out, both by paintSlideNumbers and by paintPieces.
constexpr double kSlideLabelPx = 22;
const QColor kAmber(242, 194, 0);

// The painter turned into the layer's own frame: rotation about its centre.
void turnInto(QPainter& painter, const AlbumLayer& layer)
{
    // The translations bracket the rotation, so after this call the layer's upright rect can be
    // drawn as it stands and lands turned. Callers save and restore the painter around it.
    const QPointF c = layer.rect.center();
    painter.translate(c);
    painter.rotate(layer.rotation);
    painter.translate(-c);
}

// A pen for a painter already scaled by ppm, which must not be zero. The width is given in item
// pixels: 4 px at 2 px per mm becomes 2 mm, which the scale turns back into 4 px.
QPen pen(const QColor& color, double widthPx, double ppm, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(color, widthPx / ppm, style);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// Expects a painter scaled to millimetres and leaves its pen and white brush set on return.
void paintHandles(QPainter& painter, const QRectF& r, const QColor& accent, double ppm)
{
    painter.setPen(pen(accent, 1, ppm));
    painter.setBrush(Qt::white);
    const double s = kHandlePx / ppm;
    for (const QPointF& p : handlePoints(r))
        painter.drawRect(QRectF(p.x() - s / 2, p.y() - s / 2, s, s));
}

// The pixels of a picture that are not of the flat colour, as one rectangle.
QRect inkOf(const QImage& image, QRgb flat)
{
    // Only RGB32 rows can be compared with an opaque colour pixel by pixel. A picture of another
    // format counts as ink throughout.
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
        // Needs no lower bound: the row holds a pixel of another colour at x, so the scan stops
        // there at the latest. With such pixels at 3 and 7, x is 3 and last is 7.
        while (row[last] == flat)
            --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, last);
    }
    // The corners of a QRect made from two points are both inside it, so no one is added. A
    // picture of flat colour alone gives an empty rectangle.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

// What a picture is painted on: its pixels and the painter's settings, which a
// kept picture shares with the paint it stands in for.
struct SpreadSurface {
    QSize size;
    QImage::Format format = QImage::Format_RGB32;
    QPoint dotsPerMeter;
    QTransform toDevice;
    QFont font;
    int hints = 0;
    // Part of the still's key and of the overlay's, so a setting that changes pixels has to be a
    // member here, or old pictures would be taken for current ones.
    bool operator==(const SpreadSurface&) const = default;

    // A blank picture of this kind, transparent where it has an alpha channel.
    QImage image(const QSize& pixels, QImage::Format kind) const
    {
        QImage made(pixels, kind);
        if (!dotsPerMeter.isNull()) {
            made.setDotsPerMeterX(dotsPerMeter.x());
            made.setDotsPerMeterY(dotsPerMeter.y());
        }
        // The pixels of a new QImage are undefined until they are filled.
        made.fill(Qt::transparent);
        return made;
    }
    // Starts painter on a picture of the part at corner of the whole surface.
    void begin(QPainter& painter, QImage& picture, const QPoint& corner = {}) const
    {
        // The painter stays active on the picture; the caller ends it before using the image.
        painter.begin(&picture);
        painter.setRenderHints(QPainter::RenderHints(hints));
        painter.setFont(font);
        // The shift comes after toDevice and so counts in device pixels. At a scale of 2 with the
        // corner at (80, 40), item point (50, 30) goes to (100, 60) and lands on (20, 20) of the
        // picture.
        painter.setTransform(toDevice * QTransform::fromTranslate(-corner.x(), -corner.y()));
    }
};

// A picture of the canvas without the layers the running gesture moves (all
// of them when none runs), so that a gesture step repaints only around them.
struct SpreadStill {
    // Everything the still picture is painted from. Equal keys mean the image can be used again,
    // so whatever paintSpread comes to depend on must be added here.
    struct Key {
        Album album; // with the current spread alone, less the moving layers
        SpreadView view;
        SpreadSurface surface;
        QColor workspace;
        std::array<double, 5> guides{};
        // Cache keys of the staying layers' photographs in layer order, -1 for an unreadable one.
        // A picture that is loaded or replaced thus changes the key though the album did not.
        QList<qint64> images;
        bool operator==(const Key&) const = default;
    };
    Key key;
    QImage image;
};

// What outlasts a paint. Whole paints and pieces have a still each, because their surfaces can
// differ and a shared one would then be repainted at each change between them.
struct SpreadPainter::Kept {
    // The still picture of whole paints.
    SpreadStill whole;
    // The still picture of the pieces, its pixels that are not bare
    // workspace, and the picture they were found in.
    SpreadStill still;
    QRect ink;
    // Cache key of the image that ink was measured on.
    qint64 inkOf = 0;
    // What the slide numbers and rulers were painted for.
    struct Overlay {
        SpreadView view;
        SpreadSurface surface;
        QColor workspace;
        QColor ruler;
        bool rulers = false;
        bool slides = false;
        double pageMm = 0;
        bool operator==(const Overlay&) const = default;
    };
    // Empty when the kept slide number and ruler pictures can't be relied on, which makes the next
    // paintPieces paint them again.
    std::optional<Overlay> overlay;
};

SpreadPainter::SpreadPainter() : m_kept(std::make_unique<Kept>()) {}

// Stands here because std::unique_ptr can delete a Kept only where that type is complete.
SpreadPainter::~SpreadPainter() = default;

void SpreadPainter::paint(QPainter& painter)
{
    m_scene.paintWhole(painter, &m_kept->whole);
}

// Renews m_pieces for the current scene at dpr device pixels per item pixel. The base, live area,
// lines and marks are set anew at each call; slide numbers and rulers keep their pictures while
// their Overlay record stays equal.
void SpreadPainter::paintPieces(double dpr)
{
    const SpreadScene& s = m_scene;
    SpreadPieces& k = m_pieces;
    Kept& kept = *m_kept;
    SpreadSurface surface;
    // Rounded up so that a fractional edge is still covered: 100.5 wide at 1.5 is 150.75, which
    // gives 151 pixels.
    surface.size =
        QSize(int(std::ceil(s.size.width() * dpr)), int(std::ceil(s.size.height() * dpr)));
    // An opaque workspace needs no alpha channel, and RGB32 is also the format in which inkOf can
    // tell bare workspace from ink.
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
        return SpreadPieces::Picture{image, toItem(at), {}};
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
    // These two may have nothing to show this time and are set below only if they do, so the last
    // call's pictures must go first.
    for (int i : {SpreadPieces::Live, SpreadPieces::Marks})
        pictures[i] = {};
    k.lines.clear();
    k.bare.clear();
    // Without a still the canvas is one base picture, rulers and marks included. The other pieces
    // are emptied so that nothing shows twice, and the overlay record is dropped because its
    // pictures went with them.
    if (all.isEmpty() || !s.keepsStill()) {
        pictures.fill({});
        kept.overlay.reset();
        if (!all.isEmpty())
            pictures[SpreadPieces::Base] =
                piece(all, false, [&](QPainter& p) { s.paintWhole(p, nullptr); });
        return;
    }

    s.renewStill(kept.still, surface);
    // The scan reads the whole picture, so it runs only when renewStill has made a new image.
    if (kept.inkOf != kept.still.image.cacheKey()) {
        kept.ink = inkOf(kept.still.image, s.workspace.rgb());
        kept.inkOf = kept.still.image.cacheKey();
    }
    const QRect& ink = kept.ink;
    pictures[SpreadPieces::Base] =
        ink.isEmpty() ? SpreadPieces::Picture{} : place(kept.still.image, ink);
    // The base keeps the full still image and names the part to show, so nothing is cropped or
    // copied.
    pictures[SpreadPieces::Base].part = ink;
    k.bareColor = s.workspace;
    if (ink.isEmpty()) {
        k.bare << toItem(all);
    } else {
        // QRect's bottom and right are the last pixels inside, hence the one added. Ink of 100 by
        // 50 at (10, 20) in a 200 by 100 canvas leaves 200x20 above, 200x30 from row 70, 10x50 to
        // the left and 90x50 from column 110, with no overlap.
        const int below = ink.bottom() + 1;
        const int beside = ink.right() + 1;
        for (const QRect& bare : {QRect(0, 0, all.width(), ink.top()),
                                  QRect(0, below, all.width(), all.height() - below),
                                  QRect(0, ink.top(), ink.left(), ink.height()),
                                  QRect(beside, ink.top(), all.width() - beside, ink.height())})
            if (!bare.isEmpty()) k.bare << toItem(bare);
    }
    // Painted on the workspace colour in the still's own format, with the staying layers that
    // reach into it, so this piece replaces what the base shows there.
    const QRect live = s.liveRect(surface.toDevice, all);
    if (!live.isEmpty())
        pictures[SpreadPieces::Live] =
            piece(live, false, [&](QPainter& p) { s.paintLive(p, live, surface.toDevice); });
    if (s.freeEdit) {
        // The pixels paintSnapLines' one pixel wide lines cover, ends included.
        const SpreadView& v = s.view;
        const QRectF area(QPointF(), s.size);
        // Start of the device pixel a position falls in, in item units: 10.3 at dpr 2 is 20.6,
        // floored to 20, so 10.
        const auto pixel = [dpr](double at) { return std::floor(at * dpr) / dpr; };
        const auto span = [&](double from, double lengthMm) {
            return std::pair(pixel(from), pixel(from + lengthMm * v.ppm) + 1 / dpr);
        };
        const auto [top, bottom] = span(v.origin.y() - v.bleed * v.ppm, v.height + 2 * v.bleed);
        const auto [left, right] = span(v.origin.x() - v.bleed * v.ppm, v.width + 2 * v.bleed);
        for (double x : s.snapLines.xs) {
            const double at = pixel(x * v.ppm + v.origin.x());
            // Cut to the item. A line wholly outside becomes empty and is removed below.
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
        pictures[SpreadPieces::Marks] =
            piece(pointed, true, [&](QPainter& p) { s.paintPointed(p); });

    // Whatever the slide numbers and rulers are drawn from belongs in this record, or a change to
    // it would leave old pictures standing.
    const Kept::Overlay overlay{s.view,
                                surface,
                                s.workspace,
                                s.ruler,
                                s.rulers,
                                s.carousel() && s.view.across > 1,
                                s.album.pageWidthMm};
    // Leaves the function while the kept pictures still hold, so work needed at each call must
    // come before this line.
    if (kept.overlay == overlay) return;
    kept.overlay = overlay;
    // Emptied first because the numbers or rulers may have been switched off or lost their room
    // since.
    for (int i : {SpreadPieces::Slides, SpreadPieces::RulerLeft, SpreadPieces::RulerTop})
        pictures[i] = {};
    const double top = s.view.origin.y() - s.view.bleed * s.view.ppm;
    if (overlay.slides && top >= kSlideLabelPx) {
        const QRect band =
            surface.toDevice.mapRect(QRectF(0, top - kSlideLabelPx, s.size.width(), kSlideLabelPx))
                .toAlignedRect() &
            all;
        if (!band.isEmpty())
            pictures[SpreadPieces::Slides] =
                piece(band, true, [&](QPainter& p) { s.paintSlideNumbers(p); });
    }
    if (s.rulers) {
        // The ticks reach one pixel past the band.
        const auto rulers = [&](QPainter& p) { s.paintRulers(p); };
        // The top piece takes the corner where the rulers meet and the left one starts below it.
        // Both run the same painting, cut by the bounds of their picture.
        const int band = int(std::ceil((kRulerPx + 1) * dpr));
        pictures[SpreadPieces::RulerTop] =
            piece(QRect(0, 0, all.width(), band) & all, true, rulers);
        pictures[SpreadPieces::RulerLeft] =
            piece(QRect(0, band, band, all.height() - band) & all, true, rulers);
    }
}

// Paints by the first case that fits: no album, a running glide, the still, or everything
// directly. paintFromStill returns false before it has drawn anything, so the direct painting
// starts afresh. A glide shows no marks or rulers.
void SpreadScene::paintWhole(QPainter& p, SpreadStill* still) const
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

// Fills the whole item before drawing, so a caller that wants only part of it limits the painter
// by a clip or a small picture. The index counts within shown, which may be a cut down copy of the
// album.
void SpreadScene::paintSpread(QPainter& p, const Album& shown, int index) const
{
    p.fillRect(QRectF(QPointF(), size), workspace);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    // A soft shadow of six stacked rectangles, shifted 6 px down. They reach from 3 px at alpha 22
    // to 18 px at alpha 7 beyond the spread, and where they overlap near its edge the tone adds
    // up.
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
    // Comes after the spread, to cover the empty frames, and before the guides, which stay visible
    // on top.
    paintUnreadable(p, shown, index);
    spreadrender::paintGuides(p, shown, guides, view.ppm);
    p.restore();
}

void SpreadScene::paintUnreadable(QPainter& p, const Album& shown, int index) const
{
    if (unreadable.isEmpty() || index < 0 || index >= shown.spreads.size()) return;
    const double u = 1 / view.ppm;
    for (const AlbumLayer& layer : shown.spreads.at(index).layers) {
        if (!hasPhoto(layer) || !unreadable.contains(layer.asset)) continue;
        p.save();
        // The origin stays at the layer's centre here, so r is laid out around zero.
        p.translate(layer.rect.center());
        p.rotate(layer.rotation);
        const QRectF r(-layer.rect.width() / 2, -layer.rect.height() / 2, layer.rect.width(),
                       layer.rect.height());
        p.fillRect(r, QColor(kUnreadableColor.red(), kUnreadableColor.green(),
                             kUnreadableColor.blue(), 150));
        QPen edge(kUnreadableColor, 2 * u);
        p.setPen(edge);
        p.setBrush(Qt::NoBrush);
        // Moved in by one pixel, half the pen, so the outer edge of the line meets the frame's
        // edge.
        p.drawRect(r.adjusted(u, u, -u, -u));
        // The words of the export check, in type that stays readable at any zoom.
        QFont font;
        font.setPixelSize(12);
        font.setBold(true);
        // Undoes the millimetre scale so that the font's 12 pixels are item pixels. At 4 px per mm
        // u is 0.25, and a frame 50 mm wide makes a box of 200 units.
        p.scale(u, u);
        p.setFont(font);
        p.setPen(Qt::white);
        const QRectF box(r.topLeft() / u, r.size() / u);
        p.drawText(box.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("Cannot be read: prints empty"));
        p.restore();
    }
}

void SpreadScene::paintGlide(QPainter& p) const
{
    p.fillRect(QRectF(QPointF(), size), workspace);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    const double t = transition;
    const QPointF centre(view.width / 2, view.height / 2);
    const double shift = 0.085 * view.width;
    // Eases out and is complete at t = 0.625. At t = 0.25 it is 1 - 0.6^3 = 0.784, so the leaving
    // spread has faded to 0.216 while the entering one is at 0.3375.
    const double e = 1 - std::pow(1 - std::min(1.0, 1.6 * t), 3);
    struct Pane {
        int index;
        double dx, scale, opacity;
    };
    // The first pane leaves against the glide's direction and shrinks a little; the second enters
    // from the other side and settles at t = 1 with no offset, scale 1 and full opacity.
    const Pane panes[2] = {{glideFrom, -glideDirection * shift * e, 1 - 0.04 * e, 1 - e},
                           {shown, glideDirection * shift * 1.4 * (1 - t), 1 + 0.035 * (1 - t),
                            std::min(1.0, 1.35 * t)}};
    for (const Pane& pane : panes) {
        // A missing spread on either side, such as a glideFrom of -1, is passed over.
        if (pane.index < 0 || pane.index >= album.spreads.size() || pane.opacity <= 0.003) continue;
        p.save();
        p.setOpacity(std::clamp(pane.opacity, 0.0, 1.0));
        p.translate(centre + QPointF(pane.dx, 0));
        p.scale(pane.scale, pane.scale);
        p.translate(-centre);
        // The scale handed on includes the pane's own, so it matches the pixels per millimetre
        // really drawn.
        spreadrender::paint(p, album, pane.index, source(), pane.scale * view.ppm, true);
        p.restore();
    }
    p.restore();
}

void SpreadScene::paintMarks(QPainter& p) const
{
    paintSnapLines(p);
    paintPointed(p);
    if (carousel() && view.across > 1) paintSlideNumbers(p);
}

void SpreadScene::paintSnapLines(QPainter& p) const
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

void SpreadScene::paintPointed(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(view.origin);
    p.scale(view.ppm, view.ppm);
    paintSelection(p);
    p.restore();

    // The marquee is held in item pixels, unlike the selection, so it is drawn after the spread's
    // transform is restored.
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

// Upright device rectangle around a turned one, widened by reachPx item pixels and then by two
// device pixels a side. With no reach, 100 by 50 mm turned by 90 degrees at 4 device pixels per mm
// gives 200 by 400, so 204 by 404.
QRectF SpreadScene::deviceBounds(const QRectF& rect, double rotation,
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

bool SpreadScene::paintFromStill(QPainter& p, SpreadStill& still) const
{
    const QPaintDevice* device = p.device();
    // The still is copied over the target pixel for pixel, which needs an image at ratio 1 with no
    // clip. The device type also makes the cast to QImage below valid.
    if (!keepsStill() || !device || device->devType() != QInternal::Image ||
        device->devicePixelRatio() != 1 || p.hasClipping())
        return false;
    SpreadSurface surface;
    surface.toDevice = p.deviceTransform();
    // Only shifts and scaling are taken; a turned or sheared painter goes the direct way.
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
    // Source mode replaces the target's pixels, alpha included, instead of blending with what was
    // there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), still.image);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect live = liveRect(surface.toDevice, target.rect());
    if (!live.isEmpty()) {
        // The clip is set while the painter is in device pixels, as live is. It keeps paintLive's
        // fill of the whole item from wiping the still.
        p.setClipRect(live);
        p.setTransform(surface.toDevice);
        paintLive(p, live, surface.toDevice);
    }
    p.restore();
    paintMarks(p);
    if (rulers) paintRulers(p);
    return true;
}

// Brings still up to date for surface. Taking up or dropping a layer changes the key and costs one
// repaint; the steps between leave it equal, since the moving layers are not in it. Callers ask
// keepsStill first, and spread must be a valid index.
void SpreadScene::renewStill(SpreadStill& still, const SpreadSurface& surface) const
{
    SpreadStill::Key key;
    key.album = album;
    AlbumSpread stays = album.spreads.at(spread);
    stays.layers.removeIf([this](const AlbumLayer& layer) { return moves(layer); });
    for (const AlbumLayer& layer : stays.layers)
        if (!layer.asset.isEmpty())
            key.images << (unreadable.contains(layer.asset) ? -1
                                                             : images.value(layer.asset).cacheKey());
    // The spread stands alone in the key, so edits to other spreads don't renew the still, and it
    // is painted below as index 0.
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

// Device pixels around the layers in motion, within area; empty when none moves.
QRect SpreadScene::liveRect(const QTransform& toDevice, const QRect& area) const
{
    const QTransform to = spreadTo(toDevice);
    QRectF around;
    for (const AlbumLayer& layer : album.spreads.at(spread).layers)
        if (moves(layer)) around |= deviceBounds(layer.rect, layer.rotation, to);
    return around.toAlignedRect() & area;
}

void SpreadScene::paintLive(QPainter& p, const QRect& live, const QTransform& toDevice) const
{
    const QTransform to = spreadTo(toDevice);
    Album near = album;
    AlbumSpread there = album.spreads.at(spread);
    // Layers are kept by whether they touch live, not by whether they move, and in their order, so
    // those above and below a moving layer are stacked as in a full paint.
    there.layers.removeIf([&](const AlbumLayer& layer) {
        return !deviceBounds(layer.rect, layer.rotation, to).intersects(QRectF(live));
    });
    near.spreads = {there};
    paintSpread(p, near, 0);
}

// Must enclose all that paintPointed draws, as the marks picture is cut to it: a mark reaching
// farther needs a larger kReachPx.
QRect SpreadScene::pointedRect(const QTransform& toDevice) const
{
    // Handles, the turning knob and the widest pen around a marked layer.
    constexpr double kReachPx = kRotationStemPx + kHandlePx + 4;
    QRectF around;
    // The marquee is in item pixels and goes through toDevice alone, while layers need the
    // spread's transform as well.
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

// Expects the painter scaled to millimetres. Layout mode gets plain amber frames without handles;
// free edit gets turned outlines, with handles on a single layer or on the box around several.
void SpreadScene::paintSelection(QPainter& p) const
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
            // Half the 3 px pen, so that a selected frame's line lies inside the frame.
            const double inset = 1.5 * px;
            p.drawRect(layer.rect.adjusted(inset, inset, -inset, -inset));
        }
        return;
    }

    // A pass of its own before the selection, so that selection outlines and handles lie over the
    // target's dashes.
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
            // Up in the layer's turned frame, so the knob follows the rotation. Stem and knob use
            // the pen and white brush that paintHandles left set.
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

void SpreadScene::paintSlideNumbers(QPainter& p) const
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
        // Only 18 of the strip's 22 pixels, which leaves a gap of 4 above the bleed. With 100 mm
        // pages at 2 px per mm and the origin at 40, the third number's box starts at 440.
        const QRectF box(view.origin.x() + i * pageMm * view.ppm, top - kSlideLabelPx,
                         pageMm * view.ppm, 18);
        if (box.right() < 0 || box.left() > size.width()) continue;
        p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
    p.restore();
}

void SpreadScene::paintRulers(QPainter& p) const
{
    const SpreadView& v = view;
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

    // The smallest step whose labels stand at least 44 px apart, or 500 mm when none does. At 3 px
    // per mm 10 gives 30 px and 20 gives 60, so labels come every 20 mm and ticks every 4.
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
        // The last minor tick at or before the item's edge. With the origin at 100, 3 px per mm
        // and ticks every 4 mm, -33.3 mm goes down to -36, which lies at -8 px.
        const double start = std::floor((-origin / v.ppm) / minor) * minor;
        for (int i = 0;; ++i) {
            // Multiplied from the start each time, so rounding errors don't add up along the
            // ruler.
            const double value = start + i * minor;
            const double at = value * v.ppm + origin;
            if (at > extent) break;
            if (at < kRulerPx) continue;
            // The remainder to the nearest multiple is close to zero on either side of it, so a
            // value just short of a step through rounding still counts as major.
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
    // Painted last, over whatever labels reach into the corner.
    p.fillRect(QRectF(0, 0, kRulerPx, kRulerPx), band);
    p.drawText(QRectF(0, 0, kRulerPx, kRulerPx), Qt::AlignCenter, QStringLiteral("mm"));
    p.restore();
}

} // namespace brevo
