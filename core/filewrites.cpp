#include "filewrites.h"

#include "foundation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo
{

bool writeFully(QFileDevice& file, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            // A buffered write that the disk took only in part fails without the
            // system's reason; writing out the rest gives it.
            if (file.bytesToWrite() > 0) flushFully(file);
            return false;
        }
        done += n;
    }
    return true;
}

bool flushFully(QFileDevice& file)
{
    qint64 left = file.bytesToWrite();
    while (!file.flush()) {
        const qint64 now = file.bytesToWrite();
        if (now >= left) return false;
        left = now;
    }
    return true;
}

namespace files
{

bool writeEntryWhole(const QString& entry, const QList<QByteArrayView>& pieces)
{
    static std::atomic<quint64> writes = 0;
    const QString part = entry + QStringLiteral(".%1-%2.part")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(writes.fetch_add(1, std::memory_order_relaxed));
    QFile file(part);
    // Folders are made as they are first needed, not asked after at every write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
        (!QDir().mkpath(QFileInfo(entry).absolutePath()) ||
         !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)))
        return false;
    bool written = true;
    for (const QByteArrayView piece : pieces)
        written = written && writeFully(file, QByteArray::fromRawData(piece.data(), piece.size()));
    written = written && flushFully(file);
    file.close();
    if (!written || std::rename(QFile::encodeName(part).constData(),
                                QFile::encodeName(entry).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

namespace
{
// The name still leads to the open file: nothing removed it meanwhile.
bool stillNamed(int descriptor, const QByteArray& name)
{
    struct stat open, named;
    if (::fstat(descriptor, &open) != 0 || open.st_nlink == 0) return false;
    if (::lstat(name.constData(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int lockWaiting(int descriptor, int how)
{
    while (::flock(descriptor, how) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

constexpr int kNameTries = 16;
} // namespace

HeldTemporary::~HeldTemporary()
{
    close();
}

int HeldTemporary::create(const std::function<QString()>& nextName, int mode)
{
    close();
    int error = EEXIST;
    for (int tries = 0; tries < kNameTries; ++tries) {
        const QString name = nextName();
        const QByteArray encoded = QFile::encodeName(name);
        // Only read: the lock's descriptor outlives the file's naming, and a
        // descriptor open to write would close under the final name.
        const int descriptor =
            ::open(encoded.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor < 0) {
            error = errno;
            if (error == EEXIST) continue;
            return error;
        }
        // A sweep holds the lock only to remove the file. Where the file system
        // takes no locks, no sweep can take one either, and the write goes on.
        const int locked = lockWaiting(descriptor, LOCK_EX);
        if (locked == 0 && !stillNamed(descriptor, encoded)) {
            ::close(descriptor);
            continue;
        }
        m_path = name;
        m_descriptor = descriptor;
        return 0;
    }
    return error;
}

void HeldTemporary::close()
{
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = -1;
    m_path.clear();
}

namespace
{
constexpr QLatin1StringView kListPrefix(".brevolinta-made-");

// Opens a file no write holds, and holds it: -1 for anything but a regular
// file, or one a write still holds.
int takeUnheld(const QByteArray& name)
{
    // No waiting on a pipe or a device that merely carries such a name.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && stillNamed(descriptor, name))
        return descriptor;
    ::close(descriptor);
    return -1;
}
} // namespace

bool MadeFiles::begin(const QString& folder)
{
    const QString stem = QDir(folder).filePath(kListPrefix);
    return m_held.create([&] { return stem + newId().left(8); }, 0600) == 0;
}

void MadeFiles::add(const QString& fileName)
{
    if (m_held.path().isEmpty()) return;
    // Added to in place, so that the hold stays on the list; one cut off
    // names every file but the last.
    QFile list(m_held.path());
    if (list.open(QIODevice::WriteOnly | QIODevice::Append) &&
        writeFully(list, QFile::encodeName(fileName) + '\n'))
        flushFully(list);
}

void MadeFiles::discard()
{
    if (m_held.path().isEmpty()) return;
    QFile::remove(m_held.path());
    m_held.close();
}

QStringList takeEndedLists(const QString& folder, bool* others)
{
    const QDir dir(folder);
    QStringList names;
    if (others) *others = false;
    for (const QString& list :
         dir.entryList({kListPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(dir.filePath(list));
        const int descriptor = takeUnheld(path);
        if (descriptor < 0) {
            if (others) *others = true;
            continue;
        }
        QFile file;
        if (file.open(descriptor, QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty()) names.append(QFile::decodeName(line));
        file.close();
        ::unlink(path.constData());
        ::close(descriptor);
    }
    return names;
}

bool removeUnheld(const QString& path, const QStringList& companions)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = takeUnheld(name);
    if (descriptor < 0) return false;
    // While the lock is held, no write can take the file up again.
    for (const QString& companion : companions)
        ::unlink(QFile::encodeName(companion).constData());
    const bool removed = ::unlink(name.constData()) == 0;
    ::close(descriptor);
    return removed;
}

} // namespace files

} // namespace brevo
