// Removal, clone and red-eye strokes applied in list order. Removal synthesises
// texture on a region around the stroke only, so that its cost does not grow
// with the photograph; a recipe beyond its work is retouched smaller.
#include "heal.h"

#include "detail/dabpath.h"
#include "detail/healwork.h"
#include "detail/outofmemory.h"
#include "foundation.h"
#include "recipelimits.h"

#include <numeric>

#include <sys/mman.h>

namespace brevo::heal
{

namespace detail
{

// Asks for floats of fresh room on huge pages, and for its pages to be made
// by every thread at once: made one at a time as they are first written, a
// picture's worth of pages costs more than the work written into it.
void reserveOnHugePages(std::vector<float>& room, size_t floats)
{
    room.clear();
    room.reserve(floats);
    const size_t bytes = floats * sizeof(float);
    memory::adviseHugePages(room.data(), bytes);
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kBand = memory::kHugePage;
    const auto start = reinterpret_cast<uintptr_t>(room.data()) & ~uintptr_t(4095);
    const auto end = reinterpret_cast<uintptr_t>(room.data()) + bytes;
    const int bands = static_cast<int>((end - start + kBand - 1) / kBand);
    // Where the system cannot, the pages are made as they are written.
    parallelRows(bands, [&](int first, int last) {
        const uintptr_t a = start + static_cast<uintptr_t>(first) * kBand;
        const uintptr_t b = std::min(end, start + static_cast<uintptr_t>(last) * kBand);
        if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
    });
#endif
}

// Pixels on huge pages where the system offers them.
void copyOnHugePages(const std::vector<float>& from, std::vector<float>& to)
{
    reserveOnHugePages(to, from.size());
    to.resize(from.size());
    // Copied by every thread at once, in bands of whole huge pages.
    constexpr size_t kBand = memory::kHugePage / sizeof(float);
    const size_t bands = (from.size() + kBand - 1) / kBand;
    parallelRows(static_cast<int>(bands), [&](int first, int last) {
        const size_t a = static_cast<size_t>(first) * kBand;
        const size_t b = std::min(from.size(), static_cast<size_t>(last) * kBand);
        if (b > a)
            std::copy(from.begin() + static_cast<std::ptrdiff_t>(a),
                      from.begin() + static_cast<std::ptrdiff_t>(b),
                      to.begin() + static_cast<std::ptrdiff_t>(a));
    });
}

} // namespace detail

namespace
{

using namespace detail;

// The dabs of one stroke visit at most this many pictures' worth of pixels; a
// longer stroke has its dabs spaced further apart.
constexpr double kStrokeWorkPictures = 16;

// The dab centres of a path removal of brush pixels on a picture of width ×
// height, into path; gives the reach of its discs.
double removalPath(const HealStroke& stroke, double brush, int width, int height,
                   std::vector<QPointF>& path)
{
    const double reach = brush + std::max(0.15 * brush, 2.0);
    const double area = static_cast<double>(width) * height;
    const auto most = static_cast<size_t>(
        std::max(kStrokeWorkPictures * area / ((2 * reach + 2) * (2 * reach + 2)), 2.0));
    // Dabs a sixth of the brush apart keep the stroke's edge within 2 % of
    // a continuous one.
    dabs::centres(stroke.points, width, height, std::max(brush / 6.0, 1.0), most, path);
    return reach;
}

} // namespace

detail::Reach detail::strokeReach(const HealStroke& stroke, const MaskPicture& mask, int width,
                                  int height)
{
    const double longSide = std::max(width, height);
    if (stroke.redEye) {
        if (stroke.points.isEmpty()) return {};
        const QPointF c = dabs::inPixels(stroke.points.front(), width, height);
        const double k = std::max(radiusOf(stroke) * longSide, 2.0);
        const Rect box = clippedTo({floorToInt(c.x() - k), floorToInt(c.y() - k),
                                    ceilToInt(c.x() + k), ceilToInt(c.y() + k)},
                                   width, height);
        return {box, box};
    }
    if (!stroke.clone && !stroke.maskPng.isEmpty()) {
        const Rect box = boxOf(mask, removalPadding(longSide).pad, width, height);
        const Rect region = box.empty() ? box : regionAround(box, width, height);
        return {region, region};
    }
    if (stroke.points.isEmpty()) return {};
    const Rect whole{0, 0, width - 1, height - 1};
    if (stroke.clone) return {whole, whole};
    std::vector<QPointF> path;
    const double reach =
        removalPath(stroke, std::max(radiusOf(stroke) * longSide, 1.5), width, height, path);
    // The fill writes only the discs, within their box.
    const Rect box = boxAround(path, reach, width, height);
    if (box.empty()) return {};
    return {regionAround(box, width, height), box};
}

// Each fill is made as the cost up to its stroke says.
void detail::strokesInPlace(ImageBuffer& result, const Window& window,
                            const QList<HealStroke>& strokes,
                            const std::vector<MaskPicture>& pictures, double seen, StrokeSpan& span,
                            Traced* traced)
{
    if (result.width < 1 || result.height < 1 || strokes.isEmpty()) return;

    const double longSide = std::max(window.width, window.height);
    const auto [pad, growth] = removalPadding(longSide);

    CloneRoom cloneRoom;
    RemovalRoom removalRoom;
    cloneRoom.traced = traced;
    removalRoom.traced = traced;
    const qsizetype count = std::min(
        {strokes.size(), recipe::kMaxHealStrokes, span.end < 0 ? strokes.size() : span.end});
    for (qsizetype i = span.first; i < count; ++i) {
        const HealStroke& stroke = strokes.at(i);
        // Every stroke takes its seed, also one that does nothing, so that a
        // stroke's texture depends only on its place in the list.
        const auto seed = static_cast<std::uint32_t>(i + 2);
        addStrokeWork(span.spent, stroke, pictures[static_cast<size_t>(i)], window.width,
                      window.height);
        const FillShares shares = fillSharesFor(span.spent, seen);
        if (stroke.redEye) {
            traceFill(removalRoom);
            if (!stroke.points.isEmpty()) redEye(result, window, stroke, longSide);
            cloneRoom.changed();
            removalRoom.changed();
            continue;
        }
        // A mask picture, when there is one, replaces the points of a removal.
        if (!stroke.clone && !stroke.maskPng.isEmpty()) {
            const MaskPicture& mask = pictures[static_cast<size_t>(i)];
            // The mask pictures' growth lies beyond what they paint: blended over.
            FillShares pictureShares = shares;
            pictureShares.feather = std::min(growth, kMostFeather);
            // One not kept is decoded again, alone, at the size worked at.
            if (!mask.painted.isEmpty() && mask.part.isNull())
                removeMaskPicture(result, window,
                                  decodeMask(stroke.maskPng, window.width, window.height, false),
                                  pad, growth, seed, pictureShares, removalRoom);
            else if (!mask.painted.isEmpty())
                removeMaskPicture(result, window, mask, pad, growth, seed, pictureShares,
                                  removalRoom);
            cloneRoom.changed();
            continue;
        }
        if (stroke.points.isEmpty()) continue;
        const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
        std::vector<QPointF> path;
        if (stroke.clone) {
            // Points a sixteenth of the brush apart follow a hand-drawn curve
            // to within a 2000th of the brush.
            dabs::thinned(stroke.points, window.width, window.height, std::max(brush / 16, 0.5),
                          path);
            traceFill(removalRoom);
            cloneAlong(result, path, brush, offsetOf(stroke), cloneRoom);
            removalRoom.changed();
            continue;
        }
        const double reach = removalPath(stroke, brush, window.width, window.height, path);
        // The disc's pad lies beyond the brush: blended over.
        FillShares pathShares = shares;
        pathShares.feather =
            std::clamp(static_cast<int>(std::floor(reach - brush)), 1, kMostFeather);
        removePath(result, window, path, reach, seed, pathShares, removalRoom);
        cloneRoom.changed();
    }
    traceFill(removalRoom);
}

namespace
{

ImageBuffer applyStrokes(const ImageBuffer& source, const Window& window,
                         const QList<HealStroke>& strokes, const std::vector<MaskPicture>& pictures,
                         double seen, Traced* traced = nullptr)
{
    ImageBuffer result;
    result.width = source.width;
    result.height = source.height;
    copyOnHugePages(source.pixels, result.pixels);
    StrokeSpan all;
    strokesInPlace(result, window, strokes, pictures, seen, all, traced);
    return result;
}

// The part of source reduced to width × height that reach covers. Each pixel
// is the mean of its box: even a small part is worth every thread.
ImageBuffer reducedPart(const ImageBuffer& source, int width, int height, const Rect& reach)
{
    ImageBuffer part(reach.width(), reach.height());
    parallelRows(part.height, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < part.width; ++x)
                source.reducedPixel(width, height, reach.left + x, reach.top + y,
                                    pixelAt(part, x, y));
    });
    return part;
}

