#include "detail/schema.h"
#include "filecopy.h"
#include "filenames.h"
#include "filewrites.h"
#include "names.h"
#include "paths.h"
#include "projectfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo
{

namespace
{
constexpr qsizetype kCopyMarkLength = 8;
constexpr QStringView kJournalSuffix = u"-journal";

// The name of a copy of the project file named by info, told apart by mark.
QString copyTempName(const QFileInfo& info, const QString& mark)
{
    // Room for the journal SQLite writes beside the copy while adjusting it.
    return files::fitName(info.fileName(), QStringLiteral(".tmp-") + mark,
                          files::nameLimit(info.absolutePath()) - kJournalSuffix.size());
}

// Same device and inode: catches symlinks, ".." spellings and hard links.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Moves temp onto target in one step. With keepExisting a file already at
// target stays and errno is EEXIST, decided by the system in that same step,
// so that two writers never both take one name.
bool moveIntoPlace(const QString& temp, const QString& target, bool keepExisting)
{
    const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(target);
    // The POSIX rename replaces an existing target in one step.
    if (!keepExisting) return ::rename(from.constData(), to.constData()) == 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename still refuses a second name already taken.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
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

// A copy holds the program's own schema only: a trigger, view or index that
// something else added to the open file while it was open stays behind.
Status dropForeignObjects(Database& copy)
{
    const auto foreign = schema::foreignProjectObjects(copy);
    if (!foreign.ok()) return foreign.status;
    for (const schema::SchemaObject& object : std::as_const(*foreign.value)) {
        const bool droppable = object.type == QLatin1String("trigger") ||
                               object.type == QLatin1String("view") ||
                               object.type == QLatin1String("index");
        // SQLite's own indexes go with their tables.
        if (!droppable || object.name.startsWith(QLatin1String("sqlite_"))) continue;
        // Names cannot be bound; the name is quoted as an SQL identifier.
        const Status dropped = copy.exec(
            QStringLiteral("DROP %1 IF EXISTS \"%2\"")
                .arg(object.type.toUpper(),
                     QString(object.name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        if (!dropped.ok) return dropped;
    }
    return Status::success();
}

} // namespace

Status ProjectFile::checkCopyTarget(const QString& target) const
{
    const QString absTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString openPath = QDir::cleanPath(QFileInfo(path()).absoluteFilePath());
    if (absTarget == openPath || sameFile(absTarget, openPath))
        return Status::failure(
            QStringLiteral("Choose a different location than the open project."));
    return checkPath(absTarget);
}

QString ProjectFile::copyTempPath(const QString& target)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
    return info.absolutePath() + QLatin1Char('/') + copyTempName(info, newId().left(8));
}

namespace
{
// Where the program notes every copy it begins, so that one a kill cut off
// is found again in whatever folder it was written.
QString copyNotes()
{
    return paths::appDataDir() + QStringLiteral("/copies");
}
} // namespace

Status ProjectFile::holdCopyTemp(const QString& target, files::HeldTemporary& temp)
{
    if (const int error = temp.create([&]() { return copyTempPath(target); }))
        return Status::failure(
            QStringLiteral("Could not write the copy: %1").arg(qt_error_string(error)));
    // A copy that cannot be noted is still written; only its leftovers would
    // wait for a look at its own folder.
    QFile note(copyNotes() + QLatin1Char('/') + newId());
    // The target's lock is noted too: a copy killed leaves it beside a file
    // that may never come, so no open of that project would take it away.
    // So is the target, whose photographs' folder such a copy may have begun.
    const QString absTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    if (QDir().mkpath(copyNotes()) && note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        writeFully(note, QStringList{temp.path(), ProjectLock::pathFor(target), absTarget}
                             .join(QLatin1Char('\n'))
                             .toUtf8());
    return Status::success();
}

void ProjectFile::removePhotoCopiesBesideNoProject(const QString& target)
{
    const QFileInfo project(target);
    // A project there weighs what the lists name against its records when it is opened.
    if (!project.isAbsolute() || project.exists() || project.isSymLink()) return;
    const QString assets = assetsDirFor(project.absoluteFilePath());
    if (!QFileInfo(assets).isDir()) return;
    const QDir folder(assets);
    for (const QString& name : files::takeEndedLists(assets)) {
        // A name is a file of this folder, never a path elsewhere.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String("..")) continue;
        const QFileInfo file(folder.filePath(name));
        if (!file.isSymLink() && file.isFile()) QFile::remove(file.absoluteFilePath());
    }
    removeLeftoverPhotoCopies(assets);
    // Only when nothing else is left in it.
    QDir().rmdir(assets);
}

void ProjectFile::removeLeftoverCopiesNoted()
{
    const QDir notes(copyNotes());
    for (const QString& name : notes.entryList(QDir::Files)) {
        QFile note(notes.filePath(name));
        if (!note.open(QIODevice::ReadOnly)) continue;
        const QStringList noted = QString::fromUtf8(note.read(8192)).split(QLatin1Char('\n'));
        note.close();
        const QString temp = noted.first();
        // Gone: moved into place or taken away. Held: still being written.
        const QFileInfo copy(temp);
        if (copy.isAbsolute() && copy.fileName().contains(QLatin1String(".tmp-")) &&
            (copy.exists() || copy.isSymLink()) &&
            !files::removeUnheld(temp, {temp + kJournalSuffix.toString()}))
            continue;
        removePhotoCopiesBesideNoProject(noted.value(2));
        // Its target's lock goes once the program that wrote it has ended. It is
        // only looked at: taken, even for an instant, it would refuse an open
        // of that project meanwhile.
        const QFileInfo lock(noted.value(1));
        qint64 pid = 0;
        QString host;
        if (lock.isAbsolute() && lock.fileName().startsWith(QLatin1Char('.')) &&
            lock.fileName().endsWith(QLatin1String(".lock")) && lock.isFile() &&
            QLockFile(lock.filePath()).getLockInfo(&pid, &host, nullptr) && pid > 0 &&
            (host.isEmpty() || host == QSysInfo::machineHostName()) && ::kill(pid_t(pid), 0) != 0 &&
            errno == ESRCH)
            QFile::remove(lock.filePath());
        note.remove();
    }
}

namespace
{
bool isMark(QStringView mark)
{
    return mark.size() == kCopyMarkLength && std::all_of(mark.begin(), mark.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Removes, from folder, the copies among names that no write holds, with their
// journals, and journals whose copy is gone. A journal lives only inside its
// copy's transaction, so one without its copy was left by a write that ended.
void removeCopies(const QDir& folder, const QStringList& names,
                  const std::function<bool(QStringView)>& isCopy)
{
    for (const QString& name : names)
        if (isCopy(name))
            files::removeUnheld(folder.filePath(name),
                                {folder.filePath(name + kJournalSuffix.toString())});
    for (const QString& name : names) {
        if (!name.endsWith(kJournalSuffix)) continue;
        const QStringView copy = QStringView(name).chopped(kJournalSuffix.size());
        if (isCopy(copy) &&
            !QFileInfo(folder.filePath(copy.toString())).exists())
            QFile::remove(folder.filePath(name));
    }
}
} // namespace

void ProjectFile::removeLeftoverCopies(const QString& target)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
    // A copy cut off goes whatever file it was to become: nothing else would
    // ever take away the copy of a Save As to another name.
    removeLeftoverCopiesBeside(info.absoluteFilePath());
    removeLeftoverPhotoCopies(assetsDirFor(info.absoluteFilePath()));
}

void ProjectFile::removeLeftoverCopiesBeside(const QString& target)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
    const QString kept = QLatin1Char('.') + info.suffix();
    const QString tail = QStringLiteral(".tmp-");
    const QDir folder(info.absolutePath());
    removeCopies(folder, folder.entryList(QDir::Files | QDir::Hidden | QDir::System),
                 [&](QStringView name) {
                     if (name.size() <= tail.size() + kCopyMarkLength) return false;
                     const QStringView mark = name.right(kCopyMarkLength);
                     const QStringView rest = name.chopped(kCopyMarkLength);
                     if (!isMark(mark) || !rest.endsWith(tail)) return false;
                     const QStringView copied = rest.chopped(tail.size());
                     // A name too long for the folder was cut and marked with its hash (fitName).
                     constexpr qsizetype kHash = 12;
                     const bool cut =
                         copied.size() > kHash && copied.at(copied.size() - kHash - 1) == u'~' &&
                         std::all_of(copied.end() - kHash, copied.end(), [](QChar c) {
                             return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                         });
                     return copied.size() > kept.size() && (copied.endsWith(kept) || cut);
                 });
}

void ProjectFile::removeLeftoverPhotoCopies(const QString& assetsFolder)
{
    // A photograph is copied in under Qt's temporary name "qt_temp." and six
    // letters, then renamed; where the file system cannot hold a nameless
    // file, a kill mid-copy leaves that name. Only the program writes here.
    constexpr QStringView prefix = u"qt_temp.";
    constexpr qsizetype markLength = 6;
    const QDir folder(assetsFolder);
    const QStringList names = folder.entryList({prefix.toString() + QStringLiteral("*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QStringView mark = QStringView(name).mid(prefix.size());
        const bool letters = std::all_of(mark.begin(), mark.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9');
        });
        if (name.startsWith(prefix) && mark.size() == markLength && letters)
            QFile::remove(folder.filePath(name));
    }
}

void ProjectFile::removeUnrecordedPhotoCopies(const QString& path, const QList<PhotoAsset>& photos)
{
    const QFileInfo project(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QDir folder(assetsDirFor(project.absoluteFilePath()));
    // Only the copies an import listed as its own, and no longer holds: a
    // file that someone else put here is never taken.
    const QStringList made = files::takeEndedLists(folder.absolutePath());
    if (made.isEmpty()) return;
    const QDir projectFolder(project.absolutePath());
    // Every spelling of a named file: as stored, below the project's folder,
    // and through links.
    QSet<QString> named;
    for (const PhotoAsset& photo : photos)
        for (const QString& spelling :
             {photo.sourcePath, photo.relativePath.isEmpty()
                                    ? QString()
                                    : projectFolder.absoluteFilePath(photo.relativePath)}) {
            if (spelling.isEmpty()) continue;
            const QFileInfo file(spelling);
            named.insert(QDir::cleanPath(file.absoluteFilePath()));
            if (const QString real = file.canonicalFilePath(); !real.isEmpty()) named.insert(real);
        }
    for (const QString& name : made) {
        // A name is a file of this folder, never a path elsewhere.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String("..")) continue;
        const QFileInfo file(folder.filePath(name));
        if (file.isSymLink() || !file.isFile() ||
            named.contains(QDir::cleanPath(file.absoluteFilePath())) ||
            named.contains(file.canonicalFilePath()))
            continue;
        QFile::remove(file.absoluteFilePath());
    }
}

void ProjectFile::forgetRecordedPhotoCopies(const QString& path, QSet<QString>& recorded)
{
    const QDir folder(assetsDirFor(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
    bool held = false;
    const QStringList made = files::takeEndedLists(folder.absolutePath(), &held);
    QStringList unrecorded;
    for (const QString& name : made)
        if (!recorded.remove(QDir::cleanPath(folder.absoluteFilePath(name))))
            unrecorded.append(name);
    // With no import running, none of the rest will ever be listed.
    if (!held) recorded.clear();
    if (unrecorded.isEmpty()) return;
    // Should the program be killed before they are listed again, those
    // copies are only left in place, as any file of the folder is.
    files::MadeFiles still;
    if (!still.begin(folder.absolutePath())) return;
    for (const QString& name : std::as_const(unrecorded))
        still.add(name);
}

void ProjectFile::discardCopy(const QString& temp)
{
    QFile::remove(temp);
    QFile::remove(temp + kJournalSuffix.toString());
}

Status ProjectFile::cloneTo(const QString& target, const CloneOptions& options, int* missing)
{
    const Status checked = checkCopyTarget(target);
    if (!checked.ok) return checked;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Cannot create the folder %1.").arg(folder));

    files::HeldTemporary held;
    const Status made = holdCopyTemp(target, held);
    if (!made.ok) return made;
    // SQLite writes into an empty file as into a new one.
    const QString temp = held.path();
    const Status written =
        m_database.exec(QStringLiteral("VACUUM INTO '%1'")
                            .arg(QString(temp).replace(QLatin1Char('\''), QStringLiteral("''"))));
    if (!written.ok) {
        discardCopy(temp);
        return Status::failure(QStringLiteral("Could not write the copy: %1").arg(written.message));
    }
    return placeCopy(temp, target, options, missing);
}

Status ProjectFile::placeCopy(const QString& temp, const QString& target,
                              const CloneOptions& options, int* missing) const
{
    int uncopied = 0;
    const QString absTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString folder = QFileInfo(absTarget).absolutePath();
    const QString managedFolder = assetsDirFor(absTarget);
    const QString managedFolderName = QFileInfo(managedFolder).fileName();
    // What this copy added beside the target, taken away again when it fails.
    QStringList placed;
    bool madeManagedFolder = false;

    // The photographs copied in are listed as they are made: a copy killed
    // before it is in place leaves them beside no project, and the next sweep
    // of the copies noted takes them away.
    files::MadeFiles made;
    const auto fail = [&](const Status& failure) {
        discardCopy(temp);
        for (const QString& file : std::as_const(placed))
            QFile::remove(file);
        made.discard();
        if (madeManagedFolder) QDir().rmdir(managedFolder);
        return failure;
    };

    Database copy;
    const auto adjust = [&]() -> Status {
        Status s = copy.open(temp, Database::Journal::Delete);
        if (!s.ok) return s;
        struct Row {
            PhotoAsset photo;
            bool managed = false;
        };
        QList<Row> rows;
        {
            QSqlQuery q(copy.handle());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT id, source_path, relative_path, storage_mode, "
                                       "file_size, file_mtime FROM photo_assets")))
                return Status::failure(q.lastError().text());
            while (q.next()) {
                Row row;
                row.photo.id = q.value(0).toString();
                row.photo.sourcePath = q.value(1).toString();
                row.photo.relativePath = q.value(2).toString();
                row.managed = q.value(3).toString() == QLatin1String("managed");
                row.photo.fileSize = q.value(4).toLongLong();
                row.photo.fileMtime = fromIso(q.value(5).toString());
                rows.append(row);
            }
            if (q.lastError().isValid()) return Status::failure(q.lastError().text());
        }
        const bool copiesIn =
            options.copyManagedPhotos &&
            std::any_of(rows.cbegin(), rows.cend(), [](const Row& row) { return row.managed; });
        if (copiesIn) {
            madeManagedFolder = !QFileInfo(managedFolder).isDir();
            if (!QDir().mkpath(managedFolder)) {
                madeManagedFolder = false;
                return Status::failure(QStringLiteral("Cannot create %1.").arg(managedFolder));
            }
            made.begin(managedFolder);
        }

        return copy.transaction([&]() -> Status {
            Status st = dropForeignObjects(copy);
            if (!st.ok) return st;
            if (options.newIdentity) {
                const QString now = toIso(nowUtc());
                st = copy.exec(
                    QStringLiteral("UPDATE projects SET id = ?, created_at = ?, modified_at = ?"),
                    {newId(), now, now});
                if (!st.ok) return st;
                const QString name = names::cleaned(options.newName, names::kWhole);
                if (!name.isEmpty()) {
                    st = copy.exec(QStringLiteral("UPDATE projects SET name = ?"), {name});
                    if (!st.ok) return st;
                }
            }
            // Names promised to photographs that went away, which have no file to hold them.
            QSet<QString> promised;
            for (const Row& row : std::as_const(rows)) {
                const PhotoAsset& photo = row.photo;
                const QString source = locate(photo);
                if (!row.managed || !options.copyManagedPhotos) {
                    // Named from the copy's own folder: a relative path kept
                    // from this one would, once the copy and its folder moved
                    // together, find whatever lies there under that name.
                    const QString named = source.isEmpty() ? photo.sourcePath : source;
                    const QString relative = relativePathIn(folder, named);
                    if (named == photo.sourcePath && relative == photo.relativePath) continue;
                    const Status st = copy.exec(
                        QStringLiteral("UPDATE photo_assets SET source_path = ?, "
                                       "relative_path = ? WHERE id = ?"),
                        {named, relative.isEmpty() ? QVariant() : QVariant(relative), photo.id});
                    if (!st.ok) return st;
                    continue;
                }
                const QString fileName = QFileInfo(photo.sourcePath).fileName();
                QString copied;
                if (source.isEmpty()) {
                    // Gone with its drive: the copy names a free place in its own
                    // folder, where nothing is, so it shows as missing and can be relinked.
                    copied = files::freePathInFolder(fileName, managedFolder, promised);
                    promised.insert(copied);
                    ++uncopied;
                } else {
                    bool created = false;
                    copied = files::copyIntoFolder(
                        source, managedFolder, &created, promised,
                        [&](const QString& to) { made.add(QFileInfo(to).fileName()); });
                    if (copied.isEmpty())
                        return Status::failure(
                            QStringLiteral("Could not copy %1 into the new project.")
                                .arg(fileName));
                    if (created) placed.append(copied);
                }
                const QString name = QFileInfo(copied).fileName();
                const Status st = copy.exec(
                    QStringLiteral(
                        "UPDATE photo_assets SET source_path = ?, relative_path = ? WHERE id = ?"),
                    {managedFolder + QLatin1Char('/') + name,
                     managedFolderName + QLatin1Char('/') + name, photo.id});
                if (!st.ok) return st;
            }
            return Status::success();
        });
    };
    const Status adjusted = adjust();
    copy.close();
    if (!adjusted.ok) return fail(adjusted);

    // VACUUM INTO leaves its output unsynced; a power loss after the rename
    // must not leave a truncated file in place of a good one.
    if (const int error = syncToDisk(temp))
        return fail(Status::failure(
            QStringLiteral("Could not write the copy: %1").arg(qt_error_string(error))));
    if (!moveIntoPlace(temp, absTarget, options.keepExisting)) {
        const bool taken = errno == EEXIST;
        return fail(Status::failure(
            taken ? QStringLiteral("A file named %1 is already there.")
                        .arg(QFileInfo(absTarget).fileName())
                  : QStringLiteral("Could not move the copy into place at %1.").arg(target)));
    }
    // The copy's records name its photographs now.
    made.discard();
    // Makes the rename itself durable; some file systems cannot sync a folder,
    // and the copy is complete either way.
    syncToDisk(folder);
    if (missing) *missing = uncopied;
    return Status::success();
}

} // namespace brevo
