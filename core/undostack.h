#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace brevo
{

// The linear undo history of one open project. Commands are recorded after
// their change was made; the stack only orders them and runs their actions.
class UndoStack : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kLimit = 200;

    struct Command {
        QString label;
        std::function<void()> undoAction;
        std::function<void()> redoAction;
    };

    UndoStack() = default;

    void push(Command command);
    void undo();
    void redo();
    void clear();

    bool canUndo() const { return m_applied > 0; }
    bool canRedo() const { return m_applied < m_commands.size(); }
    QString undoLabel() const;
    QString redoLabel() const;
    int count() const { return int(m_commands.size()); }
    int applied() const { return m_applied; }
    QString label(int position) const;

  signals:
    void changed();

  private:
    QList<Command> m_commands;
    int m_applied = 0;
};

} // namespace brevo
