#include "filecopy.h"
#include "projectfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo
{

namespace
{
// Same device and inode: catches symlinks, ".." spellings and hard links.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Flushes a file or folder to the disk; 0 or the errno of the failure.
int syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace

Status ProjectFile::cloneTo(const QString& target, const CloneOptions& options)
{
    const QString absTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString openPath = QDir::cleanPath(QFileInfo(path()).absoluteFilePath());
    if (absTarget == openPath || sameFile(absTarget, openPath))
        return Status::failure(
            QStringLiteral("Choose a different location than the open project."));

    const QString folder = QFileInfo(absTarget).absolutePath();
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Cannot create the folder %1.").arg(folder));

    const QString temp = absTarget + QStringLiteral(".tmp-") + newId().left(8);
    const auto removeTemp = [&temp]() {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    const Status written =
        m_database.exec(QStringLiteral("VACUUM INTO '%1'")
                            .arg(QString(temp).replace(QLatin1Char('\''), QStringLiteral("''"))));
    if (!written.ok) {
        removeTemp();
        return Status::failure(QStringLiteral("Could not write the copy: %1").arg(written.message));
    }

    const QString managedFolder = assetsDirFor(absTarget);
    const QString managedFolderName = QFileInfo(managedFolder).fileName();
    Database copy;
    const auto adjust = [&]() -> Status {
        Status s = copy.open(temp, Database::Journal::Delete);
        if (!s.ok) return s;
        QList<std::pair<QString, QString>> managed;
        {
            QSqlQuery q(copy.handle());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral(
                    "SELECT id, source_path FROM photo_assets WHERE storage_mode = 'managed'")))
                return Status::failure(q.lastError().text());
            while (q.next())
                managed.append({q.value(0).toString(), q.value(1).toString()});
            if (q.lastError().isValid()) return Status::failure(q.lastError().text());
        }
        if (options.copyManagedPhotos && !managed.isEmpty() && !QDir().mkpath(managedFolder))
            return Status::failure(QStringLiteral("Cannot create %1.").arg(managedFolder));

        return copy.transaction([&]() -> Status {
            if (options.newIdentity) {
                const QString now = toIso(nowUtc());
                Status st = copy.exec(
                    QStringLiteral("UPDATE projects SET id = ?, created_at = ?, modified_at = ?"),
                    {newId(), now, now});
                if (!st.ok) return st;
                const QString name = options.newName.trimmed();
                if (!name.isEmpty()) {
                    st = copy.exec(QStringLiteral("UPDATE projects SET name = ?"), {name});
                    if (!st.ok) return st;
                }
            }
            if (!options.copyManagedPhotos) return Status::success();
            for (const auto& [id, source] : managed) {
                const QString fileName = QFileInfo(source).fileName();
                QString name = fileName;
                if (QFileInfo::exists(source)) {
                    const QString placed = files::copyIntoFolder(source, managedFolder);
                    if (placed.isEmpty())
                        return Status::failure(
                            QStringLiteral("Could not copy %1 into the new project.")
                                .arg(fileName));
                    name = QFileInfo(placed).fileName();
                }
                const Status st = copy.exec(
                    QStringLiteral(
                        "UPDATE photo_assets SET source_path = ?, relative_path = ? WHERE id = ?"),
                    {managedFolder + QLatin1Char('/') + name,
                     managedFolderName + QLatin1Char('/') + name, id});
                if (!st.ok) return st;
            }
            return Status::success();
        });
    };
    const Status adjusted = adjust();
    copy.close();
    if (!adjusted.ok) {
        removeTemp();
        return adjusted;
    }

    // VACUUM INTO leaves its output unsynced; a power loss after the rename
    // must not leave a truncated file in place of a good one.
    if (const int error = syncToDisk(temp)) {
        removeTemp();
        return Status::failure(
            QStringLiteral("Could not write the copy: %1").arg(qt_error_string(error)));
    }
    // QFile::rename refuses an existing target; the POSIX rename replaces it in one step.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(absTarget).constData()) !=
        0) {
        removeTemp();
        return Status::failure(
            QStringLiteral("Could not move the copy into place at %1.").arg(target));
    }
    // Makes the rename itself durable; some file systems cannot sync a folder,
    // and the copy is complete either way.
    syncToDisk(folder);
    return Status::success();
}

} // namespace brevo
