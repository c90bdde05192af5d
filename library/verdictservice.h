#pragma once

#include "photoload.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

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
    // What judges a file on the pool, photo::checkFile unless a test holds it.
    void setJudge(std::function<void(const QString& path)> judge) { m_judge = std::move(judge); }

  signals:
    // Files judged since the last time, gathered into one signal.
    void judged(const QSet<QString>& paths);

  private:
    void announce();

    QThreadPool m_pool;
    std::function<void(const QString&)> m_judge;
    QSet<QString> m_asked;
    QSet<QString> m_judged;
    std::atomic_bool m_stopping{false};
};

} // namespace brevo
