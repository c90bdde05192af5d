#pragma once

#include "foundation.h"
#include "records.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

namespace brevo
{

struct RelinkSummary {
    // Photograph id → the record the import's check made of its new file.
    QHash<QString, PhotoAsset> found;
    // Why each file proposed but refused cannot be used, sorted.
    QStringList refused;
    bool cancelled = false;
};

// Finds and checks new files for photographs on a worker thread of its own,
// as the import does, and hands back what the session may relink. Lives on
// the GUI thread; the session is never touched from the worker.
class RelinkJob : public QObject
{
    Q_OBJECT

  public:
    // The verdict on one file; the import's by default.
    using Check = std::function<Result<PhotoAsset>(const QString& path)>;

    explicit RelinkJob(QObject* parent = nullptr);
    ~RelinkJob() override;

    // Walks folder for the missing photographs' files, none of them a path
    // in taken, and checks each one proposed. Ignored while a relink runs.
    void start(const QList<PhotoAsset>& missing, const QSet<QString>& taken, const QString& folder);
    // Checks the proposed files, photograph id → path. Ignored while a relink runs.
    void start(const QHash<QString, QString>& proposals);
    // A cancelled run hands back nothing found, however far it came.
    void cancel();
    // Cancels the run and waits for its end, which is delivered before this returns.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    // Taken by the runs started after it.
    void setCheck(Check check);

  signals:
    // total is 0 while the folder is walked.
    void progress(int done, int total);
    void finished(const brevo::RelinkSummary& summary);

  private:
    using Propose = std::function<QHash<QString, QString>(const std::atomic_bool* cancel)>;
    void run(Propose propose);

    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    Check m_check;
};

} // namespace brevo

Q_DECLARE_METATYPE(brevo::RelinkSummary)
