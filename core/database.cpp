#include "database.h"

#include "detail/databaselook.h"
#include "detail/longnamevfs.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>

namespace brevo {

namespace {
// Qt finds connections by name in a registry shared by the whole process, so each needs a name of
// its own; being atomic, the counter gives distinct numbers even when two threads connect at once.
std::atomic<quint64> g_connectionCounter{0};

Status statementFailure(const QSqlQuery& q, const QString& sql)
{
    // The full-disk text goes out without the SQL, which would not help the person who has to make
    // room.
    if ((q.lastError().nativeErrorCode().toInt() & 0xff) == SQLITE_FULL)
        return Status::failure(sql::failureText(q.lastError()));
    // Both texts are filled in by one call, in a single pass, so a "%1" or "%2" inside the
    // driver's text or the SQL is left as it is.
    return Status::failure(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
}

// A file is data, never code: the connection runs no trigger, reads no view
// and lets the schema call no function with side effects, whoever wrote the
// file. The program makes neither triggers nor views.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // The driver hands its handle over as a QVariant holding a pointer; the type name is checked
    // before the cast, and any other type gives a null pointer, which callers have to test for.
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

// Returns false as soon as one setting does not take, and connect() then gives the connection up
// rather than use it half restricted.
bool distrustSchema(const QSqlDatabase& db)
{
    sqlite3* connection = sqliteHandle(db);
    if (!connection) return false;
    const int settings[][2] = {{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                               {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                               {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                               {SQLITE_DBCONFIG_DEFENSIVE, 1}};
    for (const auto& [option, value] : settings) {
        // SQLite writes the setting now in force into this variable. Starting at -1, which matches
        // neither 0 nor 1, it cannot pass for a setting that was never reported back.
        int now = -1;
        if (sqlite3_db_config(connection, option, value, &now) != SQLITE_OK || now != value)
            return false;
    }
    return true;
}

// Adds and opens a connection under a new name; the name, or why it failed.
Result<QString> connect(const QString& path, const QString& databaseName, const QString& options)
{
    const QString name = QStringLiteral("brevo-%1").arg(++g_connectionCounter);
    QString failure;
    {
        // The QSqlDatabase lives in its own block because removeDatabase() must not run while a
        // copy of the connection still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseName);
        db.setConnectOptions(options);
        if (!db.open())
            failure = db.lastError().text();
        else if (!distrustSchema(db))
            failure = QStringLiteral("its connection cannot be made safe to read.");
        if (!failure.isEmpty()) db.close();
    }
    if (failure.isEmpty()) return Result<QString>::success(name);
    QSqlDatabase::removeDatabase(name);
    return Result<QString>::failure(
        QStringLiteral("Cannot open database %1: %2").arg(path, failure));
}

// What keeps SQLite from using the files it would open beside the database
// (at its full path): a pipe would hold the first statement for ever, and a
// folder or a device is no journal. Empty when each is a file or absent.
QString companionUnusable(const QString& fullPath)
{
    for (const char* kind : {"-journal", "-wal", "-shm"}) {
        const QString companion = sqlite::fileBeside(fullPath, QLatin1String(kind));
        const QByteArray name = QFile::encodeName(companion);
        struct stat found;
        // lstat looks at the entry itself, so failing here means there is nothing by that name.
        // The stat below follows links: a link to a regular file is accepted, and one whose target
        // is missing is told apart from an absent file.
        if (::lstat(name.constData(), &found) != 0) continue;
        const bool reached = ::stat(name.constData(), &found) == 0;
        if (reached && S_ISREG(found.st_mode)) continue;
        const QString what = !reached                  ? QStringLiteral("a link that leads nowhere")
                             : S_ISDIR(found.st_mode)  ? QStringLiteral("a folder")
                             : S_ISFIFO(found.st_mode) ? QStringLiteral("a pipe")
                                                       : QStringLiteral("a device");
        return QStringLiteral("%1 beside it is %2, not a file SQLite can use; move it away to "
                              "open the file.")
            .arg(QFileInfo(companion).fileName(), what);
    }
    return {};
}

Status refuseUnusableCompanion(const QString& path, const QString& fullPath)
{
    const QString why = companionUnusable(fullPath);
    if (why.isEmpty()) return Status::success();
    return Status::failure(QStringLiteral("Cannot open database %1: %2").arg(path, why));
}

// Reads the file's application id without ever writing.
Result<qint64> readApplicationId(const QString& path)
{
    // The connection is local, so it is closed when this returns, before open() makes the one that
    // may write.
    Database db;
    const Status opened = db.openToRead(path);
    if (!opened.ok) return Result<qint64>::failure(opened);
    const Result<QVariant> id = db.scalar(QStringLiteral("PRAGMA application_id"));
    if (!id.ok()) return Result<qint64>::failure(id.status);
    return Result<qint64>::success(id.value->toLongLong());
}
} // namespace

namespace sql {
bool run(QSqlQuery& query, const QList<QVariant>& values)
{
    // Placeholders count from 0, so the first value goes to the first "?".
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

QVariant text(const QByteArray& utf8)
{
    return text(QString::fromUtf8(utf8));
}

QString failureText(const QSqlError& error)
{
    // Extended codes keep the primary one in their low byte.
    if ((error.nativeErrorCode().toInt() & 0xff) == SQLITE_FULL)
        return QStringLiteral("The disk is full, so the change could not be written. Make room "
                              "on the disk and try again.");
    return error.text();
}
} // namespace sql

QString Database::unusableCompanion(const QString& path)
{
    return companionUnusable(sqlite::fullPath(path));
}

Database::Database() = default;

Database::~Database()
{
    close();
}

// Any earlier connection is closed first, and a failure at any step leaves the object closed. With
// an application id the file must already exist, since the id is read through openToRead(), which
// refuses a path that is no file; without one, an absent path goes through and SQLite may create
// it.
Status Database::open(const QString& path, Journal journal, std::optional<int> applicationId)
{
    close();
    sqlite::useLongNameFiles();
    // SQLite would wait forever reading a pipe, and a folder or device is no database.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Status::failure(
            QStringLiteral("Cannot open database %1: it is not a file.").arg(path));
    // An in-memory database has no files beside it, so there is nothing to check.
    const bool inMemory = path.isEmpty() || path == QLatin1String(":memory:");
    if (const Status usable =
            inMemory ? Status::success() : refuseUnusableCompanion(path, sqlite::fullPath(path));
        !usable.ok)
        return usable;
    // Another program's file is refused before a connection that may write opens it.
    if (applicationId) {
        const Result<qint64> id = readApplicationId(path);
        if (!id.ok()) return id.status;
        if (*id.value != *applicationId)
            return Status::failure(
                QStringLiteral("Cannot open database %1: it belongs to another program.")
                    .arg(path));
    }
    // The timeout is in milliseconds: a statement that meets another connection's lock keeps
    // trying for up to five seconds before it fails.
    const Result<QString> name =
        connect(path, path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!name.ok()) return name.status;
    m_connectionName = *name.value;
    m_path = path;
    const bool wal = journal == Journal::Wal;
    // SQLite keeps foreign key enforcement and the synchronous level per connection, not in the
    // file, so they are set on each open. With a log, NORMAL can lose the latest commits in a
    // power cut but keeps the file consistent; a rollback journal gets FULL.
    const QStringList pragmas{
        QStringLiteral("PRAGMA foreign_keys = ON"),
        wal ? QStringLiteral("PRAGMA journal_mode = WAL") : QStringLiteral("PRAGMA journal_mode = DELETE"),
        wal ? QStringLiteral("PRAGMA synchronous = NORMAL") : QStringLiteral("PRAGMA synchronous = FULL"),
    };
    for (const QString& sql : pragmas) {
        const Status s = exec(sql);
        if (!s.ok) {
            close();
            return s;
        }
    }
    return Status::success();
}

Status Database::openToRead(const QString& path)
{
    close();
    sqlite::useLongNameFiles();
    const QFileInfo info(path);
    if (!info.isFile())
        return Status::failure(
            QStringLiteral("Cannot open database %1: it is not a file.").arg(path));
    // SQLite keeps its files beside the file a link leads to.
    const QString full = sqlite::fullPath(path);
    if (const Status usable = refuseUnusableCompanion(path, full); !usable.ok) return usable;
    // A connection that may write folds a log into the file, or rolls a hot
    // journal back into it, as it opens: what it then reads is shown here by
    // letting SQLite do the same in a view that keeps its writes in memory.
    bool beside = false;
    // The "-shm" file is left out because it only indexes the log and holds no content of its own.
    // An empty log or journal has nothing to apply, so it does not count either.
    for (const QString& kind : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        const QFileInfo companion(sqlite::fileBeside(full, kind));
        beside = beside || (companion.isFile() && companion.size() > 0);
    }
    if (beside) {
        const Status unread = Status::failure(
            QStringLiteral("Cannot open database %1: the log beside it could not be read.")
                .arg(path));
        auto look = std::make_unique<sqlite::LookVfs>();
        if (look->name().isEmpty()) return unread;
        // Built as a URL so that characters with a meaning in an address are escaped: a file named
        // "a#b" becomes "a%23b" instead of being cut at the "#".
        QUrl address = QUrl::fromLocalFile(full);
        address.setQuery(QStringLiteral("vfs=") + look->name());
        const Result<QString> name =
            connect(path, address.toString(QUrl::FullyEncoded), QStringLiteral("QSQLITE_OPEN_URI"));
        if (!name.ok()) return name.status;
        m_connectionName = *name.value;
        m_path = path;
        // The connection does its file access through this view, so the view is kept as long as
        // the connection and released after it in close().
        m_look = std::move(look);
        // The view has no shared memory, so a log's index is kept on the
        // heap; and what a log holds is never folded in when it closes.
        sqlite3* connection = sqliteHandle(handle());
        int now = 0;
        if (!connection ||
            sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &now) != SQLITE_OK ||
            now != 1) {
            close();
            return unread;
        }
        // This has to come before the first read: SQLite does without shared memory only if the
        // exclusive mode is set before it first touches a database that has a log.
        if (const Status exclusive = exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            !exclusive.ok) {
            close();
            return exclusive;
        }
        return Status::success();
    }
    // Immutable, so that SQLite neither folds a pending log into the file nor
    // removes its log files when the connection closes.
    QUrl address = QUrl::fromLocalFile(info.absoluteFilePath());
    // Immutable also means SQLite takes no locks and does not look for changes, so a file altered
    // by someone else while this is open may be read wrongly.
    address.setQuery(QStringLiteral("immutable=1"));
    const Result<QString> name = connect(path, address.toString(QUrl::FullyEncoded),
                                         QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!name.ok()) return name.status;
    m_connectionName = *name.value;
    m_path = path;
    return Status::success();
}

Status Database::exec(const QString& sql, const QList<QVariant>& values)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("Database is not open"));
    QSqlQuery q(handle());
    if (!q.prepare(sql) || !sql::run(q, values))
        return statementFailure(q, sql);
    return Status::success();
}

Result<QVariant> Database::scalar(const QString& sql, const QList<QVariant>& values)
{
    if (!isOpen())
        return Result<QVariant>::failure(QStringLiteral("Database is not open"));
    QSqlQuery q(handle());
    if (!q.prepare(sql) || !sql::run(q, values))
        return Result<QVariant>::failure(statementFailure(q, sql));
    // A query that finds no row still succeeds, with an invalid QVariant whose toInt() is 0; only
    // a failed statement gives a failure.
    return Result<QVariant>::success(q.next() ? q.value(0) : QVariant());
}

Status Database::transaction(const std::function<Status()>& fn)
{
    if (m_inTransaction)
        return Status::failure(QStringLiteral("Nested transactions are not supported"));
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here, before fn
    // has done any work, and not at its first write.
    const Status begin = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begin.ok)
        return begin;
    m_inTransaction = true;
    Status result = fn();
    if (result.ok) {
        result = exec(QStringLiteral("COMMIT"));
        if (result.ok) {
            m_inTransaction = false;
            return Status::success();
        }
    }
    // Reached when fn fails and also when COMMIT does. The rollback's own status is dropped so
    // that the caller sees the first error.
    exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    return result;
}

std::optional<quint32> Database::fileChangeCounter() const
{
    return fileHeaderWord(24);
}

std::optional<quint32> Database::fileUserVersion() const
{
    return fileHeaderWord(60);
}

// Reads four bytes at the given offset of the main file, stored with the highest byte first as in
// all SQLite header fields: 00 00 01 02 gives 258. A file too short for them counts as unreadable
// and gives nothing.
std::optional<quint32> Database::fileHeaderWord(qint64 at) const
{
    sqlite3* connection = isOpen() ? sqliteHandle(handle()) : nullptr;
    sqlite3_file* file = nullptr;
    if (!connection ||
        sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return std::nullopt;
    // Read through the connection's own descriptor: closing another one of
    // the file would drop the locks SQLite holds on it.
    uchar word[4];
    if (file->pMethods->xRead(file, word, sizeof word, at) != SQLITE_OK) return std::nullopt;
    return qFromBigEndian<quint32>(word);
}

void Database::dropCachedPages()
{
    if (sqlite3* connection = isOpen() ? sqliteHandle(handle()) : nullptr)
        sqlite3_db_release_memory(connection);
}

QSqlDatabase Database::handle() const
{
    // The false keeps Qt from opening a closed connection as a side effect of looking it up.
    return QSqlDatabase::database(m_connectionName, false);
}

// Does nothing when already closed, so the opens, their failure paths and the destructor can call
// it freely. An unfinished transaction is rolled back.
void Database::close()
{
    if (!isOpen())
        return;
    {
        QSqlDatabase db = handle();
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
    m_inTransaction = false;
    m_look.reset();
}

namespace migrations {

// Takes the last entry as the highest, which holds for the strictly increasing lists that
// migrate() insists on.
int latestVersion(const QList<Migration>& list)
{
    return list.isEmpty() ? 0 : list.last().version;
}

Result<int> currentVersion(Database& db)
{
    // Asks for the table first, because selecting from a missing one would be an error; a file
    // without it is at version 0.
    const auto count = db.scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'"));
    if (!count.ok())
        return Result<int>::failure(count.status);
    if (count.value->toInt() == 0)
        return Result<int>::success(0);
    const auto v = db.scalar(QStringLiteral("SELECT coalesce(max(version), 0) FROM schema_migrations"));
    if (!v.ok())
        return Result<int>::failure(v.status);
    return Result<int>::success(v.value->toInt());
}

Status refuseNewer(int version, const QList<Migration>& list)
{
    const int latest = latestVersion(list);
    if (version <= latest) return Status::success();
    return Status::failure(QStringLiteral("This file was created by a newer version of Brevolinta "
                                          "(schema %1, this version understands up to %2).")
                               .arg(version)
                               .arg(latest));
}

// Returns how many migrations were applied. With versions 1, 2 and 3 and a file at 1, it runs 2
// and 3 and returns 2. If 3 fails, 2 stays applied and recorded, so the next call starts again at
// 3.
Result<int> migrate(Database& db, const QList<Migration>& list)
{
    int previous = 0;
    // The whole list is checked before the database is touched. As the comparison starts from 0,
    // the first version must be at least 1.
    for (const Migration& m : list) {
        if (m.version <= previous)
            return Result<int>::failure(
                QStringLiteral("Migration list is not strictly increasing at version %1").arg(m.version));
        previous = m.version;
    }
    const auto current = currentVersion(db);
    if (!current.ok())
        return current;
    const int c = *current.value;
    // Refused before the table is created, so a file from a newer schema is left unchanged.
    if (const Status known = refuseNewer(c, list); !known.ok) return Result<int>::failure(known);
    const Status created = db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS schema_migrations ( version INTEGER PRIMARY KEY, name TEXT NOT "
        "NULL, applied_at TEXT NOT NULL)"));
    if (!created.ok)
        return Result<int>::failure(created);
    int applied = 0;
    for (const Migration& m : list) {
        if (m.version <= c)
            continue;
        const Status s = db.transaction([&]() {
            for (const QString& sql : m.statements) {
                const Status st = db.exec(sql);
                if (!st.ok)
                    return st;
            }
            // Recorded in the same transaction as the statements, so a version is listed exactly
            // when its changes are in the file.
            return db.exec(QStringLiteral(
                               "INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)"),
                           {m.version, m.name, toIso(nowUtc())});
        });
        if (!s.ok)
            return Result<int>::failure(QStringLiteral("Migration %1 (%2) failed and was rolled back: %3")
                                            .arg(m.version)
                                            .arg(m.name, s.message));
        ++applied;
    }
    return Result<int>::success(applied);
}

} // namespace migrations

} // namespace brevo
