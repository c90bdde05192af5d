/*
 * Gives a SQLite connection a VFS in which the database and its journals are read from disk and
 * changed only in memory. viewOpen ties a handle to an Overlay that LookState keeps by name, so
 * handles on one name, and later opens of it, share its changes until a delete replaces the
 * record. Reads lay the written blocks over the file below, writes first fill a block from there,
 * and truncation and deletion alter only the record. Temporary files go straight to the base VFS.
 * LookVfs registers all this under a unique name.
 */
#include "detail/databaselook.h"

#include "detail/longnamevfs.h"

#include <QByteArray>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace brevo::sqlite
{

namespace look
{
// Changes are kept in blocks of this size, each read from the file below it
// when first written.
constexpr qint64 kBlock = 4096;

std::atomic<quint64> g_views{0};

// What SQLite has made of one file in the view.
struct Overlay {
    bool exists = true;
    // Whether the file below is read at all, and up to where: a truncation
    // cuts it, and what lies past it then reads as zeros.
    bool below = false;
    // It only goes down once the first open has set it, so bytes truncated away stay zeros when
    // the file grows again.
    qint64 cut = 0;
    qint64 size = 0;
    // Keyed by block number, not offset: byte 10000 lies in block 2 at 1808. A kept block has its
    // full length and holds zeros past the file's size.
    std::map<qint64, QByteArray> blocks;
};

struct ViewFile {
    // Must stay first: SQLite hands out a pointer to this member and viewOf casts it back to the
    // whole.
    sqlite3_file file;
    sqlite3_vfs* base;
    // A pointer to a shared_ptr, since SQLite provides this struct as raw memory and no
    // constructor or destructor runs on it. viewOpen makes it and viewClose deletes it.
    std::shared_ptr<Overlay>* overlay;
    sqlite3_file* real;
};

} // namespace look

using look::kBlock;
using look::Overlay;
using look::ViewFile;

struct LookState {
    sqlite3_vfs vfs{};
    // Doubles as the sign of success: null when no default VFS was found or registration failed.
    sqlite3_vfs* base = nullptr;
    std::string name;
    // By the name SQLite uses; a file deleted in the view stays, as gone.
    std::map<std::string, std::shared_ptr<Overlay>> files;
};

namespace
{
LookState* stateOf(sqlite3_vfs* vfs)
{
    return static_cast<LookState*>(vfs->pAppData);
}

ViewFile* viewOf(sqlite3_file* file)
{
    return reinterpret_cast<ViewFile*>(file);
}

// Reads what the file below holds at offset, zeros past its cut.
int readBelow(const ViewFile* view, char* to, qint64 amount, qint64 offset)
{
    const Overlay& overlay = **view->overlay;
    std::memset(to, 0, size_t(amount));
    if (!overlay.below || !view->real || offset >= overlay.cut) return SQLITE_OK;
    const qint64 reach = std::min(amount, overlay.cut - offset);
    const int rc = view->real->pMethods->xRead(view->real, to, int(reach), offset);
    return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_OK : rc;
}

// The view's bytes of [offset, offset + amount), within its size.
int readView(const ViewFile* view, char* to, qint64 amount, qint64 offset)
{
    const Overlay& overlay = **view->overlay;
    qint64 at = offset;
    const qint64 end = offset + amount;
    // Alternates between kept blocks and gaps. With only block 3 kept, a read of [0, 20480) takes
    // 0 to 12288 from below, 12288 to 16384 from memory and the rest from below.
    while (at < end) {
        const qint64 index = at / kBlock;
        const qint64 within = at - index * kBlock;
        const auto kept = overlay.blocks.find(index);
        if (kept != overlay.blocks.end()) {
            const qint64 n = std::min(kBlock - within, end - at);
            std::memcpy(to + (at - offset), kept->second.constData() + within, size_t(n));
            at += n;
            continue;
        }
        // A run of blocks never written is read from below in one go.
        const auto next = overlay.blocks.lower_bound(index);
        const qint64 runEnd =
            next == overlay.blocks.end() ? end : std::min(end, next->first * kBlock);
        if (const int rc = readBelow(view, to + (at - offset), runEnd - at, at); rc != SQLITE_OK)
            return rc;
        at = runEnd;
    }
    return SQLITE_OK;
}

int viewClose(sqlite3_file* file)
{
    ViewFile* view = viewOf(file);
    if (view->real) {
        if (view->real->pMethods) view->real->pMethods->xClose(view->real);
        sqlite3_free(view->real);
        view->real = nullptr;
    }
    delete view->overlay;
    view->overlay = nullptr;
    return SQLITE_OK;
}

int viewRead(sqlite3_file* file, void* to, int amount, sqlite3_int64 offset)
{
    const ViewFile* view = viewOf(file);
    const qint64 size = (*view->overlay)->size;
    char* bytes = static_cast<char*>(to);
    std::memset(bytes, 0, size_t(amount));
    // With a size of 6000, reading 4096 bytes at 4096 reaches 1904. An offset past the end gives a
    // negative difference, clamped to 0.
    const qint64 reach = std::clamp<qint64>(size - offset, 0, amount);
    if (const int rc = readView(view, bytes, reach, offset); rc != SQLITE_OK) return rc;
    return reach < amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int viewWrite(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset)
{
    ViewFile* view = viewOf(file);
    Overlay& overlay = **view->overlay;
    const char* bytes = static_cast<const char*>(from);
    qint64 at = offset;
    const qint64 end = offset + amount;
    while (at < end) {
        const qint64 index = at / kBlock;
        const qint64 within = at - index * kBlock;
        auto kept = overlay.blocks.find(index);
        if (kept == overlay.blocks.end()) {
            QByteArray block(kBlock, '\0');
            // A block is filled with what the view shows now, up to the old size, so a write to
            // part of it keeps the rest. One that starts at or past the end begins as zeros.
            const qint64 reach = std::clamp<qint64>(overlay.size - index * kBlock, 0, kBlock);
            if (const int rc = readView(view, block.data(), reach, index * kBlock); rc != SQLITE_OK)
                return rc;
            kept = overlay.blocks.emplace(index, block).first;
        }
        const qint64 n = std::min(kBlock - within, end - at);
        std::memcpy(kept->second.data() + within, bytes + (at - offset), size_t(n));
        at += n;
    }
    overlay.size = std::max(overlay.size, end);
    return SQLITE_OK;
}

int viewTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    Overlay& overlay = **viewOf(file)->overlay;
    if (size < overlay.size) {
        // Rounded up, so the block the new end falls inside survives. For a size of 5000 this
        // drops blocks 2 and on, and block 1 is zeroed from byte 904 below.
        overlay.blocks.erase(overlay.blocks.lower_bound((size + kBlock - 1) / kBlock),
                             overlay.blocks.end());
        const auto last = overlay.blocks.find(size / kBlock);
        if (last != overlay.blocks.end()) {
            const qint64 within = size - last->first * kBlock;
            std::memset(last->second.data() + within, 0, size_t(kBlock - within));
        }
        overlay.cut = std::min(overlay.cut, qint64(size));
    }
    overlay.size = size;
    return SQLITE_OK;
}

int viewSync(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int viewFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    *size = (*viewOf(file)->overlay)->size;
    return SQLITE_OK;
}

// The view is the connection's alone.
int viewLock(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int viewCheckReservedLock(sqlite3_file*, int* held)
{
    *held = 0;
    // No other holder is ever reported, which lets SQLite take a journal left beside the database
    // as hot and roll it back, within the view.
    return SQLITE_OK;
}

int viewFileControl(sqlite3_file*, int, void*)
{
    return SQLITE_NOTFOUND;
}

int viewSectorSize(sqlite3_file* file)
{
    const ViewFile* view = viewOf(file);
    return view->real ? view->real->pMethods->xSectorSize(view->real) : 4096;
}

int viewDeviceCharacteristics(sqlite3_file* file)
{
    const ViewFile* view = viewOf(file);
    return view->real ? view->real->pMethods->xDeviceCharacteristics(view->real) : 0;
}

// No shared memory: the connection keeps its log's index on the heap, in
// exclusive locking mode.
const sqlite3_io_methods kMethods = {
    1,
    viewClose,
    viewRead,
    viewWrite,
    viewTruncate,
    viewSync,
    viewFileSize,
    viewLock,
    viewLock,
    viewCheckReservedLock,
    viewFileControl,
    viewSectorSize,
    viewDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Opens the file below for reading only; its size, or a failure.
int openBelow(ViewFile* view, const char* name, int flags, qint64* size)
{
    sqlite3_vfs* base = view->base;
    // A pipe would hold the open for ever, and a folder or device is no file.
    struct stat found;
    if (::stat(name, &found) == 0 && !S_ISREG(found.st_mode)) return SQLITE_CANTOPEN;
    view->real = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
    if (!view->real) return SQLITE_NOMEM;
    std::memset(view->real, 0, size_t(base->szOsFile));
    // Without these flags taken off, the base could create the file or delete it on close.
    const int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                    SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE)) |
                         SQLITE_OPEN_READONLY;
    int opened = 0;
    int rc = base->xOpen(base, name, view->real, readOnly, &opened);
    sqlite3_int64 bytes = 0;
    if (rc == SQLITE_OK) rc = view->real->pMethods->xFileSize(view->real, &bytes);
    if (rc != SQLITE_OK) {
        if (view->real->pMethods) view->real->pMethods->xClose(view->real);
        sqlite3_free(view->real);
        view->real = nullptr;
        return rc;
    }
    *size = bytes;
    return SQLITE_OK;
}

int viewOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    LookState* state = stateOf(vfs);
    // Files of the connection's own, never beside the database, are real.
    const int own = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB |
                    SQLITE_OPEN_SUBJOURNAL;
    // The base opens these in the same memory and sets its own methods, so the view's file methods
    // never get such a handle.
    if (!name || (flags & own)) return state->base->xOpen(state->base, name, file, flags, outFlags);

    ViewFile* view = viewOf(file);
    std::memset(view, 0, sizeof(ViewFile));
    view->base = state->base;
    std::shared_ptr<Overlay>& overlay = state->files[name];
    qint64 size = 0;
    if (!overlay) {
        overlay = std::make_shared<Overlay>();
        int present = 0;
        state->base->xAccess(state->base, name, SQLITE_ACCESS_EXISTS, &present);
        if (present) {
            if (const int rc = openBelow(view, name, flags, &size); rc != SQLITE_OK) {
                // Left in the map, the fresh Overlay would pass for an existing empty file at the
                // next open.
                state->files.erase(name);
                return rc;
            }
            overlay->below = true;
            overlay->cut = overlay->size = size;
        } else {
            overlay->exists = false;
        }
    } else if (overlay->below && overlay->exists) {
        // The contents stay as the overlay has them, and the size read now is ignored. Only a
        // handle for the unwritten blocks is needed.
        if (const int rc = openBelow(view, name, flags, &size); rc != SQLITE_OK) return rc;
    }
    if (!overlay->exists) {
        if (!(flags & SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
        *overlay = Overlay{};
    }
    view->overlay = new std::shared_ptr<Overlay>(overlay);
    // Set last: SQLite closes a handle only if this is non-null, so the failures above have
    // already released what they took.
    file->pMethods = &kMethods;
    // Reports the flags asked for, though the file below is open read-only, so the connection
    // believes it can write.
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
}

int viewDelete(sqlite3_vfs* vfs, const char* name, int)
{
    // A file still open keeps what it held, as it does on disk.
    auto gone = std::make_shared<Overlay>();
    gone->exists = false;
    // Replaces the map's pointer rather than clearing the old Overlay, which open handles still
    // share. The disk is not touched, and a name never opened becomes gone too.
    stateOf(vfs)->files[name] = std::move(gone);
    return SQLITE_OK;
}

int viewAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    LookState* state = stateOf(vfs);
    const auto known = state->files.find(name);
    if (known == state->files.end()) return state->base->xAccess(state->base, name, flags, result);
    *result = known->second->exists ? 1 : 0;
    return SQLITE_OK;
}

int viewFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    sqlite3_vfs* base = stateOf(vfs)->base;
    return base->xFullPathname(base, name, size, out);
}
} // namespace

