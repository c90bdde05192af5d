#include "imageloading.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSemaphore>
#include <QThread>

#include <utility>

namespace brevo
{
namespace
{
ReaderEndHooks& readerEndHooks()
{
    static ReaderEndHooks hooks;
    return hooks;
}

// Lives on the reader's thread. Its event comes at the lowest priority, after
// whatever the reader's work posts there meanwhile, and ends the thread once
// no request is left out and its poster is past the post: Qt wakes the
// thread's dispatcher after queueing the event, and an ended thread has
// deleted it.
class LastEvent : public QObject
{
  public:
    explicit LastEvent(std::function<bool()> answering) : m_answering(std::move(answering)) {}

    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority); }
    void posted() { m_posted.release(); }

    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (m_answering && m_answering()) {
            // A request waits for its pool task, which answers at once once
            // its provider has gone.
            QThread::yieldCurrentThread();
            post();
            return true;
        }
        if (readerEndHooks().holding) readerEndHooks().holding();
        m_posted.acquire();
        QThread::currentThread()->quit();
        return true;
    }

  private:
    std::function<bool()> m_answering;
    QSemaphore m_posted;
};

// An ended reader's thread keeps its data while an object of the thread
// lives: what Qt posts there as the reader goes stays reachable through it,
// for the life of the process, instead of showing as lost.
QList<QObject*>& keptWithEndedReaders()
{
    static auto* kept = new QList<QObject*>;
    return *kept;
}

void endReaders(QObject* engine, const std::function<bool()>& answering)
{
    for (QObject* child : engine->children()) {
        auto* reader = qobject_cast<QThread*>(child);
        if (!reader || !reader->inherits("QQuickPixmapReader") || !reader->isRunning()) continue;
        auto* last = new LastEvent(answering);
        last->moveToThread(reader);
        last->post();
        if (readerEndHooks().posted) readerEndHooks().posted(reader);
        last->posted();
        reader->wait();
        keptWithEndedReaders().append(last);
    }
}
} // namespace

void setReaderEndHooks(ReaderEndHooks hooks)
{
    readerEndHooks() = std::move(hooks);
}

void endImageLoadingBeforeEngineGoes(QQmlEngine* engine, std::function<bool()> answering)
{
    // An engine's destroyed() comes after its windows are deleted and before
    // its children are.
    QObject::connect(engine, &QObject::destroyed,
                     [answering = std::move(answering)](QObject* gone) { endReaders(gone, answering); });
}
} // namespace brevo
