/*
 * Draws the guide lines over a spread in millimetres, with the origin at the first page's top left
 * corner, so the painter must already be scaled by pixelsPerMm. Grid, bleed, safe area and folds
 * are optional and come in that order; the outline of the pages is drawn regardless, last and on
 * top.
 */
#include "albumops.h"
#include "spreadrender.h"

#include <QPainter>

#include <algorithm>

namespace brevo::spreadrender
{

namespace
{
QPen guidePen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(colour, width, style, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

void paintGuides(QPainter& painter, const Album& album, const SpreadGuides& guides,
                 double pixelsPerMm)
{
    const int across = albumops::pagesAcross(album);
    const double page = album.pageWidthMm;
    const double width = across * page;
    const double height = album.pageHeightMm;
    const double bleed = album.bleedMm;
    const double safe = album.safeMm;
    // One device pixel, whatever the scale.
    const double w = 1.0 / std::max(0.01, pixelsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);

    const double step = guides.gridStepMm;
    // A step of 0 would keep the loops below from ever ending. The strict comparison leaves the
    // outer edges free: step 100 on a width of 400 gives 100, 200 and 300.
    if (guides.grid && step > 0) {
        painter.setPen(guidePen(QColor(120, 120, 120, 70), w));
        for (int i = 1; i * step < width; ++i)
            painter.drawLine(QPointF(i * step, 0), QPointF(i * step, height));
        for (int i = 1; i * step < height; ++i)
            painter.drawLine(QPointF(0, i * step), QPointF(width, i * step));
    }
    if (guides.bleed && bleed > 0) {
        painter.setPen(guidePen(QColor(220, 70, 60, 200), w));
        painter.drawRect(QRectF(-bleed, -bleed, width + 2 * bleed, height + 2 * bleed));
    }
    if (guides.safeArea && safe > 0) {
        painter.setPen(guidePen(QColor(60, 170, 220, 200), w, Qt::DashLine));
        const double fold = std::max(0.0, album.gutterMm / 2);
        for (int i = 0; i < across; ++i) {
            double left = safe, right = safe;
            // In a spread the side at the fold keeps half the gutter instead of the safe margin.
            // Pages 200 wide with safe 5 and gutter 20 give boxes from 5 to 190 and from 210 to
            // 395.
            if (album.spread) {
                if (i == 0)
                    right = fold;
                else
                    left = fold;
            }
            painter.drawRect(QRectF(i * page + left, safe, page - left - right, height - 2 * safe));
        }
    }
    // Slides side by side get these lines too, not just a spread's fold; they run on through the
    // bleed.
    if (guides.fold && across > 1) {
        painter.setPen(guidePen(QColor(200, 140, 40, 220), w));
        for (int i = 1; i < across; ++i)
            painter.drawLine(QPointF(i * page, -bleed), QPointF(i * page, height + bleed));
    }
    painter.setPen(guidePen(QColor(0, 0, 0, 120), w));
    painter.drawRect(QRectF(0, 0, width, height));
}

} // namespace brevo::spreadrender
