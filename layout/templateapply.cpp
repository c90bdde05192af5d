/*
 * Fits the photographs of a spread into a template's frames and merges a new layout into an
 * existing list of layers. apply resolves the template, collects the spread's photographs in layer
 * order and, when every shape is known, lets Matching reorder them with mismatchCost as the price
 * of each pairing. byPhoto then tells which earlier layer held the photograph of a newly laid
 * frame, and restacked reads indices of that form to decide which new layers stand in an old one's
 * place. carryLook moves the adjustments of one layer to another. No state is kept between calls.
 */
#include "templates.h"

#include <algorithm>
#include <array>

namespace brevo::templates
{

namespace
{
constexpr int kMaxMatched = 8; // 8! orders are tried at most
constexpr double kBetterBy = 1e-9;

// Search of every order of the photographs in lexicographic order; a branch
// stops as soon as it cannot beat the best by more than kBetterBy, which
// leaves the earliest order among equal costs in place.
struct Matching {
    // Frames and photographs in play, the same number of both; it may not exceed kMaxMatched, the
    // fixed size of the arrays.
    int n = 0;
    std::array<std::array<double, kMaxMatched>, kMaxMatched> cost{}; // [frame][photo]
    std::array<int, kMaxMatched> order{};
    std::array<int, kMaxMatched> best{};
    // Must hold the cost of a real order before search starts: left at 0, the first test would
    // stop the search at once and best would stay all zeros.
    double bestCost = 0;
    std::array<bool, kMaxMatched> taken{};

