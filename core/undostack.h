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

    // The step's number, by which a later part of the same change finds it.
    quint64 push(Command command);
    void undo();
    void redo();
    void clear();

    // The number of the newest step while it is applied, else 0: while a
    // step waits to be redone, an amend would leave it on a changed history.
    quint64 top() const;
    // A later part of the change the top step holds: keeps its undo action,
    // and its label unless one is given, and takes the new redo action. The
    // caller has made the change already. False, changing nothing, when step
    // is not top().
    bool amendTop(quint64 step, std::function<void()> redoAction, const QString& label = {});
    // Takes the top step off without running an action: its change was
    // brought back to where it began. False, changing nothing, when step is
    // not top().
    bool dropTop(quint64 step);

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
    struct Step {
        Command command;
        quint64 number = 0;
    };
    QList<Step> m_commands;
    int m_applied = 0;
    quint64 m_lastNumber = 0;
};

} // namespace brevo
