/*
 * Works out where layers and photographs lie on the page, in millimetres and pixels, without
 * keeping any state between calls. One part moves or drags a rectangle within bounds, with
 * resizedInside trying out drags through resized until the result fits. Another finds the piece of
 * an image that a frame shows and, from the same piece, its print resolution. The last scales a
 * whole album to a new page format; resizeProblem repeats the factors and limits of resizedAlbum
 * without changing anything, so the two must be altered together.
 */
#include "albumops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace brevo::albumops
{

namespace
{
// Edges are rebuilt as left + width, which rounds, so a rectangle dragged exactly onto a bound
// could otherwise count as outside it.
constexpr double kSlack = 1e-6;

// Offset along one axis for a span [a, b] kept within (or covering) [lo, hi].
double axisOffset(double a, double b, double lo, double hi)
{
    // A span that fits is pushed in by the shortest way: [8, 14] in [0, 10] gets −4. A longer one
    // is moved until it leaves no gap: [2, 22] over [0, 10] gets −2. The tolerance lets spans of
    // equal length count as fitting despite rounding.
    if ((hi - lo) + 1e-9 >= (b - a)) {
        if (a < lo) return lo - a;
        if (b > hi) return hi - b;
        return 0;
    }
    if (a > lo) return lo - a;
    if (b < hi) return hi - b;
    return 0;
}

bool within(const QRectF& r, const QRectF& u)
{
    return r.left() >= u.left() - kSlack && r.left() + r.width() <= u.left() + u.width() + kSlack &&
           r.top() >= u.top() - kSlack && r.top() + r.height() <= u.top() + u.height() + kSlack;
}

QRectF unionOf(const QRectF& a, const QRectF& b)
{
    // Plain minima and maxima let a rectangle without size still count by its position, whereas
    // QRectF::united passes over a null one.
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    const double right = std::max(a.left() + a.width(), b.left() + b.width());
    const double bottom = std::max(a.top() + a.height(), b.top() + b.height());
    return QRectF(left, top, right - left, bottom - top);
}

// The part of an image of iw x ih that covers a frame of aspect f, zoomed by scale.
QSizeF coveredArea(double iw, double ih, double f, double scale)
{
    // An image wider than the frame keeps its full height and loses width, otherwise the reverse.
    // For 6000 x 4000 and a square frame this gives 4000 x 4000, and 2000 x 2000 at scale 2. A
    // scale below 1 counts as 1, so the area never exceeds the image.
    QSizeF area = iw / ih > f ? QSizeF(f * ih, ih) : QSizeF(iw, iw / f);
    return area / std::max(scale, 1.0);
}
} // namespace

QPointF offsetInside(const QRectF& rect, const QRectF& bounds)
{
    return QPointF(axisOffset(rect.left(), rect.left() + rect.width(), bounds.left(),
                              bounds.left() + bounds.width()),
                   axisOffset(rect.top(), rect.top() + rect.height(), bounds.top(),
                              bounds.top() + bounds.height()));
}

// Each side longer than the bounds is cut to them on its own, so the aspect may change. After that
// both sides fit, and offsetInside has only to push the rectangle in.
QRectF keptInside(const QRectF& rect, const QRectF& bounds)
{
    QRectF r = rect;
    if (bounds.width() < r.width()) {
        r.setWidth(bounds.width());
        r.moveLeft(bounds.left());
    }
    if (bounds.height() < r.height()) {
        r.setHeight(bounds.height());
        r.moveTop(bounds.top());
    }
    return r.translated(offsetInside(r, bounds));
}

// The signs of hx and hy name the dragged edges: negative for left or top, positive for right or
// bottom, 0 for none on that axis. The opposite edge stays put, and a drag past it stops at
// minSize instead of turning the rectangle over.
QRectF resized(const QRectF& rect, int hx, int hy, const QPointF& drag, bool keepAspect,
               double minSize)
{
    const double x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
    const double right0 = x + w, bottom0 = y + h;
    double left = x, top = y, right = right0, bottom = bottom0;
    if (hx < 0)
        left = std::min(right0 - minSize, x + drag.x());
    else if (hx > 0)
        right = std::max(x + minSize, right0 + drag.x());
    if (hy < 0)
        top = std::min(bottom0 - minSize, y + drag.y());
    else if (hy > 0)
        bottom = std::max(y + minSize, bottom0 + drag.y());
    // Without a positive width and height there is no aspect to keep, so the free result stands.
    if (!keepAspect || w <= 0 || h <= 0) return QRectF(left, top, right - left, bottom - top);

    const double aspect = w / h;
    const double newW = right - left, newH = bottom - top;
    double width, height;
    // At a corner the side that grew by the larger factor leads. A 100 x 50 rectangle dragged by
    // (20, 20) at its bottom right grows 1.2 times across and 1.4 times down, so the height leads
    // and the result is 140 x 70.
    if (hx != 0 && hy != 0 && newW / w > newH / h) {
        width = newW;
        height = newW / aspect;
    } else if (hx != 0 && hy == 0) {
        width = newW;
        height = newW / aspect;
    } else {
        height = newH;
        width = newH * aspect;
    }
    // The side derived from the aspect has changed, so the left edge is set again from the fixed
    // right one. On an axis without a handle the change is shared by both sides of the centre.
    if (hx < 0)
        left = right - width;
    else if (hx == 0)
        left = x + w / 2 - width / 2;
    if (hy < 0)
        top = bottom - height;
    else if (hy == 0)
        top = y + h / 2 - height / 2;
    return QRectF(left, top, width, height);
}

QRectF resizedInside(const QRectF& rect, int hx, int hy, const QPointF& drag, bool keepAspect,
                     const QRectF& bounds, double minSize)
{
    // A layer that already reaches past the bounds may stay as far out as it is; measured against
    // the bounds alone, it would fail the check even with no drag.
    const QRectF u = unionOf(bounds, rect);
    const QRectF r = resized(rect, hx, hy, drag, keepAspect, minSize);
    if (within(r, u)) return r;
    QRectF out;
    if (keepAspect) {
        // With a kept aspect one edge moves others, so the usable share of the drag is searched by
        // halving. lo holds the largest share seen to fit, or 0 if none did; 40 rounds narrow it
        // to a 2^-40 part of the drag. The result is built from lo, never from the last mid, which
        // may not fit.
        double lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            if (within(resized(rect, hx, hy, mid * drag, true, minSize), u))
                lo = mid;
            else
                hi = mid;
        }
        out = resized(rect, hx, hy, lo * drag, true, minSize);
    } else {
        // Free edges don't affect each other, so each drag is cut straight to the room left: with
        // the right edge at 80 and the limit at 100, a drag of 50 becomes 20.
        double dx = drag.x(), dy = drag.y();
        if (hx < 0)
            dx = std::max(dx, u.left() - rect.left());
        else if (hx > 0)
            dx = std::min(dx, u.left() + u.width() - (rect.left() + rect.width()));
        if (hy < 0)
            dy = std::max(dy, u.top() - rect.top());
        else if (hy > 0)
            dy = std::min(dy, u.top() + u.height() - (rect.top() + rect.height()));
        out = resized(rect, hx, hy, QPointF(dx, dy), false, minSize);
    }
    // A layer below the minimum size grows to it even without a drag, which can
    // push it past the bounds; it then keeps its size rather than leave them.
    return within(out, u) ? out : rect;
}

