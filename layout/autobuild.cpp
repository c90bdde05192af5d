/*
 * Builds a whole album's spreads from a list of photographs. build first has selected drop, sort
 * and thin them, then plannedGroups split them into groups with a number of spreads each, then
 * chunkSizes cut each group into runs, one per spread, for which the planner finds a layout. The
 * keys of layouts already used travel along in one PlanHistory, so spreads must be made in album
 * order. Thinning and merging keep the sorted order of the photographs.
 */
#include "autobuild.h"

#include "grouping.h"
#include "planner.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace brevo::autobuild
{

namespace
{

// Used both for the fewest spreads a group needs and for how many photographs a group may keep.
constexpr int MostPerSpread = 12;
constexpr int CrowdedChunk = 13; // gives one photograph to a chunk of at most 11
constexpr int RoomyChunk = 11;
constexpr double PointsPerStar = 100;
// A pick weighs as much as ten stars.
constexpr double PointsForPick = 1000;
constexpr quint32 SeedStep = 7919;

// Any value other than "low" and "high" gets the middle weight.
double repeatWeightOf(const QString& diversity)
{
    if (diversity == QLatin1String("low")) return 0.15;
    if (diversity == QLatin1String("high")) return 1.5;
    return 0.6;
}

// The whole number nearest to x, halves away from zero.
int nearest(double x)
{
    return int(std::round(x));
}

// Index of the first entry that better() prefers to every earlier one, −1 when none qualifies.
template <typename Better, typename Qualifies>
int firstBest(int count, Qualifies qualifies, Better better)
{
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (!qualifies(i)) continue;
        // On a tie the earlier index stays, which makes every choice below repeatable.
        if (found < 0 || better(i, found)) found = i;
    }
    return found;
}

} // namespace

// Keeps the highest scored photographs and fills up with unscored ones spread over the list. A
// count of zero or less, or one that covers the list, returns everything; the result stays in the
// order given.
QList<LayoutPhoto> best(const QList<LayoutPhoto>& photos, int count)
{
    const int n = int(photos.size());
    if (count <= 0 || count >= n) return photos;
    std::vector<double> scores(n);
    std::vector<int> ranked;
    for (int i = 0; i < n; ++i) {
        const LayoutPhoto& p = photos[i];
        double score = PointsPerStar * p.rating + (p.flag == 1 ? PointsForPick : 0.0);
        // Sharpness only decides between equal scores: s / (s + 1) stays below 1 and so below a
        // single star, with 3 adding 0.75. Photographs without a score get none, so that they
        // remain in the evenly spread remainder.
        if (score > 0 && p.analysed) {
            const double s = std::max(p.sharpness, 0.0);
            score += s / (s + 1);
        }
        scores[i] = score;
        if (score > 0) ranked.push_back(i);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](int a, int b) { return scores[a] > scores[b]; });
    std::vector<bool> chosen(n, false);
    int taken = 0;
    for (int i : ranked) {
        if (taken == count) break;
        chosen[i] = true;
        ++taken;
    }
    if (taken < count) {
        // The unrated ones are spread evenly, so the album keeps its whole span of time.
        std::vector<int> rest;
        for (int i = 0; i < n; ++i)
            if (!chosen[i]) rest.push_back(i);
        const int r = int(rest.size());
        const int k = count - taken;
        for (int i = 0; i < k; ++i) {
            // Takes the middle of each of k equal stretches: 3 out of 10 gives the positions 1, 5
            // and 8. The upper limit guards the last index against rounding.
            const int at = std::min(int(double(r) * (i + 0.5) / k), r - 1);
            if (!chosen[rest[at]]) {
                chosen[rest[at]] = true;
                ++taken;
            }
        }
    }
    // Makes up the number from the front should two positions have met on one photograph.
    for (int i = 0; i < n && taken < count; ++i) {
        if (chosen[i]) continue;
        chosen[i] = true;
        ++taken;
    }
    QList<LayoutPhoto> kept;
    kept.reserve(count);
    for (int i = 0; i < n; ++i)
        if (chosen[i]) kept.append(photos[i]);
    return kept;
}

// The order of the steps counts: near duplicates are looked for in the sorted list, and the limit
// comes last so that it applies to what is really left. Either counter may be null.
QList<LayoutPhoto> selected(const QList<LayoutPhoto>& photos, const AutoBuildOptions& options,
                            int* rejected, int* duplicates)
{
    QList<LayoutPhoto> kept;
    int rejects = 0;
    for (const LayoutPhoto& photo : photos) {
        if (options.skipRejected && photo.flag == -1) {
            ++rejects;
            continue;
        }
        kept.append(photo);
    }
    kept = grouping::sorted(kept);
    int repeats = 0;
    if (options.skipDuplicates) kept = grouping::withoutNearDuplicates(kept, &repeats);
    if (options.photoCount > 0 && options.photoCount < kept.size())
        kept = best(kept, options.photoCount);
    if (rejected) *rejected = rejects;
    if (duplicates) *duplicates = repeats;
    return kept;
}

