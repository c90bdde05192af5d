#pragma once

#include "album.h"
#include "albumlook.h"
#include "layoutphoto.h"
#include "layoutstyles.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brevo
{

// One proposed layout of a spread's photographs, in millimetres on the canvas.
struct SpreadCandidate {
    QList<QRectF> rects; // one per photograph, in photograph order
    QString key;         // tree signature, grid key or page-split key
    double score = 0;    // lower is better
    double meanCrop = 0;
    double maxCrop = 0;
    double coverage = 0; // fraction of the canvas covered by photographs
    int foldCrossings = 0;
};

// What the spreads before this one used; the caller keeps it from spread to spread.
struct PlanHistory {
    QStringList recentKeys; // most recent last
    double repeatWeight = 0;
    QSet<QString> preferredKeys;
    QSet<QString> excludedKeys; // never offered, except when nothing else is
};

namespace planner
{

// The best layouts of photos on one spread of album, best first, with distinct
// keys: at most maxCount, but at least one whenever any exists. The same
// arguments and seed always give the same list. Every candidate is in the
// look: its gap (else the style's spacing) between photographs and only the
// frame shapes it offers.
QList<SpreadCandidate> candidates(const QList<LayoutPhoto>& photos, const Album& album,
                                  const LayoutStyle& style, const PlanHistory& history,
                                  quint32 seed, int maxCount, const AlbumLook& look = {});

// The layout score of rects (one per photograph) under key, with its measures.
SpreadCandidate scored(const QList<LayoutPhoto>& photos, const QList<QRectF>& rects,
                       const QString& key, const Album& album, const LayoutStyle& style,
                       const PlanHistory& history);

// A new spread on the style's background with one photo frame per photograph,
// dressed in the look.
AlbumSpread toSpread(const QList<LayoutPhoto>& photos, const SpreadCandidate& candidate,
                     const LayoutStyle& style, const AlbumLook& look = {});

} // namespace planner
} // namespace brevo
