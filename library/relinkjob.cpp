#include "relinkjob.h"

#include "importjob.h"
#include "projectsession.h"
#include "workerthread.h"

#include <QMetaObject>

namespace brevo
{

RelinkJob::RelinkJob(QObject* parent) : QObject(parent), m_check(&ImportJob::check)
{
    qRegisterMetaType<RelinkSummary>();
}

RelinkJob::~RelinkJob()
{
    m_cancel = true;
    jobs::joinWorker(m_thread);
}

void RelinkJob::start(const QList<PhotoAsset>& missing, const QSet<QString>& taken,
                      const QString& folder)
{
    run([missing, taken, folder](const std::atomic_bool* cancel) {
        return ProjectSession::matchRelinkCandidates(missing, taken, folder, cancel);
    });
}

void RelinkJob::start(const QHash<QString, QString>& proposals)
{
    run([proposals](const std::atomic_bool*) { return proposals; });
}

void RelinkJob::run(Propose propose)
{
    if (m_thread) return;
    m_cancel = false;
    jobs::startWorker(this, m_thread, [this, propose, check = m_check]() -> std::function<void()> {
        // Progress waits as queued calls on the job itself, in order with its
        // end, so that stop() can deliver them all at once.
        const auto report = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
        };
        report(0, 0);
        const QHash<QString, QString> proposals = propose(&m_cancel);
        RelinkSummary summary;
        int done = 0;
        for (auto p = proposals.cbegin(); p != proposals.cend() && !m_cancel; ++p) {
            report(done, int(proposals.size()));
            // A file an import refuses would be a photograph reported found
            // that nothing can show.
            const Result<PhotoAsset> checked = check(p.value());
            if (checked.ok())
                summary.found.insert(p.key(), *checked.value);
            else
                summary.refused.append(checked.status.message);
            ++done;
        }
        report(done, int(proposals.size()));
        summary.refused.sort();
        return [this, summary]() mutable {
            // A cancel that came after the last check still relinks nothing.
            if (m_cancel) summary = RelinkSummary{{}, {}, true};
            emit finished(summary);
        };
    });
}

void RelinkJob::cancel()
{
    m_cancel = true;
}

void RelinkJob::stop()
{
    m_cancel = true;
    jobs::finishWorker(this, m_thread);
}

void RelinkJob::setCheck(Check check)
{
    m_check = check ? std::move(check) : Check(&ImportJob::check);
}

} // namespace brevo
