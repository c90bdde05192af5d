/*
 * Keeps the commands in one list split by m_applied: steps below it can be undone, those from it
 * on can be redone. While an action runs, m_running turns nested undo and redo away and sends
 * pushes to m_waiting, which runAction empties into the list afterwards. Listeners hear changed()
 * once the list and the split agree again.
 */
#include "undostack.h"

#include <algorithm>
#include <utility>

namespace brevo
{

quint64 UndoStack::push(Command command)
{
    // Numbers start at 1 and go on counting after a clear, so an old number never matches a newer
    // step.
    Step step{std::move(command), ++m_lastNumber};
    if (m_running) {
        m_waiting.append(std::move(step));
        return m_lastNumber;
    }
    append(std::move(step));
    emit changed();
    return m_lastNumber;
}

void UndoStack::append(Step step)
{
    // A new step ends the redo branch: with five steps and m_applied at 3, the last two go.
    while (m_commands.size() > m_applied)
        m_commands.removeLast();
    m_commands.append(std::move(step));
    if (m_commands.size() > kLimit) m_commands.removeFirst();
    m_applied = int(m_commands.size());
}

void UndoStack::runAction(bool back)
{
    // A copy: the action may emit signals whose listeners read the stack.
    const int at = back ? m_applied - 1 : m_applied;
    const auto action =
        back ? m_commands.at(at).command.undoAction : m_commands.at(at).command.redoAction;
    // Seen from the action's listeners the step is taken back already, and
    // not yet made again.
    if (back) --m_applied;
    m_running = true;
    action();
    m_running = false;
    // A clear meanwhile leaves nothing to count.
    if (!back) m_applied = std::min(m_applied + 1, int(m_commands.size()));
    // What the action's listeners recorded comes after the step, as if done next.
    for (Step& step : std::exchange(m_waiting, {}))
        append(std::move(step));
    emit changed();
}

void UndoStack::undo()
{
    if (m_running) return;
    if (m_beforeStep) m_beforeStep();
    if (m_applied == 0) return;
    runAction(true);
}

void UndoStack::redo()
{
    if (m_running) return;
    if (m_beforeStep) m_beforeStep();
    // Tested only now, since a push from m_beforeStep discards the steps that could be redone.
    if (m_applied == m_commands.size()) return;
    runAction(false);
}

void UndoStack::clear()
{
    if (m_commands.isEmpty() && m_waiting.isEmpty()) return;
    m_commands.clear();
    // Without this, runAction would append steps recorded before the clear to the emptied history.
    m_waiting.clear();
    m_applied = 0;
    emit changed();
}

quint64 UndoStack::top() const
{
    if (m_running || m_applied == 0 || m_applied != m_commands.size()) return 0;
    return m_commands.last().number;
}

bool UndoStack::amendTop(quint64 step, std::function<void()> redoAction, const QString& label)
{
    // top() answers 0 when no step qualifies, so a step of 0 would otherwise match and reach
    // last() on an empty list.
    if (step == 0 || step != top()) return false;
    Command& command = m_commands.last().command;
    command.redoAction = std::move(redoAction);
    if (!label.isEmpty()) command.label = label;
    emit changed();
    return true;
}

bool UndoStack::dropTop(quint64 step)
{
    if (step == 0 || step != top()) return false;
    m_commands.removeLast();
    m_applied = int(m_commands.size());
    emit changed();
    return true;
}

QString UndoStack::undoLabel() const
{
    return canUndo() ? m_commands.at(m_applied - 1).command.label : QString();
}

QString UndoStack::redoLabel() const
{
    return canRedo() ? m_commands.at(m_applied).command.label : QString();
}

UndoStack::Target UndoStack::undoTarget() const
{
    return canUndo() ? m_commands.at(m_applied - 1).command.target : Target{};
}

UndoStack::Target UndoStack::redoTarget() const
{
    return canRedo() ? m_commands.at(m_applied).command.target : Target{};
}

QString UndoStack::label(int position) const
{
    // Positions count from the oldest step kept, so they shift down by one when append drops the
    // first at the limit.
    return position >= 0 && position < m_commands.size() ? m_commands.at(position).command.label
                                                         : QString();
}

} // namespace brevo
