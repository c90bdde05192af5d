/*
 * Renders one spread into a new image, white underneath, sized from the album's millimetres and
 * the scale.
 */
#include "albumops.h"
#include "spreadrender.h"

#include <QPainter>

#include <cmath>

namespace brevo::spreadrender
{

namespace
{
// Far beyond any picture that can be allocated, yet safe to round to int.
constexpr double kMaxSide = 1 << 24;

int side(double lengthPx)
{
    // Written so that NaN also ends here; a side is never 0.
    if (!(lengthPx >= 2)) return 1;
    return int(std::lround(std::min(lengthPx, kMaxSide)));
}
} // namespace

QSize pixelSize(const Album& album, double pixelsPerMm, bool includeBleed)
{
    const double b = includeBleed ? 2 * album.bleedMm : 0;
    const double width = albumops::pagesAcross(album) * album.pageWidthMm;
    // Two pages 200 wide with bleed 3 at 4 pixels per mm: (400 + 6) x 4 = 1624.
    return QSize(side((width + b) * pixelsPerMm), side((album.pageHeightMm + b) * pixelsPerMm));
}

QImage render(const Album& album, int spreadIndex, const ImageSource& source, double pixelsPerMm,
              bool includeBleed, bool placeholders)
{
    QImage image(pixelSize(album, pixelsPerMm, includeBleed), QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pixelsPerMm, pixelsPerMm);
    // Comes after the scaling, so the shift is in millimetres: the page corner lands inside the
    // bleed.
    if (includeBleed) painter.translate(album.bleedMm, album.bleedMm);
    paint(painter, album, spreadIndex, source, pixelsPerMm, placeholders);
    painter.end();
    return image;
}

} // namespace brevo::spreadrender
