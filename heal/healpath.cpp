// Path removal: the discs around a brushed path filled from their surroundings.
#include "detail/healwork.h"

#include <cstddef>

namespace brevo::heal::detail
{

namespace
{

// The pixels of a row within distance reach of a centre (inclusive ends),
// inside first … last; a > b when none. within(dx², dy²) decides at the ends.
template <typename Within>
void chord(const QPointF& c, double reach, int y, int first, int last, int* a, int* b,
           Within&& within)
{
    const double dy = y + 0.5 - c.y();
    const double dy2 = dy * dy;
    *a = 1;
    *b = 0;
    if (dy2 > reach * reach) return;
    const double half = std::sqrt(reach * reach - dy2);
    *a = std::max(first, floorToInt(c.x() - half - 0.5));
    *b = std::min(last, ceilToInt(c.x() + half - 0.5));
    auto inside = [&](int x) {
        const double dx = x + 0.5 - c.x();
        return within(dx * dx, dy2);
    };
    while (*a <= *b && !inside(*a))
        ++*a;
    while (*b >= *a && !inside(*b))
        --*b;
}

} // namespace

void removePath(ImageBuffer& image, const Window& window, const std::vector<QPointF>& path,
                double disc, std::uint32_t seed, const FillShares& shares, Traced* traced,
                const std::vector<std::uint8_t>* earlier)
{
    const Rect box = boxAround(path, disc, window.width, window.height);
    if (box.empty()) return;
    const Rect region = regionAround(box, window.width, window.height);
    const int w = region.width();
    std::vector<std::uint8_t> mask(static_cast<size_t>(w) * region.height(), 0);
    const double disc2 = disc * disc;
    auto within = [disc2](double dx2, double dy2) { return dx2 + dy2 <= disc2; };
    for (const QPointF& p : path) {
        const int top = std::max(floorToInt(p.y() - disc), region.top);
        const int bottom = std::min(ceilToInt(p.y() + disc), region.bottom);
        for (int y = top; y <= bottom; ++y) {
            int a, b;
            chord(p, disc, y, region.left, region.right, &a, &b, within);
            if (a <= b)
                std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y - region.top) * w +
                                (a - region.left),
                            b - a + 1, std::uint8_t(1));
        }
    }
    // The region within the pixels held.
    const Rect held{region.left - window.left, region.top - window.top, region.right - window.left,
                    region.bottom - window.top};
    fillRegion(image, seed, shares, holeOf(held, std::move(mask), earlier, image.width), traced);
}

} // namespace brevo::heal::detail