LookVfs::LookVfs() : m_state(std::make_unique<LookState>())
{
    useLongNameFiles();
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base) return;
    m_state->base = base;
    m_state->name = "brevo-look-" + std::to_string(++look::g_views);
    sqlite3_vfs& vfs = m_state->vfs;
    vfs = *base;
    // Version 3 adds the system call hooks, cleared below; at 2 SQLite does not look at them.
    vfs.iVersion = std::min(base->iVersion, 2);
    // SQLite allocates one size for every file, and a handle may hold a ViewFile or the base's
    // own.
    vfs.szOsFile = std::max(int(sizeof(ViewFile)), base->szOsFile);
    vfs.pNext = nullptr;
    vfs.zName = m_state->name.c_str();
    vfs.pAppData = m_state.get();
    vfs.xOpen = viewOpen;
    vfs.xDelete = viewDelete;
    vfs.xAccess = viewAccess;
    vfs.xFullPathname = viewFullPathname;
    vfs.xSetSystemCall = nullptr;
    vfs.xGetSystemCall = nullptr;
    vfs.xNextSystemCall = nullptr;
    // The 0 keeps it from becoming the default, so only a connection that names it uses it.
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) m_state->base = nullptr;
}

LookVfs::~LookVfs()
{
    if (m_state->base) sqlite3_vfs_unregister(&m_state->vfs);
}

QString LookVfs::name() const
{
    return m_state->base ? QString::fromStdString(m_state->name) : QString();
}

} // namespace brevo::sqlite
