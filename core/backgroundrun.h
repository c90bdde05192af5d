// The program's one way of running work off the interface's thread.
#pragma once

#include "threadhandoff.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <type_traits>
#include <utility>

namespace brevo
{

// One run of work on a pool, promising its result. Built whole before the
// pool is given it: its hand-off mark then covers everything it holds, which
// a task of Qt's own, built and queued in one call, cannot show.
template <typename T, typename Work> class BackgroundRun : public QRunnable
{
  public:
    // Started as it is built, as a task of Qt's own is: the future of a run
    // still queued is running, and whoever waits for its result waits.
    BackgroundRun(Work work, const void* delivery) : m_work(std::move(work)), m_delivery(delivery)
    {
        m_promise.start();
    }
    QFuture<T> future() { return m_promise.future(); }
    void run() override
    {
        handoff::acquire(this);
        // Dropped before it began: the work is spared.
        if (m_promise.isCanceled()) {
            m_promise.finish();
            return;
        }
        // What the work throws reaches the one who takes the result, as a
        // task of Qt's own would carry it, rather than ending the program here.
        try {
            T result = m_work();
            handoff::release(m_delivery);
            m_promise.addResult(std::move(result));
        } catch (...) {
            handoff::release(m_delivery);
            m_promise.setException(std::current_exception());
        }
        m_promise.finish();
    }

  private:
    Work m_work;
    const void* m_delivery;
    QPromise<T> m_promise;
};

// Starts work on pool (whose threads keep their own priority), before the
// runs of lower priority waiting there, and gives its future; cancelling it
// before the run begins spares the work. Whoever takes the result marks
// handoff::acquire(delivery) first.
template <typename T, typename Work>
QFuture<T> startInBackground(QThreadPool* pool, const void* delivery, Work work, int priority = 0)
{
    auto* run = new BackgroundRun<T, Work>(std::move(work), delivery);
    QFuture<T> future = run->future();
    handoff::release(run);
    pool->start(run, priority);
    return future;
}

// Runs work on pool for watcher, which announces it by finished(); take the
// result with resultOf(watcher).
template <typename T, typename Work>
void runInto(QFutureWatcher<T>& watcher, Work work,
             QThreadPool* pool = QThreadPool::globalInstance())
{
    watcher.setFuture(startInBackground<T>(pool, &watcher, std::move(work)));
}

// The result of a run given to watcher by runInto.
template <typename T> T resultOf(const QFutureWatcher<T>& watcher)
{
    handoff::acquire(&watcher);
    return watcher.result();
}

// Runs work on pool and hands its result to done on owner's thread; the
// watcher goes as soon as it has delivered. Qt's pool and future hand the
// work and its result over under locks ThreadSanitizer cannot see; the
// hand-off marks at the run and the watcher show it that order.
template <typename T, typename Work, typename Done>
void runInBackground(QThreadPool* pool, QObject* owner, Work work, Done done)
{
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done]() {
        handoff::acquire(watcher);
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(startInBackground<T>(pool, watcher, std::move(work)));
}

// The same on the global pool.
template <typename T, typename Work, typename Done>
void runInBackground(QObject* owner, Work work, Done done)
{
    runInBackground<T>(QThreadPool::globalInstance(), owner, std::move(work), std::move(done));
}

} // namespace brevo
