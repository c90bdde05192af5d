#pragma once

#include "album.h"
#include "foundation.h"

#include <QString>

// Slide operations of a carousel. A slide is not an object of its own: each
// operation removes layers or moves them along the canvas by whole slide
// widths, keeping the stacking order of what remains. A refusal returns one
// sentence for the user and leaves the out-parameters untouched.
namespace brevo::social
{

// Fewer slides drop the layers starting at or past the new end (counted in
// removed); a layer reaching over it stays.
Result<Album> withSlides(const Album& album, int slides, int* removed = nullptr);
// An empty slide after slide `after`; -1 puts it first.
Result<Album> insertedSlide(const Album& album, int after);
// Removes the slide and the layers centred on it; the later slides close up.
Result<Album> deletedSlide(const Album& album, int slide);
// Swaps the slide with its neighbour, left for a negative delta, else right;
// crossing counts the moved layers that crossed a slide edge.
Result<Album> movedSlide(const Album& album, int slide, int delta, int* crossing = nullptr);
// Every slide at a pixel size (64 to 8000 px a side) at the album's dpi, layers scaled.
Album withSlideSize(const Album& album, int widthPx, int heightPx);
// A photo frame filling `count` slides from `first`, edge to edge.
Result<AlbumLayer> panoramaFrame(const Album& album, const QString& assetId, int first, int count);

} // namespace brevo::social
