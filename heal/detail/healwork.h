#pragma once

// What the stages of retouching share: the rectangles and rows they work on,
// the mask pictures looked at once for a recipe, how fills are made and what
// a stroke costs. The stages, one a file, are named in order in heal.h.
#include "healstroke.h"
#include "imagebuffer.h"
#include "inrange.h"
#include "parallel.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brevo::heal::detail
{

constexpr int kMaxFillSide = 720;
constexpr int kMinFillSide = 8;
// The most rings of a hole's edge a fill is blended over.
constexpr int kMostFeather = 4;

// The stroke's numbers within the ranges a stored recipe allows; one that is
// not finite takes its default.
inline double radiusOf(const HealStroke& stroke)
{
    return inRange(stroke.radius, 0.002, 0.25, 0.02);
}

inline QPointF offsetOf(const HealStroke& stroke)
{
    return {inRange(stroke.offset.x(), -1.0, 1.0, 0.0), inRange(stroke.offset.y(), -1.0, 1.0, 0.0)};
}

// Inclusive pixel rectangle.
struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool operator==(const Rect&) const = default;
};

// Where a bilinear sample (ImageBuffer::sample's, to the bit) reads along one
// side for pixels 0 … count − 1, whose pixel i lies at scale · (i − offset +
// 0.5) − 0.5 on a picture of size pixels: the two pixels and the weight of
// the second.
struct Tap {
    int a = 0, b = 0;
    float t = 0;
};

inline std::vector<Tap> bilinearTaps(double scale, int offset, int count, int size)
{
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double v = scale * (i - offset + 0.5) - 0.5;
        if (std::isnan(v)) v = 0;
        v = std::clamp(v, 0.0, static_cast<double>(size - 1));
        const int a = static_cast<int>(v);
        taps[static_cast<size_t>(i)] = {a, std::min(a + 1, size - 1), static_cast<float>(v - a)};
    }
    return taps;
}

// The row of pixel index p in rows width long, without an integer division:
// p + 0.5 lies at least half a pixel from a row's ends, far beyond the
// product's rounding.
inline int rowOf(int p, int width)
{
    return static_cast<int>((p + 0.5) * (1.0 / width));
}

// Far-off coordinates are limited before conversion; every caller clamps the
// result to the picture.
inline int floorToInt(double v)
{
    return static_cast<int>(std::fmax(std::fmin(std::floor(v), 1e9), -1e9));
}

inline int ceilToInt(double v)
{
    return static_cast<int>(std::fmax(std::fmin(std::ceil(v), 1e9), -1e9));
}

inline Rect clippedTo(Rect r, int width, int height)
{
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width - 1),
            std::min(r.bottom, height - 1)};
}

// The extent of the points grown by pad on every side, clipped to the picture.
inline Rect boxAround(const std::vector<QPointF>& points, double pad, int width, int height)
{
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return clippedTo({floorToInt(minX - pad), floorToInt(minY - pad), ceilToInt(maxX + pad),
                      ceilToInt(maxY + pad)},
                     width, height);
}

// The region handed to the fill: the box with a margin of surroundings to take
// texture from, lost where the picture ends.
inline Rect regionAround(const Rect& box, int width, int height)
{
    const int extent = std::max(box.right - box.left, box.bottom - box.top) + 1;
    int margin = static_cast<int>(0.9 * extent);
    if (margin < 25) margin = 24;
    return clippedTo({box.left - margin, box.top - margin, box.right + margin, box.bottom + margin},
                     width, height);
}

inline float* pixelAt(ImageBuffer& image, int x, int y)
{
    return image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 3;
}

// Regions under this many pixels are passed over on the calling thread: waking
// the others costs more than such a pass, most of all on a busy machine.
constexpr size_t kSerialPixels = size_t(1) << 19;

inline void overRows(int width, int height, const RowBody& body)
{
    if (static_cast<size_t>(width) * height < kSerialPixels)
        body(0, height);
    else
        parallelRows(height, body);
}

// How a recipe's fills are made: the share of the side they synthesise at
// (below 1 when there is much to fill), the share of the region's own size
// they are carried on to, and the rings of the hole's edge they are blended
// over.
struct FillShares {
    double synthesis = 1;
    double finish = 1;
    int feather = 0;
};

