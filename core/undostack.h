#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace brevo
{

// The linear undo history of one open project. Commands are recorded before
// their change is announced; the stack only orders them and runs their
// actions. A command recorded while an action runs waits until it has ended,
// so that nothing an undo sets off can take its redo away.
class UndoStack : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kLimit = 200;

    // What a step changes, so that taking it back or making it again can
    // bring that into view first: a photograph, or a document and one of its
    // spreads or slides (-1 for the document as a whole). Empty when the step
    // changes nothing one could show. A step over several photographs names
    // them all in photoIds and none in photoId.
    struct Target {
        QString photoId;
        QString documentId;
        int page = -1;
        QStringList photoIds;

        bool isEmpty() const
        {
            return photoId.isEmpty() && photoIds.isEmpty() && documentId.isEmpty();
        }
        bool operator==(const Target&) const = default;
    };

    struct Command {
        QString label;
        std::function<void()> undoAction;
        std::function<void()> redoAction;
        Target target = {};
    };

    UndoStack() = default;

    // Runs before each undo and redo, which may find a step to take back
    // or make again only once it has stored what waits elsewhere.
    void setBeforeStep(std::function<void()> before) { m_beforeStep = std::move(before); }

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
    Target undoTarget() const;
    Target redoTarget() const;
    // An undo or redo is running its action.
    bool running() const { return m_running; }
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
    void append(Step step);
    void runAction(bool back);

    std::function<void()> m_beforeStep;
    QList<Step> m_commands;
    // Recorded while an action ran, in their order; appended once it ended.
    QList<Step> m_waiting;
    bool m_running = false;
    int m_applied = 0;
    quint64 m_lastNumber = 0;
};

} // namespace brevo
