#pragma once

#include "photoload.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class QQuickWindow;

namespace brevo
{

// The file check for the interface's thread: answers at once with what is
// known of a file, and has the files not yet known judged on a pool of
// low-priority threads, announcing each answer. Lives on the interface's
// thread.
class VerdictService : public QObject
{
    Q_OBJECT

  public:
    explicit VerdictService(QObject* parent = nullptr);
    ~VerdictService() override;

    // The one the windows share, made on first use; it goes with the application.
    static VerdictService* shared();

    // The check's answer when known; nothing otherwise, and the file is
    // judged: judged() follows, naming it.
    std::optional<photo::FileCheck> check(const QString& path);
    // Files asked for and not yet judged.
    int pending() const { return int(m_asked.size()); }
    // Holds the judging of files asked for from now until window has drawn
    // its next frame: a project's opening is not slowed by the checks it asks for.
    void waitForFrame(QQuickWindow* window);
    // What judges a file on the pool, photo::checkFile unless a test holds it.
    void setJudge(std::function<void(const QString& path)> judge) { m_judge = std::move(judge); }

  signals:
    // Files judged since the last time, gathered into one signal.
    void judged(const QSet<QString>& paths);

  private:
    void announce();
    void judge(const QString& path);
    void judgeNext();
    void release();

    struct Queued {
        QString path;
        std::function<void(const QString&)> judge;
    };

    QThreadPool m_pool;
    std::function<void(const QString&)> m_judge;
    std::mutex m_queueMutex;
    std::deque<Queued> m_queue; // guarded by m_queueMutex
    QSet<QString> m_asked;
    QSet<QString> m_judged;
    bool m_held = false;
    QStringList m_waiting; // asked for while held
    QMetaObject::Connection m_frame;
    std::atomic_bool m_stopping{false};
};

} // namespace brevo
