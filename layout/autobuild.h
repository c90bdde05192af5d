#pragma once

#include "album.h"
#include "albumlook.h"
#include "layoutphoto.h"
#include "layoutstyles.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brevo
{

// What to build; the caller clamps the gap and the counts before filling it.
struct AutoBuildOptions {
    QString style = QStringLiteral("Classic");
    int spreads = 0;    // 0 or less: the style decides
    int photoCount = 0; // 0 or less: all of them
    GroupingOptions grouping;
    QString diversity = QStringLiteral("balanced"); // "low", "balanced" or "high"
    bool skipRejected = true;
    bool skipDuplicates = false;
    int seed = 1;
    QSet<QString> preferredKeys;
    QSet<QString> excludedKeys;
    AlbumLook look; // the album's: every spread is laid out in it
};

// What a build produced: only the new spreads, never the album's own.
struct AutoBuildResult {
    QList<AlbumSpread> spreads;
    QStringList layoutKeys; // the planner key of each spread
    int placed = 0;
    int rejected = 0;
    int duplicates = 0;
    int groups = 0;
    QStringList messages; // what fell short of the request
};

// Turns photographs into the spreads of an album. Pure functions on copies:
// any thread, any number at once.
namespace autobuild
{

// The count best photographs (rating, pick, then sharpness; unrated ones spread
// evenly), in their list order; the list itself when count is 0 or less or not
// below its size.
QList<LayoutPhoto> best(const QList<LayoutPhoto>& photos, int count);

// The photographs to place, in time order, without rejects and repeats when so
// chosen and cut to the wanted count; the counts left out go to the out arguments given.
QList<LayoutPhoto> selected(const QList<LayoutPhoto>& photos, const AutoBuildOptions& options,
                            int* rejected = nullptr, int* duplicates = nullptr);

// Spreads for each group of the given sizes, adding up to wanted where the
// photographs allow when wanted is above 0.
QList<int> spreadsPerGroup(const QList<int>& sizes, int wanted, const LayoutStyle& style);

// Photographs on each of a group's spreads, following the style's counts from
// offset on; they add up to photos.
QList<int> chunkSizes(int photos, int spreads, const QList<int>& counts, int offset);

// The groups to lay out, merged down to the wanted spreads and trimmed to what
// their spreads can hold; their spreads go to spreadsOut when given.
QList<QList<LayoutPhoto>> plannedGroups(const QList<LayoutPhoto>& photos,
                                        const AutoBuildOptions& options, const LayoutStyle& style,
                                        QList<int>* spreadsOut = nullptr);

// The whole album; album is only read for its page format.
AutoBuildResult build(const QList<LayoutPhoto>& photos, const Album& album,
                      const AutoBuildOptions& options);

} // namespace autobuild
} // namespace brevo