QRectF visibleImageRect(const QSize& image, const QSizeF& frame, double scale, double offsetX,
                        double offsetY)
{
    // The negated comparisons also turn away NaN, which would pass a test for <= 0.
    if (image.width() < 1 || image.height() < 1 || !(frame.width() > 0) || !(frame.height() > 0))
        return QRectF(0, 0, 0, 0);
    const double iw = image.width(), ih = image.height();
    const QSizeF area = coveredArea(iw, ih, frame.width() / frame.height(), scale);
    // Offsets slide the area over what the crop leaves free: −1 is flush left or top, 0 centred, 1
    // flush right or bottom. With 2000 pixels free, an offset of 0.5 starts the area at 1500.
    // Clamping keeps it within the image.
    const double ox = std::clamp(offsetX, -1.0, 1.0);
    const double oy = std::clamp(offsetY, -1.0, 1.0);
    return QRectF((ox + 1) * (iw - area.width()) / 2, (oy + 1) * (ih - area.height()) / 2,
                  area.width(), area.height());
}

QSizeF coveringBox(const QSizeF& size, double angleDegrees)
{
    // Turning either way needs the same box, hence the absolute angle. The sums hold up to 90
    // degrees, where 100 x 50 becomes 50 x 100; beyond that the cosine is negative.
    const double t = std::abs(angleDegrees) * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    return QSizeF(size.width() * c + size.height() * s, size.width() * s + size.height() * c);
}

double effectiveDpi(const QSize& image, const AlbumLayer& layer)
{
    if (image.width() <= 0 || image.height() <= 0) return 0;
    // A turned image has to cover a box larger than its frame, so the same pixels spread further
    // and the resolution falls.
    const QSizeF box = coveringBox(layer.rect.size(), layer.imageAngle);
    if (!(box.width() > 0) || !(box.height() > 0)) return 0;
    const QSizeF area =
        coveredArea(image.width(), image.height(), box.width() / box.height(), layer.imageScale);
    if (!(area.width() > 0) || !(area.height() > 0)) return 0;
    // Pixels across the box divided by its width in inches: 3000 pixels over 254 mm give 300 dpi.
    // Above scale 1, doubling the zoom halves the value.
    return area.width() / (box.width() / 25.4);
}

