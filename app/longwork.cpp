#include "longwork.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace brevo
{

LongWorkController::LongWorkController(QObject* parent) : QObject(parent) {}

void LongWorkController::add(Work work)
{
    m_work.append(std::move(work));
}

void LongWorkController::update()
{
    emit changed();
    if (m_asking || m_waiting) closeWhenIdle();
}

bool LongWorkController::running() const
{
    return std::any_of(m_work.begin(), m_work.end(), [](const Work& w) { return w.running(); });
}

QString LongWorkController::question() const
{
    QStringList said;
    for (const Work& w : m_work) {
        if (!w.running()) continue;
        said << QStringLiteral("Brevolinta is still %1: %2 of %3 %4 written.")
                    .arg(w.doing)
                    .arg(std::min(w.done(), w.total()))
                    .arg(w.total())
                    .arg(w.things);
    }
    return said.join(QLatin1Char(' '));
}

bool LongWorkController::holdClose()
{
    if (!running()) {
        m_asking = false;
        m_waiting = false;
        return false;
    }
    if (!m_asking) {
        m_asking = true;
        emit changed();
    }
    return true;
}

void LongWorkController::stopAndClose()
{
    if (!m_asking) return;
    for (const Work& w : std::as_const(m_work))
        if (w.running()) w.cancel();
    waitAndClose();
}

void LongWorkController::waitAndClose()
{
    if (!m_asking) return;
    m_asking = false;
    m_waiting = true;
    emit changed();
    closeWhenIdle();
}

void LongWorkController::keepOpen()
{
    if (!m_asking && !m_waiting) return;
    m_asking = false;
    m_waiting = false;
    m_heldNotices.clear();
    emit changed();
}

void LongWorkController::noticeSaid(const QString& message)
{
    if (m_asking || m_waiting) m_heldNotices << message;
}

void LongWorkController::closeWhenIdle()
{
    if (m_checkQueued || running()) return;
    m_checkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkQueued = false;
            // Work that ended while the question was open lets the window go
            // as waiting would have; a run started meanwhile holds it.
            if ((m_asking || m_waiting) && !running()) {
                m_asking = false;
                m_waiting = false;
                emit changed();
                emit closeNow();
            }
        },
        Qt::QueuedConnection);
}

} // namespace brevo
