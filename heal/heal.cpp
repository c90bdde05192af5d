// One stroke on the picture: what it reads and writes, and the stage that
// makes it. Removal synthesises texture on a region around the stroke only, so
// that its cost does not grow with the photograph.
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
void copyOnHugePages(const std::vector<float>& from, std::vector<float>& to, size_t room)
{
    reserveOnHugePages(to, std::max(from.size(), room));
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

// The points of a clone, brush pixels wide: a sixteenth of the brush apart
// they follow a hand-drawn curve to within a 2000th of the brush.
void clonePath(const HealStroke& stroke, double brush, int width, int height,
               std::vector<QPointF>& path)
{
    dabs::thinned(stroke.points, width, height, std::max(brush / 16, 0.5), path);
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
    const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
    std::vector<QPointF> path;
    if (stroke.clone) {
        clonePath(stroke, brush, width, height, path);
        const Rect box = boxAround(path, brush, width, height);
        if (box.empty()) return {};
        const Rect from = cloneSource(box, offsetOf(stroke), width, height);
        if (from.empty()) return {box, box};
        return {{std::min(box.left, from.left), std::min(box.top, from.top),
                 std::max(box.right, from.right), std::max(box.bottom, from.bottom)},
                box};
    }
    const double reach = removalPath(stroke, brush, width, height, path);
    // The fill writes only the discs, within their box.
    const Rect box = boxAround(path, reach, width, height);
    if (box.empty()) return {};
    return {regionAround(box, width, height), box};
}

bool detail::synthesises(const HealStroke& stroke)
{
    if (stroke.redEye || stroke.clone) return false;
    return !stroke.points.isEmpty() || !stroke.maskPng.isEmpty();
}

void detail::strokeOn(ImageBuffer& picture, const Window& window, const HealStroke& stroke,
                      const MaskPicture& mask, qsizetype index, Traced* traced,
                      std::vector<float>* scratch, const std::vector<std::uint8_t>* earlier)
{
    if (picture.width < 1 || picture.height < 1) return;
    const double longSide = std::max(window.width, window.height);
    // A stroke's texture depends only on its place in the list.
    const auto seed = static_cast<std::uint32_t>(index + 2);
    if (stroke.redEye) {
        if (!stroke.points.isEmpty()) redEye(picture, window, stroke, longSide);
        return;
    }
    const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
    std::vector<QPointF> path;
    if (stroke.clone) {
        if (stroke.points.isEmpty()) return;
        clonePath(stroke, brush, window.width, window.height, path);
        std::vector<float> room;
        cloneAlong(picture, window, path, brush, offsetOf(stroke), scratch ? *scratch : room,
                   traced);
        return;
    }
    // Each fill is made as its own stroke's cost says: a stroke costs the
    // same whatever came before it.
    Work own;
    addStrokeWork(own, stroke, mask, window.width, window.height);
    FillShares shares = fillSharesFor(own, 1);
    // A mask picture, when there is one, replaces the points of a removal.
    if (!stroke.maskPng.isEmpty()) {
        const auto [pad, growth] = removalPadding(longSide);
        // The mask pictures' growth lies beyond what they paint: blended over.
        shares.feather = std::min(growth, kMostFeather);
        // One not kept is decoded again, alone, at the size worked at.
        if (!mask.painted.isEmpty() && mask.part.isNull())
            removeMaskPicture(picture, window,
                              decodeMask(stroke.maskPng, window.width, window.height, false), pad,
                              growth, seed, shares, traced, earlier);
        else if (!mask.painted.isEmpty())
            removeMaskPicture(picture, window, mask, pad, growth, seed, shares, traced, earlier);
        return;
    }
    if (stroke.points.isEmpty()) return;
    const double reach = removalPath(stroke, brush, window.width, window.height, path);
    // The disc's pad lies beyond the brush: blended over.
    shares.feather = std::clamp(static_cast<int>(std::floor(reach - brush)), 1, kMostFeather);
    removePath(picture, window, path, reach, seed, shares, traced, earlier);
}

namespace
{

// The copies [from, count) made on the picture where it lies.
void copiesInPlace(ImageBuffer& picture, const QList<HealStroke>& strokes, qsizetype from,
                   qsizetype count, detail::Traced* traced)
{
    const detail::Window whole{0, 0, picture.width, picture.height};
    // One room for the clones of the run: made once, not for each.
    std::vector<float> scratch;
    for (qsizetype i = from; i < count; ++i)
        if (!detail::synthesises(strokes.at(i)))
            detail::strokeOn(picture, whole, strokes.at(i), {}, i, traced, &scratch);
}

} // namespace

void detail::copiesOn(ImageBuffer& picture, const QList<HealStroke>& strokes, qsizetype from)
{
    const qsizetype count = std::min(strokes.size(), recipe::kMaxHealStrokes);
    from = std::max<qsizetype>(from, 0);
    if (from >= count || picture.width < 1 || picture.height < 1) return;
    Work work;
    for (qsizetype i = from; i < count; ++i)
        if (!synthesises(strokes.at(i)))
            addStrokeWork(work, strokes.at(i), {}, picture.width, picture.height);
    const double scale = copiesScale(work);
    if (scale >= 1) return copiesInPlace(picture, strokes, from, count, nullptr);
    const int longSide = std::max(picture.width, picture.height);
    const ImageBuffer before =
        picture.scaledToFit(std::max(static_cast<int>(longSide * scale), kMinFillSide));
    // Each pixel of the reduced picture first comes from itself.
    Traced traced;
    traced.width = before.width;
    traced.from.resize(static_cast<size_t>(before.width) * before.height);
    std::iota(traced.from.begin(), traced.from.end(), 0);
    traced.removed.assign(traced.from.size(), 0);
    ImageBuffer after = before;
    copiesInPlace(after, strokes, from, count, &traced);
    picture = enlargedRetouch(picture, before, after, {0, 0, before.width, before.height}, traced);
}

ImageBuffer apply(const ImageBuffer& source, const QList<HealStroke>& strokes)
{
    const std::shared_ptr<const Retouch> retouch = retouchOf(source, strokes);
    if (!retouch) return {};
    return retouchedAtOwnSize(source, *retouch);
}

} // namespace brevo::heal
