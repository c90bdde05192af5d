/*
 * Paints a spread in millimetres onto a painter the caller has already scaled: the background
 * first, then the layers in list order, so later ones cover earlier ones. Each layer is drawn
 * unrotated in its own rectangle, as the painter has been turned about the layer's centre
 * beforehand. Pictures are asked for through the source at a size that follows from the scale, and
 * frames and shapes share one outline for filling, clipping and border.
 */
#include "albumops.h"
#include "spreadrender.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QTransform>

#include <climits>
#include <cmath>

namespace brevo::spreadrender
{

namespace
{
// Points to millimetres for a font of 100 pixels: fontSize x 25.4 / 72 / 100.
constexpr double kPointsPerMmAt100Px = 0.35277777777777775 / 100;

QColor colourOr(const QString& text, const QColor& fallback)
{
    const QColor c = QColor::fromString(text);
    return c.isValid() ? c : fallback;
}

QPainterPath outlineOf(const AlbumLayer& layer)
{
    QPainterPath path;
    const QRectF& r = layer.rect;
    if (layer.kind == AlbumLayer::Shape && layer.shape == QLatin1String("ellipse")) {
        path.addEllipse(r);
    } else if (layer.cornerRadius > 0) {
        // Half the shorter side is the most a corner can take: radius 15 on a 40 x 20 layer
        // becomes 10.
        const double radius = std::min({layer.cornerRadius, r.width() / 2, r.height() / 2});
        path.addRoundedRect(r, radius, radius, Qt::AbsoluteSize);
    } else {
        path.addRect(r);
    }
    return path;
}

void paintBorder(QPainter& p, const AlbumLayer& layer, const QPainterPath& outline)
{
    if (!(layer.borderWidth > 0)) return;
    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    // Twice as wide, clipped to the outline: the visible half lies inside the layer.
    p.setPen(QPen(colourOr(layer.borderColor, Qt::white), 2 * layer.borderWidth, Qt::SolidLine,
                  Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();
}

int requestEdge(const QSizeF& box, double pixelsPerMm, double imageScale)
{
    // Asks for half as many pixels again as the longer side covers: a 100 x 80 mm box at 4 pixels
    // per mm and image scale 1 gives 600.
    const double edge =
        std::ceil(std::max(box.width(), box.height()) * pixelsPerMm * imageScale * 1.5);
    // Absurd layers or scales must not overflow the request.
    if (!(edge > 0)) return 0;
    return edge >= double(INT_MAX) ? INT_MAX : int(edge);
}

void paintFrame(QPainter& p, const AlbumLayer& layer, const ImageSource& source, double pixelsPerMm,
                bool placeholders)
{
    const QPainterPath outline = outlineOf(layer);
    const QRectF& r = layer.rect;
    QImage image;
    // The picture is fitted to this box rather than to the layer, so that it can be turned inside
    // the frame.
    const QSizeF box = albumops::coveringBox(r.size(), layer.imageAngle);
    if (!layer.asset.isEmpty() && source)
        image = source(layer.asset, requestEdge(box, pixelsPerMm, layer.imageScale));
    if (!image.isNull()) {
        const QRectF part = albumops::visibleImageRect(
            image.size(), box, layer.imageScale, layer.imageOffset.x(), layer.imageOffset.y());
        p.save();
        // Set before the turn below, so the frame stays upright while the picture rotates within
        // it, and whatever of the box reaches past the outline is cut off.
        p.setClipPath(outline, Qt::IntersectClip);
        if (layer.imageAngle != 0) {
            p.translate(r.center());
            p.rotate(layer.imageAngle);
            p.drawImage(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()),
                        image, part);
        } else {
            p.drawImage(r, image, part);
        }
        p.restore();
    } else if (placeholders) {
        p.save();
        p.setClipPath(outline, Qt::IntersectClip);
        p.fillPath(outline, QColor(128, 128, 128, 60));
        // A cosmetic pen of width 0 stays one pixel wide, though the painter is scaled to
        // millimetres.
        QPen diagonal(QColor(128, 128, 128, 160), 0);
        diagonal.setCosmetic(true);
        p.setPen(diagonal);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
        p.restore();
        // Drawn after the restore, since the clip would cut off the part of the line outside the
        // outline. The pen and brush set here last until paint restores the painter.
        QPen edge(QColor(128, 128, 128, 200), 0);
        edge.setCosmetic(true);
        p.setPen(edge);
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }
    paintBorder(p, layer, outline);
}

void paintShape(QPainter& p, const AlbumLayer& layer)
{
    const QPainterPath outline = outlineOf(layer);
    p.fillPath(outline, colourOr(layer.fill, QColor(0xc0, 0xc0, 0xc0)));
    paintBorder(p, layer, outline);
}

void paintText(QPainter& p, const AlbumLayer& layer)
{
    // Millimetres per font pixel. At 12 points s is about 0.0423, so the 100 pixel font comes out
    // 4.23 mm high, which is 12 points. The layout depends on the font size and the box, not on
    // pixelsPerMm.
    const double s = layer.fontSize * kPointsPerMmAt100Px;
    if (layer.text.isEmpty()) return;
    QFont font;
    if (!layer.font.isEmpty()) font.setFamily(layer.font);
    font.setPixelSize(100);
    font.setWeight(layer.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(layer.italic);
    font.setHintingPreference(QFont::PreferNoHinting);

    // Any align value other than "right" and "center" falls back to left.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    if (layer.align == QLatin1String("right"))
        alignment = Qt::AlignRight | Qt::AlignTop;
    else if (layer.align == QLatin1String("center"))
        alignment = Qt::AlignHCenter | Qt::AlignTop;
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WordWrap);

    const QRectF& r = layer.rect;
    p.save();
    // Set while the units are still millimetres; text that runs past the box is cut off.
    p.setClipRect(r, Qt::IntersectClip);
    p.translate(r.topLeft());
    p.scale(s, s);
    p.setFont(font);
    p.setPen(colourOr(layer.color, Qt::black));
    // The painter now works in font pixels, so the box is divided by s: 100 mm at 12 points is
    // about 2362 wide.
    p.drawText(QRectF(0, 0, r.width() / s, r.height() / s), layer.text, option);
    p.restore();
}
} // namespace

void paint(QPainter& painter, const Album& album, int spreadIndex, const ImageSource& source,
           double pixelsPerMm, bool placeholders)
{
    // An index outside the album paints nothing, not even the background.
    if (spreadIndex < 0 || spreadIndex >= album.spreads.size()) return;
    const AlbumSpread& spread = album.spreads[spreadIndex];
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double b = album.bleedMm;
    const double width = albumops::pagesAcross(album) * album.pageWidthMm;
    painter.fillRect(QRectF(-b, -b, width + 2 * b, album.pageHeightMm + 2 * b),
                     colourOr(spread.background, Qt::white));
    // A layer wholly off the device (another slide of a carousel) is neither
    // painted nor has its photograph asked for.
    const QPaintDevice* target = painter.device();
    const QRectF device = target ? QRectF(0, 0, target->width(), target->height()) : QRectF();
    for (const AlbumLayer& layer : spread.layers) {
        // The same turn as the one given to the painter below, needed here to find where the layer
        // lands; the two must stay alike.
        QTransform turn;
        if (layer.rotation != 0) {
            const QPointF c = layer.rect.center();
            turn.translate(c.x(), c.y());
            turn.rotate(layer.rotation);
            turn.translate(-c.x(), -c.y());
        }
        // The turn applies first, then the painter's own mapping to device pixels. The bounding
        // box is grown by 2 pixels, so a layer just touching the edge is still painted. An empty
        // device rectangle switches the test off.
        if (!device.isEmpty() &&
            !device.intersects(
                (turn * painter.combinedTransform()).mapRect(layer.rect).adjusted(-2, -2, 2, 2)))
            continue;
        // setOpacity replaces the value instead of multiplying it, so the caller's is worked in:
        // 0.5 on entry and a layer at 0.5 give 0.25.
        const double entry = painter.opacity();
        painter.save();
        painter.setOpacity(entry * layer.opacity);
        if (layer.rotation != 0) {
            const QPointF c = layer.rect.center();
            painter.translate(c);
            painter.rotate(layer.rotation);
            painter.translate(-c);
        }
        switch (layer.kind) {
        case AlbumLayer::Frame:
            paintFrame(painter, layer, source, pixelsPerMm, placeholders);
            break;
        case AlbumLayer::Text:
            paintText(painter, layer);
            break;
        case AlbumLayer::Shape:
            paintShape(painter, layer);
            break;
        }
        painter.restore();
    }
}

} // namespace brevo::spreadrender
