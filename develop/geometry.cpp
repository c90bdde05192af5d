/*
 * Renders the framed picture backwards: for each output pixel it works out which source position
 * lands there and samples the source at it. A Mapping holds that path, built from settings clamped
 * first: offset from the centre of the straightened frame, perspective and distortion, rotation,
 * then flips. The renderer and the point and span queries all build the same Mapping, so a point
 * picked on the output agrees with the pixels drawn. Crop rectangles are fractions of the
 * straightened frame, not of the source.
 */
#include "geometry.h"

#include "detail/outofmemory.h"
#include "foundation.h"
#include "inrange.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace brevo::geometry
{

namespace
{

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Perspective then barrel or pincushion distortion of a point in the unit
// frame (−1 … 1 across each side).
QPointF warp(double x, double y, double ph, double pv, double k)
{
    // The tilts are at most 0.35 each, so inside the unit frame w stays at or above 0.3 and the
    // divisions are defined.
    const double w = 1.0 + ph * x + pv * y;
    const double X = x / w;
    const double Y = y / w;
    const double f = 1.0 + k * (X * X + Y * Y);
    return {f * X, f * Y};
}

// caR or caB alone also counts. The warp is then the identity and autoScale returns 1, so the
// positions stay as they were.
bool warps(const CropSettings& c)
{
    return c.vert != 0 || c.horiz != 0 || c.dist != 0 || c.zoom != 100 || c.caR != 0 || c.caB != 0;
}

// Whether the warped frame, magnified by c, covers the whole straightened frame:
// its edges, sampled at 65 points each, all map inside.
bool fits(double c, double ph, double pv, double k)
{
    // The slack lets an unwarped frame at magnification 1, whose edges map exactly onto the limit,
    // pass in spite of rounding.
    constexpr double kLimit = 1.000000001;
    const double e = 1.0 / c;
    for (int i = 0; i <= 128; i += 2) {
        const double t = (i / 64.0 - 1.0) / c;
        const QPointF edge[4] = {{t, -e}, {t, e}, {-e, t}, {e, t}};
        for (const QPointF& p : edge) {
            const QPointF m = warp(p.x(), p.y(), ph, pv, k);
            if (std::abs(m.x()) > kLimit || std::abs(m.y()) > kLimit) return false;
        }
    }
    return true;
}

// The least magnification, from the zoom up, at which no empty border shows.
double autoScale(double zoom, double ph, double pv, double k)
{
    double lo = zoom / 100.0;
    if (fits(lo, ph, pv, k)) return lo;
    // At 6 each point lies within 1/6 of the centre per axis, where the allowed tilts and
    // distortion cannot push it past the edge, so hi starts as a magnification that fits. Forty
    // halvings narrow a gap of at most 5 to about 5e-12.
    double hi = 6.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2.0;
        (fits(mid, ph, pv, k) ? hi : lo) = mid;
    }
    // Only magnifications that passed are stored in hi; lo is the side that failed and could show
    // a sliver of border.
    return hi;
}

// The numbers of the settings with the range a stored recipe allows.
struct CropNumber {
    double CropSettings::*member;
    double min;
    double max;
};
// clamped walks this table, so a numeric member left out of it would pass through unchecked. The
// zoom's minimum of 100 keeps the magnification from falling below 1.
constexpr CropNumber kCropNumbers[] = {
    {&CropSettings::straighten, -45, 45}, {&CropSettings::vert, -100, 100},
    {&CropSettings::horiz, -100, 100},    {&CropSettings::zoom, 100, 150},
    {&CropSettings::dist, -100, 100},     {&CropSettings::caR, -100, 100},
    {&CropSettings::caB, -100, 100},
};

QPointF turnedOnce(QPointF p)
{
    return {1.0 - p.y(), p.x()};
}

// Turns two opposite corners and rebuilds the rectangle from their minimum and distance, as a turn
// can swap which is leftmost or topmost. One turn takes (0.1, 0.2) sized 0.3 × 0.4 to (0.4, 0.1)
// sized 0.4 × 0.3. The mask makes −1 turn count as 3.
QRectF turned(const QRectF& r, int quarterTurns)
{
    QPointF a = r.topLeft();
    QPointF b(r.x() + r.width(), r.y() + r.height());
    for (int i = 0; i < (quarterTurns & 3); ++i) {
        a = turnedOnce(a);
        b = turnedOnce(b);
    }
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                  std::abs(b.y() - a.y()));
}

int sideOf(double v)
{
    return static_cast<int>(std::max(1LL, roundHalfAway(v)));
}

} // namespace

CropSettings clamped(const CropSettings& crop)
{
    const CropSettings neutral;
    CropSettings out = crop;
    for (const CropNumber& n : kCropNumbers)
        out.*n.member = inRange(crop.*n.member, n.min, n.max, neutral.*n.member);
    out.rect = usableRect(crop.rect);
    return out;
}

