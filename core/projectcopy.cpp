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

bool sameContents(const QString& a, const QString& b)
{
    if (sameFile(a, b)) return true;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    for (;;) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        if (x != y) return false;
        if (x.isEmpty())
            return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
    }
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

// "IMG_0001.JPG" -> "IMG_0001-2.JPG"
QString numberedName(const QString& fileName, int n)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    return suffix.isEmpty() ? QStringLiteral("%1-%2").arg(base).arg(n)
                            : QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix);
}

// Copies source into folder under its own name, or "name-N.ext" when a
// different file already holds that name; an identical file is reused.
// Returns the name used, or an empty text when the copy failed.
QString placeInFolder(const QString& source, const QString& folder, const QString& fileName)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? fileName : numberedName(fileName, n);
        const QString destination = folder + QLatin1Char('/') + name;
        const QFileInfo info(destination);
        if (!info.exists() && !info.isSymLink())
            return QFile::copy(source, destination) ? name : QString();
        if (sameContents(source, destination)) return name;
    }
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
                    name = placeInFolder(source, managedFolder, fileName);
                    if (name.isEmpty())
                        return Status::failure(
                            QStringLiteral("Could not copy %1 into the new project.")
                                .arg(fileName));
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