    void search(int frame, double sum)
    {
        // Costs are never negative, so a partial sum can only grow and giving up here cannot lose
        // a better order.
        if (sum >= bestCost - kBetterBy) return;
        if (frame == n) {
            bestCost = sum;
            best = order;
            return;
        }
        for (int photo = 0; photo < n; ++photo) {
            if (taken[photo]) continue;
            taken[photo] = true;
            order[frame] = photo;
            search(frame + 1, sum + cost[frame][photo]);
            taken[photo] = false;
        }
    }
};

double mismatchCost(double frameAspect, double photoAspect)
{
    if (!(frameAspect > 0) || !(photoAspect > 0)) return 0;
    return 1 - std::min(frameAspect / photoAspect, photoAspect / frameAspect);
}
} // namespace

Result<AppliedSpread> apply(const AlbumTemplate& tmpl, const Album& album,
                            const AlbumSpread& spread, const TemplateOptions& options,
                            const QHash<QString, double>& aspects)
{
    const Result<QList<AlbumLayer>> resolved = resolve(tmpl, album, options);
    if (!resolved.ok()) return Result<AppliedSpread>::failure(resolved.status);

    AppliedSpread out;
    out.spread.id = spread.id;
    // The template's background wins; one without a background leaves the spread's own.
    out.spread.background = tmpl.background.isEmpty() ? spread.background : tmpl.background;
    out.spread.layers = *resolved.value;

    QStringList photos;
    for (const AlbumLayer& layer : spread.layers)
        if (layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty()) photos.append(layer.asset);
    QList<int> frames;
    for (int i = 0; i < out.spread.layers.size(); ++i)
        if (out.spread.layers[i].kind == AlbumLayer::Frame) frames.append(i);

    // Three frames and five photographs give p = 3 and two leftovers; five frames and three
    // photographs leave the last two frames without one. The leftovers are fixed before matching,
    // which therefore only reorders the first p.
    const int p = int(std::min(frames.size(), photos.size()));
    out.placed = p;
    out.leftover = photos.mid(p);

    // One photograph of unknown shape turns matching off for all: at cost 0 it would seem to fit
    // every frame and distort the choice for the others.
    bool known = options.matchShapes && !aspects.isEmpty() && p >= 2 && p <= kMaxMatched;
    for (int k = 0; known && k < p; ++k)
        known = aspects.value(photos[k], 0) > 0;
    if (known) {
        Matching m;
        m.n = p;
        for (int k = 0; k < p; ++k) {
            const QRectF r = out.spread.layers[frames[k]].rect;
            for (int j = 0; j < p; ++j)
                m.cost[k][j] = mismatchCost(r.width() / r.height(), aspects.value(photos[j]));
        }
        // The identity is the first order and the one to beat.
        for (int k = 0; k < p; ++k) {
            m.bestCost += m.cost[k][k];
            m.best[k] = k;
        }
        // With frames 1.5 and 0.667 and photographs 0.667 and 1.5, the identity costs 0.556 twice,
        // 1.111 in all; the swapped order costs 0 and replaces it.
        m.search(0, 0);
        QStringList ordered;
        for (int k = 0; k < p; ++k)
            ordered.append(photos[m.best[k]]);
        photos = ordered;
    }
    for (int k = 0; k < p; ++k)
        out.spread.layers[frames[k]].asset = photos[k];
    return Result<AppliedSpread>::success(out);
}

void carryLook(AlbumLayer& to, const AlbumLayer& from)
{
    to.rotation = from.rotation;
    to.opacity = from.opacity;
    to.imageScale = from.imageScale;
    to.imageOffset = from.imageOffset;
    to.imageAngle = from.imageAngle;
    // Rounding and border are taken over only where the old layer had them, so that otherwise
    // those of the new layout remain.
    if (from.cornerRadius > 0) to.cornerRadius = from.cornerRadius;
    if (from.borderWidth > 0) {
        to.borderWidth = from.borderWidth;
        to.borderColor = from.borderColor;
    }
}

// Gives for each laid layer the index in before of the layer with the same photograph, or -1. An
// earlier layer is used once: two layers with photograph A before and three frames with A now give
// 0, 1, -1.
QList<int> byPhoto(const QList<AlbumLayer>& before, const QList<AlbumLayer>& laid,
                   const QList<bool>& replaced)
{
    QList<int> from(laid.size(), -1);
    QList<bool> taken(before.size(), false);
    // An empty list of marks makes every earlier frame a candidate. Otherwise the marks alone
    // decide, and layers past the end of the list are not candidates.
    const auto candidate = [&](int i) {
        if (replaced.isEmpty()) return before.at(i).kind == AlbumLayer::Frame;
        return i < replaced.size() && replaced.at(i);
    };
    for (int k = 0; k < laid.size(); ++k) {
        const AlbumLayer& layer = laid.at(k);
        if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
        for (int i = 0; i < before.size(); ++i)
            if (!taken.at(i) && candidate(i) && before.at(i).asset == layer.asset) {
                from[k] = i;
                taken[i] = true;
                break;
            }
    }
    return from;
}

QString droppedFramesNotice(int count)
{
    return QStringLiteral("%1 taken off by the new layout. Undo brings %2 back.")
        .arg(count == 1 ? QStringLiteral("1 empty frame was")
                        : QStringLiteral("%1 empty frames were").arg(count),
             count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QList<AlbumLayer> restacked(const QList<AlbumLayer>& before, const QList<bool>& replaced,
                            const QList<AlbumLayer>& laid, const QList<int>& from)
{
    const int n = int(before.size());
    auto isReplaced = [&](int i) { return i < replaced.size() && replaced.at(i); };
    // New layers go where the replaced ones lay: shapes under the lowest,
    // frames and texts over the highest. With none replaced, frames go under
    // the first text, so a caption stays readable.
    int lowest = -1;
    int highest = -1;
    for (int i = 0; i < n; ++i)
        if (isReplaced(i)) {
            if (lowest < 0) lowest = i;
            highest = i;
        }
    if (lowest < 0) {
        lowest = n;
        for (int i = 0; i < n; ++i)
            if (before.at(i).kind == AlbumLayer::Text) {
                lowest = i;
                break;
            }
        // Makes both insertions below happen at the same index. For a frame and a text with
        // nothing replaced, lowest is 1 and highest 0, so the new layers land between the two.
        highest = lowest - 1;
    }
    QList<AlbumLayer> under;
    QList<AlbumLayer> over;
    // A list for each old place, since from may name the same index more than once; such layers
    // keep their laid order.
    QList<QList<AlbumLayer>> standing(n);
    for (int k = 0; k < laid.size(); ++k) {
        const int i = k < from.size() ? from.at(k) : -1;
        if (i >= 0 && i < n && isReplaced(i))
            standing[i].append(laid.at(k));
        else if (laid.at(k).kind == AlbumLayer::Shape)
            under.append(laid.at(k));
        else
            over.append(laid.at(k));
    }
    // Texts of the layout go over its frames.
    std::stable_partition(over.begin(), over.end(),
                          [](const AlbumLayer& l) { return l.kind == AlbumLayer::Frame; });

    QList<AlbumLayer> out;
    out.reserve(n + laid.size());
    // Runs one step past the last layer so that new layers can also go on top of everything.
    for (int i = 0; i <= n; ++i) {
        if (i == lowest) out += under;
        if (i - 1 == highest) out += over;
        if (i == n) break;
        // The replaced layer itself is dropped. What was matched to it takes its place, or nothing
        // if no laid layer was.
        if (isReplaced(i))
            out += standing.at(i);
        else
            out.append(before.at(i));
    }
    return out;
}

} // namespace brevo::templates
