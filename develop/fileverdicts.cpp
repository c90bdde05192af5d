#include "fileverdicts.h"

#include "detail/keptverdicts.h"
#include "photoload.h"
#include "rowreading.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace brevo::photo
{

namespace
{

// The version of the rules that judge a file, first on every line: a line of
// another was judged by rules that may have passed what these refuse, and is
// judged again. Raised whenever a rule is added or made stricter.
constexpr std::string_view kRules = "v2";
// More than this and the oldest half of the verdicts are not worth the room:
// about 100,000 photographs.
constexpr quint32 kMostKept = 200000;
// The program's lines are well under this; a longer one is none of its own.
constexpr size_t kMostLineBytes = 512;
// A reason the program gives is a few words.
constexpr qsizetype kMostReasonChars = 160;
// A book larger than the program writes at its most is not read, but set aside.
constexpr qint64 kMostBookBytes = qint64(64) << 20;
// How long a look that would otherwise walk a file waits for the book; then
// it walks the file, as with no book.
constexpr std::chrono::seconds kMostWait(2);

// Why files are refused, in the program's own words: a line is kept by the
// number of its reason, and a reason a line holds that is not among these
// is none the program gave, so the line is judged again. Reasons learned
// in this run join them.
class Reasons
{
  public:
    Reasons()
    {
        for (const QString& reason :
             {kDataUndecodable, kDataTooShort, kEndsEarly, kNoPhotoFormat, kNoHeader, kUndecodable})
            number(reason);
    }

    // 0: sound; -1 when there is no room for another reason.
    int number(const QString& reason)
    {
        if (reason.isEmpty()) return 0;
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_numbers.constFind(reason); found != m_numbers.cend())
            return *found;
        if (m_texts.size() >= 255 || reason.size() > kMostReasonChars) return -1;
        m_texts.append(reason);
        m_numbers.insert(reason, int(m_texts.size()));
        return int(m_texts.size());
    }

    // The number of a reason read from a book; -1 when it is none of the program's.
    int known(const QString& reason) const
    {
        if (reason.isEmpty()) return 0;
        const std::lock_guard lock(m_mutex);
        return m_numbers.value(reason, -1);
    }

    QString text(int number) const
    {
        const std::lock_guard lock(m_mutex);
        return number <= 0 || number > m_texts.size() ? QString() : m_texts.at(number - 1);
    }

  private:
    mutable std::mutex m_mutex;
    QStringList m_texts;           // guarded by m_mutex
    QHash<QString, int> m_numbers; // guarded by m_mutex
};

Reasons& reasons()
{
    static Reasons shared;
    return shared;
}

// A verdict's key as two independent 64-bit digests of its kind and file
// identity: sixteen bytes a verdict rather than a whole identity.
struct Digest {
    quint64 a = 0;
    quint64 b = 0;
    bool operator==(const Digest&) const = default;
};

size_t qHash(const Digest& key, size_t seed = 0)
{
    return size_t(key.a ^ key.b) ^ seed;
}

quint64 mixed(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

Digest digestOf(char kind, const FileIdentity& file)
{
    const quint64 words[6] = {quint64(quint8(kind)),
                              file.device,
                              file.inode,
                              quint64(file.size),
                              quint64(file.modifiedNs),
                              quint64(file.changedNs)};
    quint64 a = 0x9e3779b97f4a7c15ULL, b = 0x6a09e667f3bcc909ULL;
    for (const quint64 w : words) {
        a = (a ^ w) * 0xff51afd7ed558ccdULL;
        a ^= a >> 29;
        b = (b + w) * 0xc4ceb9fe1a85ec53ULL;
        b ^= b >> 31;
    }
    // 0 marks an empty slot.
    return {mixed(a) | 1, mixed(b ^ 0xbb67ae8584caa73bULL)};
}

// The verdicts in memory: an open-addressed table of digests, each with the
// number of its reason and of the book line that gave it, the oldest having
// the lowest.
class Table
{
  public:
    struct Slot {
        Digest key;
        quint32 line = 0;
        quint8 reason = 0;
    };

    qsizetype size() const { return m_count; }

    std::optional<int> find(const Digest& key) const
    {
        if (m_slots.empty()) return std::nullopt;
        for (size_t at = home(key);; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.key.a == 0) return std::nullopt;
            if (slot.key == key) return slot.reason;
        }
    }

    // Asks for the memory a put of the key would touch, ahead of it.
    void prefetch(const Digest& key) const
    {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[home(key)], 1);
    }

    const Slot* slot(const Digest& key) const
    {
        if (m_slots.empty()) return nullptr;
        for (size_t at = home(key);; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.key.a == 0) return nullptr;
            if (slot.key == key) return &slot;
        }
    }

    void put(const Digest& key, int reason, quint32 line)
    {
        if (size_t(m_count + 1) * 2 > m_slots.size()) grow();
        for (size_t at = home(key);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.key.a == 0) ++m_count;
            if (slot.key.a == 0 || slot.key == key) {
                slot = {key, line, quint8(reason)};
                return;
            }
        }
    }

    // Keeps the newest half of the verdicts, by their lines.
    void dropOldestHalf()
    {
        std::vector<quint32> lines;
        lines.reserve(size_t(m_count));
        for (const Slot& s : m_slots)
            if (s.key.a != 0) lines.push_back(s.line);
        if (lines.empty()) return;
        const auto middle = lines.begin() + lines.size() / 2;
        std::nth_element(lines.begin(), middle, lines.end());
        const quint32 from = *middle;
        std::vector<Slot> old;
        old.swap(m_slots);
        m_count = 0;
        m_mask = 0;
        for (const Slot& s : old)
            if (s.key.a != 0 && s.line >= from) put(s.key, s.reason, s.line);
    }

    // Room for so many verdicts without growing on the way.
    void reserve(qsizetype count)
    {
        size_t room = 1024;
        while (room < size_t(count) * 2)
            room *= 2;
        if (room <= m_slots.size()) return;
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(room, Slot{});
        m_mask = room - 1;
        m_count = 0;
        for (const Slot& s : old)
            if (s.key.a != 0) put(s.key, s.reason, s.line);
    }

    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
        m_mask = 0;
    }

  private:
    // From the digest that is not marked: the other's lowest bit is always set.
    size_t home(const Digest& key) const { return size_t(key.b) & m_mask; }

    void grow() { reserve(qsizetype(std::max<size_t>(512, m_slots.size()))); }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    qsizetype m_count = 0;
};

