/*
 * Carries heal strokes, masks and crop rectangles from one photograph to another so that they show
 * at the same place. Strokes and masks go through Carry, which maps a point from the first file's
 * frame to the shown frame and back into the second file's frame, and applies the same turn to
 * offsets and painted pictures. Crops are already given as shown, so cropRectOn deals only with a
 * difference in frame shape. Points are shares of the frame's sides, with y running down.
 */
#include "seengeometry.h"

#include "detail/storedpicture.h"
#include "geometry.h"
#include "masks.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brevo::geometry
{

namespace
{

// C++ gives a remainder the sign of its dividend, so 4 is added before the second one: -1 becomes
// 3, and 5 becomes 1.
int quarterTurnsMod4(int turns)
{
    return (turns % 4 + 4) % 4;
}

// Its own inverse: the same flips applied twice give the point back, which pointInFile relies on.
QPointF mirroredPoint(QPointF p, bool flipH, bool flipV)
{
    return {flipH ? 1.0 - p.x() : p.x(), flipV ? 1.0 - p.y() : p.y()};
}

// One turn takes the top left corner (0, 0) to the top right (1, 0). Negative turns work as their
// clockwise equal, so -1 makes three passes.
QPointF turnedClockwise(QPointF p, int turns)
{
    for (int i = 0; i < quarterTurnsMod4(turns); ++i)
        p = QPointF(1.0 - p.y(), p.x());
    return p;
}

// From one photograph's file frame to another's, the point seen at the same
// place: one of the eight turns and mirrorings of the unit square, p ↦ A·p + b,
// whose A turns a clone's offset.
struct Carry {
    Orientation from, to;
    double a11 = 1, a12 = 0, a21 = 0, a22 = 1;
    QPointF b;

    // Reads the matrix off the mapped corners: b is where the origin lands, and the two unit steps
    // less b are the columns of A. From one quarter turn to none, b is (1, 0) and the columns are
    // (0, 1) and (-1, 0), so the offset (0.1, 0) becomes (0, 0.1).
    Carry(const Orientation& f, const Orientation& t) : from(f), to(t)
    {
        b = point(QPointF(0, 0));
        const QPointF x = point(QPointF(1, 0)) - b;
        const QPointF y = point(QPointF(0, 1)) - b;
        a11 = x.x();
        a21 = x.y();
        a12 = y.x();
        a22 = y.y();
    }

    QPointF point(QPointF p) const { return pointInFile(shownPoint(p, from), to); }
    // An offset is a difference between points, so it takes A without b; adding b would shift it
    // by a whole frame side.
    QPointF vector(QPointF v) const
    {
        return {a11 * v.x() + a12 * v.y(), a21 * v.x() + a22 * v.y()};
    }
    // Exact comparison works because the entries come from corners of 0 and 1. Testing the matrix
    // rather than the fields also catches orientations written differently but equal, such as both
    // flips against two quarter turns.
    bool identity() const { return a11 == 1 && a22 == 1 && a12 == 0 && a21 == 0; }
    bool swapsSides() const { return a11 == 0; }

    QList<QPointF> points(QList<QPointF> list) const
    {
        for (QPointF& p : list)
            p = point(p);
        return list;
    }

    // A stored picture covering the frame, turned and mirrored pixel for pixel.
    QByteArray picture(const QByteArray& png) const
    {
        if (png.isEmpty()) return png;
        QImage image = develop::decodeStoredPicture(png);
        // One that does not read stays as it is, to count as unreadable where it is used.
        if (image.isNull()) return png;
        // Same order as point: the flips of from, the net turn, then the flips of to. The two
        // turns merge into one because they are adjacent; a flip cannot be moved across an odd
        // turn.
        if (from.flipH || from.flipV) image = image.mirrored(from.flipH, from.flipV);
        const int turns = quarterTurnsMod4(from.quarterTurns - to.quarterTurns);
        if (turns != 0) image = image.transformed(QTransform().rotate(90.0 * turns));
        if (to.flipH || to.flipV) image = image.mirrored(to.flipH, to.flipV);
        const QByteArray bytes =
            masks::encodeStoredRaster(image, std::max(image.width(), image.height()));
        return bytes.isEmpty() ? png : bytes;
    }

    MaskLayer layer(MaskLayer mask) const
    {
        for (MaskStroke& stroke : mask.strokes)
            stroke.points = points(stroke.points);
        mask.start = point(mask.start);
        mask.end = point(mask.end);
        mask.centre = point(mask.centre);
        // Each radius belongs to one side of the frame, so a net quarter turn exchanges them.
        if (swapsSides()) std::swap(mask.radiusX, mask.radiusY);
        mask.raster = picture(mask.raster);
        // Parts are layers themselves and are carried at every depth.
        for (MaskLayer& part : mask.parts)
            part = layer(part);
        return mask;
    }
};

} // namespace

QPointF shownPoint(QPointF inFile, const Orientation& o)
{
    return turnedClockwise(mirroredPoint(inFile, o.flipH, o.flipV), o.quarterTurns);
}

// Undoes shownPoint in reverse order, the turns before the flips. With flipH and one turn, (0.2,
// 0.3) shows at (0.7, 0.8), and three more turns and the flip bring it back.
QPointF pointInFile(QPointF shown, const Orientation& o)
{
    return mirroredPoint(turnedClockwise(shown, -o.quarterTurns), o.flipH, o.flipV);
}

QList<HealStroke> strokesSeenAs(const QList<HealStroke>& strokes, const Orientation& from,
                                const Orientation& to)
{
    const Carry carry(from, to);
    // Leaves early so that painted pictures are not decoded and encoded again for nothing.
    if (carry.identity()) return strokes;
    QList<HealStroke> out = strokes;
    for (HealStroke& stroke : out) {
        // The radius is a share of the long side, which stays the long side.
        stroke.points = carry.points(stroke.points);
        stroke.offset = carry.vector(stroke.offset);
        stroke.maskPng = carry.picture(stroke.maskPng);
    }
    return out;
}

QList<MaskLayer> masksSeenAs(const QList<MaskLayer>& masks, const Orientation& from,
                             const Orientation& to)
{
    const Carry carry(from, to);
    if (carry.identity()) return masks;
    QList<MaskLayer> out = masks;
    for (MaskLayer& mask : out)
        mask = carry.layer(mask);
    return out;
}

QRectF cropRectOn(const QRectF& shown, QSizeF fromShown, QSizeF toShown)
{
    // Camera frames of one shape differ by a few pixels now and then.
    constexpr double kSameShape = 0.01;
    const double fw = fromShown.width(), fh = fromShown.height();
    const double tw = toShown.width(), th = toShown.height();
    // Written as a negated test so that NaN sizes are turned away along with zero and negative
    // ones.
    if (!(fw > 0 && fh > 0 && tw > 0 && th > 0)) return shown;
    // The logarithm makes the test the same in both directions; 0.01 allows about one percent
    // between the aspect ratios.
    if (std::abs(std::log((fw / fh) / (tw / th))) <= kSameShape) return shown;
    const QRectF r = usableRect(shown);
    if (r == QRectF(0, 0, 1, 1)) return shown;

    // Sizes are worked out in target pixels, scaled by the long sides. The middle half of 6000 ×
    // 4000, put on 4000 × 6000, stays 3000 × 2000 with its corner at (500, 2000), which gives
    // shares of 0.75 by 0.333.
    const double scale = std::max(tw, th) / std::max(fw, fh);
    double w = r.width() * fw * scale;
    double h = r.height() * fh * scale;
    // One factor for both sides keeps the crop's shape, and the 1.0 keeps it from growing: 6000 ×
    // 2000 on a frame 4000 wide shrinks to 4000 × 1333.
    const double fit = std::min({1.0, tw / w, th / h});
    w *= fit;
    h *= fit;
    const double left = std::clamp((r.x() + r.width() / 2) * tw - w / 2, 0.0, tw - w);
    const double top = std::clamp((r.y() + r.height() / 2) * th - h / 2, 0.0, th - h);
    const double x = left / tw, y = top / th;
    // The limits keep rounding in the divisions from pushing the right or bottom edge past 1.
    return QRectF(x, y, std::min(w / tw, 1.0 - x), std::min(h / th, 1.0 - y));
}

} // namespace brevo::geometry
