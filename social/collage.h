#pragma once

#include "album.h"
#include "layoutphoto.h"
#include "layoutstyles.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Arrangements for a collage: the album planner's candidates under a few
// layout styles, merged fairly across the styles. Pure functions.
namespace brevo::collage
{

// One proposed arrangement; rects[i] is meant for photograph i, in mm.
struct Suggestion {
    QString style;
    QString key;
    QList<QRectF> rects;
    double crop = 0;
    double score = 0; // lower is better
};

// The layout styles asked, in the order their suggestions take turns.
QStringList styleNames();
// Those styles with the collage's margin and spacing (mm) over a page of the
// given height; a margin of (nearly) 0 makes them full bleed.
QList<LayoutStyle> styles(double margin, double spacing, double pageHeightMm);
// The rectangles in half-millimetre units: equal text, same-looking arrangement.
QString fingerprint(const QList<QRectF>& rects);
// Takes turns by rank among the styles' lists (best first each), keeps the first
// of each fingerprint, and stops at count.
QList<Suggestion> merged(const QList<QList<Suggestion>>& perStyle, int count);

// At most count suggestions for 1 to 12 photographs on the document's first spread.
QList<Suggestion> suggest(const QList<LayoutPhoto>& photos, const Album& document, double margin,
                          double spacing, int count);
// The suggestion's frames replace the first spread's frames, frame i holding
// photos[i] (asset ids) when there is one; a photograph already on the canvas
// keeps its frame's look and place in the stack, texts and shapes theirs.
// leftOut gets the photographs that found no frame (beyond the suggestion's
// frames, or on the canvas but not among photos), droppedFrames the count of
// the canvas's empty frames that found none.
Album applied(const Album& document, const Suggestion& suggestion, const QStringList& photos,
              double radius, double border, const QString& borderColor,
              QStringList* leftOut = nullptr, int* droppedFrames = nullptr);
// Every photo frame of every spread with the given corner radius, border width (mm)
// and border colour.
Album restyled(const Album& document, double radius, double border, const QString& borderColor);

} // namespace brevo::collage