// Without a wanted number, each group is sized by the style's average. With one, the spreads are
// shared out by group size and then corrected one at a time until the total fits or no group can
// give or take.
QList<int> spreadsPerGroup(const QList<int>& sizes, int wanted, const LayoutStyle& style)
{
    const int count = int(sizes.size());
    QList<int> spreads(count, 1);
    if (wanted <= 0) {
        const double average = style.averagePerSpread();
        for (int i = 0; i < count; ++i) {
            const int b = sizes[i];
            if (b < 2) continue;
            // Rounds up, so 30 photographs need at least 3 spreads even if an average of 15
            // suggests 2. The clamp keeps a group from having more spreads than photographs.
            const int byRoom = (b + MostPerSpread - 1) / MostPerSpread;
            spreads[i] = std::clamp(std::max(byRoom, nearest(b / average)), 1, b);
        }
        return spreads;
    }
    int total = std::accumulate(sizes.cbegin(), sizes.cend(), 0);
    const double photos = total < 2 ? 1.0 : double(total);
    for (int i = 0; i < count; ++i) {
        const int b = sizes[i];
        // Groups of 30 and 10 with 8 wanted get 6 and 2. Rounding can miss the total: three groups
        // of 5 with 4 wanted get 1 each, and the loops below settle the difference.
        spreads[i] = std::clamp(nearest(b * double(wanted) / photos), 1, std::max(b, 1));
    }
    // b1 / s1 < b2 / s2 without rounding.
    auto fewerPerSpread = [&](int a, int b) {
        // Multiplied crosswise in 64 bits, so that large groups do not overflow.
        return qint64(sizes[a]) * spreads[b] < qint64(sizes[b]) * spreads[a];
    };
    total = std::accumulate(spreads.cbegin(), spreads.cend(), 0);
    // Takes from the group with the fewest photographs per spread, but never its last one. More
    // groups than wanted spreads therefore leave the total too high, which plannedGroups prevents
    // by merging first.
    while (total > wanted) {
        const int i = firstBest(
            count, [&](int g) { return spreads[g] >= 2; }, fewerPerSpread);
        if (i < 0) break;
        --spreads[i];
        --total;
    }
    // Gives to the most crowded group, and stops once each has as many spreads as photographs.
    while (total < wanted) {
        const int i = firstBest(
            count, [&](int g) { return spreads[g] < sizes[g]; },
            [&](int a, int b) { return fewerPerSpread(b, a); });
        if (i < 0) break;
        ++spreads[i];
        ++total;
    }
    return spreads;
}

// Shares photographs out in proportion to counts, used in turn from offset, with leftovers going
// to the largest remainders. 10 photographs on 3 spreads with counts 2 and 4 have shares 2.5, 5
// and 2.5, which become 3, 5 and 2. The sizes add up to photos, and none is below 1.
QList<int> chunkSizes(int photos, int spreads, const QList<int>& counts, int offset)
{
    if (photos <= 0) return {};
    const int n = spreads <= 0 ? 1 : std::min(spreads, photos);
    const int m = int(counts.size());
    std::vector<double> weights(n, 1.0);
    for (int k = 0; k < n && m > 0; ++k)
        weights[k] = std::max(1, counts[((offset + k) % m + m) % m]);
    const double sum = std::accumulate(weights.cbegin(), weights.cend(), 0.0);
    QList<int> sizes(n);
    std::vector<double> remainders(n);
    int total = 0;
    for (int k = 0; k < n; ++k) {
        const double share = weights[k] * photos / sum;
        const double whole = std::floor(share);
        // Raising a small share to 1 can push the total above photos; the loop that shrinks the
        // largest chunk makes up for it.
        sizes[k] = std::max(1, int(whole));
        remainders[k] = share - whole;
        total += sizes[k];
    }
    auto all = [](int) { return true; };
    while (total < photos) {
        const int k =
            firstBest(n, all, [&](int a, int b) { return remainders[a] > remainders[b]; });
        ++sizes[k];
        // Puts this chunk behind the others for the next leftover.
        remainders[k] -= 1;
        ++total;
    }
    auto larger = [&](int a, int b) { return sizes[a] > sizes[b]; };
    while (total > photos) {
        --sizes[firstBest(n, all, larger)];
        --total;
    }
    // Evens out crowded chunks one photograph at a time: 14 and 8 become 13 and 9, then 12 and 10.
    // It ends when no chunk is crowded or none has room.
    for (int round = 0; round < std::max(photos, 1); ++round) {
        const int most = firstBest(n, all, larger);
        const int fewest = firstBest(n, all, [&](int a, int b) { return sizes[a] < sizes[b]; });
        if (most == fewest || sizes[most] < CrowdedChunk || sizes[fewest] > RoomyChunk) break;
        --sizes[most];
        ++sizes[fewest];
    }
    return sizes;
}

