#include "verdictservice.h"

#include "backgroundthreads.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <utility>

namespace brevo
{

namespace
{
// The longest a project's checks wait for its window's first frame.
constexpr int kMostHeldMs = 1000;
} // namespace

VerdictService::VerdictService(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(backgroundThreadsFor(QThread::idealThreadCount()));
    m_pool.setThreadPriority(QThread::LowPriority);
}

VerdictService::~VerdictService()
{
    m_stopping.store(true);
    m_pool.waitForDone();
}

VerdictService* VerdictService::shared()
{
    static QPointer<VerdictService> made;
    if (!made) made = new VerdictService(QCoreApplication::instance());
    return made;
}

std::optional<photo::FileCheck> VerdictService::check(const QString& path)
{
    if (const std::optional<photo::FileCheck> known = photo::knownCheck(path)) return known;
    if (m_asked.contains(path)) return std::nullopt;
    m_asked.insert(path);
    if (m_held)
        m_waiting.append(path);
    else
        judge(path);
    return std::nullopt;
}

void VerdictService::judge(const QString& path)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back({path, m_judge});
    }
    // The pool is waited for before this goes: the task may name it. What it
    // judges comes through the queue's lock, which orders it for every thread
    // and every thread checker; the task itself holds nothing but this.
    m_pool.start([this] { judgeNext(); });
}

void VerdictService::judgeNext()
{
    Queued next;
    {
        const std::lock_guard lock(m_queueMutex);
        if (m_queue.empty()) return;
        next = std::move(m_queue.front());
        m_queue.pop_front();
    }
    if (m_stopping.load()) return;
    yieldToFrames();
    if (next.judge)
        next.judge(next.path);
    else
        photo::checkFile(next.path);
    QMetaObject::invokeMethod(
        this,
        [this, path = next.path] {
            m_asked.remove(path);
            if (m_judged.isEmpty())
                QMetaObject::invokeMethod(this, &VerdictService::announce, Qt::QueuedConnection);
            m_judged.insert(path);
        },
        Qt::QueuedConnection);
}

void VerdictService::waitForFrame(QQuickWindow* window)
{
    if (!window) return;
    m_held = true;
    disconnect(m_frame);
    // The frame is swapped on the render thread; the release comes here.
    m_frame = connect(window, &QQuickWindow::frameSwapped, this, &VerdictService::release,
                      Qt::QueuedConnection);
    // A window that draws nothing (hidden, minimised) holds nothing for long.
    QTimer::singleShot(kMostHeldMs, this, &VerdictService::release);
}

void VerdictService::release()
{
    disconnect(m_frame);
    m_held = false;
    for (const QString& path : std::exchange(m_waiting, {}))
        judge(path);
}

void VerdictService::announce()
{
    emit judged(std::exchange(m_judged, {}));
}

} // namespace brevo
