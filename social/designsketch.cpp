/*
 * Reads a design's preview from a variant map into plain values and paints it as a small picture.
 * Element positions and sizes are fractions of the whole preview; frameRect and boxRect turn them
 * into units of the wanted size, and the image's device pixel ratio turns units into pixels.
 * drawDesign paints the sheet, its edge, the elements in list order and last the lines between
 * slides. It works on its arguments and an image of its own and gets sample pictures through a
 * callback, which therefore runs on whatever thread does the drawing.
 */
#include "designsketch.h"

#include "samplepictures.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brevo::social
{

// Missing or unreadable entries do not stop the reading: numbers become 0, a background that is no
// colour leaves the sketch's default, and an unknown kind becomes a shape.
DesignSketch DesignSketch::fromPreview(const QVariantMap& preview)
{
    DesignSketch sketch;
    sketch.id = preview.value(QStringLiteral("id")).toString();
    // The default covers a missing entry and the maximum a zero, negative or unreadable one, so
    // drawDesign can divide by the number of slides.
    sketch.slides = std::max(1, preview.value(QStringLiteral("slides"), 1).toInt());
    const QColor background(preview.value(QStringLiteral("background")).toString());
    if (background.isValid()) sketch.background = background;
    for (const QVariant& value : preview.value(QStringLiteral("items")).toList()) {
        const QVariantMap item = value.toMap();
        Element element;
        const QString kind = item.value(QStringLiteral("kind")).toString();
        element.kind = kind == QLatin1String("photo")  ? Kind::Photo
                       : kind == QLatin1String("text") ? Kind::Text
                                                       : Kind::Shape;
        element.x = item.value(QStringLiteral("x")).toDouble();
        element.y = item.value(QStringLiteral("y")).toDouble();
        element.w = item.value(QStringLiteral("w")).toDouble();
        element.h = item.value(QStringLiteral("h")).toDouble();
        element.radius = item.value(QStringLiteral("radius")).toDouble();
        element.color = QColor(item.value(QStringLiteral("color")).toString());
        sketch.elements << element;
    }
    return sketch;
}

// Holds what drawDesign reads from the sketch. DesignPreviewItem builds its cache key on these
// bytes, so a new field that changes the drawing has to be added here, or a kept picture of the
// old look would be shown.
QByteArray DesignSketch::fingerprint() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The id belongs here because it takes part in choosing the sample pictures, even when all
    // elements are equal.
    out << id << slides << background.rgba();
    for (const Element& e : elements)
        out << int(e.kind) << e.x << e.y << e.w << e.h << e.radius << e.color.rgba();
    return bytes;
}

// Two frames of width 0.5 in a 200 unit preview span 0.5 to 99.5 and 100.5 to 199.5, which leaves
// one unit between them.
QRectF frameRect(const DesignSketch::Element& element, QSizeF size)
{
    // Half a unit inside the box on every side, so that frames side by side
    // stay apart.
    return QRectF(element.x * size.width() + 0.5, element.y * size.height() + 0.5,
                  std::max(1.0, element.w * size.width() - 1),
                  std::max(1.0, element.h * size.height() - 1));
}

// The radius sets a share of half the shorter side, full from about 0.071 on. A frame of 100 by 60
// with radius 0.05 gets 30 * 0.7 = 21; a larger radius stops at 30, where the short sides are half
// circles.
double frameCorner(const DesignSketch::Element& element, QSizeF size)
{
    const QRectF frame = frameRect(element, size);
    return std::min(frame.width(), frame.height()) * 0.5 * std::min(1.0, element.radius * 14);
}

namespace
{

// An element's box in the preview's units, at least one unit on each side.
QRectF boxRect(const DesignSketch::Element& element, QSizeF size)
{
    // Without the inset of frameRect, so shapes placed edge to edge meet.
    return QRectF(element.x * size.width(), element.y * size.height(),
                  std::max(1.0, element.w * size.width()),
                  std::max(1.0, element.h * size.height()));
}

void fillFrame(QPainter& painter, const QRectF& rect, double corner, const QBrush& brush)
{
    // Smoothing is on only while a rounded shape is drawn, so that the plain fills after it keep
    // hard edges. A corner of half a unit or less is drawn square.
    if (corner > 0.5) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawRoundedRect(rect, corner, corner);
        painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
        painter.fillRect(rect, brush);
    }
}