// A removal's mask picture as it is sampled at the size the retouch works
// at: the bounds of its painted part in shares of its sides (empty when
// nothing is or it cannot be read), and for the size of its hole how many of
// its samples are painted and how often a painted one meets an unpainted one
// across and down. Only its painted part is kept, and only while the pictures
// kept stay within their room; one not kept is decoded again for its stroke.
struct MaskPicture {
    QImage part;   // the painted part of the samples, or null
    QSize sampled; // the size of all the samples
    QPoint at;     // where part lies in them
    QRectF painted;
    double paintedPixels = 0, edgesAcross = 0, edgesDown = 0;
};

// Where the pixels of a retouch made reduced came from, per pixel of the
// picture: the pixel of the picture before the retouch each was copied from
// (-1 for none), and whether it lies in a removal's hole. The retouch is
// brought back from the full-size pixels they point to.
struct Traced {
    int width = 0; // of the picture
    std::vector<int> from;
    std::vector<std::uint8_t> removed;
};

// A removal's hole: the region of the picture it is filled in, its mask over
// the region, and the box and number of its pixels; and over the region, the
// pixels earlier strokes made, which the fill takes no texture from (empty
// for none).
struct RemovalHole {
    Rect region;
    std::vector<std::uint8_t> mask;
    Rect box;
    size_t count = 0;
    std::vector<std::uint8_t> avoid;
};

// The picture the pixels a retouch works on stand for, width × height, and
// where their first pixel lies in it: a retouch of only mask pictures works
// on the part its regions reach.
struct Window {
    int left = 0, top = 0;
    int width = 0, height = 0;
};

// What the retouching costs: how many pictures' worth of pixels it rewrites
// (the clones' boxes and, kRemovalPasses times, the removals' regions, over
// the picture's area), and how many pixels of hole its fills synthesise.
struct Work {
    double rewritten = 0; // pixels
    double pictures = 0;
    double fill = 0;
    double finish = 0; // pixels of hole at the picture's own size
};

// Red-eye correction around the stroke's first point, on image, which holds
// the part window says of the picture.
void redEye(ImageBuffer& image, const Window& window, const HealStroke& stroke, double longSide);

// Removal of the discs of reach disc around the points of a path (in the
// picture's pixels), on image, which holds the part window says of the
// picture: at least the removal's region.
void removePath(ImageBuffer& image, const Window& window, const std::vector<QPointF>& path,
                double disc, std::uint32_t seed, const FillShares& shares, Traced* traced,
                const std::vector<std::uint8_t>* earlier = nullptr);

// The mask picture's samples for width × height; with their bounds and counts
// when measure is set, else only the painted part.
MaskPicture decodeMask(const QByteArray& png, int width, int height, bool measure);
// Every removal's mask picture looked at once for the size width × height;
// those before from only count against the decodes allowed.
std::vector<MaskPicture> lookAtMasks(const QList<HealStroke>& strokes, int width, int height,
                                     qsizetype from = 0);
// The box of the picture's pixels a mask picture removes, grown by pad.
Rect boxOf(const MaskPicture& m, double pad, int w, int h);
// Removal of a mask picture's painted pixels grown by growth, from image,
// which holds the part window says of the picture.
void removeMaskPicture(ImageBuffer& image, const Window& window, const MaskPicture& mask,
                       double pad, int growth, std::uint32_t seed, const FillShares& shares,
                       Traced* traced, const std::vector<std::uint8_t>* earlier = nullptr);

// A clone along the points, brush pixels wide, from offset (shares) away, on
// image, which holds the part window says of the picture: at least the
// clone's box and cloneSource of it, and the picture's edge wherever that
// reaches it. scratch is room to write the clone in, kept by the caller from
// clone to clone.
// With traced, whose picture the window is whole, where each pixel came
// from is kept there.
void cloneAlong(ImageBuffer& image, const Window& window, const std::vector<QPointF>& points,
                double brush, QPointF offset, std::vector<float>& scratch,
                Traced* traced = nullptr);
// The pixels a clone of box from offset (shares) away reads, on a picture of
// width × height.
Rect cloneSource(const Rect& box, QPointF offset, int width, int height);

// The box of the masked pixels of a w × h mask and how many there are.
Rect holeBox(const std::vector<std::uint8_t>& mask, int w, int h, size_t* count);
// A hole's area over its outline (its pixels beside the picture), of holes
// pixels within box: about half a disc's radius, half a band's width.
float holeThickness(const std::vector<std::uint8_t>& mask, int w, int h, const Rect& box,
                    size_t holes);
// How many steps, across or diagonally, each masked pixel of the hole's box
// lies from the nearest unmasked one, up to rings + 1 (0 outside the hole);
// the mask's own border is no edge of the hole.
std::vector<std::uint8_t> depthInHole(const std::vector<std::uint8_t>& mask, int w, int h,
                                      const Rect& hole, int rings);
