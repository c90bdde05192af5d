// The current photograph's edit history and snapshots, read from the project
// on every call, and the returns to earlier states, each a new undoable step.
#include "editorcontroller.h"

#include "projectsession.h"
#include "snapshotlabel.h"

#include <QLocale>

namespace brevo
{

namespace
{
// Local time with English month names, whatever the system language.
QString shownTime(const QDateTime& time)
{
    // The afternoon of 5 March reads like "5 Mar, 14:07".
    return QLocale(QLocale::English).toString(time.toLocalTime(), QStringLiteral("d MMM, HH:mm"));
}
} // namespace

// Lists the edits newest first, leaving snapshots out. Each index is the position in the stored
// history, snapshots counted, because applyHistory looks the entry up there. With edit, snapshot,
// edit stored at 0, 1 and 2, the list holds 2 and 0.
QVariantList EditorController::history() const
{
    QVariantList list;
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo) return list;
    bool currentFound = false;
    for (qsizetype i = photo->history.size() - 1; i >= 0; --i) {
        const HistoryEntry& entry = photo->history.at(i);
        if (isSnapshot(entry)) continue;
        list.append(QVariantMap{{QStringLiteral("index"), int(i)},
                                {QStringLiteral("label"), entry.label},
                                {QStringLiteral("time"), shownTime(entry.createdAt)},
                                {QStringLiteral("current"), !currentFound}});
        // Set by the first edit listed, so the newest one alone is marked current, even when a
        // snapshot was stored after it.
        currentFound = true;
    }
    return list;
}

// The other half of the same stored history, newest first and with the same numbering: in the
// example of history() it holds index 1.
QVariantList EditorController::snapshots() const
{
    QVariantList list;
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo) return list;
    for (qsizetype i = photo->history.size() - 1; i >= 0; --i) {
        const HistoryEntry& entry = photo->history.at(i);
        if (!isSnapshot(entry)) continue;
        list.append(QVariantMap{{QStringLiteral("index"), int(i)},
                                {QStringLiteral("name"), snapshotName(entry)},
                                {QStringLiteral("time"), shownTime(entry.createdAt)}});
    }
    return list;
}

bool EditorController::createSnapshot(const QString& name)
{
    if (!m_session || !hasPhoto()) return false;
    const QString trimmed = presetnames::cleaned(name, ProjectSession::kSnapshotNameLimit);
    // A name with nothing left after cleaning stores no snapshot and shows no notice.
    if (trimmed.isEmpty()) return false;
    m_session->addSnapshot(m_currentAssetId, trimmed);
    emit notify(QStringLiteral("Snapshot \u201c%1\u201d saved").arg(trimmed), false);
    return true;
}

void EditorController::applySnapshot(int index)
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo || index < 0 || index >= photo->history.size()) return;
    const HistoryEntry& entry = photo->history.at(index);
    // Positions are shared with ordinary edits, so an index inside the range may still point to
    // one. Such an index is ignored.
    if (!isSnapshot(entry)) return;
    storeEdits({{m_currentAssetId, entry.recipe}},
               QStringLiteral("Return to snapshot: %1").arg(snapshotName(entry)));
}

void EditorController::deleteSnapshot(int index)
{
    if (m_session) m_session->removeHistoryEntry(m_currentAssetId, index);
}

void EditorController::applyHistory(int index)
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo || index < 0 || index >= photo->history.size()) return;
    const HistoryEntry& entry = photo->history.at(index);
    // The old recipe is stored as a new edit with its own label, so the later entries are not cut
    // off.
    storeEdits({{m_currentAssetId, entry.recipe}},
               QStringLiteral("Return to: %1").arg(entry.label));
}

} // namespace brevo