QRectF usableRect(const QRectF& r)
{
    constexpr double kThinnest = 0.001;
    const QRectF whole(0, 0, 1, 1);
    const double x = inRange(r.x(), 0.0, 1.0, 0.0);
    // The limit depends on the x already limited above: x = 0.8 with width 0.5 leaves 0.2.
    const double w = inRange(r.width(), 0.0, 1.0 - x, 1.0 - x);
    if (w <= kThinnest) return whole;
    const double y = inRange(r.y(), 0.0, 1.0, 0.0);
    const double h = inRange(r.height(), 0.0, 1.0 - y, 1.0 - y);
    if (h <= kThinnest) return whole;
    return QRectF(x, y, w, h);
}

Mapping::Mapping(QSize source, const CropSettings& settings)
{
    const CropSettings c = clamped(settings);
    W = source.width();
    H = source.height();
    pv = c.vert / 100.0 * 0.35;
    ph = c.horiz / 100.0 * 0.35;
    // A positive dist gives a negative k, so positions are read nearer the centre: at 100 a corner
    // reads from halfway out.
    k = -c.dist / 100.0 * 0.25;
    warped = warps(c);
    flipH = c.flipH;
    flipV = c.flipV;
    rect = c.rect;
    const double s = straightenScale(W, H, c.straighten);
    Ws = s * W;
    Hs = s * H;
    cosT = std::cos(radians(c.straighten));
    sinT = std::sin(radians(c.straighten));
    // Needs ph, pv and k set above. An unwarped mapping has zoom 100, so 1 is exact.
    z = warped ? autoScale(c.zoom, ph, pv, k) : 1.0;
}

QPointF Mapping::toSource(double dx, double dy) const
{
    if (warped) {
        // Dividing by z before the warp matches fits, which shrinks the edges by 1/c before
        // warping them; in another order the scale found would not hold.
        const QPointF m = warp(dx / (Ws / 2.0) / z, dy / (Hs / 2.0) / z, ph, pv, k);
        dx = m.x() * Ws / 2.0;
        dy = m.y() * Hs / 2.0;
    }
    double sx = W / 2.0 + dx * cosT + dy * sinT;
    double sy = H / 2.0 + dy * cosT - dx * sinT;
    // The flips mirror source coordinates after the rotation, so the picture behaves as if flipped
    // first and straightened afterwards.
    if (flipH) sx = W - sx;
    if (flipV) sy = H - sy;
    return {sx, sy};
}

QPointF Mapping::sourcePoint(QPointF point) const
{
    if (W < 1 || H < 1) return point;
    const double dx = rect.x() * Ws + point.x() * rect.width() * Ws - Ws / 2.0;
    const double dy = rect.y() * Hs + point.y() * rect.height() * Hs - Hs / 2.0;
    const QPointF s = toSource(dx, dy);
    return {s.x() / W, s.y() / H};
}

double straightenScale(double width, double height, double degrees)
{
    const double a = std::abs(radians(degrees));
    if (width <= 0 || height <= 0 || a < 1e-9) return 1.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The turned frame's bounding box must fit the picture in both directions, so the tighter
    // ratio wins. For 4000 × 3000 at 10° the ratios are 0.897 and 0.822, giving 0.822.
    return std::min(width / (width * c + height * s), height / (width * s + height * c));
}

QSize outputSize(QSize source, const CropSettings& settings)
{
    if (source.width() <= 0 || source.height() <= 0) return QSize(-1, -1);
    const CropSettings crop = clamped(settings);
    const double s = straightenScale(source.width(), source.height(), crop.straighten);
    return QSize(sideOf(source.width() * s * crop.rect.width()),
                 sideOf(source.height() * s * crop.rect.height()));
}

bool onlyCopies(QSize source, const CropSettings& crop, int largestSide)
{
    return clamped(crop).isNeutral() &&
           (largestSide < 1 || std::max(source.width(), source.height()) <= largestSide);
}

ImageBuffer apply(const ImageBuffer& source, const CropSettings& crop, int largestSide)
{
    return apply(source, crop, largestSide, std::thread::hardware_concurrency());
}

