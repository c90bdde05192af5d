// Face part masks drawn from a face's landmarks as antialiased vector shapes.
#include "people.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <functional>
#include <limits>

namespace brevo::people
{

namespace
{

// Landmarks are fractions of the picture's width and height: x 0.5 in a picture 640 wide becomes
// 320. Order and number of points are kept, so the counts tested in drawParts are those of the
// landmarks.
QPolygonF inPixels(const QList<QPointF>& points, QSize size)
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const QPointF& p : points)
        polygon.append(QPointF(p.x() * size.width(), p.y() * size.height()));
    return polygon;
}

QPen roundPen(Qt::GlobalColor colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// steps runs before this returns, so callers may capture their locals by reference. It starts with
// no pen: shapes have no outline unless steps sets one. A part already under the key is replaced.
void drawPart(QMap<QString, QImage>& parts, const QString& key, QSize size,
              const std::function<void(QPainter&)>& steps)
{
    QImage picture(size, QImage::Format_Grayscale8);
    // A new QImage's memory is not initialised; what steps leaves untouched must read as 0.
    picture.fill(0);
    {
        // The painter's scope ends before the insert, so painting is finished when the map takes
        // the picture.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        steps(painter);
    }
    parts.insert(key, picture);
}

// The jaw line closed over the forehead by an arc whose middle rises above the
// brows by a share of the brow-to-chin height; the box's ellipse without a jaw line.
QPainterPath skinOutline(const Face& face, const QPolygonF& contour, const QPolygonF& leftBrow,
                         const QPolygonF& rightBrow, QSize size)
{
    QPainterPath outline;
    if (contour.size() <= 4) {
        outline.addEllipse(QRectF(face.box.x() * size.width(), face.box.y() * size.height(),
                                  face.box.width() * size.width(),
                                  face.box.height() * size.height()));
        return outline;
    }
    double browY = (face.box.y() + 0.33 * face.box.height()) * size.height();
    if (!leftBrow.isEmpty() || !rightBrow.isEmpty()) {
        // y grows downwards, so the smallest y of either brow is the highest point; one brow is
        // enough.
        browY = std::numeric_limits<double>::max();
        for (const QPolygonF* brow : {&leftBrow, &rightBrow})
            for (const QPointF& p : *brow)
                browY = std::min(browY, p.y());
    }
    double chinY = contour.first().y();
    for (const QPointF& p : contour)
        chinY = std::max(chinY, p.y());
    // With brows at 200 and chin at 400 the top is 200 - 0.42 * 200 = 116. The floor of 1 keeps it
    // above the brows even when the chin is not below them.
    const double topY = browY - 0.42 * std::max(1.0, chinY - browY);
    const QPointF first = contour.first(), last = contour.last();
    // A cubic's middle is an eighth of each end plus three eighths of each control point, solved
    // here for the controls' shared height. Ends at 220 and a top of 116 give (116 - 55) / 0.75,
    // about 81.
    const double ctrlY = (topY - 0.125 * (last.y() + first.y())) / 0.75;
    outline.moveTo(first);
    for (qsizetype i = 1; i < contour.size(); ++i)
        outline.lineTo(contour[i]);
    outline.cubicTo(QPointF(last.x(), ctrlY), QPointF(first.x(), ctrlY), first);
    outline.closeSubpath();
    return outline;
}

} // namespace

