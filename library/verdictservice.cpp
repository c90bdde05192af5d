#include "verdictservice.h"

#include "backgroundthreads.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>

namespace brevo
{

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
    // The pool is waited for before this goes: the task may name it.
    m_pool.start([this, path, judge = m_judge] {
        if (m_stopping.load()) return;
        if (judge)
            judge(path);
        else
            photo::checkFile(path);
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                m_asked.remove(path);
                if (m_judged.isEmpty())
                    QMetaObject::invokeMethod(this, &VerdictService::announce,
                                              Qt::QueuedConnection);
                m_judged.insert(path);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void VerdictService::announce()
{
    emit judged(std::exchange(m_judged, {}));
}

} // namespace brevo
