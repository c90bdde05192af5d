// The work budget: what a stroke costs, and how much smaller its fill, or the
// stroke as a whole, is made so that it stays within its bound.
#include "detail/healwork.h"

#include "detail/dabpath.h"
#include "foundation.h"
#include "recipelimits.h"

namespace brevo::heal::detail
{

namespace
{

// Each clone stroke rewrites its box; a removal passes over its region about
// kRemovalPasses times (the mask, the copy in and out, the fill). A removal
// whose passes would rewrite more than this many pictures' worth (a region
// over half the picture) is synthesised on the picture reduced until they do
// not, and brought back to full size.
constexpr double kStrokeWorkPictures = 3;
// A run of clones whose boxes would rewrite more than this many pixels (eight
// pictures of 24 megapixels) is made on the picture reduced until they do
// not: a small picture's clones are made at its size, however many.
constexpr double kCopiesWorkPixels = 2e8;
constexpr double kRemovalPasses = 6;
// A recipe whose fills would together synthesise more than this many pixels
// of hole has every hole filled smaller, by the same share of its side. One
// dab fills at most about an eighth of a 720-pixel region: within it.
constexpr double kFillPixels = 1 << 16;
// A recipe whose holes together hold more than this many pixels carries its
// fills on only to the share of their own size that keeps them within it:
// about two dabs of a 0.02 brush on a 24-megapixel photograph, within a few
// typical renders' time.
constexpr double kFinishPixels = 1 << 17;

double holeWithin(const Rect& region, double hole)
{
    return region.empty() ? 0
                          : std::min(hole, static_cast<double>(region.width()) * region.height());
}

// The pixels of hole a fill synthesises for a hole of about hole pixels in the
// region, which is filled at most kMaxFillSide across.
double fillCost(const Rect& region, double hole)
{
    if (region.empty()) return 0;
    const double s = std::min(
        1.0, kMaxFillSide / static_cast<double>(std::max(region.width(), region.height())));
    return std::min(hole, static_cast<double>(region.width()) * region.height()) * s * s;
}

} // namespace

RemovalPadding removalPadding(double longSide)
{
    const double pad = std::max(0.008 * longSide, 3.0);
    return {pad, std::max(static_cast<int>(roundHalfAway(pad)), 3)};
}

void addStrokeWork(Work& work, const HealStroke& stroke, const MaskPicture& mask, int width,
                   int height)
{
    const double longSide = std::max(width, height);
    const auto [pad, grows] = removalPadding(longSide);
    const double growth = grows;
    const auto add = [&](const Rect& box, double passes) {
        if (!box.empty()) work.rewritten += passes * box.width() * box.height();
        work.pictures = work.rewritten / (static_cast<double>(width) * height);
    };
    if (stroke.redEye) return;
    if (!stroke.clone && !stroke.maskPng.isEmpty()) {
        if (mask.painted.isEmpty()) return;
        const Rect box = boxOf(mask, pad, width, height);
        const Rect region = regionAround(box, width, height);
        add(region, kRemovalPasses);
        // Each painted pixel of the picture covers a cell of the
        // photograph, and each edge between cells grows by the growth.
        const double cellWidth = static_cast<double>(width) / mask.sampled.width();
        const double cellHeight = static_cast<double>(height) / mask.sampled.height();
        const double hole = mask.paintedPixels * cellWidth * cellHeight +
                            growth * (mask.edgesAcross * cellHeight + mask.edgesDown * cellWidth);
        work.fill += fillCost(region, hole);
        work.finish += holeWithin(region, hole);
        return;
    }
    if (stroke.points.isEmpty()) return;
    const double brush = std::max(radiusOf(stroke) * longSide, 1.5);
    std::vector<QPointF> path;
    if (stroke.clone) {
        dabs::thinned(stroke.points, width, height, std::max(brush / 16, 0.5), path);
        add(boxAround(path, brush, width, height), 1);
        return;
    }
    double length = 0;
    for (const QPointF& p : stroke.points) {
        path.push_back(dabs::inPixels(p, width, height));
        if (path.size() > 1)
            length += std::hypot(path.back().x() - path[path.size() - 2].x(),
                                 path.back().y() - path[path.size() - 2].y());
    }
    const double reach = brush + std::max(0.15 * brush, 2.0);
    const Rect box = boxAround(path, reach, width, height);
    const Rect region = regionAround(box, width, height);
    add(region, kRemovalPasses);
    work.fill += fillCost(region, 2 * reach * length + M_PI * reach * reach);
    work.finish += holeWithin(region, 2 * reach * length + M_PI * reach * reach);
}

FillShares fillSharesFor(const Work& work, double seen)
{
    // Texture finer than the result is seen at would be lost to its reduction:
    // the fill is carried on no further. It is synthesised at the same size
    // however it is seen, so that a preview shows the export's fill.
    const double detail = seen > 0 && seen < 1 ? seen : 1.0;
    FillShares shares;
    shares.synthesis = work.fill > kFillPixels ? std::sqrt(kFillPixels / work.fill) : 1.0;
    shares.finish = std::min(
        work.finish > kFinishPixels ? std::sqrt(kFinishPixels / work.finish) : 1.0, detail);
    return shares;
}

double copiesScale(const Work& work)
{
    return work.rewritten <= kCopiesWorkPixels ? 1.0
                                               : std::sqrt(kCopiesWorkPixels / work.rewritten);
}

double strokeScale(const Work& work)
{
    return work.pictures <= kStrokeWorkPictures ? 1.0
                                                : std::sqrt(kStrokeWorkPictures / work.pictures);
}

} // namespace brevo::heal::detail
