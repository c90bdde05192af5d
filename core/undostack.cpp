#include "undostack.h"

namespace brevo
{

quint64 UndoStack::push(Command command)
{
    while (m_commands.size() > m_applied)
        m_commands.removeLast();
    m_commands.append({std::move(command), ++m_lastNumber});
    if (m_commands.size() > kLimit) m_commands.removeFirst();
    m_applied = int(m_commands.size());
    emit changed();
    return m_lastNumber;
}

void UndoStack::undo()
{
    if (m_applied == 0) return;
    --m_applied;
    // A copy: the action may emit signals whose listeners read the stack.
    const auto action = m_commands.at(m_applied).command.undoAction;
    action();
    emit changed();
}

void UndoStack::redo()
{
    if (m_applied == m_commands.size()) return;
    const auto action = m_commands.at(m_applied).command.redoAction;
    action();
    ++m_applied;
    emit changed();
}

void UndoStack::clear()
{
    if (m_commands.isEmpty()) return;
    m_commands.clear();
    m_applied = 0;
    emit changed();
}

quint64 UndoStack::top() const
{
    if (m_applied == 0 || m_applied != m_commands.size()) return 0;
    return m_commands.last().number;
}

bool UndoStack::amendTop(quint64 step, std::function<void()> redoAction, const QString& label)
{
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

QString UndoStack::label(int position) const
{
    return position >= 0 && position < m_commands.size() ? m_commands.at(position).command.label
                                                         : QString();
}

} // namespace brevo
