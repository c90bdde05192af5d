/*
 * Changes the marks of photographs (stars, colour label, flag, rotation, tags) and stores metadata
 * read for them. The setters check or normalise their value and hand a small function to
 * changeMarks, which works out the marks before and after, pushes one undo step and lets
 * applyMarks write them. Undo and redo go through applyMarks too, so they also note the ids for
 * the next save. Metadata takes a shorter way, with no undo step.
 */
#include "projectsession.h"

#include "names.h"

#include <algorithm>

namespace brevo
{

namespace
{
// setLabel compares against these exactly, case included: "red" is accepted, "Red" is not.
const QStringList& labelNames()
{
    static const QStringList names{QStringLiteral("red"), QStringLiteral("yellow"),
                                   QStringLiteral("green"), QStringLiteral("blue"),
                                   QStringLiteral("purple")};
    return names;
}

void sortTags(QStringList& tags)
{
    std::stable_sort(tags.begin(), tags.end(), [](const QString& l, const QString& r) {
        return QString::compare(l, r, Qt::CaseInsensitive) < 0;
    });
}
} // namespace

// Runs mutate on a copy of each photograph's marks and keeps whole marks, not single fields. Ids
// the project does not hold are skipped.
void ProjectSession::changeMarks(const QSet<QString>& ids, const QString& label,
                                 const std::function<void(PhotoMarks&)>& mutate)
{
    QHash<QString, PhotoMarks> before, after;
    for (const QString& id : ids) {
        const int at = positionOf(id);
        if (at < 0) continue;
        const PhotoMarks& current = m_assets.at(at).marks;
        PhotoMarks changed = current;
        mutate(changed);
        // A photograph already as asked stays out of the step; if that holds for all of them, no
        // undo entry is made.
        if (changed == current) continue;
        before.insert(id, current);
        after.insert(id, changed);
    }
    if (after.isEmpty()) return;
    // The step holds ids, not positions, because positions shift when photographs are removed or
    // put back.
    m_undoStack.push(
        {label, [this, before]() { applyMarks(before); }, [this, after]() { applyMarks(after); }});
    applyMarks(after);
}

void ProjectSession::applyMarks(const QHash<QString, PhotoMarks>& marks)
{
    QSet<QString> changed;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const int at = positionOf(it.key());
        // A step in the history may name a photograph that has since been removed.
        if (at < 0) continue;
        m_assets[at].marks = it.value();
        m_dirtyMarks.insert(it.key());
        changed.insert(it.key());
    }
    if (changed.isEmpty()) return;
    emit marksChanged(changed);
    markDirty();
}

void ProjectSession::setStars(const QSet<QString>& ids, int stars)
{
    const int value = std::clamp(stars, 0, 5);
    changeMarks(ids, QStringLiteral("Set Rating"), [value](PhotoMarks& m) { m.stars = value; });
}

// An empty label passes the check and takes the label off.
void ProjectSession::setLabel(const QSet<QString>& ids, const QString& label)
{
    if (!label.isEmpty() && !labelNames().contains(label)) return;
    changeMarks(ids, QStringLiteral("Set Colour Label"),
                [label](PhotoMarks& m) { m.colorLabel = label; });
}

void ProjectSession::setFlag(const QSet<QString>& ids, int flag)
{
    const int value = flag > 0 ? 1 : (flag < 0 ? -1 : 0);
    changeMarks(ids, QStringLiteral("Set Flag"), [value](PhotoMarks& m) { m.flag = value; });
}

// Works in quarter turns modulo four, negative ones included: -90 gives -1 & 3 = 3, so 0 becomes
// 270, and 270 turned by 180 gives 5 & 3 = 1, so 90. Full turns and angles under 90 do nothing.
void ProjectSession::rotate(const QSet<QString>& ids, int degrees)
{
    if (((degrees / 90) & 3) == 0) return;
    changeMarks(ids, QStringLiteral("Rotate"), [degrees](PhotoMarks& m) {
        m.rotation = (((m.rotation + degrees) / 90) & 3) * 90;
    });
}

void ProjectSession::addTag(const QSet<QString>& ids, const QString& tag)
{
    const QString trimmed = names::cleaned(tag, names::kWhole);
    if (trimmed.isEmpty()) return;
    changeMarks(ids, QStringLiteral("Add Tag"), [trimmed](PhotoMarks& m) {
        // The spelling already there wins: adding "Sea" beside "sea" leaves the marks equal, so
        // changeMarks drops the photograph.
        if (m.tags.contains(trimmed, Qt::CaseInsensitive)) return;
        m.tags.append(trimmed);
        sortTags(m.tags);
    });
}

void ProjectSession::removeTag(const QSet<QString>& ids, const QString& tag)
{
    const QString trimmed = tag.trimmed();
    changeMarks(ids, QStringLiteral("Remove Tag"), [trimmed](PhotoMarks& m) {
        m.tags.removeIf([&](const QString& t) {
            return QString::compare(t, trimmed, Qt::CaseInsensitive) == 0;
        });
    });
}

// The set compares exactly, so "Sea" and "sea" on different photographs are both listed, next to
// each other.
QStringList ProjectSession::allTags() const
{
    QSet<QString> tags;
    for (const PhotoAsset& a : m_assets)
        for (const QString& t : a.marks.tags)
            tags.insert(t);
    QStringList list(tags.cbegin(), tags.cend());
    sortTags(list);
    return list;
}

void ProjectSession::setMetadata(const QHash<QString, PhotoMetadata>& metadata)
{
    bool stored = false;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const int at = positionOf(it.key());
        if (at < 0) continue;
        m_assets[at].metadata = it.value();
        m_assets[at].hasMetadata = true;
        m_dirtyMetadata.insert(it.key());
        stored = true;
    }
    if (!stored) return;
    emit metadataChanged();
    markDirty();
}

} // namespace brevo
