#pragma once

#include "album.h"
#include "spreadrender.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace brevo::printexport
{

// A spread's print sheet in millimetres: the trim area, optionally grown by the
// bleed, optionally inside a white margin that carries crop marks.
struct Sheet {
    QSizeF sizeMm;
    QPointF trimOrigin; // top-left trim corner on the sheet
    QRectF bleedBox;    // what the spread's content may cover
};

Sheet sheetFor(const Album& album, bool includeBleed, bool cropMarks);
// Draws the sheet on a painter whose unit is one millimetre.
void paintSheet(QPainter& painter, const Album& album, int spreadIndex,
                const spreadrender::ImageSource& images, bool includeBleed, bool cropMarks,
                double pixelsPerMm);
// The sheet at the album's dpi; a null image when its memory cannot be had.
QImage renderSheet(const Album& album, int spreadIndex, const spreadrender::ImageSource& images,
                   bool includeBleed, bool cropMarks);

} // namespace brevo::printexport
