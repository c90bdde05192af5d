#include "savenew.h"

#include "filenames.h"

#include <QFile>
#include <QFileInfo>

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

} // namespace

Status saveNew(const QString& path, const QByteArray& bytes, CommitBy commit)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const auto failed = [&](int error) {
        if (error == EEXIST)
            return Status::failure(
                QStringLiteral("%1 already exists; choose another name.").arg(name));
        return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, systemText(error)));
    };
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QString folder = info.absolutePath();
    // Hidden, in the target's folder so the final step is a rename on one file system;
    // cut to the folder's limit, so that every name that fits can be saved.
    const QByteArray temp = QFile::encodeName(
        folder + u'/' +
        temporaryBeside(folder, name, QStringLiteral("."),
                        QStringLiteral(".") + newId().left(8) + QStringLiteral(".tmp")));

    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) // even EEXIST: only our own random temporary name was taken
        return Status::failure(QStringLiteral("Cannot write %1: %2.").arg(name, systemText(errno)));
    int error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        error = commit == CommitBy::Link ? commitLink(temp, target) : commitRename(temp, target);
        if (commit == CommitBy::Automatic && refusesNoReplace(error))
            error = commitLink(temp, target);
    }
    if (error != 0) {
        ::unlink(temp.constData());
        return failed(error);
    }
    syncFolder(folder);
    return Status::success();
}

} // namespace brevo::files
