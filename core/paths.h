#pragma once

#include <QString>

#include <functional>

// Where the application keeps its own data. A root override sends every
// folder under one root (a throwaway profile, or a test's temporary folder).
namespace brevo::paths
{
void setRootOverride(const QString& root);
QString appDataDir();
QString cacheDir();
QString backupsDir();
QString defaultProjectsDir();
// Moves one folder to a new place; never merges into a non-empty folder.
bool migrateDirectory(const QString& from, const QString& to);
// Moves the data of the older one-level-deeper layout to the current folders.
void migrateLegacyLocations();
// False when nothing exists at path or the file manager cannot be asked;
// `unreachable` runs later when the file manager turns out not to be reachable.
bool revealInFinder(const QString& path, std::function<void()> unreachable = {});
} // namespace brevo::paths
