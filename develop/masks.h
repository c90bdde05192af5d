#pragma once

#include "cropsettings.h"
#include "developsettings.h"
#include "imagebuffer.h"
#include "masklayer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>

#include <vector>

// Local adjustments: mask layers rasterised in the source photograph's frame,
// looked up through the geometry mapping and mixed into the developed picture;
// and the matte refinement and object snapping that make the masks' rasters.
namespace brevo::masks
{

// Alpha values 0 … 1, row-major; no size and no values for the empty plane.
struct AlphaPlane {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

// The layer's selection in the frame of a source photograph of the given size,
// at most largestSide on its long side (more for large raster masks where an
// output resolves more than the plane's usual side, less for brushes whose
// dabs would cost too much at that size). Stored raster pictures are read at
// the plane's size, within one bound on what the pictures decode. guide is the
// photograph itself, needed by luminance, colour and auto-mask selections; it
// may be null.
AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide);
// rasterize with the hardware thread count given, as for parallelRows.
AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide, unsigned hardwareThreads);

// The layer's alpha for every pixel of an output of width × height made from
// the source by the crop and geometry; 0 where the output maps outside. The
// plane is rasterised at the size the output resolves.
std::vector<float> alphaFor(const MaskLayer& layer, QSize source, const CropSettings& crop,
                            int width, int height, const ImageBuffer* guide);
std::vector<float> alphaFor(const MaskLayer& layer, QSize source, const CropSettings& crop,
                            int width, int height, const ImageBuffer* guide,
                            unsigned hardwareThreads);

// Develops the picture further by each mask layer's own settings, where its
// alpha selects, in place; when memory runs out the picture becomes no picture
// and the answer is false.
bool apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide);
bool apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide, unsigned hardwareThreads);

// A grey PNG of the picture, reduced into a square of largestSide when larger.
QByteArray encodeRaster(const QImage& picture, int largestSide);
// encodeRaster, reduced further from largestSide until a recipe keeps the bytes.
QByteArray encodeStoredRaster(const QImage& picture, int largestSide);
// The grey picture of a stored raster; null when it cannot be read.
QImage decodeRaster(const QByteArray& bytes);

// The matte (0 outside, 255 inside) with its edges snapped to the colour edges
// of the photograph, at the matte's size; a copy of the matte when either is null.
QImage refineMatte(const QImage& matte, const QImage& photo);

// The stroke (points 0 … 1 of the canvas, radius a share of its long side)
// united with every object mask it covers enough, as a grey picture of the
// canvas size; null when no object is picked. picked, when given, receives the
// indices of the picked masks.
QImage snapStrokeToObjects(const QList<QImage>& objects, const QList<QPointF>& points,
                           double radius, QSize canvas, QList<int>* picked);

} // namespace brevo::masks