QString dpiQuality(double dpi)
{
    if (dpi >= 240) return QStringLiteral("good");
    if (dpi >= 150) return QStringLiteral("fair");
    return QStringLiteral("low");
}

namespace
{
// How far a clamped side or text size may end from where scaling back would
// bring it: within this, a change and its reverse still give the layer back.
constexpr double kRoundTripMm = 0.5;
constexpr double kRoundTripPt = 0.5;

struct CanvasScale {
    double sx = 1;
    double sy = 1;
    // The one factor of lengths that have no direction: text sizes, corner
    // radii and border widths follow the page's height, as the text boxes
    // do, and the reverse change's factor undoes it.
    double k() const { return sy; }
    bool identity() const { return sx == 1 && sy == 1; }
};

CanvasScale canvasScale(const Album& album, double widthMm, double heightMm, bool facing)
{
    // pagesAcross takes an album, so a bare one with the new facing setting and the present slides
    // is enough to ask for the new page count. The ratio compares whole canvases, so sx can change
    // even when the page width doesn't.
    Album shape;
    shape.spread = facing;
    shape.slides = album.slides;
    const double oldCanvas = pagesAcross(album) * album.pageWidthMm;
    // An old format without size gives no ratio to scale by; its layers stay.
    return {oldCanvas > 0 ? pagesAcross(shape) * widthMm / oldCanvas : 1.0,
            album.pageHeightMm > 0 ? heightMm / album.pageHeightMm : 1.0};
}
} // namespace

Album resizedAlbum(const Album& album, double widthMm, double heightMm, bool facing)
{
    Album out = album;
    if (!(widthMm > 0) || !(heightMm > 0)) return out;
    const CanvasScale s = canvasScale(album, widthMm, heightMm, facing);
    out.pageWidthMm = widthMm;
    out.pageHeightMm = heightMm;
    out.spread = facing;
    // The new format is already stored here. Leaving before the loop keeps layers exactly as they
    // are, so one below the minimum side is not enlarged by a change that scales nothing.
    if (s.identity()) return out;
    const double k = s.k();
    for (AlbumSpread& spread : out.spreads) {
        for (AlbumLayer& layer : spread.layers) {
            const QRectF r = layer.rect;
            layer.rect = QRectF(r.left() * s.sx, r.top() * s.sy,
                                std::max(r.width() * s.sx, AlbumLayer::kMinSideMm),
                                std::max(r.height() * s.sy, AlbumLayer::kMinSideMm));
            if (layer.kind == AlbumLayer::Text)
                layer.fontSize = std::clamp(layer.fontSize * k, AlbumLayer::kMinFontSize,
                                            AlbumLayer::kMaxFontSize);
            layer.cornerRadius *= k;
            layer.borderWidth *= k;
        }
    }
    return out;
}

// An empty answer means the change can go ahead, and also comes back for an unusable size, which
// resizedAlbum ignores. The first layer that loses too much decides the message.
QString resizeProblem(const Album& album, double widthMm, double heightMm, bool facing)
{
    if (!(widthMm > 0) || !(heightMm > 0)) return {};
    const CanvasScale s = canvasScale(album, widthMm, heightMm, facing);
    if (s.identity()) return {};
    const double k = s.k();
    // What a clamp adds, measured back at the present size.
    const auto lost = [](double value, double factor, double lo, double hi) {
        // Dividing by the factor turns the excess into what scaling back would get wrong. A 2 mm
        // side at factor 0.25 becomes 0.5; with a minimum of 1 the clamp adds 0.5, which is 2 mm
        // at the present size and over the tolerance.
        const double scaled = value * factor;
        return (scaled < lo ? lo - scaled : scaled > hi ? scaled - hi : 0.0) / factor;
    };
    for (const AlbumSpread& spread : album.spreads)
        for (const AlbumLayer& layer : spread.layers) {
            const double huge = std::numeric_limits<double>::max();
            if (lost(layer.rect.width(), s.sx, AlbumLayer::kMinSideMm, huge) > kRoundTripMm ||
                lost(layer.rect.height(), s.sy, AlbumLayer::kMinSideMm, huge) > kRoundTripMm)
                return QStringLiteral(
                    "At this size a layer would be smaller than 1 mm and could not be brought "
                    "back. Choose a larger size, or enlarge the smallest layers first.");
            if (layer.kind == AlbumLayer::Text && lost(layer.fontSize, k, AlbumLayer::kMinFontSize,
                                                       AlbumLayer::kMaxFontSize) > kRoundTripPt)
                return QStringLiteral(
                    "At this size a text would be set outside 1 to 2000 pt and could not be "
                    "brought back. Choose a size nearer the present one.");
        }
    return {};
}

} // namespace brevo::albumops
