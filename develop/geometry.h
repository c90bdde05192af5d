#pragma once

#include "cropsettings.h"
#include "imagebuffer.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

// Straightening, crop, flips, perspective, zoom and lens corrections, all
// through one inverse mapping from the output frame to the source.
namespace brevo::geometry
{

// The settings as the stage reads them: every number within the range a stored
// recipe allows (one that is not finite takes its neutral value) and the
// rectangle inside the unit square.
CropSettings clamped(const CropSettings& crop);

// The crop rectangle as every path reads it, live or stored: the origin within
// 0 … 1 (0 when not finite), the size within what remains of the frame (all of
// it when not finite), and the whole frame when a side is 0.001 or less, as
// such a crop would show nothing of the picture.
QRectF usableRect(const QRectF& rect);

// The inverse mapping from the output frame to the source for one source size
// and one set of (clamped) settings, prepared once, auto-scale search included,
// for mapping many points.
struct Mapping {
    double W = 0, H = 0, Ws = 0, Hs = 0;
    double cosT = 1, sinT = 0;
    double pv = 0, ph = 0, k = 0, z = 1;
    bool warped = false, flipH = false, flipV = false;
    QRectF rect;

    Mapping(QSize source, const CropSettings& crop);

    // (dx, dy): offset in pixels from the centre of the straightened frame;
    // the result is in source pixels.
    QPointF toSource(double dx, double dy) const;
    // As the free function sourcePoint.
    QPointF sourcePoint(QPointF point) const;
};

// The largest scale at which the picture's frame, turned by the angle about its
// centre, stays inside the picture; 1 without a turn or without a size.
double straightenScale(double width, double height, double degrees);

// Full-resolution output size; invalid (−1 × −1) for a source without pixels.
QSize outputSize(QSize source, const CropSettings& crop);

// Whether apply gives the source as it is: a crop that frames nothing, at a
// size that needs no reduction.
bool onlyCopies(QSize source, const CropSettings& crop, int largestSide);

// The framed output, its long side reduced to largestSide when that is above 0;
// no picture when memory runs out.
ImageBuffer apply(const ImageBuffer& source, const CropSettings& crop, int largestSide);
// apply with the hardware thread count given, as for parallelRows.
ImageBuffer apply(const ImageBuffer& source, const CropSettings& crop, int largestSide,
                  unsigned hardwareThreads);

// crop with the largest rectangle of that aspect (width / height of the output)
// centred in the frame; other members are kept.
CropSettings centeredCrop(QSize source, const CropSettings& crop, double aspect);

// Where a point of the output (0 … 1 across it) lies in the source (0 … 1
// across it; may fall outside).
QPointF sourcePoint(QSize source, const CropSettings& crop, QPointF point);

// Share of the source's long side that the output's long side covers.
double croppedSpanOfSource(QSize source, const CropSettings& crop);

// Quarter turns count clockwise turns from the file's orientation to the
// displayed one; only their value modulo 4 matters.
QPointF toFilePoint(QPointF displayed, int quarterTurns);
QRectF toDisplayFrame(QRectF inFile, int quarterTurns);
QRectF toFileFrame(QRectF displayed, int quarterTurns);

} // namespace brevo::geometry
