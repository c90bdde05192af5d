// The editor's way of running work off the GUI thread.
#pragma once

#include "threadhandoff.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace brevo
{

// Runs work on pool and hands its result to done on the GUI thread; the
// watcher goes as soon as it has delivered. Qt's pool and future hand the
// work and its result over under locks ThreadSanitizer cannot see; the
// hand-off marks at the watcher show it that order.
template <typename T, typename Work, typename Done>
void runInBackground(QThreadPool* pool, QObject* owner, Work work, Done done)
{
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done]() {
        handoff::acquire(watcher);
        watcher->deleteLater();
        done(watcher->result());
    });
    handoff::release(watcher);
    watcher->setFuture(QtConcurrent::run(pool, [watcher, work = std::move(work)]() {
        handoff::acquire(watcher);
        T result = work();
        handoff::release(watcher);
        return result;
    }));
}

// The same on the global pool.
template <typename T, typename Work, typename Done>
void runInBackground(QObject* owner, Work work, Done done)
{
    runInBackground<T>(QThreadPool::globalInstance(), owner, std::move(work), std::move(done));
}

} // namespace brevo
