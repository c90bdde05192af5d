// The editor's way of running work off the GUI thread.
#pragma once

#include "threadhandoff.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <utility>

namespace brevo
{

// One run of work on a pool, promising its result. Built whole before the
// pool is given it: its hand-off mark then covers everything it holds, which
// a task of Qt's own, built and queued in one call, cannot show.
template <typename T, typename Work> class BackgroundRun : public QRunnable
{
  public:
    BackgroundRun(Work work, const void* delivery) : m_work(std::move(work)), m_delivery(delivery)
    {
    }
    QFuture<T> future() { return m_promise.future(); }
    void run() override
    {
        handoff::acquire(this);
        m_promise.start();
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

// Runs work on pool and hands its result to done on the GUI thread; the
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
    auto* run = new BackgroundRun<T, Work>(std::move(work), watcher);
    watcher->setFuture(run->future());
    handoff::release(run);
    pool->start(run);
}

// The same on the global pool.
template <typename T, typename Work, typename Done>
void runInBackground(QObject* owner, Work work, Done done)
{
    runInBackground<T>(QThreadPool::globalInstance(), owner, std::move(work), std::move(done));
}

} // namespace brevo