ImageBuffer applyWithinWork(const ImageBuffer& source, const QList<HealStroke>& strokes,
                            double seen)
{
    const std::vector<MaskPicture> pictures = lookAtMasks(strokes, source.width, source.height);
    const Window whole{0, 0, source.width, source.height};
    if (source.width < 1 || source.height < 1)
        return applyStrokes(source, whole, strokes, pictures, seen);
    const Work work = retouchWork(strokes, pictures, source.width, source.height);
    const double scale = retouchScale(work);
    if (scale >= 1) return applyStrokes(source, whole, strokes, pictures, seen);
    const int longSide = std::max(source.width, source.height);
    const int side = std::max(static_cast<int>(longSide * scale), kMinFillSide);
    const QSize reduced = source.sizeToFit(side);
    const double reducedSeen = seen * longSide / std::max(reduced.width(), reduced.height());
    // Mask pictures' removals read and write only their regions: only the
    // part of the picture those reach is reduced and brought back.
    const Work reducedWork = retouchWork(strokes, pictures, reduced.width(), reduced.height());
    const Rect& reach = reducedWork.reach;
    if (reach.empty()) return applyStrokes(source, whole, strokes, pictures, seen);
    const Window window{reach.left, reach.top, reduced.width(), reduced.height()};
    const ImageBuffer part = reach == Rect{0, 0, reduced.width() - 1, reduced.height() - 1}
                                 ? source.scaledToFit(side)
                                 : reducedPart(source, reduced.width(), reduced.height(), reach);
    // Each pixel of the part first comes from itself.
    Traced traced;
    traced.width = part.width;
    traced.from.resize(static_cast<size_t>(part.width) * part.height);
    std::iota(traced.from.begin(), traced.from.end(), 0);
    traced.removed.assign(traced.from.size(), 0);
    const ImageBuffer retouched =
        applyStrokes(part, window, strokes, pictures, reducedSeen, &traced);
    return enlargedRetouch(source, part, retouched, window, traced);
}

} // namespace

ImageBuffer apply(const ImageBuffer& source, const QList<HealStroke>& strokes, double seen)
{
    ImageBuffer result;
    if (!develop::finishedInMemory([&] { result = applyWithinWork(source, strokes, seen); }))
        return {};
    return result;
}

} // namespace brevo::heal
