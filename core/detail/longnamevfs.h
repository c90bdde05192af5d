#pragma once

#include <QString>

namespace brevo::sqlite
{

// Makes SQLite's own files beside a database (its journal) fit the disk when
// the database's name is too long to take a suffix: such a file gets a short
// hidden name made from a hash of the name it would have had, the same every
// time, so a journal left by a crash is still found and rolled back. Every
// other name goes through unchanged. Safe to call from any thread, any number
// of times; effective before the first connection opens.
void useLongNameFiles();

// Where SQLite keeps the file of a kind (such as "-journal" or "-wal") beside
// database.
QString fileBeside(const QString& database, const QString& kind);

// The path SQLite opens for database: absolute, with every link resolved, so
// that the files it keeps beside it are beside the link's target.
QString fullPath(const QString& database);

} // namespace brevo::sqlite