void drawPhoto(QPainter& painter, const DesignSketch& sketch, int index, QSizeF size,
               double ratio, const SamplePicture& picture)
{
    const DesignSketch::Element& element = sketch.elements.at(index);
    const QRectF frame = frameRect(element, size);
    const double corner = frameCorner(element, size);
    // Painted before the sample is asked for, so the frame still shows when it is too small for
    // one, when there is no callback or when the picture comes back null.
    fillFrame(painter, frame, corner, QColor::fromRgba(kEmptyFrame));
    if (frame.width() < kSmallestSampleFrame || frame.height() < kSmallestSampleFrame || !picture)
        return;
    // Strictly more than 1.25 times as wide as high: 100 by 80 is not wide, 101 by 80 is.
    const bool wide = frame.width() > frame.height() * 1.25;
    // The size asked for is in device pixels, rounded up so as not to fall short of the frame: 99
    // by 59 units at ratio 1.5 give 149 by 89.
    const QSize cover(int(std::ceil(frame.width() * ratio)), int(std::ceil(frame.height() * ratio)));
    // The index counts all elements, not just photos, so adding a text before a photo changes what
    // is passed for it.
    const QImage sample = picture(samples::path(sketch.id, index, wide), cover);
    if (sample.isNull()) return;
    // Cropped to the frame's shape, centred, as a picture filling a frame is.
    const double scale =
        std::max(frame.width() / sample.width(), frame.height() / sample.height());
    // The later call acts first on a point: a sample pixel is scaled, then moved. A 200 by 100
    // sample in a 99 by 59 frame gets scale 0.59, becomes 118 by 59, and loses 9.5 units on the
    // left and on the right.
    QTransform place;
    place.translate(frame.center().x() - sample.width() * scale / 2,
                    frame.center().y() - sample.height() * scale / 2);
    place.scale(scale, scale);
    QBrush brush(sample);
    brush.setTransform(place);
    // Using the sample as a brush lets the same rounded shape cut it, with no clipping to set up
    // and undo.
    fillFrame(painter, frame, corner, brush);
}

void drawWords(QPainter& painter, const DesignSketch::Element& element, QSizeF size)
{
    const QRectF box = boxRect(element, size);
    const double width = box.width() * 0.74;
    // A third of the box, roughly, within 1.5 to 4 units: a box 10 high gives 3.4, one 20 high
    // stops at 4, and one 3 high is raised to 1.5.
    const double height = std::max(1.5, std::min(4.0, box.height() * 0.34));
    painter.setOpacity(0.85);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(element.color);
    const QRectF bar(box.center() - QPointF(width / 2, height / 2), QSizeF(width, height));
    painter.drawRoundedRect(bar, height / 2, height / 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The painter is shared with the elements that follow, which would otherwise be see-through
    // too.
    painter.setOpacity(1);
}

} // namespace

QImage drawDesign(const DesignSketch& sketch, QSizeF size, double ratio, const QColor& edge,
                  const SamplePicture& picture)
{
    // At least one pixel each way, since an image without pixels cannot be painted on. A size of
    // 133.5 by 75 at ratio 1.5 rounds to 200 by 113.
    const QSize pixels(std::max(1, int(std::lround(size.width() * ratio))),
                       std::max(1, int(std::lround(size.height() * ratio))));
    // Without an alpha channel where the sheet is opaque: the picture then
    // covers what lies under it, and the renderer need not blend it.
    QImage image(pixels, sketch.background.alpha() == 255 ? QImage::Format_RGB32
                                                          : QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that all drawing below is in units rather than pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(sketch.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The edge: one unit inside the outline, its four sides apart so that a
    // see-through colour is not laid twice at the corners.
    const double w = size.width(), h = size.height();
    for (const QRectF& side : {QRectF(0, 0, w, 1), QRectF(0, h - 1, w, 1), QRectF(0, 1, 1, h - 2),
                               QRectF(w - 1, 1, 1, h - 2)})
        painter.fillRect(side, edge);
    // List order is stacking order: later elements cover earlier ones, and also the edge where
    // they reach it.
    for (int i = 0; i < sketch.elements.size(); ++i) {
        const DesignSketch::Element& element = sketch.elements.at(i);
        switch (element.kind) {
        case DesignSketch::Kind::Photo:
            drawPhoto(painter, sketch, i, size, ratio, picture);
            break;
        case DesignSketch::Kind::Text:
            drawWords(painter, element, size);
            break;
        case DesignSketch::Kind::Shape:
            painter.fillRect(boxRect(element, size), element.color);
            break;
        }
    }
    // Drawn last to stay visible over the elements, and at whole units to stay sharp: three slides
    // over 100 units get lines at 33 and 67. A single slide gets none.
    for (int k = 1; k < sketch.slides; ++k)
        painter.fillRect(QRectF(std::floor(k * size.width() / sketch.slides + 0.5), 0, 1,
                                size.height()),
                         QColor::fromRgba(kSlideEdge));
    return image;
}

} // namespace brevo::social