namespace
{

ImageBuffer framed(const ImageBuffer& source, const CropSettings& settings, int largestSide,
                   unsigned hardwareThreads)
{
    if (source.width < 1 || source.height < 1 ||
        onlyCopies(QSize(source.width, source.height), settings, largestSide))
        return source;
    const CropSettings crop = clamped(settings);
    // Neutral settings get here only when the source exceeds largestSide, so a plain reduction
    // replaces the mapping.
    if (crop.isNeutral()) return source.scaledToFit(largestSide);

    const QSize full = outputSize(QSize(source.width, source.height), crop);
    int w = full.width();
    int h = full.height();
    if (largestSide > 0 && std::max(w, h) > largestSide) {
        const double r = static_cast<double>(largestSide) / std::max(w, h);
        w = sideOf(r * w);
        h = sideOf(r * h);
    }

    const Mapping m(QSize(source.width, source.height), crop);
    const QRectF& rect = crop.rect;
    // Steps use the rounded output size, so the pixels span the crop exactly even when rounding
    // changed its aspect slightly.
    const double stepX = rect.width() * m.Ws / w;
    const double stepY = rect.height() * m.Hs / h;
    const double left = rect.x() * m.Ws - m.Ws / 2.0;
    const double top = rect.y() * m.Hs - m.Hs / 2.0;
    const bool lateral = crop.caR != 0 || crop.caB != 0;
    // At 100 the scale is 1.004, which moves a sample 2000 pixels from the centre outwards by 8.
    const double cr = 1.0 + crop.caR / 100.0 * 0.004;
    const double cb = 1.0 + crop.caB / 100.0 * 0.004;

    ImageBuffer out(w, h);
    // Each row writes only its own stretch of out, so the threads need no lock.
    parallelRows(
        h,
        [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                float* dst = out.pixels.data() + static_cast<size_t>(i) * w * 3;
                const double dy = (i + 0.5) * stepY + top;
                for (int j = 0; j < w; ++j, dst += 3) {
                    const QPointF s = m.toSource((j + 0.5) * stepX + left, dy);
                    // Mapped positions count from the pixel's corner, with centres at a half;
                    // sample takes pixel indices, hence the 0.5 taken off.
                    source.sample(s.x() - 0.5, s.y() - 0.5, dst);
                    if (!lateral) continue;
                    // Red and blue come from their own scale about the centre.
                    float other[3];
                    // The scale applies to the source position, about the source's centre, so it
                    // does not shift with the crop. Green keeps the first sample.
                    source.sample((s.x() - m.W / 2.0) * cr + m.W / 2.0 - 0.5,
                                  (s.y() - m.H / 2.0) * cr + m.H / 2.0 - 0.5, other);
                    dst[0] = other[0];
                    source.sample((s.x() - m.W / 2.0) * cb + m.W / 2.0 - 0.5,
                                  (s.y() - m.H / 2.0) * cb + m.H / 2.0 - 0.5, other);
                    dst[2] = other[2];
                }
            }
        },
        hardwareThreads);
    return out;
}

} // namespace

ImageBuffer apply(const ImageBuffer& source, const CropSettings& crop, int largestSide,
                  unsigned hardwareThreads)
{
    ImageBuffer out;
    if (!develop::finishedInMemory(
            [&] { out = framed(source, crop, largestSide, hardwareThreads); }))
        return {};
    return out;
}

CropSettings centeredCrop(QSize source, const CropSettings& crop, double aspect)
{
    CropSettings out = crop;
    out.rect = QRectF(0, 0, 1, 1);
    // Written as a negation so that a NaN aspect also leaves the whole frame.
    if (source.width() < 1 || source.height() < 1 || !(aspect > 0)) return out;
    // Straightening scales both sides alike, so the source's aspect is also that of the frame the
    // rectangle is a fraction of. With a = 1.5, an aspect of 1 gives width 0.667 at x = 0.167; an
    // aspect of 3 gives height 0.5 at y = 0.25.
    const double a = static_cast<double>(source.width()) / source.height();
    if (aspect > a)
        out.rect = QRectF(0, (1.0 - a / aspect) / 2.0, 1, a / aspect);
    else
        out.rect = QRectF((1.0 - aspect / a) / 2.0, 0, aspect / a, 1);
    return out;
}

QPointF sourcePoint(QSize source, const CropSettings& crop, QPointF point)
{
    if (source.width() < 1 || source.height() < 1) return point;
    return Mapping(source, crop).sourcePoint(point);
}

double croppedSpanOfSource(QSize source, const CropSettings& crop)
{
    if (source.width() < 1 || source.height() < 1) return 1.0;
    const Mapping m(source, crop);
    // Magnifying by z shows 1/z of the span: half of each side at zoom 150, without other
    // corrections, covers 0.5 / 1.5, a third.
    return std::max(m.Ws * m.rect.width(), m.Hs * m.rect.height()) / std::max(m.W, m.H) / m.z;
}

QPointF toFilePoint(QPointF displayed, int quarterTurns)
{
    const double x = displayed.x();
    const double y = displayed.y();
    // Each case undoes that many calls of turnedOnce; three turns back equal one forward, so case
    // 3 has its formula.
    switch (quarterTurns & 3) {
    case 1:
        return {y, 1.0 - x};
    case 2:
        return {1.0 - x, 1.0 - y};
    case 3:
        return {1.0 - y, x};
    default:
        return displayed;
    }
}

QRectF toDisplayFrame(QRectF inFile, int quarterTurns)
{
    return turned(inFile, quarterTurns);
}

QRectF toFileFrame(QRectF displayed, int quarterTurns)
{
    return turned(displayed, -quarterTurns);
}

} // namespace brevo::geometry
