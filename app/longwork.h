#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace brevo
{

// The long work the photographer started and may want to see through (the
// exports of photographs, album spreads, print sheets and carousel slides,
// an import, a search for missing photographs, Auto Build), behind
// app.longWork. Whatever would end it (closing the window, Close Project,
// Open, New) asks here first, and while some runs the photographer chooses
// to stop it or to wait for it; what was asked for is done once it has ended.
class LongWorkController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // The stop-or-wait question is open.
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    // What was asked for is done as soon as the work has ended.
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // What runs, as far as it has come.
    Q_PROPERTY(QString question READ question NOTIFY changed)
    // The choice the question offers, for what was asked for.
    Q_PROPERTY(QString choice READ choice NOTIFY changed)
    Q_PROPERTY(QString stopLabel READ stopLabel NOTIFY changed)
    Q_PROPERTY(QString waitLabel READ waitLabel NOTIFY changed)
    Q_PROPERTY(QString waitingNotice READ waitingNotice NOTIFY changed)

  public:
    // One kind of long work, read from its controller whenever asked.
    struct Work {
        // What it does, as in "Brevolinta is still exporting photographs".
        QString doing;
        // What it makes, as in "3 of 10 photographs written".
        QString things;
        std::function<bool()> running;
        std::function<int()> done;
        std::function<int()> total;
        std::function<void()> cancel;
        QString made = QStringLiteral("written");
        bool isExport = true;
    };

    // What waits for the work to end.
    enum class Ending { Quit, CloseProject, Open, New };

    explicit LongWorkController(QObject* parent = nullptr);

    // The caller connects the work's change signal to update().
    void add(Work work);
    void update();

    bool running() const;
    bool asking() const { return m_asking; }
    bool waiting() const { return m_waiting; }
    QString title() const;
    QString question() const;
    QString choice() const;
    QString stopLabel() const;
    QString waitLabel() const;
    QString waitingNotice() const;

    // Asked before ending, for a project named name where it says one:
    // true when work runs, what was asked for being held and the question
    // open (once, however often it is asked). then does what was asked for
    // once the work has ended; for Quit, closeNow() is emitted instead.
    bool hold(Ending ending, const QString& name = {}, std::function<void()> then = {});
    // What closing the window asks first.
    bool holdClose() { return hold(Ending::Quit); }
    Q_INVOKABLE void stopAndClose();
    Q_INVOKABLE void waitAndClose();
    // The photographer changed their mind, asked or waiting: the window
    // and the project stay, the work runs on.
    Q_INVOKABLE void keepOpen();

    // What was said from the moment a close of the window was held: the
    // window may go before anyone could read it.
    void noticeSaid(const QString& message);
    QStringList heldNotices() const { return m_heldNotices; }

  signals:
    void changed();
    // The work a close of the window waited for has ended; the window can
    // close now.
    void closeNow();

  private:
    void closeWhenIdle();
    bool onlyExports() const;

    QList<Work> m_work;
    bool m_asking = false;
    bool m_waiting = false;
    Ending m_ending = Ending::Quit;
    QString m_name;
    std::function<void()> m_then;
    // A check is queued, so that what ends a run (its notice, its record in
    // the project) is done before what waited for it.
    bool m_checkQueued = false;
    QStringList m_heldNotices;
};

} // namespace brevo
