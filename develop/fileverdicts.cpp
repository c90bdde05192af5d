#include "fileverdicts.h"

#include "detail/keptverdicts.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QUrl>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace brevo::photo
{

namespace
{

struct Key {
    char kind = 0;
    FileIdentity file;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.kind, key.file.device, key.file.inode, key.file.size,
                      key.file.modifiedNs, key.file.changedNs);
}

constexpr QLatin1StringView kFormat("v1");
// More than this and the oldest half of a day's verdicts are not worth the room.
constexpr qsizetype kMostKept = 200000;

// Every kind's verdicts, and the file they are kept in across starts: one
// line a verdict, appended as it is learned, the last line for a file
// counting. Lines that do not read are skipped: the book only saves work.
std::atomic<quint64> g_walks{0};
std::atomic<quint64> g_bookWaits{0};

class Book
{
  public:
    static Book& shared()
    {
        static Book book;
        return book;
    }

    // The book is read on a thread of its own: a start does not wait for
    // it, and only a look that would otherwise walk a file waits.
    void open(const QString& file)
    {
        if (m_reader.joinable()) m_reader.join();
        const std::lock_guard lock(m_mutex);
        m_file = file;
        m_kept.clear();
        m_lines = 0;
        m_reading = !file.isEmpty();
        if (m_reading) m_reader = std::thread([this, file] { read(file); });
    }

    ~Book()
    {
        if (m_reader.joinable()) m_reader.join();
    }

    // Nothing while the book is still read, unless waiting for it.
    std::optional<QString> find(const Key& key, bool waitForBook)
    {
        std::unique_lock lock(m_mutex);
        if (m_reading && !waitForBook) return std::nullopt;
        if (m_reading) ++g_bookWaits;
        m_read.wait(lock, [this] { return !m_reading; });
        const auto found = m_kept.constFind(key);
        if (found == m_kept.cend()) return std::nullopt;
        return *found;
    }

    void keep(const Key& key, const QString& refusal)
    {
        const std::lock_guard lock(m_mutex);
        if (m_kept.size() >= kMostKept) {
            m_kept.clear();
            rewrite();
        }
        m_kept.insert(key, refusal);
        if (m_file.isEmpty()) return;
        QFile out(m_file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        out.write(line(key, refusal));
        ++m_lines;
    }

  private:
    void read(const QString& file)
    {
        QHash<Key, QString> kept;
        qsizetype lines = 0;
        QFile in(file);
        // Read to the end the read gives, not the size the file had at first.
        if (in.open(QIODevice::ReadOnly))
            for (QByteArray line; !(line = in.readLine()).isEmpty();) {
                ++lines;
                if (const std::optional<std::pair<Key, QString>> verdict = parsed(line.trimmed()))
                    kept.insert(verdict->first, verdict->second);
            }
        const std::lock_guard lock(m_mutex);
        // Verdicts learned while the book was read are the newer.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            if (!m_kept.contains(it.key())) m_kept.insert(it.key(), it.value());
        m_lines += lines;
        m_reading = false;
        // A book of many more lines than verdicts is written anew, whole.
        if (m_lines > 2 * m_kept.size() + 1024) rewrite();
        m_read.notify_all();
    }

    static std::optional<std::pair<Key, QString>> parsed(const QByteArray& line)
    {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 8 || parts[0] != kFormat || parts[1].size() != 1) return std::nullopt;
        bool ok[5] = {};
        Key key;
        key.kind = parts[1][0];
        key.file.device = parts[2].toULongLong(&ok[0]);
        key.file.inode = parts[3].toULongLong(&ok[1]);
        key.file.size = parts[4].toLongLong(&ok[2]);
        key.file.modifiedNs = parts[5].toLongLong(&ok[3]);
        key.file.changedNs = parts[6].toLongLong(&ok[4]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]) || !key.file.valid()) return std::nullopt;
        const QByteArray refusal = parts[7] == "-" ? QByteArray() : parts[7];
        return std::pair{key, QString::fromUtf8(QByteArray::fromPercentEncoding(refusal))};
    }

    static QByteArray line(const Key& key, const QString& refusal)
    {
        const QByteArray encoded =
            refusal.isEmpty() ? QByteArrayLiteral("-") : QUrl::toPercentEncoding(refusal);
        return QByteArray(kFormat.data(), kFormat.size()) + ' ' + key.kind + ' ' +
               QByteArray::number(key.file.device) + ' ' + QByteArray::number(key.file.inode) +
               ' ' + QByteArray::number(key.file.size) + ' ' +
               QByteArray::number(key.file.modifiedNs) + ' ' +
               QByteArray::number(key.file.changedNs) + ' ' + encoded + '\n';
    }

    // Under m_mutex.
    void rewrite()
    {
        m_lines = 0;
        if (m_file.isEmpty()) return;
        QSaveFile out(m_file);
        if (!out.open(QIODevice::WriteOnly)) return;
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
            out.write(line(it.key(), it.value()));
            ++m_lines;
        }
        out.commit();
    }

    std::mutex m_mutex;
    std::condition_variable m_read;
    std::thread m_reader;
    bool m_reading = false;     // guarded by m_mutex
    QString m_file;             // guarded by m_mutex
    QHash<Key, QString> m_kept; // guarded by m_mutex
    qsizetype m_lines = 0;      // guarded by m_mutex
};

} // namespace

FileIdentity fileIdentity(const QString& path)
{
    struct stat info {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    FileIdentity file;
    file.device = quint64(info.st_dev);
    file.inode = quint64(info.st_ino);
    file.size = qint64(info.st_size);
    file.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    file.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return file;
}

void keepVerdictsIn(const QString& file)
{
    Book::shared().open(file);
}

quint64 dataWalks()
{
    return g_walks.load();
}

quint64 bookWaits()
{
    return g_bookWaits.load();
}

void countDataWalk()
{
    ++g_walks;
}

std::optional<QString> KeptVerdicts::find(const FileIdentity& file) const
{
    if (!file.valid()) return std::nullopt;
    return Book::shared().find({m_kind, file}, true);
}

std::optional<QString> KeptVerdicts::findNow(const FileIdentity& file) const
{
    if (!file.valid()) return std::nullopt;
    return Book::shared().find({m_kind, file}, false);
}

void KeptVerdicts::keep(const FileIdentity& file, const QString& refusal) const
{
    if (file.valid()) Book::shared().keep({m_kind, file}, refusal);
}

} // namespace brevo::photo