// An empty size leaves parts untouched. Skin is drawn for any other size; the rest only when their
// landmarks suffice, and a key not drawn keeps what the map held.
void drawParts(const Face& face, QSize size, QMap<QString, QImage>& parts)
{
    if (size.isEmpty()) return;
    const QPolygonF contour = inPixels(face.faceContour, size);
    const QPolygonF leftEye = inPixels(face.leftEye, size),
                    rightEye = inPixels(face.rightEye, size);
    const QPolygonF leftBrow = inPixels(face.leftEyebrow, size),
                    rightBrow = inPixels(face.rightEyebrow, size);
    const QPolygonF outerLips = inPixels(face.outerLips, size),
                    innerLips = inPixels(face.innerLips, size);
    // The floor keeps pen widths above zero, which Qt would draw as a one-pixel line.
    const double faceHeight = std::max(4.0, face.box.height() * size.height());

    // Eyes and brows count only as pairs: one missing side drops both.
    const bool eyes = leftEye.size() >= 3 && rightEye.size() >= 3;
    const bool brows = leftBrow.size() >= 2 && rightBrow.size() >= 2;
    const bool lips = outerLips.size() >= 3;
    // An open mouth shows its teeth.
    const bool teeth =
        lips && innerLips.size() >= 3 && innerLips.boundingRect().height() > 0.035 * faceHeight;

    // Order matters: the whole face is laid down white, then the features are painted out in
    // black.
    drawPart(parts, QStringLiteral("facialSkin"), size, [&](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawPath(skinOutline(face, contour, leftBrow, rightBrow, size));
        p.setBrush(Qt::black);
        // The pen straddles each outline, so cut-outs reach half its width further: 7 pixels for a
        // face 400 high.
        p.setPen(roundPen(Qt::black, 0.035 * faceHeight));
        if (eyes) {
            p.drawPolygon(leftEye, Qt::OddEvenFill);
            p.drawPolygon(rightEye, Qt::OddEvenFill);
        }
        if (brows) {
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(leftBrow);
            p.drawPolyline(rightBrow);
            p.setBrush(Qt::black);
        }
        if (lips) p.drawPolygon(outerLips, Qt::OddEvenFill);
    });

    if (brows) {
        drawPart(parts, QStringLiteral("eyebrows"), size, [&](QPainter& p) {
            // Wider than the stroke cut from the skin, 20 pixels against 14 at a face height of
            // 400, so the two masks overlap along the brow's edges.
            p.setPen(roundPen(Qt::white, 0.05 * faceHeight));
            p.drawPolyline(leftBrow);
            p.drawPolyline(rightBrow);
        });
    }

    if (eyes) {
        QPainterPath irises, openings;
        const QPointF leftPupil(face.leftPupil.x() * size.width(),
                                face.leftPupil.y() * size.height());
        const QPointF rightPupil(face.rightPupil.x() * size.width(),
                                 face.rightPupil.y() * size.height());
        for (const auto& [eye, pupil] :
             {std::pair{&leftEye, leftPupil}, std::pair{&rightEye, rightPupil}}) {
            const QRectF bounds = eye->boundingRect();
            // An eye 100 pixels wide gets an iris 52 across.
            const double radius = 0.26 * bounds.width();
            irises.addEllipse(face.hasPupils ? pupil : bounds.center(), radius, radius);
            QPolygonF closed = *eye;
            // Taking first and last is sound only because eyes guarantees three points or more.
            if (closed.last() != closed.first()) closed.append(closed.first());
            openings.addPolygon(closed);
            openings.closeSubpath();
        }
        // Lids clip the iris here, and the whites below are the same openings less the same
        // circles, so the two shapes share no area.
        drawPart(parts, QStringLiteral("iris"), size,
                 [&](QPainter& p) { p.fillPath(irises.intersected(openings), Qt::white); });
        drawPart(parts, QStringLiteral("eyeWhites"), size,
                 [&](QPainter& p) { p.fillPath(openings.subtracted(irises), Qt::white); });
    }

    if (lips) {
        drawPart(parts, QStringLiteral("lips"), size, [&](QPainter& p) {
            p.setBrush(Qt::white);
            p.drawPolygon(outerLips, Qt::OddEvenFill);
            // Teeth need an inner mouth higher than 14 pixels at a face height of 400; below that
            // the lips stay filled across it.
            if (teeth) {
                p.setBrush(Qt::black);
                p.drawPolygon(innerLips, Qt::OddEvenFill);
            }
        });
    }
    if (teeth) {
        drawPart(parts, QStringLiteral("teeth"), size, [&](QPainter& p) {
            p.setBrush(Qt::white);
            // Black on the outline trims the teeth inwards by half the pen, 2.4 pixels at a face
            // height of 400.
            p.setPen(roundPen(Qt::black, 0.012 * faceHeight));
            p.drawPolygon(innerLips, Qt::OddEvenFill);
        });
    }
}

} // namespace brevo::people
