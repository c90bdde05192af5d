/*
 * Finds and ranks ways to lay out photographs, in the order given, on a single page or a facing
 * pair. candidates() derives the usable areas from album, style and look, gathers grids, trees
 * over the whole area and pairs of page trees, and lets scored() rate each; lower scores are
 * better. Trees for one page of a pair are first thinned by a cheaper page score, since each left
 * layout is combined with each right one. toSpread() turns a chosen candidate into album layers.
 * Lengths are millimetres from the top left corner of the first page.
 */
#include "planner.h"

#include "albumops.h"
#include "detail/layouttree.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace brevo::planner
{

namespace
{

// Limits for the shapes that trees are built for. scored() measures cropping against the real
// aspect, so an extreme panorama still pays for what is cut away.
constexpr double MinLayoutAspect = 0.2;
constexpr double MaxLayoutAspect = 5.0;
constexpr int TreesPerArea = 400;
// Caps each split at 4 × 4 = 16 pairs.
constexpr int BestPerPage = 4;
constexpr int RepeatMemory = 6;
// In millimetres: a frame has to reach past the fold by more than this on both sides to count as
// crossing it.
constexpr double FoldTolerance = 0.5;
constexpr double PreferredBonus = 0.5;

// 0 when the rectangle has the photograph's shape, towards 1 as more is cut away.
double cropFraction(double aspect, const QRectF& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0) return 1;
    const double ratio = rect.width() / rect.height();
    // A photograph of 1.5 in a square loses 1 − 1/1.5, a third. The smaller of the two ratios
    // serves frames that are too wide and too narrow alike.
    return 1 - std::min(aspect / ratio, ratio / aspect);
}

double areaOf(const QRectF& rect)
{
    return rect.isValid() ? rect.width() * rect.height() : 0.0;
}

// Everything a call measures against, worked out once.
struct Page {
    double width = 0;  // W
    double height = 0; // H
    double canvasWidth = 0;
    bool facing = false;
    double spacing = 0;
    QRectF whole;
    QRectF left;
    QRectF right;
};

Page pageOf(const Album& album, const LayoutStyle& style, const AlbumLook& look)
{
    Page page;
    page.width = album.pageWidthMm;
    page.height = album.pageHeightMm;
    page.facing = album.spread;
    page.canvasWidth = page.width * albumops::pagesAcross(album);
    // A gap of 0 is a real choice of the look; a negative one hands over to the style, where 0.012
    // of a 300 mm page is 3.6 mm.
    page.spacing = look.gapMm >= 0 ? look.gapMm : style.spacing * page.height;
    const double w = page.width;
    const double h = page.height;
    if (style.fullBleed) {
        // Margins play no part here: the areas run past the outer page edges by the bleed, while
        // left and right stop at the fold.
        const double b = album.bleedMm;
        page.whole = QRectF(-b, -b, page.canvasWidth + 2 * b, h + 2 * b);
        // The album's own gap holds at the fold too, as a template's does.
        const double g = look.gapMm >= 0 ? page.spacing / 2 : 0.0;
        page.left = QRectF(-b, -b, w + b - g, h + 2 * b);
        page.right = QRectF(w + g, -b, w + b - g, h + 2 * b);
    } else {
        const double mx = style.marginX * h;
        const double my = style.marginY * h;
        // Each page gives half of the larger, so gap and gutter are not added together: a gap of 4
        // and a gutter of 10 keep both areas 5 mm from the fold. The whole area ignores the
        // gutter.
        const double g = std::max(page.spacing / 2, album.gutterMm / 2);
        page.whole = QRectF(mx, my, page.canvasWidth - 2 * mx, h - 2 * my);
        page.left = QRectF(mx, my, w - mx - g, h - 2 * my);
        page.right = QRectF(w + g, my, w - mx - g, h - 2 * my);
    }
    return page;
}

// A tree of a run of the photographs placed in one area: a rectangle for each of the run.
struct AreaLayout {
    std::vector<QRectF> rects;
    QString key;
    // Lower is better. It ranks trees within one area and does not enter the score of the spread.
    double pageScore = 0;
};

bool byScoreThenKey(double a, const QString& ka, double b, const QString& kb)
{
    // Comparing keys on equal scores makes the ranking of different layouts independent of the
    // order in which they were found.
    if (a != b) return a < b;
    return ka < kb;
}

// A tree over photographs 0 … count − 1 with its signature.
struct Shape {
    LayoutNode tree;
    QString key;
};

std::vector<Shape> shapesOf(int count, QRandomGenerator& generator)
{
    std::vector<QString> keys;
    std::vector<LayoutNode> trees = layouttree::trees(0, count, TreesPerArea, generator, &keys);
    std::vector<Shape> shapes;
    shapes.reserve(trees.size());
    for (std::size_t i = 0; i < trees.size(); ++i)
        shapes.push_back({std::move(trees[i]), std::move(keys[i])});
    return shapes;
}

// The trees of a run depend only on its length (and, from 7 on, on the
// generator): those of up to 6 photographs are the same in every call, so
// they are enumerated once; drawn holds the others.
const std::vector<Shape>& treesOf(int count, QRandomGenerator& generator, std::vector<Shape>& drawn)
{
    // Has to match the switch to random drawing in layouttree::trees(): with a higher value the
    // static table would keep one random draw for all later calls.
    constexpr int Enumerated = 6;
    static const std::vector<std::vector<Shape>> enumerated = [] {
        std::vector<std::vector<Shape>> all(Enumerated + 1);
        QRandomGenerator unused;
        for (int c = 1; c <= Enumerated; ++c)
            all[c] = shapesOf(c, unused);
        return all;
    }();
    // The result refers to the static table or to drawn, so the caller must keep drawn alive while
    // using it.
    if (count <= Enumerated) return enumerated[count];
    drawn = shapesOf(count, generator);
    return drawn;
}

// The area layouts of the run in tree order, or only the best (by page score,
// then key) when best is above 0: a page keeps a few of its hundreds of trees.
std::vector<AreaLayout> areaLayouts(int first, int count, const QRectF& area, bool grid, int best,
                                    const LayoutStyle& style, const Page& page,
                                    const std::vector<double>& aspects, QRandomGenerator& generator)
{
    // The negated tests also turn away NaN. Under a grid style only a run of one photograph gets a
    // tree, as candidates() lays out the grids itself.
    if (count <= 0 || !(area.width() > 0) || !(area.height() > 0) || (grid && count != 1))
        return {};
    const std::vector<double> own(aspects.begin() + first, aspects.begin() + first + count);
    std::vector<Shape> drawn;
    const std::vector<Shape>& shapes = treesOf(count, generator, drawn);
    const double smallSide = 0.12 * area.height();
    const double areaArea = area.width() * area.height();
    std::vector<QRectF> placed(count);
    // Places the shape into placed and gives its page score.
    auto pageScore = [&](const Shape& shape) {
        QRectF box = area;
        if (style.fill)
            layouttree::place(shape.tree, area, page.spacing, own, placed);
        else
            box = layouttree::placeCentred(shape.tree, area, page.spacing, own, placed);
        bool small = false;
        double crop = 0;
        for (int i = 0; i < count; ++i) {
            small = small || std::min(placed[i].width(), placed[i].height()) < smallSide;
            crop += cropFraction(own[i], placed[i]);
        }
        // However many photographs are too small, they add a flat 1. A centred tree also earns the
        // share of the area its box covers: a mean crop of 0.05 and a box over 80 % give 0.05 −
        // 0.8 = −0.75.
        double score = (small ? 1.0 : 0.0) + crop / count;
        if (!style.fill) score -= areaOf(box) / areaArea;
        return score;
    };
    std::vector<AreaLayout> layouts;
    if (best <= 0) {
        layouts.reserve(shapes.size());
        for (const Shape& shape : shapes) {
            const double score = pageScore(shape);
            layouts.push_back({placed, shape.key, score});
        }
        return layouts;
    }
    std::vector<std::pair<double, const Shape*>> ranked;
    ranked.reserve(shapes.size());
    for (const Shape& shape : shapes)
        ranked.emplace_back(pageScore(shape), &shape);
    const auto kept = std::min(ranked.size(), static_cast<std::size_t>(best));
    std::partial_sort(ranked.begin(), ranked.begin() + kept, ranked.end(),
                      [](const auto& a, const auto& b) {
                          return byScoreThenKey(a.first, a.second->key, b.first, b.second->key);
                      });
    for (std::size_t i = 0; i < kept; ++i) {
        // placed holds the last shape tried, so each winner is placed again; the ranking kept
        // scores, not rectangles.
        pageScore(*ranked[i].second);
        layouts.push_back({placed, ranked[i].second->key, ranked[i].first});
    }
    return layouts;
}

} // namespace

