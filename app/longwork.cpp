/*
 * Keeps a request to quit, close, open or create back while any registered work runs, and carries
 * it out once nothing does. hold() opens the question and stores the request; stopAndClose() and
 * waitAndClose() turn asking into waiting, and keepOpen() drops both. At most one of m_asking and
 * m_waiting is set. Each update() from the work leads to closeWhenIdle(), which finishes the
 * request through the event loop.
 */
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

bool LongWorkController::onlyExports() const
{
    // Also true when nothing runs, since idle work of either kind passes; a single running
    // non-export makes it false.
    return std::all_of(m_work.begin(), m_work.end(),
                       [](const Work& w) { return w.isExport || !w.running(); });
}

QString LongWorkController::title() const
{
    return onlyExports() ? QStringLiteral("An export is still running")
                         : QStringLiteral("Work is still running");
}

QString LongWorkController::question() const
{
    QStringList said;
    for (const Work& w : m_work) {
        if (!w.running()) continue;
        // done is capped at total, so 12 of 10 reads "10 of 10". Two runs give two sentences
        // joined by a space.
        said << QStringLiteral("Brevolinta is still %1: %2 of %3 %4 %5.")
                    .arg(w.doing)
                    .arg(std::min(w.done(), w.total()))
                    .arg(w.total())
                    .arg(w.things, w.made);
    }
    return said.join(QLatin1Char(' '));
}

QString LongWorkController::choice() const
{
    switch (m_ending) {
    case Ending::Quit:
        return QStringLiteral("Stop it now and quit, or let it finish and quit then?");
    case Ending::CloseProject:
        return QStringLiteral(
            "Stop it now and close the project, or let it finish and close the project then?");
    case Ending::Open:
        return QStringLiteral("Stop it now and open “%1”, or let it finish and open it then?")
            .arg(m_name);
    case Ending::New:
        return QStringLiteral("Stop it now and create “%1”, or let it finish and create it then?")
            .arg(m_name);
    }
    return {};
}

QString LongWorkController::stopLabel() const
{
    switch (m_ending) {
    case Ending::Quit:
        return QStringLiteral("Stop and Quit");
    case Ending::CloseProject:
        return QStringLiteral("Stop and Close");
    case Ending::Open:
        return QStringLiteral("Stop and Open");
    case Ending::New:
        return QStringLiteral("Stop and Create");
    }
    return {};
}

QString LongWorkController::waitLabel() const
{
    switch (m_ending) {
    case Ending::Quit:
        return QStringLiteral("Wait, Then Quit");
    case Ending::CloseProject:
        return QStringLiteral("Wait, Then Close");
    case Ending::Open:
        return QStringLiteral("Wait, Then Open");
    case Ending::New:
        return QStringLiteral("Wait, Then Create");
    }
    return {};
}

QString LongWorkController::waitingNotice() const
{
    const QString work = onlyExports() ? QStringLiteral("the export") : QStringLiteral("the work");
    switch (m_ending) {
    case Ending::Quit:
        return QStringLiteral("Brevolinta quits when %1 is done.").arg(work);
    case Ending::CloseProject:
        return QStringLiteral("Brevolinta closes the project when %1 is done.").arg(work);
    case Ending::Open:
        return QStringLiteral("Brevolinta opens “%1” when %2 is done.").arg(m_name, work);
    case Ending::New:
        return QStringLiteral("Brevolinta creates “%1” when %2 is done.").arg(m_name, work);
    }
    return {};
}

bool LongWorkController::hold(Ending ending, const QString& name, std::function<void()> then)
{
    // Nothing to wait for: false leaves the caller to go on itself, and then is dropped uncalled.
    if (!running()) {
        m_asking = false;
        m_waiting = false;
        m_then = {};
        return false;
    }
    // A repeat while the question is open keeps the first then. A repeat while already waiting
    // falls through and opens the question again.
    if (m_asking && ending == m_ending && name == m_name) return true;
    // Asked for something else meanwhile: that is what the question is about now.
    m_ending = ending;
    m_name = name;
    m_then = std::move(then);
    m_asking = true;
    m_waiting = false;
    // Notices are kept for a held quit alone, so turning to another request discards them, while
    // asking to quit again keeps them.
    if (ending != Ending::Quit) m_heldNotices.clear();
    emit changed();
    return true;
}

void LongWorkController::stopAndClose()
{
    if (!m_asking) return;
    for (const Work& w : std::as_const(m_work))
        if (w.running()) w.cancel();
    // Cancelled work may still report running for a while, so the request waits for it like any
    // other.
    waitAndClose();
}

void LongWorkController::waitAndClose()
{
    if (!m_asking) return;
    m_asking = false;
    m_waiting = true;
    emit changed();
    // The work may have ended while the question was open, and then no further update() need come
    // to start the check.
    closeWhenIdle();
}

void LongWorkController::keepOpen()
{
    if (!m_asking && !m_waiting) return;
    m_asking = false;
    m_waiting = false;
    // A check already queued still runs, but finds both flags false and only clears m_checkQueued.
    m_then = {};
    m_heldNotices.clear();
    emit changed();
}

void LongWorkController::noticeSaid(const QString& message)
{
    if ((m_asking || m_waiting) && m_ending == Ending::Quit) m_heldNotices << message;
}

void LongWorkController::closeWhenIdle()
{
    // One queued check is enough however many updates arrive before it runs.
    if (m_checkQueued || running()) return;
    m_checkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkQueued = false;
            // Work that ended while the question was open lets what was asked
            // for go on as waiting would have; a run started meanwhile holds it.
            if ((m_asking || m_waiting) && !running()) {
                m_asking = false;
                m_waiting = false;
                // State is cleared and the function moved out before anything is called, so then
                // may itself call hold() and store a new one without destroying the one being run.
                const std::function<void()> then = std::exchange(m_then, {});
                emit changed();
                if (m_ending == Ending::Quit)
                    emit closeNow();
                else if (then)
                    then();
            }
        },
        Qt::QueuedConnection);
}

} // namespace brevo
