#include "projectfile.h"

#include "detail/schema.h"
#include "filenames.h"
#include "names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo {

namespace {
using FileResult = Result<std::unique_ptr<ProjectFile>>;

QString notAProject(const QString& path)
{
    return QStringLiteral("%1 is not a Brevolinta project.").arg(QFileInfo(path).fileName());
}

// A few of objects by kind and name, for a message.
QString named(const QList<schema::SchemaObject>& objects)
{
    constexpr qsizetype kNamed = 5;
    constexpr qsizetype kNameLength = 60;
    QStringList named;
    for (const schema::SchemaObject& object : objects.mid(0, kNamed))
        named.append(QStringLiteral("%1 “%2”").arg(
            object.type, object.name.size() > kNameLength
                             ? object.name.left(kNameLength - 1) + QChar(0x2026)
                             : object.name));
    if (objects.size() > kNamed)
        named.append(QStringLiteral("%1 more").arg(objects.size() - kNamed));
    return named.join(QStringLiteral(", "));
}

// Reads, without writing a byte, what would make opening the file unsafe:
// schema objects the program does not make would act on every later write,
// the upgrade and its backup included, and a table of its own that is gone
// would fail every read and write. The file is read as the connection that
// opens it next will see it, with the log or journal beside it applied.
Status lookBeforeWriting(const QString& path)
{
    Database look;
    // The caller has found an SQLite file: what keeps it from being read is
    // said as it is, a copy that cannot be made to read its log say.
    if (const Status opened = look.openToRead(path); !opened.ok) return opened;
    const auto id = look.scalar(QStringLiteral("PRAGMA application_id"));
    if (!id.ok() || id.value->toLongLong() != ProjectFile::kApplicationId)
        return Status::failure(notAProject(path));
    const auto version = migrations::currentVersion(look);
    if (!version.ok()) return Status::failure(notAProject(path));
    // A newer program's file may hold what this one does not know: it is
    // refused here, before a connection that may write folds a log into it.
    if (const Status known = migrations::refuseNewer(*version.value, schema::projectMigrations());
        !known.ok)
        return known;
    const auto foreign = schema::foreignProjectObjects(look);
    if (!foreign.ok()) return Status::failure(notAProject(path));
    if (!foreign.value->isEmpty())
        return Status::failure(
            QStringLiteral("%1 was not opened: it holds parts that Brevolinta does not make (%2), "
                           "which could change or delete the project's contents. The file is left "
                           "as it is.")
                .arg(QFileInfo(path).fileName(), named(*foreign.value)));
    const auto missing = schema::missingProjectTables(look, *version.value);
    if (!missing.ok()) return Status::failure(notAProject(path));
    if (missing.value->isEmpty()) return Status::success();
    QList<schema::SchemaObject> tables;
    for (const QString& table : std::as_const(*missing.value))
        tables.append({QStringLiteral("table"), table});
    return Status::failure(
        QStringLiteral("%1 was not opened: it lacks parts that every Brevolinta project has "
                       "(%2). The file is left as it is.")
            .arg(QFileInfo(path).fileName(), named(tables)));
}

bool hasSqliteHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray header("SQLite format 3\0", 16);
    return f.read(16) == header;
}
} // namespace

QString ProjectFile::assetsDirFor(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') +
           files::fitName(info.completeBaseName(), QStringLiteral(".assets"),
                          files::nameLimit(info.absolutePath()));
}

Status ProjectFile::checkPath(const QString& path)
{
    // SQLite opens no longer path.
    return files::checkLengths(path, 512);
}

namespace
{
Status notAsLeft(const QString& path)
{
    return Status::failure(
        QStringLiteral("%1 is no longer the file Brevolinta opened: another program replaced or "
                       "removed it. Nothing was written into it; use Save As to keep your "
                       "changes.")
            .arg(QFileInfo(path).fileName()));
}

ProjectFile::Identity identityOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}
} // namespace

