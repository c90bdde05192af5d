/*
 * Orders photographs by time, cuts a run of them into groups and folds near-identical frames
 * together. Grouping and folding look only at neighbours in the list they are given, so the order
 * the caller passes in, normally that of sorted, decides the result. Nothing is kept between
 * calls, and the input lists stay unchanged.
 */
#include "grouping.h"

#include "photoanalysis.h"

#include <algorithm>

namespace brevo::grouping
{

namespace
{

constexpr qint64 DuplicateSeconds = 4;
constexpr int DuplicateBits = 5;

QList<LayoutPhoto> byCamera(const QList<LayoutPhoto>& photos)
{
    // Cameras come in order of first appearance, and photographs keep their order within each.
    // Without this, neighbours from cameras A, B, A would make three groups instead of two.
    QStringList cameras;
    for (const LayoutPhoto& photo : photos) {
        if (!cameras.contains(photo.camera)) cameras.append(photo.camera);
    }
    QList<LayoutPhoto> order;
    order.reserve(photos.size());
    for (const QString& camera : cameras) {
        for (const LayoutPhoto& photo : photos) {
            if (photo.camera == camera) order.append(photo);
        }
    }
    return order;
}

bool breaksByMode(const LayoutPhoto& prev, const LayoutPhoto& cur, const GroupingOptions& options)
{
    const bool prevTimed = prev.captureTime.isValid();
    const bool curTimed = cur.captureTime.isValid();
    switch (GroupingMode(options.mode)) {
    case GroupingMode::Camera:
        return cur.camera != prev.camera;
    case GroupingMode::Day:
        // A step between a timed and an untimed photograph splits; two untimed ones stay together.
        if (prevTimed != curTimed) return true;
        return prevTimed && prev.captureTime.date() != cur.captureTime.date();
    case GroupingMode::Time:
        if (prevTimed != curTimed) return true;
        // Only a longer gap splits: at 20 minutes, 1200 seconds stay together and 1201 do not.
        return prevTimed &&
               prev.captureTime.secsTo(cur.captureTime) > qint64(options.gapMinutes) * 60;
    case GroupingMode::None:
        break;
    }
    return false;
}

bool beginsGroup(const LayoutPhoto& prev, const LayoutPhoto& cur, const GroupingOptions& options)
{
    // The order of these tests is the precedence: a forced break wins over a suppressed one, and a
    // suppressed one also silences the monochrome rule.
    if (options.forcedBreaks.contains(cur.id)) return true;
    if (options.suppressedBreaks.contains(cur.id)) return false;
    if (options.splitMonochrome && prev.analysed && cur.analysed &&
        prev.monochrome != cur.monochrome)
        return true;
    return breaksByMode(prev, cur, options);
}

double worth(const LayoutPhoto& photo)
{
    // A pick counts for one and a half stars: a picked 3 beats an unpicked 4 but not a 5.
    return photo.flag == 1 ? photo.rating + 1.5 : photo.rating;
}

bool nearDuplicates(const LayoutPhoto& kept, const LayoutPhoto& photo)
{
    if (!kept.analysed || !photo.analysed) return false;
    if (!kept.captureTime.isValid() || !photo.captureTime.isValid()) return false;
    const qint64 seconds = kept.captureTime.secsTo(photo.captureTime);
    if (seconds < -DuplicateSeconds || seconds > DuplicateSeconds) return false;
    return analysis::hashDistance(kept.hash, photo.hash) <= DuplicateBits;
}

} // namespace

QList<LayoutPhoto> sorted(const QList<LayoutPhoto>& photos)
{
    QList<LayoutPhoto> timed;
    QList<LayoutPhoto> untimed;
    for (const LayoutPhoto& photo : photos)
        (photo.captureTime.isValid() ? timed : untimed).append(photo);
    // Untimed photographs stay out of the sort because they have no moment to compare.
    std::stable_sort(timed.begin(), timed.end(), [](const LayoutPhoto& a, const LayoutPhoto& b) {
        return a.captureTime < b.captureTime;
    });
    return timed + untimed;
}

QList<QList<LayoutPhoto>> group(const QList<LayoutPhoto>& photos, const GroupingOptions& options)
{
    if (photos.isEmpty()) return {};
    const QList<LayoutPhoto> order =
        GroupingMode(options.mode) == GroupingMode::Camera ? byCamera(photos) : photos;
    QList<QList<LayoutPhoto>> groups{{order.first()}};
    for (qsizetype i = 1; i < order.size(); ++i) {
        // A new group is opened empty and filled on the next line, so none stays empty.
        if (beginsGroup(order.at(i - 1), order.at(i), options)) groups.emplaceBack();
        groups.last().append(order.at(i));
    }
    return groups;
}

QList<LayoutPhoto> withoutNearDuplicates(const QList<LayoutPhoto>& photos, int* dropped)
{
    QList<LayoutPhoto> kept;
    int count = 0;
    for (const LayoutPhoto& photo : photos) {
        if (kept.isEmpty() || !nearDuplicates(kept.last(), photo)) {
            kept.append(photo);
            continue;
        }
        ++count;
        LayoutPhoto& last = kept.last();
        const double w = worth(photo);
        const double lastWorth = worth(last);
        // Equal worth and sharpness keep the earlier frame. The next photograph is compared with
        // whichever frame is kept: with alike shots at 0, 3 and 6 seconds, the third folds in only
        // if the second replaced the first.
        if (w > lastWorth || (w == lastWorth && photo.sharpness > last.sharpness)) last = photo;
    }
    if (dropped) *dropped = count;
    return kept;
}

} // namespace brevo::grouping