// The hole of mask over region.
// With earlier, a byte a pixel of the picture held (window's part) for the
// pixels earlier strokes made, the hole avoids those within region.
RemovalHole holeOf(const Rect& region, std::vector<std::uint8_t>&& mask,
                   const std::vector<std::uint8_t>* earlier = nullptr, int heldWidth = 0);
// Fills the masked pixels of the hole in result (its region of it) and blends
// them back. With traced, where each pixel came from is kept there.
void fillRegion(ImageBuffer& result, std::uint32_t seed, const FillShares& shares,
                const RemovalHole& hole, Traced* traced);
// Fills a region synthesised at side pixels on its long side, carried on to
// finish. With sources, each masked pixel's is set to the region's pixel it
// was copied from, -1 for one sampled from the level.
void fillReduced(ImageBuffer& region, const std::vector<std::uint8_t>& mask, int width, int height,
                 std::uint32_t seed, int side, int finish, std::vector<int>* sources = nullptr,
                 const std::vector<std::uint8_t>* avoid = nullptr);

// How far past its hole a removal's region reaches, and how many pixels a
// mask picture's hole grows by, on a picture of longSide pixels: the work
// and the removals must agree, for the region lies in the part worked on.
struct RemovalPadding {
    double pad = 0;
    int growth = 0;
};
RemovalPadding removalPadding(double longSide);

// Whether a stroke synthesises texture: a removal of anything. Only those
// need the photograph at its own size; clones and red-eye corrections are
// copies, made alike at any size.
bool synthesises(const HealStroke& stroke);

// One stroke, the index-th of its list, on picture, which holds the part
// window says of the picture it is drawn on (at least the stroke's reach at
// that size), in place; mask is its mask picture. Its fill is made as its own
// cost at that size says. With traced, where each pixel came from is kept
// there.
// With earlier (a byte a pixel of picture), a removal takes no texture from
// the pixels earlier strokes made: a copy of a copy piles up their seams.
void strokeOn(ImageBuffer& picture, const Window& window, const HealStroke& stroke,
              const MaskPicture& mask, qsizetype index, Traced* traced = nullptr,
              std::vector<float>* scratch = nullptr,
              const std::vector<std::uint8_t>* earlier = nullptr);
// The copies among strokes from the from-th on, made on the whole picture at
// its own size; a run of them beyond its work is made reduced and brought
// back, each pixel copied from the full-size one it came from.
void copiesOn(ImageBuffer& picture, const QList<HealStroke>& strokes, qsizetype from);

// The pixels one stroke reads, and those within them it may write, on a
// picture of width × height: a removal's region and its hole's box, a
// red-eye's box, a clone's box with what it copies from; empty for one that
// changes nothing.
struct Reach {
    Rect reads, writes;
};
Reach strokeReach(const HealStroke& stroke, const MaskPicture& mask, int width, int height);

// What a stroke costs on a picture of width × height, added to work.
void addStrokeWork(Work& work, const HealStroke& stroke, const MaskPicture& mask, int width,
                   int height);
// How the fills of a stroke of that cost are made, for a result seen at seen
// of the picture's size.
FillShares fillSharesFor(const Work& work, double seen);
// The share of its size a picture is reduced to for a stroke of that cost,
// so that its work fits.
double strokeScale(const Work& work);
// The share of its size a picture is reduced to for a run of copies of that
// cost, so that their work fits.
double copiesScale(const Work& work);

// The part of source reduced to width × height that reach covers, each pixel
// the mean of its box.
ImageBuffer reducedPart(const ImageBuffer& source, int width, int height, const Rect& reach);

// The retouch after, made on before (the part window says of the source
// reduced), brought back to the source's size: every pixel that no changed
// pixel of the reduced retouch reaches keeps its own full-size value, blended
// over one reduced pixel at the edge of the change. A changed pixel whose
// reduced pixel was copied (traced, per pixel of before) takes the source's
// full-size pixel there with what the retouch changed besides, so that what
// the strokes touched keeps its detail; the others are softened.
ImageBuffer enlargedRetouch(const ImageBuffer& source, const ImageBuffer& before,
                            const ImageBuffer& after, const Window& window, const Traced& traced);

// Room for pictures on huge pages, made by every thread at once.
void reserveOnHugePages(std::vector<float>& room, size_t floats);
// The copy has room for room floats at least.
void copyOnHugePages(const std::vector<float>& from, std::vector<float>& to, size_t room = 0);

} // namespace brevo::heal::detail