SpreadCandidate scored(const QList<LayoutPhoto>& photos, const QList<QRectF>& rects,
                       const QString& key, const Album& album, const LayoutStyle& style,
                       const PlanHistory& history)
{
    SpreadCandidate c;
    c.rects = rects;
    c.key = key;
    const qsizetype n = photos.size();
    if (n == 0) return c;
    const double w = album.pageWidthMm;
    const double h = album.pageHeightMm;
    const double cw = w * albumops::pagesAcross(album);
    const QRectF canvas(0, 0, cw, h);
    // On a 300 mm page this is 36 mm for up to six photographs and 24 mm for more.
    const double small = (n < 7 ? 0.12 : 0.08) * h;

    double cropSum = 0, coverageSum = 0, smallSum = 0, foldSum = 0, leftSum = 0, rightSum = 0;
    double minArea = 0, maxArea = 0;
    double highest = 0, lowest = 0;
    qsizetype mostImportant = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A photograph without a rectangle counts as fully cropped and takes the full penalty for
        // smallness.
        const QRectF r = i < rects.size() ? rects[i] : QRectF();
        const LayoutPhoto& photo = photos[i];
        const double crop = cropFraction(photo.aspect, r);
        c.maxCrop = std::max(c.maxCrop, crop);
        cropSum += crop;
        const QRectF visible = r.intersected(canvas);
        const double a = areaOf(visible);
        coverageSum += a;
        minArea = i == 0 ? a : std::min(minArea, a);
        maxArea = i == 0 ? a : std::max(maxArea, a);
        const double side = std::min(r.width(), r.height());
        if (side < small) smallSum += (small - side) / small;
        if (album.spread) {
            if (r.x() < w - FoldTolerance && r.x() + r.width() > w + FoldTolerance) {
                ++c.foldCrossings;
                // The cost is 1.3 for a fold through the middle of the frame and falls towards 0.3
                // as it nears an edge. A frame wider than 90 % of the canvas pays half, 0.65 when
                // centred.
                double fold = 1.3 - std::abs(2 * (w - r.x()) / r.width() - 1);
                if (r.width() > 0.9 * cw) fold /= 2;
                foldSum += fold;
            }
            const double vh = visible.isValid() ? visible.height() : 0.0;
            leftSum += vh * std::max(0.0, std::min(w, r.right()) - std::max(0.0, r.x()));
            rightSum += vh * std::max(0.0, std::min(cw, r.right()) - std::max(w, r.x()));
        }
        const double importance = photo.rating + (photo.flag == 1 ? 1.5 : 0.0);
        if (i == 0 || importance > highest) {
            highest = importance;
            mostImportant = i;
        }
        lowest = i == 0 ? importance : std::min(lowest, importance);
    }
    c.meanCrop = cropSum / double(n);
    c.coverage = coverageSum / (cw * h);

    double score = style.foldWeight * foldSum;
    score += style.coverageWeight * std::abs(c.coverage - style.fillTarget);
    score += 4 * smallSum;
    // Crops up to 0.3 count through the mean alone. A worst crop of 0.5 with a mean of 0.2 and
    // weight 2 costs 2 × (0.4 + 0.2) = 1.2.
    score += style.cropWeight * (2 * std::max(c.maxCrop - 0.3, 0.0) + c.meanCrop);
    if (album.spread && leftSum + rightSum > 0)
        score += style.balanceWeight * std::abs(leftSum - rightSum) / (leftSum + rightSum);
    if (n >= 2 && maxArea > 0) {
        // q is 1 for equal sizes and nears 0 as they differ, so unequalSizeWeight charges for
        // differing sizes and equalSizeWeight for similar ones.
        const double q = minArea / maxArea;
        score += style.unequalSizeWeight * (1 - q) + style.equalSizeWeight * q;
        // With equal importance throughout, no photograph has a claim to be largest. Otherwise the
        // first of the highest importance costs 4 × the share it falls short of the largest: 2 at
        // half the area.
        if (highest > lowest) {
            const QRectF r = mostImportant < rects.size() ? rects[mostImportant] : QRectF();
            score += 4 * (1 - areaOf(r.intersected(canvas)) / maxArea);
        }
    }
    const qsizetype recent = history.recentKeys.size();
    for (qsizetype d = 1; d <= RepeatMemory && d <= recent; ++d) {
        // The newest key is last in the list. A key used for the last spread and the one before it
        // costs repeatWeight × (1 + 1/2).
        if (history.recentKeys[recent - d] == key) score += history.repeatWeight / double(d);
    }
    if (history.preferredKeys.contains(key)) score -= PreferredBonus;
    c.score = score;
    return c;
}

