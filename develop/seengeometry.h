#pragma once

#include "healstroke.h"
#include "masklayer.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Geometry given from one photograph to another as it is seen: through each
// one's flips and quarter turns, and onto frames of another shape.
namespace brevo::geometry
{

// How a photograph shows its file's frame: mirrored by the flips of its crop
// settings, then turned by its clockwise quarter turns.
struct Orientation {
    int quarterTurns = 0;
    bool flipH = false;
    bool flipV = false;
};

// Where a point of the file's frame (shares of its sides) shows, and back.
QPointF shownPoint(QPointF inFile, const Orientation& orientation);
QPointF pointInFile(QPointF shown, const Orientation& orientation);

// Heal strokes and masks stored for a photograph oriented from, stored instead
// for one oriented to, so that they show at the same place of the frame:
// points and clone offsets turned and mirrored, painted pictures too, and radii
// along one side swapped where the sides swap.
QList<HealStroke> strokesSeenAs(const QList<HealStroke>& strokes, const Orientation& from,
                                const Orientation& to);
QList<MaskLayer> masksSeenAs(const QList<MaskLayer>& masks, const Orientation& from,
                             const Orientation& to);

// A crop rectangle as shown on a frame of fromShown pixels (shares of its
// sides), for a frame of toShown pixels as shown. On a frame of the same shape
// it is the same share; on one of another shape the crop keeps its own shape
// and its size against the frame's long side, about the same relative centre,
// made smaller only where it would not fit and moved inside. The whole frame
// stays whole.
QRectF cropRectOn(const QRectF& shown, QSizeF fromShown, QSizeF toShown);

} // namespace brevo::geometry