// One line of the book, read.
struct Line {
    Digest key;
    int reason = 0;
};

// A number of at most 19 digits, then a space or the end: more is none the
// program wrote. Read by hand: a book's lines are mostly numbers.
template <typename Number> bool numberAt(const char*& at, const char* end, Number& out)
{
    bool negative = false;
    if constexpr (std::is_signed_v<Number>)
        if (at < end && *at == '-') {
            negative = true;
            ++at;
        }
    const char* const start = at;
    quint64 value = 0;
    for (; at < end && unsigned(*at - '0') < 10; ++at) {
        if (at - start == 19) return false;
        value = value * 10 + quint64(*at - '0');
    }
    if (at == start) return false;
    if constexpr (std::is_signed_v<Number>) {
        if (value > quint64(std::numeric_limits<Number>::max())) return false;
        out = negative ? -Number(value) : Number(value);
    } else {
        out = Number(value);
    }
    if (at == end) return true;
    if (*at != ' ') return false;
    ++at;
    return true;
}

// The verdict a line gives; nothing when it does not read, names other rules
// or a reason that is not the program's.
std::optional<Line> parsed(const char* at, const char* end)
{
    if (size_t(end - at) < kRules.size() + 3 || std::string_view(at, kRules.size()) != kRules ||
        at[kRules.size()] != ' ')
        return std::nullopt;
    at += kRules.size() + 1;
    const char kind = *at++;
    if (at == end || *at++ != ' ') return std::nullopt;
    FileIdentity file;
    if (!numberAt(at, end, file.device) || !numberAt(at, end, file.inode) ||
        !numberAt(at, end, file.size) || !numberAt(at, end, file.modifiedNs) ||
        !numberAt(at, end, file.changedNs) || at >= end || !file.valid())
        return std::nullopt;
    const std::string_view token(at, size_t(end - at));
    if (token.find(' ') != std::string_view::npos) return std::nullopt;
    int reason = 0;
    if (token != "-") {
        const QString text = QString::fromUtf8(
            QByteArray::fromPercentEncoding(QByteArray(token.data(), qsizetype(token.size()))));
        reason = reasons().known(text);
        if (reason <= 0) return std::nullopt;
    }
    return Line{digestOf(kind, file), reason};
}

