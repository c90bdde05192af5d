#include "projectsession.h"
#include "snapshotlabel.h"

#include <algorithm>
#include <utility>

namespace brevo
{

namespace
{
// Drops the oldest entries that are not snapshots until the limit holds or
// only snapshots and the step just made are left: that step is what the
// history shows as current, so it always stays.
void trimHistory(QList<HistoryEntry>& history)
{
    while (history.size() > ProjectSession::kHistoryLimit) {
        const auto last = history.end() - 1;
        const auto it = std::find_if(history.begin(), last,
                                     [](const HistoryEntry& e) { return !isSnapshot(e); });
        if (it == last) return;
        history.erase(it);
    }
}
} // namespace

void ProjectSession::applyEdits(const QHash<QString, EditState>& states)
{
    QSet<QString> changed;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const int at = positionOf(it.key());
        if (at < 0) continue;
        m_assets[at].recipe = it.value().recipe;
        m_assets[at].history = it.value().history;
        m_dirtyEdits.insert(it.key());
        changed.insert(it.key());
    }
    if (changed.isEmpty()) return;
    emit editsChanged(changed);
    markDirty();
}

void ProjectSession::setEdits(const QHash<QString, QByteArray>& recipes, const QString& label,
                              Step step)
{
    storeInTurn([=, this]() { storeEdits(recipes, label, step); });
}

void ProjectSession::storeEdits(const QHash<QString, QByteArray>& recipes, const QString& label,
                                Step step)
{
    if (step == Step::Amend && amendEdits(recipes, label)) return;
    const QDateTime now = nowUtc();
    QHash<QString, EditState> before, after;
    for (auto it = recipes.cbegin(); it != recipes.cend(); ++it) {
        const int at = positionOf(it.key());
        if (at < 0) continue;
        const PhotoAsset& photo = m_assets.at(at);
        if (it.value() == photo.recipe) continue;
        before.insert(it.key(), {photo.recipe, photo.history});
        QList<HistoryEntry> history = photo.history;
        history.append({label, it.value(), now});
        trimHistory(history);
        after.insert(it.key(), {it.value(), history});
    }
    if (after.isEmpty()) return;
    recordEdits(label, before, after, &m_editStep);
}

// The top step is this change's only when it holds edits of these
// photographs: a part naming another photograph, or leaving out one the step
// changed, is a change of its own.
bool ProjectSession::amendEdits(const QHash<QString, QByteArray>& recipes, const QString& label)
{
    if (m_editStep.step == 0 || m_editStep.step != m_undoStack.top()) return false;
    const QHash<QString, EditState>& first = m_editStep.before;
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        if (!recipes.contains(it.key()) || positionOf(it.key()) < 0) return false;
    for (auto it = recipes.cbegin(); it != recipes.cend(); ++it) {
        const int at = positionOf(it.key());
        if (at >= 0 && !first.contains(it.key()) && it.value() != m_assets.at(at).recipe)
            return false;
    }

    const QDateTime now = nowUtc();
    QHash<QString, EditState> after, changed;
    bool backWhereItBegan = true;
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const QByteArray& recipe = recipes.value(it.key());
        EditState state = it.value();
        if (recipe != state.recipe) {
            state.recipe = recipe;
            state.history.append({label, recipe, now});
            trimHistory(state.history);
            backWhereItBegan = false;
        }
        const PhotoAsset& photo = m_assets.at(positionOf(it.key()));
        if (state != EditState{photo.recipe, photo.history}) changed.insert(it.key(), state);
        after.insert(it.key(), state);
    }
    // The history is amended first, so that whatever the change's signals
    // set off finds the step as it now stands.
    if (backWhereItBegan) {
        m_undoStack.dropTop(std::exchange(m_editStep, {}).step);
    } else {
        m_undoStack.amendTop(
            m_editStep.step, [this, after]() { applyEdits(after); }, label);
    }
    applyEdits(changed);
    return true;
}

void ProjectSession::recordEdits(const QString& label, const QHash<QString, EditState>& before,
                                 const QHash<QString, EditState>& after, EditStep* kept)
{
    // The step is on the stack before the change is announced, so that
    // whatever the announcement sets off finds it there.
    UndoStack::Target target;
    if (after.size() == 1)
        target.photoId = after.cbegin().key();
    else
        target.photoIds = after.keys();
    const quint64 step = m_undoStack.push({label, [this, before]() { applyEdits(before); },
                                           [this, after]() { applyEdits(after); }, target});
    if (kept) *kept = {step, before};
    applyEdits(after);
}

void ProjectSession::addSnapshot(const QString& id, const QString& name)
{
    const QString trimmed = name.trimmed().left(kSnapshotNameLimit);
    const int at = positionOf(id);
    if (at < 0 || trimmed.isEmpty()) return;
    const PhotoAsset& photo = m_assets.at(at);
    const EditState before{photo.recipe, photo.history};
    EditState after = before;
    after.history.append({snapshotPrefix() + trimmed, photo.recipe, nowUtc()});
    recordEdits(QStringLiteral("Snapshot"), {{id, before}}, {{id, after}});
}

void ProjectSession::removeHistoryEntry(const QString& id, int position)
{
    const int at = positionOf(id);
    if (at < 0) return;
    const PhotoAsset& photo = m_assets.at(at);
    if (position < 0 || position >= photo.history.size() || !isSnapshot(photo.history.at(position)))
        return;
    const EditState before{photo.recipe, photo.history};
    EditState after = before;
    after.history.removeAt(position);
    recordEdits(QStringLiteral("Delete Snapshot"), {{id, before}}, {{id, after}});
}

} // namespace brevo
