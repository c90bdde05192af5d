#pragma once

#include "album.h"
#include "foundation.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>

class QPainter;

namespace brevo
{

// File naming and the vector PDF shared by the print export and the album's
// own export. Stateless; called on their worker threads.
namespace exportfiles
{

using Progress = std::function<void(int done, int total)>;

// The given spread indexes in their order without invalid or repeated ones;
// every spread when none is given.
QList<int> chosenSpreads(const Album& album, const QList<int>& indexes);
// "name.ext" in the folder, or "name-1.ext", "name-2.ext", ... while taken;
// name is cut so that these fit the folder.
QString uniquePath(const QString& folder, const QString& name, const QString& extension);
// The trimmed base name with control characters turned into "-" (a NUL would
// cut the name the system sees) and no leading dots (a file manager hides such
// names), "Album" when nothing is left.
QString baseName(const QString& name);
// The same without the default: empty when nothing is left.
QString visibleName(const QString& name);
// A file base name from an album's name: trimmed, with "/", ":", "\\" and
// control characters turned into "-", no leading dots; "Album" when nothing is left.
QString fromAlbumName(const QString& albumName);
// "base-spread-07": the spread number with 2 digits, 3 from 100 exported spreads on.
QString spreadName(const QString& base, int spreadIndex, int exported);
// Resolution as image files store it.
int dotsPerMeter(int dpi);
// "<what> is <w> × <h> px; <the format's limit>." when pictures of that size
// cannot go into the format ("jpg", "png", or the JPEG pages of "pdf-print"),
// empty when they can. Checked before anything is painted.
QString pictureRefusal(const QString& format, const QSize& pixels, const QString& what);
// The same for a PDF page of that size in millimetres: at most 14,400 points a side.
QString pageRefusal(const QSizeF& pageMm, const QString& what);

// One vector PDF page per spread, painted in millimetres, with the page the
// sheet's exact size and its TrimBox and BleedBox. The file appears only when
// every byte reached the disk and reads back, and the run was not cancelled;
// otherwise nothing is left behind and a failure says "Could not write <path>:
// <the system's reason>.". An existing file is never replaced.
struct VectorPdf {
    QString path;
    QSizeF pageMm;
    int dpi = 300;
    QString title;
    QRectF trimBox; // on the page, from its top-left corner, in mm
    QRectF bleedBox;
};
struct VectorPdfResult {
    int written = 0;
    bool cancelled = false;
    Status status;
};
VectorPdfResult writeVectorPdf(const VectorPdf& pdf, const QList<int>& spreads,
                               const std::function<void(QPainter&, int spread)>& paintSpread,
                               const std::atomic<bool>& cancel, const Progress& progress);

} // namespace exportfiles
} // namespace brevo
