#pragma once

#include "foundation.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace brevo {

namespace sqlite
{
class LookVfs;
}

namespace sql {
// Binds the values to the placeholders of a prepared query, in order, and runs it.
bool run(QSqlQuery& query, const QList<QVariant>& values);
// A text for a NOT NULL column: a text that was never set becomes the empty
// text, since Qt binds a null QString as NULL.
QVariant text(const QString& value);
QVariant text(const QByteArray& utf8);
// What a failed statement says: the driver's text, or for a full disk the
// program's own words, since SQLite's name no remedy.
QString failureText(const QSqlError& error);
} // namespace sql

// One SQLite connection through Qt's SQL layer, with the settings every
// stored file gets. Used by one thread at a time.
class Database {
public:
    enum class Journal : int { Delete = 0, Wal = 1 };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // When applicationId is given, a file that does not carry it is refused
    // before anything is written to it.
    Status open(const QString& path, Journal journal, std::optional<int> applicationId = {});
    // Opens the file to read it as a connection that may write would see it,
    // yet never writes to it or beside it: a log or journal left beside it
    // is applied in a private view held in memory, which goes when the
    // connection closes.
    Status openToRead(const QString& path);
    // Why a file SQLite would open beside the database at path (its journal,
    // log or shared memory) cannot be used, as the end of a sentence naming
    // it; empty when each is a regular file or absent. Both opens refuse such
    // a file before SQLite comes near it.
    static QString unusableCompanion(const QString& path);
    Status exec(const QString& sql, const QList<QVariant>& values = {});
    Result<QVariant> scalar(const QString& sql, const QList<QVariant>& values = {});
    Status transaction(const std::function<Status()>& fn);
    // The change counter in the file's header, as the file holds it now
    // rather than as the connection last read it. With a rollback journal
    // every transaction that changes the file adds one; with a log it need
    // not. None when the file cannot be read.
    std::optional<quint32> fileChangeCounter() const;
    // The header's user version, read from the file in the same way.
    std::optional<quint32> fileUserVersion() const;
    // Lets go of every page the connection keeps from earlier reads, so that
    // the next read takes each from the file: for a file changed behind
    // SQLite's back in a way its own check cannot see.
    void dropCachedPages();
    QSqlDatabase handle() const;
    void close();

    bool isOpen() const { return !m_connectionName.isEmpty(); }
    bool inTransaction() const { return m_inTransaction; }
    QString connectionName() const { return m_connectionName; }
    QString path() const { return m_path; }

private:
  std::optional<quint32> fileHeaderWord(qint64 at) const;

  QString m_connectionName;
  QString m_path;
  bool m_inTransaction = false;
  std::unique_ptr<sqlite::LookVfs> m_look;
};

struct Migration {
    int version = 0;
    QString name;
    QStringList statements;
};

namespace migrations {
int latestVersion(const QList<Migration>& list);
Result<int> currentVersion(Database& db);
// The refusal of a file whose schema version is newer than the list knows.
Status refuseNewer(int version, const QList<Migration>& list);
Result<int> migrate(Database& db, const QList<Migration>& list);
} // namespace migrations

} // namespace brevo
