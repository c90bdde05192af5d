/*
 * Makes chosen SQLite databases behave as if their disk were full, and holds a test running as
 * root to the modes of files. A file layer registers itself as SQLite's default while the program
 * starts; each file it opens wraps one of the former default layer and passes calls down to it.
 * Writes and truncations first look up the name in a shared set, which refuseWrites and
 * allowWrites change under a mutex, so connections already open feel it too. FileModesApply stands
 * apart: it clears capabilities of the calling thread and later puts them back.
 */
#include "storagefaults.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <sqlite3.h>

#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brevo::test
{

namespace
{
QMutex g_mutex;
QSet<QByteArray> g_refused;
sqlite3_vfs* g_below = nullptr;
sqlite3_vfs g_vfs;

// Made absolute and encoded to bytes, to compare equal with the full path SQLite hands to
// openFile.
QByteArray key(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// The database a file of SQLite's belongs to: itself, or the one whose journal it is.
bool refused(const char* name)
{
    // SQLite opens temporary files without a name; these are never refused.
    if (!name) return false;
    QByteArray file(name);
    // The suffix is 8 characters long: "/tmp/a.db-journal" is looked up as "/tmp/a.db".
    if (file.endsWith("-journal")) file.chop(8);
    const QMutexLocker lock(&g_mutex);
    return g_refused.contains(file);
}

// Every file opens through this layer; writes to a refused database, its
// journal included, fail.
struct File {
    // Must stay first: SQLite knows only a sqlite3_file pointer, which the methods cast back to
    // File.
    sqlite3_file base;
    sqlite3_io_methods methods;
    const char* name;
    sqlite3_file* below;
};

sqlite3_file* below(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->below;
}

int fullDiskWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    if (refused(reinterpret_cast<File*>(f)->name)) return SQLITE_FULL;
    return below(f)->pMethods->xWrite(below(f), data, amount, offset);
}

int fullDiskTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (refused(reinterpret_cast<File*>(f)->name)) return SQLITE_FULL;
    return below(f)->pMethods->xTruncate(below(f), size);
}

int closeFile(sqlite3_file* f)
{
    const int result = below(f)->pMethods ? below(f)->pMethods->xClose(below(f)) : SQLITE_OK;
    sqlite3_free(below(f));
    return result;
}

// SQLite passes the outer file, but the layer below must get its own, so each forwarder swaps the
// pointer.
#define BREVO_PASS(name, signature, args)                                                         \
    int name signature { return below(f)->pMethods->name args; }
BREVO_PASS(xRead, (sqlite3_file * f, void* data, int amount, sqlite3_int64 offset),
           (below(f), data, amount, offset))
BREVO_PASS(xSync, (sqlite3_file * f, int flags), (below(f), flags))
BREVO_PASS(xFileSize, (sqlite3_file * f, sqlite3_int64* size), (below(f), size))
BREVO_PASS(xLock, (sqlite3_file * f, int level), (below(f), level))
BREVO_PASS(xUnlock, (sqlite3_file * f, int level), (below(f), level))
BREVO_PASS(xCheckReservedLock, (sqlite3_file * f, int* out), (below(f), out))
BREVO_PASS(xFileControl, (sqlite3_file * f, int op, void* arg), (below(f), op, arg))
BREVO_PASS(xSectorSize, (sqlite3_file * f), (below(f)))
BREVO_PASS(xDeviceCharacteristics, (sqlite3_file * f), (below(f)))
BREVO_PASS(xShmMap, (sqlite3_file * f, int region, int size, int extend, void volatile** out),
           (below(f), region, size, extend, out))
BREVO_PASS(xShmLock, (sqlite3_file * f, int offset, int n, int flags), (below(f), offset, n, flags))
BREVO_PASS(xShmUnmap, (sqlite3_file * f, int remove), (below(f), remove))
BREVO_PASS(xFetch, (sqlite3_file * f, sqlite3_int64 offset, int amount, void** out),
           (below(f), offset, amount, out))
BREVO_PASS(xUnfetch, (sqlite3_file * f, sqlite3_int64 offset, void* p), (below(f), offset, p))
#undef BREVO_PASS

void xShmBarrier(sqlite3_file* f)
{
    below(f)->pMethods->xShmBarrier(below(f));
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    // After a failed open SQLite calls xClose only if pMethods is set. It stays null until all is
    // ready, so the failure paths below must free what they took.
    file->base.pMethods = nullptr;
    file->name = name;
    file->below = static_cast<sqlite3_file*>(sqlite3_malloc(g_below->szOsFile));
    if (!file->below) return SQLITE_NOMEM;
    // Zeroed, so that pMethods reads as null if the open below fails before setting it.
    std::memset(file->below, 0, size_t(g_below->szOsFile));
    const int result = g_below->xOpen(g_below, name, file->below, flags, outFlags);
    if (result != SQLITE_OK || !file->below->pMethods) {
        if (file->below->pMethods) file->below->pMethods->xClose(file->below);
        sqlite3_free(file->below);
        return result;
    }
    const sqlite3_io_methods* m = file->below->pMethods;
    file->methods = *m;
    file->methods.xClose = closeFile;
    file->methods.xRead = xRead;
    file->methods.xWrite = fullDiskWrite;
    file->methods.xTruncate = fullDiskTruncate;
    file->methods.xSync = xSync;
    file->methods.xFileSize = xFileSize;
    file->methods.xLock = xLock;
    file->methods.xUnlock = xUnlock;
    file->methods.xCheckReservedLock = xCheckReservedLock;
    file->methods.xFileControl = xFileControl;
    file->methods.xSectorSize = xSectorSize;
    file->methods.xDeviceCharacteristics = xDeviceCharacteristics;
    // Optional methods stay null where the layer below has none: SQLite takes a missing xShmMap,
    // for one, to mean no shared memory for WAL.
    file->methods.xShmMap = m->xShmMap ? xShmMap : nullptr;
    file->methods.xShmLock = m->xShmLock ? xShmLock : nullptr;
    file->methods.xShmBarrier = m->xShmBarrier ? xShmBarrier : nullptr;
    file->methods.xShmUnmap = m->xShmUnmap ? xShmUnmap : nullptr;
    file->methods.xFetch = m->xFetch ? xFetch : nullptr;
    file->methods.xUnfetch = m->xUnfetch ? xUnfetch : nullptr;
    file->base.pMethods = &file->methods;
    return SQLITE_OK;
}

// Put below every connection before the first opens, as the default file layer.
void install()
{
    static const bool done = [] {
        // Looked up before registering; afterwards the default would be this layer itself, and
        // openFile would call itself without end.
        g_below = sqlite3_vfs_find(nullptr);
        g_vfs = *g_below;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "brevo-test-faults";
        // SQLite allocates this many bytes for each file it opens, so a whole File must fit.
        g_vfs.szOsFile = int(sizeof(File));
        g_vfs.xOpen = openFile;
        return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
    }();
    Q_UNUSED(done);
}

// Registered when the test program starts, so that connections opened before
// a test refuses writes go through it too.
const int g_installed = (install(), 0);

constexpr unsigned kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
} // namespace

void refuseWrites(const QString& path)
{
    install();
    const QMutexLocker lock(&g_mutex);
    g_refused.insert(key(path));
}

void allowWrites(const QString& path)
{
    const QMutexLocker lock(&g_mutex);
    g_refused.remove(key(path));
}

FileModesApply::FileModesApply()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) return;
    for (unsigned cap : kOverrides) {
        // The three capabilities have the numbers 1, 2 and 3, so data[0] holds them all; with all
        // effective, m_dropped ends as 2 + 4 + 8 = 14. A nested object finds none set and restores
        // nothing.
        const unsigned bit = 1u << cap;
        if (data[0].effective & bit) {
            // Only the effective set changes; the permitted set keeps the bit, which lets the
            // destructor raise it again.
            data[0].effective &= ~bit;
            m_dropped |= bit;
        }
    }
    if (m_dropped && !capabilities(data, true)) m_dropped = 0;
}

FileModesApply::~FileModesApply()
{
    __user_cap_data_struct data[2] = {};
    if (!m_dropped || !capabilities(data, false)) return;
    // The sets were read afresh, so other changes made meanwhile survive. This has to run on the
    // thread that ran the constructor.
    data[0].effective |= m_dropped;
    capabilities(data, true);
}

} // namespace brevo::test
