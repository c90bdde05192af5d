#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace brevo
{

// The long work the photographer started and may want to see through (the
// exports of photographs, album spreads, print sheets and carousel slides),
// behind app.longWork. Closing the window while some runs first asks whether
// to stop it or to wait for it; the window closes once it has ended.
class LongWorkController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // The stop-or-wait question is open.
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    // The window closes as soon as the work has ended.
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString question READ question NOTIFY changed)

  public:
    // One kind of long work, read from its controller whenever asked.
    struct Work {
        // What it does, as in "Brevolinta is still exporting photographs".
        QString doing;
        // What it writes, as in "3 of 10 photographs written".
        QString things;
        std::function<bool()> running;
        std::function<int()> done;
        std::function<int()> total;
        std::function<void()> cancel;
    };

    explicit LongWorkController(QObject* parent = nullptr);

    // The caller connects the work's change signal to update().
    void add(Work work);
    void update();

    bool running() const;
    bool asking() const { return m_asking; }
    bool waiting() const { return m_waiting; }
    QString question() const;

    // What closing the window asks first: true when work runs, the close
    // being held and the question open (once, however often it is asked).
    bool holdClose();
    Q_INVOKABLE void stopAndClose();
    Q_INVOKABLE void waitAndClose();
    // The photographer changed their mind, asked or waiting: the window
    // stays, the work runs on.
    Q_INVOKABLE void keepOpen();

    // What was said from the moment a close was held: the window may go
    // before anyone could read it.
    void noticeSaid(const QString& message);
    QStringList heldNotices() const { return m_heldNotices; }

  signals:
    void changed();
    // The work a close waited for has ended; the window can close now.
    void closeNow();

  private:
    void closeWhenIdle();

    QList<Work> m_work;
    bool m_asking = false;
    bool m_waiting = false;
    // A close check is queued, so that what ends a run (its notice, its
    // record in the project) is done before the window goes.
    bool m_checkQueued = false;
    QStringList m_heldNotices;
};

} // namespace brevo