Status ProjectFile::checkStillNamed(const Identity& opened) const
{
    const Identity now = identityOf(path());
    if (opened.inode != 0 && now == opened) return Status::success();
    return notAsLeft(path());
}

std::optional<ProjectFile::AsLeft> ProjectFile::readAsLeft() const
{
    const std::optional<quint32> counter = m_database.fileChangeCounter();
    const std::optional<quint32> mark = m_database.fileUserVersion();
    if (!counter || !mark) return std::nullopt;
    return AsLeft{*counter, *mark};
}

Status ProjectFile::writeAsLeft(const Identity& opened, AsLeft* left,
                                const std::function<Status()>& write)
{
    if (const Status named = checkStillNamed(opened); !named.ok) return named;
    quint32 mark = 0;
    while (mark == 0 || mark == left->mark)
        mark = QRandomGenerator::system()->generate();
    bool changed = false;
    const Status written = m_database.transaction([&]() {
        // Read under the transaction's lock, so no writer that takes SQLite's
        // locks comes between the look and the write; read from the file, as
        // SQLite keeps its pages when only the counter is the same.
        if (readAsLeft() != std::optional<AsLeft>(*left)) {
            changed = true;
            return notAsLeft(path());
        }
        const Status marked =
            m_database.exec(QStringLiteral("PRAGMA user_version = %1").arg(qint32(mark)));
        if (!marked.ok) return marked;
        return write();
    });
    // Pages read before the file changed are not the file's any more.
    if (changed) m_database.dropCachedPages();
    if (!written.ok) return written;
    // A counter or mark that cannot be read leaves what the program knows
    // behind the file, so the next save is refused rather than trusted.
    *left = readAsLeft().value_or(AsLeft{left->counter, 0});
    return written;
}

