/*
 * Runs a job's body on a thread of its own and brings the closing step back to the job's thread,
 * where the thread is joined before that step runs.
 */
#include "workerthread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

namespace brevo::jobs
{

void startWorker(QObject* job, QThread*& thread, std::function<std::function<void()>()> body)
{
    QThread** slot = &thread;
    thread = QThread::create([job, slot, body = std::move(body)] {
        std::function<void()> done = body();
        QMetaObject::invokeMethod(
            job,
            [slot, done = std::move(done)] {
                joinWorker(*slot);
                done();
            },
            Qt::QueuedConnection);
    });
    thread->start(QThread::LowPriority);
}

void finishWorker(QObject* job, QThread* thread)
{
    if (!thread) return;
    thread->wait();
    // The end call was posted before the thread ended, so it is delivered here and deletes the
    // thread; the caller's copied pointer is then stale.
    QCoreApplication::sendPostedEvents(job, QEvent::MetaCall);
}

void joinWorker(QThread*& thread)
{
    if (!thread) return;
    thread->wait();
    delete thread;
    thread = nullptr;
}

} // namespace brevo::jobs
