#pragma once

#include <functional>

class QObject;
class QThread;

// The one worker thread of a job object (import, metadata).
namespace brevo::jobs
{

// Starts body on a new low-priority thread kept in thread. body returns what
// to do at the end: a queued call on the job's own thread then waits for the
// thread, deletes it, clears thread and runs that. The call is dropped when
// the job is destroyed first.
void startWorker(QObject* job, QThread*& thread, std::function<std::function<void()>()> body);

// Waits for a worker to end and deletes it; nothing when there is none.
void joinWorker(QThread*& thread);

// Waits for a worker to end and delivers, in order, what it left queued on
// its job, its end among them; nothing when there is none.
void finishWorker(QObject* job, QThread* thread);

} // namespace brevo::jobs