QList<QList<LayoutPhoto>> plannedGroups(const QList<LayoutPhoto>& photos,
                                        const AutoBuildOptions& options, const LayoutStyle& style,
                                        QList<int>* spreadsOut)
{
    QList<QList<LayoutPhoto>> groups = grouping::group(photos, options.grouping);
    if (options.spreads > 0) {
        // Each group takes at least one spread, so there may be no more groups than spreads. The
        // smallest joins its smaller neighbour, the previous one on a tie: 5, 2 and 4 become 5 and
        // 6.
        while (groups.size() > options.spreads && groups.size() > 1) {
            qsizetype small = 0;
            for (qsizetype i = 1; i < groups.size(); ++i)
                if (groups[i].size() < groups[small].size()) small = i;
            const qsizetype last = groups.size() - 1;
            const bool intoNext =
                small == 0 || (small < last && groups[small + 1].size() < groups[small - 1].size());
            // Joined in list order, so the photographs stay sorted across the seam.
            if (intoNext)
                groups[small + 1] = groups[small] + groups[small + 1];
            else
                groups[small - 1] += groups[small];
            groups.removeAt(small);
        }
    }
    QList<int> sizes;
    for (const QList<LayoutPhoto>& g : std::as_const(groups))
        sizes.append(int(g.size()));
    const QList<int> spreads = spreadsPerGroup(sizes, options.spreads, style);
    // Only a fixed number of spreads can be too few; otherwise the counts already leave room. 40
    // photographs on 3 spreads are cut to the best 36.
    if (options.spreads > 0) {
        for (qsizetype i = 0; i < groups.size(); ++i)
            groups[i] = best(groups[i], MostPerSpread * spreads[i]);
    }
    if (spreadsOut) *spreadsOut = spreads;
    return groups;
}

AutoBuildResult build(const QList<LayoutPhoto>& photos, const Album& album,
                      const AutoBuildOptions& options)
{
    AutoBuildResult result;
    const LayoutStyle style = layoutstyles::named(options.style);
    const QList<LayoutPhoto> chosen =
        selected(photos, options, &result.rejected, &result.duplicates);
    // The counts of rejected and duplicate photographs are still reported.
    if (chosen.isEmpty()) return result;

    QList<int> perGroup;
    const QList<QList<LayoutPhoto>> groups = plannedGroups(chosen, options, style, &perGroup);
    result.groups = int(groups.size());

    PlanHistory history;
    history.repeatWeight = repeatWeightOf(options.diversity);
    history.preferredKeys = options.preferredKeys;
    history.excludedKeys = options.excludedKeys;

    int made = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QList<LayoutPhoto>& group = groups[g];
        // Passing made carries the style's rhythm of counts on from one group to the next instead
        // of restarting it.
        const QList<int> chunks = chunkSizes(int(group.size()), perGroup[g], style.counts, made);
        qsizetype start = 0;
        for (const int size : chunks) {
            const QList<LayoutPhoto> chunk = group.mid(start, size);
            start += size;
            // Gives each spread its own seed, yet the same one on every run: options.seed 5 leads
            // to 5, 7924, 15843. Unsigned arithmetic wraps round for large values.
            const quint32 seed = quint32(made) * SeedStep + quint32(options.seed);
            const QList<SpreadCandidate> found =
                planner::candidates(chunk, album, style, history, seed, 1, options.look);
            if (found.isEmpty()) continue;
            result.spreads.append(planner::toSpread(chunk, found.first(), style, options.look));
            result.layoutKeys.append(found.first().key);
            // Recorded before the next chunk is planned, so that its choice can take this layout
            // into account.
            history.recentKeys.append(found.first().key);
            result.placed += int(chunk.size());
            ++made;
        }
    }

    if (options.spreads > 0) {
        const int total = int(chosen.size());
        if (result.placed < total) {
            result.messages.append(
                QStringLiteral("%1 of %2 photographs were placed on %3 spreads (no more than %4 on "
                               "each); the best were kept and the other %5 were left out. Ask for "
                               "more spreads to use them all.")
                    .arg(result.placed)
                    .arg(total)
                    .arg(made)
                    .arg(MostPerSpread)
                    .arg(total - result.placed));
        }
        if (made < options.spreads) {
            result.messages.append(
                QStringLiteral("%1 spreads were made instead of %2: there are only %3 photographs.")
                    .arg(made)
                    .arg(options.spreads)
                    .arg(result.placed));
        }
    }
    return result;
}

} // namespace brevo::autobuild
