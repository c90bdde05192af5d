#include "detail/printsheets.h"

#include "albumops.h"
#include "foundation.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace brevo::printexport
{

namespace
{
constexpr double kMarkGap = 1; // between the bleed line and a mark
constexpr double kMarkLength = 4;
constexpr double kMarkEdge = 1; // between a mark and the sheet edge
constexpr double kMarkWidth = 0.12;

double trimWidth(const Album& album)
{
    return album.pageWidthMm * albumops::pagesAcross(album);
}
} // namespace

Sheet sheetFor(const Album& album, bool includeBleed, bool cropMarks)
{
    const double w = trimWidth(album);
    const double h = album.pageHeightMm;
    const double b = includeBleed ? album.bleedMm : 0;
    // The marks keep clear of the album's bleed even when the bleed is not printed.
    const double m = cropMarks ? album.bleedMm + kMarkGap + kMarkLength + kMarkEdge : 0;
    const double margin = std::max(m, b);
    return {QSizeF(w + 2 * margin, h + 2 * margin), QPointF(margin, margin),
            QRectF(margin - b, margin - b, w + 2 * b, h + 2 * b)};
}

void paintSheet(QPainter& painter, const Album& album, int spreadIndex,
                const spreadrender::ImageSource& images, bool includeBleed, bool cropMarks,
                double pixelsPerMm)
{
    const Sheet sheet = sheetFor(album, includeBleed, cropMarks);
    painter.fillRect(QRectF(QPointF(0, 0), sheet.sizeMm), Qt::white);

    painter.save();
    painter.setClipRect(sheet.bleedBox, Qt::ReplaceClip);
    painter.translate(sheet.trimOrigin);
    spreadrender::paint(painter, album, spreadIndex, images, pixelsPerMm, false);
    painter.restore();

    if (!cropMarks) return;
    const double x0 = sheet.trimOrigin.x();
    const double y0 = sheet.trimOrigin.y();
    const double x1 = x0 + trimWidth(album);
    const double y1 = y0 + album.pageHeightMm;
    const double g1 = album.bleedMm + kMarkGap;
    const double g2 = g1 + kMarkLength;
    // Only the four outer corners: a mark at the fold or between slides would be cut off.
    const QLineF marks[] = {
        {x0, y0 - g1, x0, y0 - g2}, {x0 - g1, y0, x0 - g2, y0}, {x0, y1 + g1, x0, y1 + g2},
        {x0 - g1, y1, x0 - g2, y1}, {x1, y0 - g1, x1, y0 - g2}, {x1 + g1, y0, x1 + g2, y0},
        {x1, y1 + g1, x1, y1 + g2}, {x1 + g1, y1, x1 + g2, y1},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Below one device pixel the raster engine draws a thin line grey, not black.
    const double width = pixelsPerMm > 0 ? std::max(kMarkWidth, 1 / pixelsPerMm) : kMarkWidth;
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    for (const QLineF& line : marks)
        painter.drawLine(line);
    painter.restore();
}

QImage renderSheet(const Album& album, int spreadIndex, const spreadrender::ImageSource& images,
                   bool includeBleed, bool cropMarks)
{
    const Sheet sheet = sheetFor(album, includeBleed, cropMarks);
    const int width = std::max(1, millimetersToPixels(sheet.sizeMm.width(), album.dpi));
    const int height = std::max(1, millimetersToPixels(sheet.sizeMm.height(), album.dpi));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    // Without a resolution there is no scale to paint at; the sheet stays blank.
    if (album.dpi <= 0) return image;
    const double pixelsPerMm = album.dpi / 25.4;
    QPainter painter(&image);
    painter.scale(pixelsPerMm, pixelsPerMm);
    paintSheet(painter, album, spreadIndex, images, includeBleed, cropMarks, pixelsPerMm);
    painter.end();
    return image;
}

} // namespace brevo::printexport
