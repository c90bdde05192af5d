// The current photograph's edit history and snapshots, read from the project
// on every call, and the returns to earlier states, each a new undoable step;
// and the step a save makes of a change still under way, kept open to it.
#include "editorcontroller.h"

#include "projectsession.h"
#include "snapshotlabel.h"
#include "undostack.h"

#include <QLocale>

#include <utility>

namespace brevo
{

namespace
{
// Local time with English month names, whatever the system language.
QString shownTime(const QDateTime& time)
{
    return QLocale(QLocale::English).toString(time.toLocalTime(), QStringLiteral("d MMM, HH:mm"));
}
} // namespace

void EditorController::commitForSave()
{
    m_storingForSave = true;
    commit(QStringLiteral("Adjust"));
    m_storingForSave = false;
}

void EditorController::followUndoStack()
{
    // Only the step this save stores stays open; any other change of the
    // stack (a step taken, undone or redone) closes it.
    // The take-back's own undo says nothing of the step to come.
    if (m_takingStepBack) return;
    m_openStep = m_storingForSave;
}

void EditorController::takeBackOpenStep()
{
    if (!std::exchange(m_openStep, false) || !m_session) return;
    // The undo puts the photograph back where the change began; the change
    // itself stays in the controls.
    const DevelopSettings working = m_workingSettings;
    m_takingStepBack = true;
    m_session->undoStack().undo();
    m_takingStepBack = false;
    m_workingSettings = working;
}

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
        currentFound = true;
    }
    return list;
}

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
    storeEdits({{m_currentAssetId, entry.recipe}},
               QStringLiteral("Return to: %1").arg(entry.label));
}

} // namespace brevo
