#pragma once

#include "detail/healwork.h"
#include "imagebuffer.h"

#include <cstdint>
#include <vector>

// What a fill leaves behind for a finer level to carry on from: its finest
// level's encoded pixels and the source patch matched to every patch there.
namespace brevo::heal::detail
{

// Patches are this many pixels either side of their centre: the level's
// pixels nearer its edge are no patch's centre, and match nothing.
constexpr int kPatchRadius = 3;

struct FillField {
    int width = 0, height = 0;
    std::vector<float> encoded; // three sRGB-encoded values a pixel
    std::vector<int> match;     // source centre per pixel, −1 for none
};

// fill, keeping its finest level in field (left empty when nothing was filled).
// With avoid (a byte a pixel), the patches holding an avoided pixel are no
// source: the pixels an earlier fill made are known around the hole, but not
// taken again, as a copy of a copy would pile up their seams.
void fillKeepingField(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed,
                      FillField& field, const std::vector<std::uint8_t>* avoid = nullptr);

// Where a pixel of a finer level lies on the coarser one: the centre of the
// finer pixel (x, y) is at ((x + 0.5) · scaleX + offsetX, (y + 0.5) · scaleY +
// offsetY) in the coarser level's pixels (0 at its left edge).
struct LevelMap {
    double scaleX = 0.5, scaleY = 0.5, offsetX = 0, offsetY = 0;
};

// Fills the masked pixels of image, a finer picture of (part of) what field
// was made on, from the field's matches scaled up and refined with a short
// search around them; field becomes this level's.
void carryOn(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed,
             int iterations, const LevelMap& map, FillField& field,
             const std::vector<std::uint8_t>* avoid = nullptr);

// The cells a hole's light is corrected over, cell pixels wide: they cover the
// hole's box and a cell of the picture around it, and each pixel of the level
// takes them bilinearly by its column's and row's taps.
struct LightCells {
    int cell = 1;
    Rect box;
    int gw = 0, gh = 0;
    std::vector<Tap> columns, rows;
};

// Brings the light of image's hole, filled as field says, to the picture's
// around it: along the outline, the fill's tone just inside against the
// picture's just outside says how far the fill's light is off there, and each
// part of the hole takes that, smoothly, from the parts of the outline near it
// whose fill is of its tone and was taken from near the same place. Then,
// inside, the steps of light where pieces taken from places apart meet are
// taken away. The field's encoded fill is left as written. False when
// nothing was changed.
bool evenLight(ImageBuffer& image, const std::vector<std::uint8_t>& mask, FillField& field);

// fill, keeping its finest level in field, and its light evened.
void fillEvened(ImageBuffer& image, const std::vector<std::uint8_t>& mask, std::uint32_t seed,
                FillField& field, const std::vector<std::uint8_t>* avoid = nullptr);

// The second part of that, on the field's encoded fill in the hole's box:
// over the cells and then pixel by pixel, a correction even within each piece
// and none at the outline, strength of it; false when there was nothing to
// even.
bool evenSeams(FillField& field, const std::vector<std::uint8_t>& mask, const Rect& hole,
               const LightCells& grid, float strength);

} // namespace brevo::heal::detail
