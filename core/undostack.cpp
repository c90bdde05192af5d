#include "undostack.h"

namespace brevo
{

void UndoStack::push(Command command)
{
    while (m_commands.size() > m_applied)
        m_commands.removeLast();
    m_commands.append(std::move(command));
    if (m_commands.size() > kLimit) m_commands.removeFirst();
    m_applied = int(m_commands.size());
    emit changed();
}

void UndoStack::undo()
{
    if (m_applied == 0) return;
    --m_applied;
    // A copy: the action may emit signals whose listeners read the stack.
    const auto action = m_commands.at(m_applied).undoAction;
    action();
    emit changed();
}

void UndoStack::redo()
{
    if (m_applied == m_commands.size()) return;
    const auto action = m_commands.at(m_applied).redoAction;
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

QString UndoStack::undoLabel() const
{
    return canUndo() ? m_commands.at(m_applied - 1).label : QString();
}

QString UndoStack::redoLabel() const
{
    return canRedo() ? m_commands.at(m_applied).label : QString();
}

QString UndoStack::label(int position) const
{
    return position >= 0 && position < m_commands.size() ? m_commands.at(position).label
                                                         : QString();
}

} // namespace brevo
