/*
 * Converts between millimetres on a carousel's canvas, whole pixels and slide numbers, and
 * measures how much of an area a set of boxes covers. The pixel scale starts from the slide width
 * rounded to whole pixels, and slidePixels() takes its height at that same scale, so the two must
 * change together. Layers are matched to slides either by extent, in slidesTouched(), or by
 * centre, in slideOf(). Nothing here keeps state or changes the album.
 */
#include "slidegeometry.h"

#include "albumops.h"
#include "foundation.h"
#include "spreadrender.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace brevo::social
{

namespace
{
// Clamped before the cast, since converting a double outside int's range is undefined; infinity
// and not-a-number become 1.
int wholePixels(double px)
{
    if (!std::isfinite(px)) return 1;
    return int(roundHalfAway(std::clamp(px, 1.0, double(INT_MAX))));
}

int slideWidth(const Album& album)
{
    return wholePixels(album.pageWidthMm * album.dpi / 25.4);
}

// floor(x) kept within lo..hi; not a number gives lo.
int floorWithin(double x, int lo, int hi)
{
    if (std::isnan(x)) return lo;
    return int(std::clamp(std::floor(x), double(lo), double(hi)));
}
} // namespace

// The height is the painted canvas' own, at the scale that makes the width
// whole: 40 mm at 72 dpi is 113.4 px, but 114 at the 2.84 px/mm that makes
// 50 mm exactly 142 px.
QSize slidePixels(const Album& album)
{
    return {slideWidth(album),
            spreadrender::pixelSize(album, pixelsPerMm(album), false).height()};
}

double pixelsPerMm(const Album& album)
{
    const double w = album.pageWidthMm;
    // Dividing the rounded width back gives a scale slightly off the dpi. Without a usable page
    // width the dpi alone decides, and without a dpi the scale is 1.
    if (w > 0 && std::isfinite(w)) return slideWidth(album) / w;
    return album.dpi > 0 ? album.dpi / 25.4 : 1.0;
}

QRectF slideRect(const Album& album, int slide)
{
    return {slide * album.pageWidthMm, 0, album.pageWidthMm, album.pageHeightMm};
}

std::pair<int, int> slidesTouched(const Album& album, const AlbumLayer& layer)
{
    const double w = album.pageWidthMm;
    const int n = albumops::pagesAcross(album);
    const double left = layer.rect.x();
    const double right = left + layer.rect.width();
    // Also refuses a slide width of 0 and rectangles that are not numbers.
    if (!(w > 0) || !std::isfinite(w) || !(right > 0) || !(left < n * w)) return {-1, -1};
    const int first = floorWithin(std::max(left, 0.0) / w, 0, n - 1);
    // The right edge is exclusive: on 100 mm slides a layer from 50 to 200 touches slides 0 and 1,
    // not 2. A layer of no width at 200 gets first 2 and last 1, which the max below raises to 2.
    const int last = floorWithin(std::ceil(std::min(right, n * w) / w) - 1, 0, n - 1);
    return {first, std::max(first, last)};
}

int slideOf(const Album& album, const AlbumLayer& layer)
{
    const double w = album.pageWidthMm;
    const int last = album.spread ? 1 : album.slides > 1 ? album.slides - 1 : 0;
    if (!(w > 0)) return 0;
    // A centre exactly on an edge belongs to the slide on its right, and one off the canvas to the
    // nearest end slide.
    return floorWithin(centreX(layer) / w, 0, last);
}

double centreX(const AlbumLayer& layer)
{
    return layer.rect.x() + layer.rect.width() / 2;
}

double cropShare(double photoAspect, double frameAspect)
{
    if (!(photoAspect > 0) || !(frameAspect > 0)) return 0;
    // A 3:2 photograph in a square frame keeps 1 / 1.5 of itself, so a third is cut away; the min
    // makes it work for taller and wider frames alike.
    return 1 - std::min(frameAspect / photoAspect, photoAspect / frameAspect);
}

double coveredShare(const QList<QRectF>& rects, const QRectF& area)
{
    const double whole = area.width() * area.height();
    if (!(whole > 0) || !std::isfinite(whole)) return 0;
    QList<QRectF> inside;
    std::vector<double> xs;
    for (const QRectF& rect : rects) {
        // Normalized first, so a rectangle with negative width or height counts by the area it
        // spans.
        const QRectF part = rect.normalized().intersected(area);
        if (part.isEmpty()) continue;
        inside << part;
        xs.push_back(part.left());
        xs.push_back(part.right());
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // Strip by strip between the edges, the spans of the rectangles across it merged.
    double covered = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        // No rectangle starts or ends between two neighbouring edges, so the midpoint tells which
        // ones cross the whole strip.
        const double mid = (xs[i] + xs[i + 1]) / 2;
        std::vector<std::pair<double, double>> spans;
        for (const QRectF& rect : std::as_const(inside))
            if (rect.left() <= mid && mid < rect.right())
                spans.emplace_back(rect.top(), rect.bottom());
        // Sorted by top, the spans merge in one pass: 0–5, 3–8 and 9–10 give 8 + 1 = 9, the
        // overlap counted once.
        std::sort(spans.begin(), spans.end());
        double height = 0;
        double top = 0;
        double bottom = -1;
        bool open = false;
        for (const auto& [from, to] : spans) {
            if (!open || from > bottom) {
                if (open) height += bottom - top;
                top = from;
                bottom = to;
                open = true;
            } else {
                bottom = std::max(bottom, to);
            }
        }
        if (open) height += bottom - top;
        covered += height * (xs[i + 1] - xs[i]);
    }
    return std::clamp(covered / whole, 0.0, 1.0);
}

double slideCover(const Album& album, int slide, const QList<AlbumLayer>& layers)
{
    QList<QRectF> boxes;
    for (const AlbumLayer& layer : layers)
        boxes << albumops::turnedBounds(layer);
    // Clipping to the slide's rectangle lets the caller pass layers from the whole canvas.
    return coveredShare(boxes, slideRect(album, slide));
}

} // namespace brevo::social
