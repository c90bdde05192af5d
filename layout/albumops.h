#pragma once

#include "album.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Value operations of the album designer: plain functions on album values,
// without state, callable from any thread.
namespace brevo::albumops
{

enum class Align : int { Left = 0, CenterH = 1, Right = 2, Top = 3, CenterV = 4, Bottom = 5 };
enum class Order : int { Front = 0, Back = 1, Forward = 2, Backward = 3 };

// Snap positions in the order they were built; that order decides ties.
struct SnapLines {
    QList<double> xs; // vertical lines
    QList<double> ys; // horizontal lines
};

struct SnapResult {
    QPointF offset;   // add to the rectangle; 0 on an axis that did not snap
    SnapLines guides; // the line snapped to on each axis, at most one each
};

// Factories: every field at its default, a fresh id.
AlbumLayer makeFrame(const QRectF& rect);
AlbumLayer makeText(const QRectF& rect, const QString& text);
AlbumLayer makeShape(const QRectF& rect, const QString& name);
AlbumSpread makeSpread();
// A copy whose spread and layers all have fresh ids.
AlbumSpread duplicated(const AlbumSpread& spread);

// Arrangement: listed means the layer's id occurs in ids.
QRectF boundsOf(const QList<AlbumLayer>& layers, const QStringList& ids);
// The box around the layer as its rotation about its centre turns it.
QRectF turnedBounds(const AlbumLayer& layer);
int hitTest(const QList<AlbumLayer>& layers, const QPointF& point);
void align(QList<AlbumLayer>& layers, const QStringList& ids, Align how, const QRectF& reference);
void distribute(QList<AlbumLayer>& layers, const QStringList& ids, Qt::Orientation orientation);
void reorder(QList<AlbumLayer>& layers, const QStringList& ids, Order how);

// Pages side by side on a canvas: 2 for facing pages, else the slides (at least 1).
int pagesAcross(const Album& album);

// Snapping.
SnapLines snapLines(const Album& album, int spreadIndex, const QStringList& leaveOut);
double snapValue(double value, const QList<double>& lines, double tolerance,
                 bool* snapped = nullptr);
SnapResult snapRect(const QRectF& rect, const SnapLines& lines, double tolerance);

// Keeping inside and resizing. Handle codes: negative moves the left (top)
// edge, positive the right (bottom) edge, 0 neither.
QPointF offsetInside(const QRectF& rect, const QRectF& bounds);
QRectF keptInside(const QRectF& rect, const QRectF& bounds);
QRectF resized(const QRectF& rect, int hx, int hy, const QPointF& drag, bool keepAspect,
               double minSize);
QRectF resizedInside(const QRectF& rect, int hx, int hy, const QPointF& drag, bool keepAspect,
                     const QRectF& bounds, double minSize);

// Photographs in frames.
QRectF visibleImageRect(const QSize& image, const QSizeF& frame, double scale, double offsetX,
                        double offsetY);
QSizeF coveringBox(const QSizeF& size, double angleDegrees);
double effectiveDpi(const QSize& image, const AlbumLayer& layer);
QString dpiQuality(double dpi);

// The album with its page format changed and every layer scaled to the new
// canvas: places and sides by the canvas' own factors, text sizes, corners and
// borders by one factor, so that the reverse change gives each layer back.
Album resizedAlbum(const Album& album, double widthMm, double heightMm, bool facing);
// Why resizedAlbum to this format could not be reversed (a layer or a text
// size held at its limit), or empty.
QString resizeProblem(const Album& album, double widthMm, double heightMm, bool facing);

// Where a text or shape that lies clear of a spread's photographs sits beside
// the nearest of them, in fractions of the canvas and of that photograph's
// frame, so that it can follow the photograph to another layout and back.
struct Beside {
    QString asset;    // the photograph it sits beside
    int side = 0;     // 0 below, 1 above, 2 right of, 3 left of its frame
    double gap = 0;   // between them, in fractions of the canvas across that side
    double along = 0; // its centre along that side, in fractions of the frame
};
enum class Placed : int { Beside = 0, Moved = 1, OnPhotograph = 2 };

// Whether the layer covers part of a photograph among layers.
bool liesOnPhotograph(const QList<AlbumLayer>& layers, const AlbumLayer& layer);
// The photograph of layers that the layer sits beside: none when it lies on
// one or far from all.
std::optional<Beside> besideOf(const QList<AlbumLayer>& layers, const AlbumLayer& layer,
                               const QSizeF& canvas);
// The layer's place among the layers of a new layout: beside its photograph
// as before when that place is clear of every photograph and inside the
// canvas, else where it lies now, else beside a photograph on another side;
// how says which, or that no clear place was found.
QRectF placedClear(const QList<AlbumLayer>& layers, const AlbumLayer& layer,
                   const std::optional<Beside>& beside, const QSizeF& canvas, Placed* how);

} // namespace brevo::albumops
