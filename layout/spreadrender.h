#pragma once

#include "album.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace brevo
{

// Which print guides are painted over a spread.
struct SpreadGuides {
    bool bleed = false;
    bool safeArea = false;
    bool fold = false;
    bool grid = false;
    double gridStepMm = 10;
};

// One painter for every view of a spread (canvas, thumbnails, export, slides),
// so what the photographer sees is what prints. Reentrant; no state.
namespace spreadrender
{

// Gives the picture of a photograph for a requested edge in device pixels, or a
// null image when it is not available (yet). Called on the painting thread.
using ImageSource = std::function<QImage(const QString& assetId, int edgePx)>;

// Paints the spread with the painter already in millimetres, origin at the
// canvas' top-left corner; pixelsPerMm only sizes the photograph requests.
void paint(QPainter& painter, const Album& album, int spreadIndex, const ImageSource& source,
           double pixelsPerMm, bool placeholders);
// Grid, bleed, safe area, fold and trim lines, one device pixel wide.
void paintGuides(QPainter& painter, const Album& album, const SpreadGuides& guides,
                 double pixelsPerMm);
QSize pixelSize(const Album& album, double pixelsPerMm, bool includeBleed);
// A null image only when a picture of that size cannot be allocated.
QImage render(const Album& album, int spreadIndex, const ImageSource& source, double pixelsPerMm,
              bool includeBleed, bool placeholders);

} // namespace spreadrender
} // namespace brevo
