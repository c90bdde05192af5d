#pragma once

#include "cropsettings.h"
#include "geometry.h"
#include "masks.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>

#include <vector>

// Helpers shared by the mask rasteriser, the mask stage and the matte refinement.
namespace brevo::masks
{

// Whether any of the recipe's layers selects by the photograph's own pixels,
// the guide that apply is given.
bool readsTheGuide(const DevelopSettings& recipe);

// Each value the mean over the (2 · radius + 1)-square around it, only the part
// inside the plane counting; edges are not repeated. Radius 0 gives a copy.
std::vector<float> boxMean(const std::vector<float>& plane, int width, int height, int radius,
                           unsigned hardwareThreads);

// Raster pictures the mask layers of a recipe decode, in pixels of the
// pictures themselves, at most: 24 of the largest the editor stores (1536 on
// a side), more than one for each layer a recipe holds. A decode inflates every pixel of a picture
// whatever size it is sampled at, so this bounds what outsized pictures from elsewhere cost; those
// beyond it are left out as unreadable ones are.
inline constexpr qint64 kRasterDecodePixels = qint64(24) * 1536 * 1536;

// The stored raster pictures of mask layers and their parts, each read at
// the size of the plane it is rasterised into, and the same bytes once
// however often they are met. The pictures share the decode bound in the
// order the layers and their parts come, by the sizes their headers give.
class RasterPictures
{
  public:
    explicit RasterPictures(const QList<MaskLayer>& layers);
    // The long side of the layer's own picture as its header gives it; 0
    // when sampled would give none.
    int longSide(const MaskLayer& layer) const;
    // The layer's own picture sampled at width × height, grey; null when it
    // is of no raster layer, does not read or lies beyond the bound.
    QImage sampled(const MaskLayer& layer, int width, int height);

  private:
    QSet<QByteArray> m_taken;
    QHash<QByteArray, QImage> m_sampled;
};

// The pixels the planes of a recipe's layers and their parts are made and
// combined in for one output, at most: this many planes of the side the
// output resolves, as many as a recipe holds layers, so that layers without
// parts are never made smaller. Every part costs its plane's pixels whether
// or not its picture repeats another's; past the bound every layer's plane is
// made smaller by one share, so that the recipe keeps all its parts, less
// sharp, and the costliest planes still cost about a typical render more.
inline constexpr qint64 kCombinedPlanes = 16;

// How a layer of a recipe is rasterised within the recipe's bounds: with the
// recipe's pictures, at the plane's long side (0: the layer's own) and, when
// combined is given, adding to it the pixels of each plane made and combined.
struct LayerBounds {
    RasterPictures& pictures;
    int side = 0;
    qint64* combined = nullptr;
};

// The long side each layer's plane is rasterised at for an output that
// resolves largestSide: its own, or all made smaller by one share where
// together they would make and combine more than kCombinedPlanes planes of
// largestSide's pixels. The layers are those the render rasterises, in order.
std::vector<int> planeSides(const QList<MaskLayer>& layers, QSize source, int largestSide,
                            unsigned hardwareThreads, const RasterPictures& pictures);

// rasterize and alphaFor with the pictures of the recipe the layer is of.
AlphaPlane rasterize(const MaskLayer& layer, QSize source, int largestSide,
                     const ImageBuffer* guide, unsigned hardwareThreads, LayerBounds bounds);
std::vector<float> alphaFor(const MaskLayer& layer, QSize source, const CropSettings& crop,
                            int width, int height, const ImageBuffer* guide,
                            unsigned hardwareThreads, LayerBounds bounds);

// apply, adding to combined the pixels of every plane the layers and their
// parts were made and combined in.
bool apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide, unsigned hardwareThreads,
           qint64* combined);

// Largest side of the alpha plane that output pixels look up.
inline constexpr int kLookupSide = 1024;

// The plane side that resolves an output of width × height made from the
// source by the crop: the output's long side over the share of the source's
// long side it covers, at least 2 and at most kLookupSide.
int lookupSide(QSize source, const CropSettings& crop, int width, int height);

// The alpha of output rows firstRow … endRow − 1 of an output of width ×
// height made from the source through the mapping: width values a row into alpha.
void lookUpRows(const AlphaPlane& plane, const geometry::Mapping& mapping, int width, int height,
                int firstRow, int endRow, float* alpha);

} // namespace brevo::masks
