#include "savenew.h"

#include "filenames.h"
#include "filewrites.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo::files
{

namespace
{

QString systemText(int error)
{
    return qt_error_string(error);
}

// Writes everything and flushes it to the disk; 0 or the errno of the failure.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Gives the temporary file the target's name unless the name is taken; 0 or an errno.
int commitRename(const QByteArray& temp, const QByteArray& target)
{
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(),
                       RENAME_NOREPLACE) == 0
               ? 0
               : errno;
#elif defined(RENAME_EXCL)
    return ::renamex_np(temp.constData(), target.constData(), RENAME_EXCL) == 0 ? 0 : errno;
#else
    Q_UNUSED(temp);
    Q_UNUSED(target);
    return EINVAL;
#endif
}

// A hard link fails with EEXIST when the name is taken, as the rename does.
int commitLink(const QByteArray& temp, const QByteArray& target)
{
    if (::link(temp.constData(), target.constData()) != 0) return errno;
    ::unlink(temp.constData());
    return 0;
}

bool refusesNoReplace(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file as an encoder sees it, keeping the first failure: some encoders
// (16-bit TIFF) go on past a write the disk refused and report success, and
// the file forgets a failure at its next seek.
class CheckedWrites : public QIODevice
{
  public:
    explicit CheckedWrites(QFile& file) : m_file(file)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Empty while every write and seek went through.
    const QString& failure() const { return m_failure; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 position) override
    {
        if (!m_file.seek(position)) {
            fail();
            return false;
        }
        return QIODevice::seek(position);
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        // Going on after a short write gives the system's reason for it.
        qint64 done = 0;
        while (done < length) {
            const qint64 n = m_file.write(data + done, length - done);
            if (n <= 0) {
                fail();
                return done > 0 ? done : -1;
            }
            done += n;
        }
        return done;
    }

  private:
    void fail()
    {
        if (m_failure.isEmpty()) m_failure = m_file.errorString();
    }

    QFile& m_file;
    QString m_failure;
};

constexpr qsizetype kMarkLength = 8;
constexpr QStringView kTail = u".tmp";

// Hidden, in the target's folder so the final step is a rename on one file system;
// cut to the folder's limit, so that every name that fits can be saved.
QString temporaryName(const QFileInfo& target)
{
    return target.absolutePath() + u'/' +
           temporaryBeside(target.absolutePath(), target.fileName(), QStringLiteral("."),
                           QLatin1Char('.') + newId().left(kMarkLength) + kTail.toString());
}

// Where each write notes its temporary file, so that one a kill cut off is
// found again wherever it was written.
QString saveNotes()
{
    return paths::appDataDir() + QStringLiteral("/saves");
}

// ".", a name, ".", 8 small hexadecimal characters, ".tmp": temporaryName's form.
bool isTemporaryName(QStringView name)
{
    if (!name.startsWith(u'.') || !name.endsWith(kTail)) return false;
    const QStringView rest = name.chopped(kTail.size());
    if (rest.size() < kMarkLength + 3) return false;
    const QStringView mark = rest.right(kMarkLength);
    return rest.at(rest.size() - kMarkLength - 1) == u'.' &&
           std::all_of(mark.begin(), mark.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Gives the whole temporary file the target's name; 0 or an errno. The
// temporary file is gone either way.
int commitTemporary(const QByteArray& temp, const QByteArray& target, CommitBy commit)
{
    int error = commit == CommitBy::Link ? commitLink(temp, target) : commitRename(temp, target);
    if (commit == CommitBy::Automatic && refusesNoReplace(error)) error = commitLink(temp, target);
    if (error != 0) ::unlink(temp.constData());
    return error;
}

Status writeFailure(const QString& name, int error)
{
    if (error == EEXIST)
        return Status::failure(QStringLiteral("%1 already exists; choose another name.").arg(name));
    return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, systemText(error)));
}

} // namespace

QString temporaryPathFor(const QString& path)
{
    return temporaryName(QFileInfo(path));
}

int takeName(const QString& temp, const QString& target, CommitBy commit)
{
    const int error = commitTemporary(QFile::encodeName(temp), QFile::encodeName(target), commit);
    if (error == 0) syncFolder(QFileInfo(target).absolutePath());
    return error;
}

void removeLeftoverSaves(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (isTemporaryName(name)) removeUnheld(dir.filePath(name));
}

HeldSave::~HeldSave()
{
    close();
}

int HeldSave::create(const QString& target)
{
    close();
    const QFileInfo info(target);
    if (const int error = m_held.create([&]() { return temporaryName(info); })) return error;
    // A write that cannot be noted still goes on; only its leftover would wait
    // for the next write in its folder.
    QFile note(saveNotes() + u'/' + newId());
    if (QDir().mkpath(saveNotes()) && note.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (writeFully(note, QFile::encodeName(m_held.path())))
            m_note = note.fileName();
        else
            note.remove();
    }
    return 0;
}

void HeldSave::close()
{
    m_held.close();
    if (!m_note.isEmpty()) QFile::remove(m_note);
    m_note.clear();
}

void removeLeftoverSavesNoted()
{
    const QDir notes(saveNotes());
    for (const QString& name : notes.entryList(QDir::Files)) {
        QFile note(notes.filePath(name));
        if (!note.open(QIODevice::ReadOnly)) continue;
        const QFileInfo temp(QFile::decodeName(note.read(8192)));
        note.close();
        // A note names only a file of these writes' own form, so a forged
        // one removes nothing else. Held: still being written.
        if (temp.isAbsolute() && isTemporaryName(temp.fileName()) && temp.isFile() &&
            !temp.isSymLink() && !removeUnheld(temp.filePath()))
            continue;
        note.remove();
    }
}

Status saveNewWith(const QString& path, const std::function<QString(QIODevice&)>& write,
                   CommitBy commit)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    HeldSave held;
    if (const int error = held.create(path)) // even EEXIST: only our own random names
        return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, systemText(error)));
    const QByteArray temp = QFile::encodeName(held.path());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, systemText(error)));
    }
    QString failure;
    {
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::DontCloseHandle))
            failure = file.errorString();
        CheckedWrites checked(file);
        if (failure.isEmpty()) failure = write(checked);
        // The disk's reason says more than an encoder's that follows from it.
        if (!checked.failure().isEmpty()) failure = checked.failure();
    }
    if (failure.isEmpty() && ::fsync(fd) != 0) failure = systemText(errno);
    if (::close(fd) != 0 && failure.isEmpty()) failure = systemText(errno);
    if (!failure.isEmpty()) {
        ::unlink(temp.constData());
        return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, failure));
    }
    const int error = commitTemporary(temp, QFile::encodeName(info.absoluteFilePath()), commit);
    if (error != 0) return writeFailure(name, error);
    syncFolder(info.absolutePath());
    return Status::success();
}

Status saveNew(const QString& path, const QByteArray& bytes, CommitBy commit)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const auto failed = [&name](int error) { return writeFailure(name, error); };
    // One file at a time comes this way: each looks for what killed ones left.
    removeLeftoverSaves(info.absolutePath());
    HeldSave held;
    if (const int error = held.create(path)) // even EEXIST: only our own random names
        return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, systemText(error)));
    const QByteArray temp = QFile::encodeName(held.path());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : writeAll(fd, bytes);
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return failed(error);
    }
    error = commitTemporary(temp, QFile::encodeName(info.absoluteFilePath()), commit);
    if (error != 0) return failed(error);
    syncFolder(info.absolutePath());
    return Status::success();
}

} // namespace brevo::files