FileResult ProjectFile::create(const QString& path, const QString& name, const AlbumSpec& albumSpec,
                               const files::HeldTemporary* into)
{
    const QString trimmed = names::cleaned(name, names::kWhole);
    if (trimmed.isEmpty())
        return FileResult::failure(QStringLiteral("A project needs a name."));
    if (!albumSpec.isValid())
        return FileResult::failure(QStringLiteral("The album dimensions or resolution are not valid."));
    const bool held = into && into->path() == path && QFileInfo(path).size() == 0;
    if (!held && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
        return FileResult::failure(QStringLiteral("A file already exists at %1.").arg(path));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return FileResult::failure(QStringLiteral("Cannot create the folder for %1.").arg(path));

    std::unique_ptr<ProjectFile> file(new ProjectFile);
    const auto fail = [&](const QString& message) {
        file.reset();
        QFile::remove(path);
        return FileResult::failure(QStringLiteral("Could not create the project: %1").arg(message));
    };
    Status s = file->m_database.open(path, Database::Journal::Delete);
    if (!s.ok)
        return fail(s.message);
    s = file->m_database.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    if (!s.ok)
        return fail(s.message);
    const auto migrated = migrations::migrate(file->m_database, schema::projectMigrations());
    if (!migrated.ok())
        return fail(migrated.status.message);

    const QString now = toIso(nowUtc());
    const QString id = newId();
    file->m_cachedId = id;
    s = file->m_database.transaction([&]() {
        const Status inserted = file->m_database.exec(
            QStringLiteral("INSERT INTO projects (id, name, created_at, modified_at, format_version) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {id, trimmed, now, now, migrations::latestVersion(schema::projectMigrations())});
        if (!inserted.ok)
            return inserted;
        return file->setAlbumSpec(albumSpec);
    });
    if (!s.ok)
        return fail(s.message);
    file->m_identity = identityOf(path);
    file->m_asLeft = file->readAsLeft().value_or(AsLeft{});
    return FileResult::success(std::move(file));
}

FileResult ProjectFile::open(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileResult::failure(QStringLiteral("The project file was not found: %1").arg(path));
    // Reading the header of a pipe would wait for a writer that never comes.
    if (!info.isFile() || !hasSqliteHeader(path)) return FileResult::failure(notAProject(path));

    const Status looked = lookBeforeWriting(path);
    if (!looked.ok) return FileResult::failure(looked);

    std::unique_ptr<ProjectFile> file(new ProjectFile);
    // The look above has read the application id as this connection sees it.
    if (!file->m_database.open(path, Database::Journal::Delete).ok)
        return FileResult::failure(notAProject(path));
    const auto applicationId = file->m_database.scalar(QStringLiteral("PRAGMA application_id"));
    if (!applicationId.ok() || applicationId.value->toLongLong() != kApplicationId)
        return FileResult::failure(notAProject(path));
    // The connection has read the file by now: this is the one it holds.
    file->m_identity = identityOf(path);
    const auto current = migrations::currentVersion(file->m_database);
    if (!current.ok())
        return FileResult::failure(current.status);
    const int c = *current.value;
    const int latest = migrations::latestVersion(schema::projectMigrations());
    if (c > 0 && c < latest) {
        const QString backup = info.absolutePath() + QLatin1Char('/') +
                               files::fitName(info.fileName(), QStringLiteral(".bak-v%1").arg(c),
                                              files::nameLimit(info.absolutePath()));
        if (!QFileInfo::exists(backup) && !QFile::copy(path, backup))
            return FileResult::failure(
                QStringLiteral("Could not write a backup before upgrading the project format."));
    }
    const auto migrated = migrations::migrate(file->m_database, schema::projectMigrations());
    if (!migrated.ok())
        return FileResult::failure(migrated.status);
    const auto id = file->projectId();
    if (!id.ok())
        return FileResult::failure(id.status);
    // After the upgrade, the program's own last write.
    file->m_asLeft = file->readAsLeft().value_or(AsLeft{});
    return FileResult::success(std::move(file));
}

QString ProjectFile::folder() const
{
    return QFileInfo(m_database.path()).absolutePath();
}

QString ProjectFile::locate(const PhotoAsset& photo) const
{
    return locateIn(folder(), photo);
}

QString ProjectFile::locateIn(const QString& folder, const PhotoAsset& photo)
{
    if (!photo.sourcePath.isEmpty() && QFileInfo(photo.sourcePath).isFile())
        return photo.sourcePath;
    if (photo.relativePath.isEmpty()) return QString();
    const QFileInfo found(QDir(folder).absoluteFilePath(photo.relativePath));
    if (!found.isFile()) return QString();
    // Found by name alone: in a folder that moved, or a copy written before
    // copies named their own folder, another picture can carry that name.
    // A file copied without its time keeps its size; one of both another size
    // and another time is not the photograph recorded.
    const bool otherSize = photo.fileSize > 0 && found.size() != photo.fileSize;
    const bool sameTime = photo.fileMtime.isValid() && found.lastModified().toMSecsSinceEpoch() ==
                                                           photo.fileMtime.toMSecsSinceEpoch();
    return otherSize && !sameTime ? QString() : found.filePath();
}

QString ProjectFile::relativePathIn(const QString& folder, const QString& path)
{
    const QString root = QDir(folder).absolutePath();
    if (!path.startsWith(root + QLatin1Char('/'))) return QString();
    return QDir(root).relativeFilePath(path);
}

Result<QString> ProjectFile::projectId()
{
    if (!m_cachedId.isEmpty())
        return Result<QString>::success(m_cachedId);
    const auto v = m_database.scalar(QStringLiteral("SELECT id FROM projects LIMIT 1"));
    if (!v.ok())
        return Result<QString>::failure(v.status);
    const QString id = v.value->toString();
    if (id.isEmpty())
        return Result<QString>::failure(QStringLiteral("The project file contains no project record."));
    m_cachedId = id;
    return Result<QString>::success(id);
}

Result<ProjectInfo> ProjectFile::readInfo()
{
    QSqlQuery q(m_database.handle());
    if (!q.exec(QStringLiteral("SELECT id, name, created_at, modified_at FROM projects LIMIT 1")))
        return Result<ProjectInfo>::failure(q.lastError().text());
    if (!q.next())
        return Result<ProjectInfo>::failure(QStringLiteral("The project file contains no project record."));
    ProjectInfo info;
    info.id = q.value(0).toString();
    info.name = q.value(1).toString();
    info.createdAt = fromIso(q.value(2).toString());
    info.modifiedAt = fromIso(q.value(3).toString());
    return Result<ProjectInfo>::success(info);
}

Result<QHash<QString, QString>> ProjectFile::readSettings()
{
    using R = Result<QHash<QString, QString>>;
    QSqlQuery q(m_database.handle());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT key, value FROM project_settings")))
        return R::failure(q.lastError().text());
    QHash<QString, QString> settings;
    while (q.next())
        settings.insert(q.value(0).toString(), q.value(1).toString());
    return R::success(settings);
}

Result<AlbumSpec> ProjectFile::readAlbumSpec(QStringList* replaced)
{
    const auto settings = readSettings();
    if (!settings.ok())
        return Result<AlbumSpec>::failure(settings.status);
    return Result<AlbumSpec>::success(AlbumSpec::fromSettings(*settings.value, replaced));
}

Status ProjectFile::setSetting(const QString& key, const QString& value)
{
    const auto id = projectId();
    if (!id.ok())
        return id.status;
    return m_database.exec(QStringLiteral("INSERT INTO project_settings (project_id, key, value) "
                                          "VALUES (?, ?, ?) ON CONFLICT (project_id, key) DO "
                                          "UPDATE SET value = excluded.value"),
                           {*id.value, key, value});
}

Status ProjectFile::setAlbumSpec(const AlbumSpec& albumSpec)
{
    if (!albumSpec.isValid())
        return Status::failure(QStringLiteral("The album dimensions or resolution are not valid."));
    for (const auto& [key, value] : albumSpec.toSettings()) {
        const Status s = setSetting(key, value);
        if (!s.ok)
            return s;
    }
    return Status::success();
}

QString ProjectLock::pathFor(const QString& projectPath)
{
    // Every spelling of the project's path, links included, names one lock.
    const QFileInfo info(projectPath);
    QString file = info.canonicalFilePath();
    if (file.isEmpty()) {
        // A project not written yet; its folder may be there already.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        file = (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
               info.fileName();
    }
    const QFileInfo canonical(file);
    return canonical.absolutePath() + QLatin1Char('/') +
           files::fitName(QLatin1Char('.') + canonical.fileName(), QStringLiteral(".lock"),
                          files::nameLimit(canonical.absolutePath()));
}

Result<std::unique_ptr<ProjectLock>> ProjectLock::take(const QString& projectPath)
{
    using R = Result<std::unique_ptr<ProjectLock>>;
    const auto taken = [&]() {
        return R::failure(
            QStringLiteral("%1 is already open in another window or another copy of Brevolinta.")
                .arg(QFileInfo(projectPath).fileName()));
    };
    std::unique_ptr<ProjectLock> lock(new ProjectLock(pathFor(projectPath)));
    // A lock is never old enough to be taken from a process that still runs.
    lock->m_file.setStaleLockTime(0);
    if (!lock->m_file.tryLock(0)) {
        if (lock->m_file.error() == QLockFile::LockFailedError) return taken();
        lock->m_folderWritable = false;
    }
    // Reading is all a lock on the file needs, so it holds in a folder that
    // takes no lock file, against every session of any user.
    lock->m_descriptor = ::open(QFile::encodeName(projectPath).constData(), O_RDONLY | O_CLOEXEC);
    if (lock->m_descriptor >= 0 && ::flock(lock->m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock->m_descriptor);
        lock->m_descriptor = -1;
        if (held) return taken();
    }
    return R::success(std::move(lock));
}

ProjectLock::~ProjectLock()
{
    if (m_descriptor >= 0) ::close(m_descriptor);
}

} // namespace brevo
