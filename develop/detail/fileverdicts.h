/*
 * Remembers one answer per path and gives it back only while the file's size and modification time
 * equal those stored with it, with one mutex held over each lookup and each store.
 */
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace brevo::photo
{

// Answers about files, remembered while each keeps its size and time.
template <typename Answer> class FileVerdicts
{
  public:
    std::optional<Answer> find(const QString& path, const QFileInfo& info)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_kept.constFind(path);
        if (found == m_kept.cend() || found->size != info.size() ||
            found->modified != info.lastModified())
            return std::nullopt;
        return found->answer;
    }

    void keep(const QString& path, const QFileInfo& info, const Answer& answer)
    {
        const std::lock_guard lock(m_mutex);
        // A full table is emptied whole rather than by age, so it never holds more than 16384
        // paths; keeping a path already in it empties it too.
        if (m_kept.size() >= 16384) m_kept.clear();
        m_kept.insert(path, {info.size(), info.lastModified(), answer});
    }

  private:
    struct Kept {
        qint64 size = 0;
        QDateTime modified;
        Answer answer;
    };
    std::mutex m_mutex;
    QHash<QString, Kept> m_kept; // guarded by m_mutex
};

} // namespace brevo::photo
