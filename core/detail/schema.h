#pragma once

#include "database.h"

namespace brevo::schema {
// The project file's migration steps; built once, the same list every call.
const QList<Migration>& projectMigrations();
// The application catalog's migration steps; built once, the same list every call.
const QList<Migration>& catalogMigrations();
struct SchemaObject {
    QString type; // "table", "index", "trigger" or "view"
    QString name;
};
// The schema objects of a project file open on db that no version of the
// program makes (a trigger, a view, a table or index of another shape);
// empty when the file holds only its own.
Result<QList<SchemaObject>> foreignProjectObjects(Database& db);
// The tables a project file at version holds that the file open on db lacks;
// none for a version no step makes.
Result<QStringList> missingProjectTables(Database& db, int version);
} // namespace brevo::schema
