#include "detail/longnamevfs.h"

#include "filenames.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace brevo::sqlite
{

namespace
{

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_vfs;

// SQLite keeps a file's name for as long as the file is open, so each short
// name lives as long as the program; there are a few per long-named project.
std::mutex g_namesMutex;
std::unordered_set<std::string> g_names;

// Names of any length fit most disks up to here, so shorter ones are passed
// on without asking the disk.
constexpr size_t kSafeNameBytes = 128;

const char* fitted(const char* path)
{
    if (!path) return path;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const size_t bytes = std::strlen(name);
    if (bytes <= kSafeNameBytes) return path;
    const std::string folder(path, size_t(name - path));
    if (qsizetype(bytes) <= files::nameLimit(QFile::decodeName(folder.c_str()))) return path;
    // No "-" after the last dot: the system's file layer reads a name with one
    // as "<database>-<kind>" and looks for that database.
    std::string shortName =
        folder + "." +
        QCryptographicHash::hash(QByteArray(name, qsizetype(bytes)), QCryptographicHash::Sha1)
            .toHex()
            .left(32)
            .toStdString() +
        ".journal";
    // SQLite reads names as ending in two zero bytes.
    shortName.push_back('\0');
    const std::lock_guard<std::mutex> lock(g_namesMutex);
    return g_names.insert(std::move(shortName)).first->c_str();
}

int openFile(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* outFlags)
{
    // The database itself keeps the name it was given.
    const bool database =
        flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB);
    const char* name = database ? path : fitted(path);
    // A journal that is a pipe would hold the connection for ever, and one
    // that is a folder or a device is no journal.
    struct stat found;
    if (!database && name && ::stat(name, &found) == 0 && !S_ISREG(found.st_mode))
        return SQLITE_CANTOPEN;
    return g_system->xOpen(g_system, name, file, flags, outFlags);
}

int deleteFile(sqlite3_vfs*, const char* path, int syncFolder)
{
    return g_system->xDelete(g_system, fitted(path), syncFolder);
}

int accessFile(sqlite3_vfs*, const char* path, int flags, int* result)
{
    return g_system->xAccess(g_system, fitted(path), flags, result);
}

} // namespace

QString fileBeside(const QString& database, const QString& kind)
{
    return QFile::decodeName(fitted(QFile::encodeName(database + kind).constData()));
}

QString fullPath(const QString& database)
{
    useLongNameFiles();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs) {
        QByteArray full(vfs->mxPathname + 1, '\0');
        // A path through a link is told apart by an extended code of success.
        if ((vfs->xFullPathname(vfs, database.toUtf8().constData(), int(full.size()), full.data()) &
             0xff) == SQLITE_OK)
            return QString::fromUtf8(full.constData());
    }
    return database;
}

void useLongNameFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find(nullptr);
        if (!g_system) return;
        g_vfs = *g_system;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "brevo-long-names";
        g_vfs.xOpen = openFile;
        g_vfs.xDelete = deleteFile;
        g_vfs.xAccess = accessFile;
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

} // namespace brevo::sqlite
