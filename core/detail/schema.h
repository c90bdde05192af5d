#pragma once

#include "database.h"

namespace brevo::schema {
// The project file's migration steps; built once, the same list every call.
const QList<Migration>& projectMigrations();
// The application catalog's migration steps; built once, the same list every call.
const QList<Migration>& catalogMigrations();
} // namespace brevo::schema
