// The smart removal brush: a rough stroke over an object grows to the whole of
// every detected object it covers enough.
#include "masks.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace brevo::masks
{

namespace
{

// Grey level from which a pixel counts as covered, in the stroke as in the object masks. The
// softer edge below it takes no part in the counts but is still copied into the result.
constexpr int kInside = 128;
// An object larger than this share of the canvas needs half of it covered.
constexpr double kLargeObject = 0.3;
constexpr double kLargeCoverage = 0.5;
constexpr double kStrokeShare = 0.35;
constexpr double kObjectShare = 0.2;

QImage strokePicture(const QList<QPointF>& points, double radius, QSize canvas)
{
    QImage picture(canvas, QImage::Format_Grayscale8);
    if (picture.isNull()) return picture;
    picture.fill(0);
    const double r = std::max(radius * std::max(canvas.width(), canvas.height()), 1.5);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    QPolygonF line;
    for (const QPointF& p : points)
        line << QPointF(p.x() * canvas.width(), p.y() * canvas.height());
    if (line.size() == 1)
        painter.drawEllipse(QRectF(line[0].x() - r, line[0].y() - r, 2 * r, 2 * r));
    else
        painter.drawPolyline(line);
    return picture;
}

} // namespace

QImage snapStrokeToObjects(const QList<QImage>& objects, const QList<QPointF>& points,
                           double radius, QSize canvas, QList<int>* picked)
{
    // Cleared before the early returns, so a call that yields nothing leaves no indices from an
    // earlier one.
    if (picked) picked->clear();
    if (objects.isEmpty() || points.isEmpty() || canvas.width() < 0 || canvas.height() < 0)
        return {};
    const QImage stroke = strokePicture(points, radius, canvas);
    if (stroke.isNull()) return {};
    const int w = canvas.width(), h = canvas.height();

    qint64 strokeCount = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* s = stroke.constScanLine(y);
        strokeCount += std::count_if(s, s + w, [](uchar v) { return v >= kInside; });
    }
    // A stroke wholly off the canvas ends here; ofStroke below divides by this count.
    if (strokeCount == 0) return {};

    // Starts as a copy of the stroke, so brushed parts outside the objects stay. The first
    // scanLine() detaches it, so each object is measured against the stroke as drawn, not as
    // already grown.
    QImage result = stroke;
    bool any = false;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (objects[i].isNull()) continue;
        QImage mask = objects[i].convertToFormat(QImage::Format_Grayscale8);
        if (mask.size() != canvas)
            mask = mask.scaled(canvas, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        qint64 objectCount = 0, both = 0;
        for (int y = 0; y < h; ++y) {
            const uchar* m = mask.constScanLine(y);
            const uchar* s = stroke.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                if (m[x] < kInside) continue;
                ++objectCount;
                if (s[x] >= kInside) ++both;
            }
        }
        if (objectCount == 0 || both == 0) continue;
        const double ofObject = static_cast<double>(both) / static_cast<double>(objectCount);
        const double ofStroke = static_cast<double>(both) / static_cast<double>(strokeCount);
        // On a canvas of 1,000,000 pixels an object of 400,000 needs 200,000 of them covered, even
        // when the whole stroke lies inside it; a short stroke on a sky does not take the sky.
        if (objectCount > h * (w * kLargeObject) && ofObject < kLargeCoverage) continue;
        // Either share is enough. With a stroke of 10,000 pixels and an object of 50,000, 4,000
        // shared pixels pass as 40 % of the stroke; 3,000 fail, being 30 % of the stroke and 6 %
        // of the object.
        if (ofStroke < kStrokeShare && ofObject < kObjectShare) continue;

        for (int y = 0; y < h; ++y) {
            const uchar* m = mask.constScanLine(y);
            uchar* out = result.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = std::max(out[x], m[x]);
        }
        // The index is the place in objects, with skipped null entries counted.
        if (picked) picked->append(static_cast<int>(i));
        any = true;
    }
    return any ? result : QImage();
}

} // namespace brevo::masks