QByteArray lineOf(char kind, const FileIdentity& file, const QString& refusal)
{
    const QByteArray encoded =
        refusal.isEmpty() ? QByteArrayLiteral("-") : QUrl::toPercentEncoding(refusal);
    return QByteArray(kRules.data(), qsizetype(kRules.size())) + ' ' + kind + ' ' +
           QByteArray::number(file.device) + ' ' + QByteArray::number(file.inode) + ' ' +
           QByteArray::number(file.size) + ' ' + QByteArray::number(file.modifiedNs) + ' ' +
           QByteArray::number(file.changedNs) + ' ' + encoded + '\n';
}

// The book's path opened to read when it is a regular file, else -1: a pipe
// would hold the open for ever, a device would never end.
int openedRegular(const QByteArray& path, int flags, struct stat* info)
{
    const int descriptor =
        ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) return -1;
    if (::fstat(descriptor, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Reads lines of at most kMostLineBytes from a descriptor, up to a number of
// bytes; a longer line is passed over whole, and counts as one.
class LineReader
{
  public:
    LineReader(int descriptor, qint64 bytes) : m_descriptor(descriptor), m_left(bytes) {}

    // False at the end; line is empty for one too long.
    bool next(std::string_view& line)
    {
        for (bool tooLong = false;;) {
            const char* start = m_buffer.data() + m_at;
            const char* end = m_buffer.data() + m_end;
            if (const void* newline = std::memchr(start, '\n', size_t(end - start))) {
                const auto* stop = static_cast<const char*>(newline);
                m_at = size_t(stop - m_buffer.data()) + 1;
                line = tooLong || size_t(stop - start) > kMostLineBytes
                           ? std::string_view()
                           : std::string_view(start, size_t(stop - start));
                return true;
            }
            if (size_t(end - start) > kMostLineBytes) {
                tooLong = true;
                m_at = m_end;
            }
            if (!fill()) {
                // A last line without its end was cut off as it was written.
                return false;
            }
        }
    }

  private:
    bool fill()
    {
        const size_t kept = m_end - m_at;
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, kept);
        m_at = 0;
        m_end = kept;
        if (m_left <= 0) return false;
        const size_t room = std::min<size_t>(m_buffer.size() - kept, size_t(m_left));
        ssize_t got = 0;
        do
            got = ::read(m_descriptor, m_buffer.data() + kept, room);
        while (got < 0 && errno == EINTR);
        if (got <= 0) return false;
        m_end += size_t(got);
        m_left -= got;
        return true;
    }

    int m_descriptor;
    qint64 m_left;
    std::vector<char> m_buffer = std::vector<char>(size_t(1) << 20);
    size_t m_at = 0, m_end = 0;
};

std::atomic<quint64> g_walks{0};
std::atomic<quint64> g_bookWaits{0};

// A reader held before it takes up what it read, so that a look can be made
// to come while the book is still being read.
std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
bool g_holdReading = false; // guarded by g_holdMutex

// Every kind's verdicts, and the file they are kept in across starts: one
// line a verdict, appended as it is learned, the last line for a file
// counting. Lines that do not read are skipped: the book only saves work.
// The book and what it names are opened only as regular files, read within
// bounds, and nothing waits for it without end.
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
        stopReading();
        const std::lock_guard lock(m_mutex);
        m_file = file;
        m_table.clear();
        m_pending.clear();
        m_pendingOrder.clear();
        m_pendingLines.clear();
        m_lines = 0;
        m_reading = !file.isEmpty();
        if (m_reading) m_reader = std::thread([this, file] { read(file); });
    }

    void forget()
    {
        stopReading();
        const std::lock_guard lock(m_mutex);
        m_table.clear();
        m_pending.clear();
        m_lines = 0;
        // The link or pipe a book may have become goes, not what it names.
        if (!m_file.isEmpty()) ::unlink(QFile::encodeName(m_file).constData());
    }

    // The reasons outlive the book, whose reader may still use them at exit.
    Book() { reasons(); }
    ~Book() { stopReading(); }

    // Nothing while the book is still read, unless waiting for it; nothing
    // either when the wait outlasts its bound.
    std::optional<QString> find(char kind, const FileIdentity& file, bool waitForBook)
    {
        const Digest key = digestOf(kind, file);
        std::unique_lock lock(m_mutex);
        if (m_reading && !waitForBook) return std::nullopt;
        if (m_reading) ++g_bookWaits;
        if (!m_read.wait_for(lock, kMostWait, [this] { return !m_reading; })) {
            // Learned in this run: newer than what is still being read.
            if (const auto found = m_pending.constFind(key); found != m_pending.cend())
                return reasons().text(*found);
            return std::nullopt;
        }
        const std::optional<int> found = m_table.find(key);
        if (!found) return std::nullopt;
        return reasons().text(*found);
    }

    void keep(char kind, const FileIdentity& file, const QString& refusal)
    {
        const int reason = reasons().number(refusal);
        if (reason < 0) return;
        const Digest key = digestOf(kind, file);
        const std::lock_guard lock(m_mutex);
        if (m_reading) {
            // Numbered, and written after the lines read, once the read has
            // counted them.
            m_pending.insert(key, reason);
            m_pendingOrder.push_back(key);
            m_pendingLines.push_back(lineOf(kind, file, reasons().text(reason)));
            return;
        } else {
            if (const std::optional<int> known = m_table.find(key); known && *known == reason)
                return;
            if (m_table.size() >= qsizetype(kMostKept)) {
                m_table.dropOldestHalf();
                rewrite();
            }
            m_table.put(key, reason, m_lines);
        }
        append(lineOf(kind, file, reasons().text(reason)));
    }

  private:
    void stopReading()
    {
        m_stop = true;
        {
            const std::lock_guard hold(g_holdMutex);
            g_holdChanged.notify_all();
        }
        if (m_reader.joinable()) m_reader.join();
        m_stop = false;
    }

    // Under m_mutex. A book that is no regular file is never written to.
    void append(const QByteArray& line)
    {
        if (m_file.isEmpty()) return;
        struct stat info {
        };
        const int out =
            openedRegular(QFile::encodeName(m_file), O_WRONLY | O_APPEND | O_CREAT, &info);
        if (out < 0) return;
        qint64 written = 0;
        while (written < line.size()) {
            const ssize_t wrote =
                ::write(out, line.constData() + written, size_t(line.size() - written));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            written += wrote;
        }
        ::close(out);
        if (!m_reading) ++m_lines;
    }

    // What stands at the book's path that is not a book the program wrote
    // (a pipe, a link, a device, a file far larger) is moved aside, and a
    // new book begun.
    static void setAside(const QString& file)
    {
        const QByteArray path = QFile::encodeName(file);
        const QByteArray aside = path + ".set-aside";
        if (std::rename(path.constData(), aside.constData()) != 0) ::unlink(path.constData());
    }

    void read(const QString& file)
    {
        Table table;
        quint32 lines = 0;
        const QByteArray path = QFile::encodeName(file);
        struct stat info {
        };
        const int in = openedRegular(path, O_RDONLY, &info);
        struct stat seen {
        };
        if (in < 0 && ::lstat(path.constData(), &seen) == 0) setAside(file);
        if (in >= 0 && info.st_size > kMostBookBytes) {
            ::close(in);
            setAside(file);
        } else if (in >= 0) {
            // A line of the program's is some 70 bytes: the table is made
            // once for the lines the book can hold.
            table.reserve(std::min<qsizetype>(kMostKept, qsizetype(info.st_size / 64) + 1));
            // What is appended while it is read is the pending verdicts' own.
            LineReader reader(in, qint64(info.st_size));
            // Verdicts are put a batch at a time, their slots asked for first:
            // each would otherwise wait on memory in turn.
            constexpr int kBatch = 32;
            std::array<std::pair<Line, quint32>, kBatch> batch;
            int held = 0;
            const auto putHeld = [&] {
                for (int i = 0; i < held; ++i)
                    table.put(batch[i].first.key, batch[i].first.reason, batch[i].second);
                held = 0;
                if (table.size() > qsizetype(kMostKept)) table.dropOldestHalf();
            };
            for (std::string_view line; !m_stop && reader.next(line); ++lines) {
                const std::optional<Line> verdict = parsed(line.data(), line.data() + line.size());
                if (!verdict) continue;
                table.prefetch(verdict->key);
                batch[held++] = {*verdict, lines};
                if (held == kBatch) putHeld();
            }
            putHeld();
            ::close(in);
        }
        {
            std::unique_lock hold(g_holdMutex);
            g_holdChanged.wait(hold, [this] { return !g_holdReading || m_stop; });
        }
        const std::lock_guard lock(m_mutex);
        m_table = std::move(table);
        m_lines = lines;
        m_reading = false;
        // Verdicts learned while the book was read are the newer: they are
        // written after what was read.
        for (size_t i = 0; i < m_pendingOrder.size(); ++i) {
            m_table.put(m_pendingOrder[i], m_pending.value(m_pendingOrder[i]), m_lines);
            append(m_pendingLines[qsizetype(i)]);
        }
        m_pending.clear();
        m_pendingOrder.clear();
        m_pendingLines.clear();
        // A book of many more lines than verdicts is written anew.
        if (!m_stop && m_lines > 2 * quint32(m_table.size()) + 1024) rewrite();
        m_read.notify_all();
    }

    // Under m_mutex: the book written anew with the lines that give the
    // verdicts kept, oldest first.
    void rewrite()
    {
        if (m_file.isEmpty()) return;
        const QByteArray path = QFile::encodeName(m_file);
        struct stat info {
        };
        const int in = openedRegular(path, O_RDONLY, &info);
        if (in < 0) {
            m_table.clear();
            m_lines = 0;
            return;
        }
        QSaveFile out(m_file);
        Table table;
        quint32 written = 0;
        if (out.open(QIODevice::WriteOnly)) {
            LineReader reader(in, qint64(info.st_size));
            quint32 index = 0;
            for (std::string_view line; reader.next(line); ++index) {
                const std::optional<Line> verdict = parsed(line.data(), line.data() + line.size());
                if (!verdict) continue;
                const Table::Slot* slot = m_table.slot(verdict->key);
                if (!slot || slot->line != index || slot->reason != verdict->reason) continue;
                out.write(line.data(), qint64(line.size()));
                out.write("\n", 1);
                table.put(verdict->key, verdict->reason, written++);
            }
            if (!out.commit()) written = 0;
        }
        ::close(in);
        m_table = std::move(table);
        m_lines = written;
        if (written == 0) m_table.clear();
    }

    std::mutex m_mutex;
    std::condition_variable m_read;
    std::thread m_reader;
    std::atomic_bool m_stop = false;
    bool m_reading = false;             // guarded by m_mutex
    QString m_file;                     // guarded by m_mutex
    Table m_table;                      // guarded by m_mutex
    QHash<Digest, int> m_pending;       // guarded by m_mutex
    std::vector<Digest> m_pendingOrder; // guarded by m_mutex
    QList<QByteArray> m_pendingLines;   // guarded by m_mutex
    quint32 m_lines = 0;                // guarded by m_mutex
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

void forgetVerdicts()
{
    Book::shared().forget();
}

quint64 dataWalks()
{
    return g_walks.load();
}

quint64 bookWaits()
{
    return g_bookWaits.load();
}

void holdBookReading(bool held)
{
    const std::lock_guard hold(g_holdMutex);
    g_holdReading = held;
    g_holdChanged.notify_all();
}

void countDataWalk()
{
    ++g_walks;
}

std::optional<QString> KeptVerdicts::find(const FileIdentity& file) const
{
    if (!file.valid()) return std::nullopt;
    return Book::shared().find(m_kind, file, true);
}

std::optional<QString> KeptVerdicts::findNow(const FileIdentity& file) const
{
    if (!file.valid()) return std::nullopt;
    return Book::shared().find(m_kind, file, false);
}

void KeptVerdicts::keep(const FileIdentity& file, const QString& refusal) const
{
    if (file.valid()) Book::shared().keep(m_kind, file, refusal);
}

} // namespace brevo::photo
