#pragma once

#include "healstroke.h"
#include "imagebuffer.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

// Retouching: removal, clone and red-eye strokes, and the patch-based hole
// filling behind removal. All of it is deterministic: the same picture and
// strokes always give the same pixels, on any number of threads.
//
// The stages, in the order a stroke passes them:
//   healretouch.cpp     retouchOf: stroke by stroke, the retouch of the
//                       strokes before it within the stroke's reach, the
//                       stroke made there, its changes taken into tiles;
//                       retouched carries the tiles to any size
//   heal.cpp            what a stroke reads and writes, and its stage:
//   healpath.cpp          removal of the discs along a brushed path
//   healmaskpicture.cpp   removal of a mask picture's painted pixels
//   healclone.cpp         clone, a copy from an offset (also at any size)
//   healredeye.cpp        red-eye correction (also at any size)
//   healbudget.cpp      what a stroke costs, and so how its fill is made
//   healregion.cpp      a removal's region filled, reduced when large and
//                       carried on to its own size near the hole, blended back
//   holefill.cpp        the patch search that fills a hole
//   holetone.cpp        the fill's light brought to the picture's around it
//   holeseams.cpp       the steps of light where pieces of the fill meet
//   healenlarge.cpp     a stroke too large for its own size, made reduced and
//                       brought back
//   retouchcache.cpp    retouches kept by the file and the strokes (retouches.h)
namespace brevo::heal
{

// The source with every stroke applied in list order: retouchedAtOwnSize of
// retouchOf. Positions are shares of the picture's sides, radii shares of its
// long side. No picture when memory runs out.
ImageBuffer apply(const ImageBuffer& source, const QList<HealStroke>& strokes);

// Whether any of strokes synthesises texture (a removal). Only those need a
// retouch made at the photograph's own size; clones and red-eye corrections
// are copies, made at the size of each render.
bool needsRetouch(const QList<HealStroke>& strokes);

// What a recipe's strokes change on the photograph at its own size: the
// difference they make, kept in square tiles where they make one. Made once,
// it is carried to the photograph at any size, so that every render of the
// recipe shows one fill, however large.
struct Retouch {
    static constexpr int kTile = 32;
    int width = 0, height = 0; // of the photograph it was made on
    QList<HealStroke> strokes;
    // How many of the strokes the tiles hold: those up to the last that
    // synthesises. The copies after it are made at the size of each render.
    qsizetype made = 0;
    std::vector<int> tiles;    // per tile, row-major: its place in deltas, or -1
    std::vector<float> deltas; // kTile × kTile pixels of three values a tile
    // The retouched pixels of the same tiles: a retouch of more strokes goes
    // on from there.
    std::vector<float> pixels;

    size_t bytes() const
    {
        return (deltas.size() + pixels.size()) * sizeof(float) + tiles.size() * sizeof(int);
    }
};

// The retouch of photograph, at its own size, by strokes; null when memory
// runs out. Each stroke is made once, on the retouch of the strokes before
// it, within the pixels it reads, and at a work bound of its own: one too
// large for the photograph's own size is synthesised reduced, alone, and
// brought back. So with from, a retouch of the same photograph by the first
// of strokes, only the strokes after those are made, on its pixels, and the
// result is the same to the bit as made from nothing: a later stroke never
// remakes an earlier one.
std::shared_ptr<const Retouch> retouchOf(const ImageBuffer& photograph,
                                         const QList<HealStroke>& strokes,
                                         const Retouch* from = nullptr);

// The photograph at its own size with the retouch's pixels in place and its
// copies made: what apply gives for the retouch's strokes.
ImageBuffer retouchedAtOwnSize(const ImageBuffer& photograph, const Retouch& retouch);

// source, the photograph the retouch was made on at any size, with the
// retouch carried over: each pixel gains the mean difference over the part of
// the photograph it stands for, as a box reduction of the retouched
// photograph would give it; then the copies after the syntheses are made at
// the source's size. No picture when memory runs out.
ImageBuffer retouched(const ImageBuffer& source, const Retouch& retouch);

// Fills the masked pixels (mask: one byte per pixel, 0 or 1) of a region of
// width × height pixels: regions longer than 720 pixels are synthesised
// reduced, and the fill is carried on to their own size near the hole.
void fillRoi(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
             std::uint32_t seed);

// Replaces the masked pixels of image by texture from its unmasked pixels.
// A mask whose length is not one byte per pixel leaves the image unchanged.
void fill(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed);

// The linear grey that fill gives a hole with no unmasked pixel to take from.
float openHoleGrey();

} // namespace brevo::heal