QList<SpreadCandidate> candidates(const QList<LayoutPhoto>& photos, const Album& album,
                                  const LayoutStyle& style, const PlanHistory& history,
                                  quint32 seed, int maxCount, const AlbumLook& look)
{
    const int n = int(photos.size());
    if (n == 0) return {};
    // Trees are placed for the frame shapes the look offers, so that cutting
    // each frame to such a shape takes little.
    std::vector<double> aspects;
    aspects.reserve(n);
    for (const LayoutPhoto& photo : photos)
        aspects.push_back(
            look::admitted(look, std::clamp(photo.aspect, MinLayoutAspect, MaxLayoutAspect)));
    // One generator serves the area layouts below in turn, so for runs of seven or more another
    // order of calls gives other trees for the same seed.
    QRandomGenerator generator(seed);
    const Page page = pageOf(album, style, look);

    QList<SpreadCandidate> collected;
    auto collect = [&](const std::vector<QRectF>& rects, const QString& key) {
        QList<QRectF> framed;
        framed.reserve(qsizetype(rects.size()));
        for (const QRectF& rect : rects)
            framed.append(look::shaped(look, rect));
        // Scoring follows the shaping by the look, so crop and coverage refer to the shaped
        // frames.
        collected.append(scored(photos, framed, key, album, style, history));
    };
    auto offer = [&](const std::vector<QRectF>& rects, const QString& key) {
        if (!history.excludedKeys.contains(key)) collect(rects, key);
    };

    if (n >= 2 && style.grid) {
        const QList<QRectF> areas =
            page.facing ? QList<QRectF>{page.left, page.right} : QList<QRectF>{page.whole};
        const int across = int(areas.size());
        for (int i = 1; i <= n && i < 7; ++i) {
            const int columns = across * i;
            // Rounds up: 7 photographs in 4 columns need 2 rows.
            const int rows = (n + columns - 1) / columns;
            if (rows >= 7) continue;
            const QRectF& firstArea = areas.first();
            const double cellW = (firstArea.width() - (i - 1) * page.spacing) / i;
            const double cellH = (firstArea.height() - (rows - 1) * page.spacing) / rows;
            if (!(cellW > 1) || !(cellH > 1)) continue;
            std::vector<QRectF> rects(n);
            for (int j = 0; j < n; ++j) {
                const int row = j / columns;
                const int slot = j % columns;
                // Rows run across both pages. With i = 2 on a facing pair there are 4 columns, and
                // j = 6 falls in row 1, slot 2, the first column of the right page.
                const QRectF& area = areas[slot / i];
                rects[j] = QRectF(area.x() + (slot % i) * (cellW + page.spacing),
                                  area.y() + row * (cellH + page.spacing), cellW, cellH);
            }
            offer(rects, QStringLiteral("G%1x%2").arg(columns).arg(rows));
        }
    }

    if (!page.facing || n == 1 || style.wholeSpreadTrees) {
        for (const AreaLayout& layout :
             areaLayouts(0, n, page.whole, style.grid, 0, style, page, aspects, generator))
            offer(layout.rects, layout.key);
    }

    if (page.facing && (n == 1 || style.pageSplit)) {
        // A single photograph has to leave one page empty, so both sides are tried even if the
        // style allows no empty page.
        const bool empties = n == 1 || style.emptyPage;
        auto bestOf = [&](int first, int count, const QRectF& area) {
            std::vector<AreaLayout> side = areaLayouts(first, count, area, style.grid, BestPerPage,
                                                       style, page, aspects, generator);
            // Only an empty page may stand without a layout of its own.
            if (side.empty() && count == 0) side.push_back({{}, QStringLiteral("-"), 0});
            return side;
        };
        for (int split = empties ? 0 : 1; split <= (empties ? n : n - 1); ++split) {
            const std::vector<AreaLayout> lefts = bestOf(0, split, page.left);
            const std::vector<AreaLayout> rights = bestOf(split, n - split, page.right);
            if (lefts.empty() || rights.empty()) continue;
            for (const AreaLayout& left : lefts) {
                for (const AreaLayout& right : rights) {
                    std::vector<QRectF> rects(n);
                    for (int j = 0; j < n; ++j)
                        rects[j] = j < split ? left.rects[j] : right.rects[j - split];
                    offer(rects, QStringLiteral("P[%1|%2]").arg(left.key, right.key));
                }
            }
        }
    }

    // collect() instead of offer(): excluded keys and the grid style are disregarded here, so that
    // a layout can still come out when they ruled out everything.
    if (collected.isEmpty()) {
        for (const AreaLayout& layout :
             areaLayouts(0, n, page.whole, false, 0, style, page, aspects, generator))
            collect(layout.rects, layout.key);
    }

    std::stable_sort(collected.begin(), collected.end(), [](const auto& a, const auto& b) {
        return byScoreThenKey(a.score, a.key, b.score, b.key);
    });
    QList<SpreadCandidate> taken;
    QSet<QString> keys;
    for (const SpreadCandidate& candidate : std::as_const(collected)) {
        // The first candidate is taken even when maxCount is 0 or negative.
        if (!taken.isEmpty() && taken.size() >= maxCount) break;
        if (keys.contains(candidate.key)) continue;
        keys.insert(candidate.key);
        taken.append(candidate);
    }
    return taken;
}

AlbumSpread toSpread(const QList<LayoutPhoto>& photos, const SpreadCandidate& candidate,
                     const LayoutStyle& style, const AlbumLook& look)
{
    AlbumSpread spread = albumops::makeSpread();
    spread.background = style.background;
    // With fewer rectangles than photographs, the surplus photographs get no frame.
    const qsizetype count = std::min(photos.size(), candidate.rects.size());
    for (qsizetype i = 0; i < count; ++i) {
        AlbumLayer frame = albumops::makeFrame(candidate.rects[i]);
        frame.asset = photos[i].id;
        spread.layers.append(frame);
    }
    // The look receives the complete list of frames, so it comes after the loop.
    look::dress(look, spread.layers);
    return spread;
}

} // namespace brevo::planner
