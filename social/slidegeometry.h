#pragma once

#include "album.h"

#include <QList>
#include <QRectF>
#include <QSize>

#include <utility>

// How the one wide canvas of a carousel is cut into slides: slide i covers x
// from i × page width to (i + 1) × page width. Damaged values give a defined
// answer, never a division by zero.
namespace brevo::social
{

// A carousel holds at most this many slides.
inline constexpr int kMaxSlides = 20;

// One slide in pixels, each side at least 1: the width at the album's dpi, the
// height the canvas has at pixelsPerMm, so that the canvas is whole slides.
QSize slidePixels(const Album& album);
// The export scale: the whole-pixel slide width over the page width.
double pixelsPerMm(const Album& album);
QRectF slideRect(const Album& album, int slide);
// The first and last slide the layer's horizontal extent overlaps, or (-1, -1).
std::pair<int, int> slidesTouched(const Album& album, const AlbumLayer& layer);
// The slide holding the layer's centre, kept on the canvas.
int slideOf(const Album& album, const AlbumLayer& layer);
// The horizontal centre of the layer's box on the canvas.
double centreX(const AlbumLayer& layer);
// The share of a photograph cut away when it covers a frame (aspects are
// width ÷ height); 0 when either aspect is unknown.
double cropShare(double photoAspect, double frameAspect);
// The share of area the rectangles cover together, an overlap counted once;
// 0 for an empty area.
double coveredShare(const QList<QRectF>& rects, const QRectF& area);
// The share of the slide the layers cover together, a turned layer by the box
// around it.
double slideCover(const Album& album, int slide, const QList<AlbumLayer>& layers);

} // namespace brevo::social
