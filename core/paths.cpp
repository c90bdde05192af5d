/*
 * Works out the folders the application keeps its data in and moves an older layout's data into
 * them. Paths are built afresh from g_root on each call: when it is empty the system's standard
 * locations apply, otherwise folders below it. The root therefore has to be set before the first
 * folder is asked for, and migrateLegacyLocations has to run before backupsDir, whose new
 * subfolder would make the target non-empty and stop the move.
 */
#include "paths.h"

#include "filemanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace brevo::paths
{

namespace
{
// Written once at start-up before other threads exist, only read afterwards.
QString g_root;

QString created(const QString& folder)
{
    QDir().mkpath(folder);
    return folder;
}

QString appDataBase()
{
    return g_root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                            : g_root + QStringLiteral("/AppData");
}

// The older layout kept each folder one level deeper, under "BREVO".
QString legacyFolderOf(const QString& current)
{
    // For example, /a/b/App becomes /a/b/BREVO/App.
    const QFileInfo info(current);
    return info.absolutePath() + QStringLiteral("/BREVO/") + info.fileName();
}
} // namespace

void setRootOverride(const QString& root)
{
    g_root = root;
}

QString appDataDir()
{
    return created(appDataBase());
}

QString cacheDir()
{
    return created(g_root.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                       : g_root + QStringLiteral("/Cache"));
}

QString backupsDir()
{
    return created(appDataBase() + QStringLiteral("/Backups"));
}

QString defaultProjectsDir()
{
    // Only named here, not created, unlike the folders above.
    return g_root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                  QStringLiteral("/Brevolinta")
                            : g_root + QStringLiteral("/Projects");
}

bool migrateDirectory(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir()) return false;
    const QFileInfo target(to);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too.
    if (target.exists() || target.isSymLink()) {
        if (!target.isDir() || target.isSymLink()) return false;
        const QDir existing(to);
        if (!existing.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                              QDir::System))
            return false;
        if (!QDir().rmdir(to)) return false;
    }
    QDir().mkpath(target.absolutePath());
    // Fails across file systems, leaving the source where it was.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // rmdir takes only an empty folder, so a parent that still holds other data stays.
    QDir().rmdir(QFileInfo(from).absolutePath());
    return true;
}

void migrateLegacyLocations()
{
    if (!g_root.isEmpty()) return;
    for (const auto kind : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
        const QString current = QStandardPaths::writableLocation(kind);
        migrateDirectory(legacyFolderOf(current), current);
    }
}

bool revealInFinder(const QString& path, std::function<void()> unreachable)
{
    const QFileInfo info(path);
    if (!info.exists()) return false;
    return filemanager::showItem(info.absoluteFilePath(), std::move(unreachable));
}

} // namespace brevo::paths
