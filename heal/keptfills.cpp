// Retouches kept on disk. An entry is one file: a fixed header, the strokes
// it was made by, the tile table, the differences and the retouched pixels,
// and a checksum of all of it after the header.
#include "keptfills.h"

#include "developsettings.h"
#include "filewrites.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo::heal
{

namespace
{

// Raised whenever the layout or what a retouch means changes: entries of
// another version are made again.
constexpr quint32 kVersion = 2;
// All eight bytes are compared, the closing zero included, so a file of another kind is refused
// before its counts are looked at.
constexpr char kMagic[8] = {'B', 'R', 'V', 'F', 'I', 'L', 'L', '\0'};
// Stored as a plain number in the machine's own order: a machine of the other order reads it back
// as 0x04030201, and headerFits refuses the entry rather than take its counts and floats
// byte-swapped.
constexpr quint32 kByteOrder = 0x01020304;
constexpr qint64 kMostEntryBytes = qint64(256) << 20;
constexpr qint64 kFolderBytes = qint64(1) << 30;
constexpr int kFolderEntries = 4000;
constexpr int kMostSide = 1 << 16;
// Three floats a pixel over one square tile: the unit in which deltas and pixels are counted.
constexpr size_t kTileFloats = size_t(Retouch::kTile) * Retouch::kTile * 3;

// Written and read as raw memory, so the order and types of the fields are the file's layout: a
// change here needs a new kVersion. The checksum does not cover these fields; headerFits checks
// the counts, and readEntry holds made to the number of strokes.
struct Header {
    char magic[8];
    quint32 byteOrder;
    quint32 version;
    qint32 width, height;
    quint64 strokeBytes, tiles, deltas, pixels;
    quint64 made;      // how many of the strokes the tiles hold
    char checksum[20]; // SHA-1 of everything after the header
};

// Guarded by folderLock.
std::mutex folderLock;
// Empty means that nothing is read from disk or written to it.
QString folder;

// Hands out a copy, so that the slow disk work runs without the lock and a call keeps one root
// from start to end, even if keepFillsIn changes the folder meanwhile.
QString currentFolder()
{
    std::lock_guard<std::mutex> lock(folderLock);
    return folder;
}

size_t tilesAlong(int side)
{
    // Rounds up: a side one pixel longer than a whole number of tiles takes one more tile.
    return size_t((side + Retouch::kTile - 1) / Retouch::kTile);
}

// The strokes as the recipe stores them: a recipe read back from a project
// gives its points to the last bit of its text, which the editor's own may
// differ from in the last bit of a double, and both are the same strokes.
QByteArray strokeBytes(const QList<HealStroke>& strokes)
{
    // Everything but the strokes stays at its default, so a recipe's other edits do not change an
    // entry's name.
    DevelopSettings recipe;
    recipe.heal = strokes;
    return recipe.toBytes();
}

// The name is a digest of the version, the path, the file's identity and the strokes. A photograph
// written anew gets another name, and its old entry stays until trim reaches it. The digest's
// first two characters name a subfolder: one starting with 3f lies in root/3f/.
QString entryPath(const QString& root, const QString& file, const photo::FileIdentity& identity,
                  const QByteArray& strokes)
{
    const QString key =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
            .arg(kVersion)
            .arg(file)
            .arg(identity.device)
            .arg(identity.inode)
            .arg(identity.size)
            .arg(identity.modifiedNs)
            .arg(identity.changedNs)
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(strokes, QCryptographicHash::Sha1).toHex()));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    return root + QLatin1Char('/') + digest.left(2) + QLatin1Char('/') + digest +
           QStringLiteral(".fill");
}

// One read may give fewer bytes than asked for, so it goes on until all are there. A signal's
// interruption is tried again; the file's end before the last byte counts as failure.
bool readExactly(int fd, void* into, size_t bytes)
{
    auto* at = static_cast<char*>(into);
    while (bytes > 0) {
        const ssize_t got = ::read(fd, at, bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        bytes -= size_t(got);
    }
    return true;
}

// The caller sizes the vector first, as its size says how much to read. The bytes join the
// checksum in the order of reading, which must be the order writeEntry adds them in.
template <typename T> bool readArray(int fd, std::vector<T>& into, QCryptographicHash& sum)
{
    if (!readExactly(fd, into.data(), into.size() * sizeof(T))) return false;
    sum.addData(QByteArrayView(reinterpret_cast<const char*>(into.data()),
                               qsizetype(into.size() * sizeof(T))));
    return true;
}

// The header's counts agree with each other and with the file's size.
bool headerFits(const Header& h, qint64 fileBytes)
{
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.byteOrder != kByteOrder ||
        h.version != kVersion || h.width < 1 || h.height < 1 || h.width > kMostSide ||
        h.height > kMostSide)
        return false;
    // Unsigned, so fileBytes must be at least a header's size or this wraps to a huge number.
    // readEntry checks that beforehand, and writeEntry's total includes the header.
    const quint64 room = quint64(fileBytes) - sizeof(Header);
    // The counts are held to room before they are multiplied and added below, so that a huge count
    // cannot wrap the sum round to a match.
    if (h.strokeBytes > room || h.tiles != tilesAlong(h.width) * tilesAlong(h.height) ||
        h.deltas % kTileFloats != 0 || h.pixels != h.deltas || h.deltas > room)
        return false;
    // Equality, not a bound: a file cut short and one with bytes left over at its end are both
    // refused.
    return h.strokeBytes + h.tiles * sizeof(int) + (h.deltas + h.pixels) * sizeof(float) == room;
}

// Checks what a matching checksum does not tell. A tile's number must be -1 or index a block
// within deltas: with three blocks, -1 to 2 pass and 3 is refused. NaN and infinity are refused
// too.
bool valuesFit(const Retouch& r)
{
    const auto tileCount = qint64(r.deltas.size() / kTileFloats);
    for (const int t : r.tiles)
        if (t < -1 || t >= tileCount) return false;
    const auto finite = [](float v) { return std::isfinite(v); };
    return std::all_of(r.deltas.begin(), r.deltas.end(), finite) &&
           std::all_of(r.pixels.begin(), r.pixels.end(), finite);
}

// Goes from the cheap checks to the costly: the file's kind and size, the header, the strokes, and
// then the large arrays. Any mismatch gives null, which callers take as no entry kept.
std::shared_ptr<const Retouch> readEntry(const QString& entry, const QByteArray& strokes,
                                         const QList<HealStroke>& asked)
{
    const QByteArray name = QFile::encodeName(entry);
    struct stat link {
    };
    if (::lstat(name.constData(), &link) != 0 || !S_ISREG(link.st_mode) ||
        link.st_size < qint64(sizeof(Header)) || link.st_size > kMostEntryBytes)
        return {};
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    // Closes the file on every way out, also when a resize below throws for want of memory and
    // keptFill catches it.
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    // What was looked at is what is read.
    struct stat opened {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != link.st_ino ||
        opened.st_size != link.st_size)
        return {};
    Header header{};
    if (!readExactly(fd, &header, sizeof header) || !headerFits(header, opened.st_size) ||
        header.strokeBytes != quint64(strokes.size()))
        return {};
    QCryptographicHash sum(QCryptographicHash::Sha1);
    QByteArray keptStrokes(qsizetype(header.strokeBytes), Qt::Uninitialized);
    // Compared byte for byte, so the digest in the name is not relied on alone.
    if (!readExactly(fd, keptStrokes.data(), size_t(keptStrokes.size())) || keptStrokes != strokes)
        return {};
    sum.addData(keptStrokes);
    auto r = std::make_shared<Retouch>();
    r->width = header.width;
    r->height = header.height;
    r->strokes = asked;
    if (header.made > quint64(asked.size())) return {};
    r->made = qsizetype(header.made);
    // headerFits has tied these counts to the file's real size, so a damaged header cannot ask for
    // more memory than an entry within kMostEntryBytes holds.
    r->tiles.resize(header.tiles);
    r->deltas.resize(header.deltas);
    r->pixels.resize(header.pixels);
    if (!readArray(fd, r->tiles, sum) || !readArray(fd, r->deltas, sum) ||
        !readArray(fd, r->pixels, sum))
        return {};
    const QByteArray checksum = sum.result();
    if (checksum.size() != qsizetype(sizeof header.checksum) ||
        std::memcmp(checksum.constData(), header.checksum, sizeof header.checksum) != 0 ||
        !valuesFit(*r))
        return {};
    // Used now: the last to go when the folder is trimmed.
    ::futimens(fd, nullptr);
    return r;
}

// A view, not a copy: the vector must outlive it and keep its size.
template <typename T> QByteArrayView bytesOf(const std::vector<T>& values)
{
    return {reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(T))};
}

bool writeEntry(const QString& entry, const QByteArray& strokes, const Retouch& r)
{
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.byteOrder = kByteOrder;
    header.version = kVersion;
    header.width = r.width;
    header.height = r.height;
    header.strokeBytes = quint64(strokes.size());
    header.tiles = r.tiles.size();
    header.deltas = r.deltas.size();
    header.pixels = r.pixels.size();
    header.made = quint64(r.made);
    const qint64 total = qint64(sizeof header) + strokes.size() +
                         qint64(r.tiles.size() * sizeof(int)) +
                         qint64((r.deltas.size() + r.pixels.size()) * sizeof(float));
    // The reader's own test, so that an entry which readEntry would refuse for its counts or size
    // is not written at all.
    if (!headerFits(header, total) || total > kMostEntryBytes) return false;
    QCryptographicHash sum(QCryptographicHash::Sha1);
    sum.addData(strokes);
    sum.addData(bytesOf(r.tiles));
    sum.addData(bytesOf(r.deltas));
    sum.addData(bytesOf(r.pixels));
    const QByteArray checksum = sum.result();
    std::memcpy(header.checksum, checksum.constData(), sizeof header.checksum);

    // A reader meets the old entry or the new, never a part.
    return files::writeEntryWhole(
        entry, {{reinterpret_cast<const char*>(&header), qsizetype(sizeof header)},
                strokes,
                bytesOf(r.tiles),
                bytesOf(r.deltas),
                bytesOf(r.pixels)});
}

// One entry as trim weighs it. used is the file's modification time, which readEntry sets to now
// on each successful read.
struct Found {
    QString path;
    qint64 bytes;
    QDateTime used;
};

// Lists the entries under root and, on the way, removes stale part files, so asking for the size
// with keptFillBytes cleans up too. Links are left out: neither counted nor trimmed.
std::vector<Found> entriesIn(const QString& root)
{
    std::vector<Found> found;
    QDirIterator it(root, {QStringLiteral("*.fill")}, QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink()) found.push_back({info.filePath(), info.size(), info.lastModified()});
    }
    // A part a crash left behind is no one's write after a day.
    QDirIterator parts(root, {QStringLiteral("*.part")}, QDir::Files | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    while (parts.hasNext()) {
        parts.next();
        if (parts.fileInfo().lastModified() < dayAgo) QFile::remove(parts.filePath());
    }
    return found;
}

void trim(const QString& root)
{
    std::vector<Found> found = entriesIn(root);
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.used > b.used; });
    // Runs from the newest entry to the oldest. Removed entries stay in the sum, so once it passes
    // the bound all older ones go too: of five entries of 256 MiB, four make exactly 1 GiB and
    // stay, and the fifth goes.
    qint64 bytes = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        bytes += found[i].bytes;
        if (bytes > kFolderBytes || i >= size_t(kFolderEntries)) QFile::remove(found[i].path);
    }
}

// "/" or a home folder hold far more than the fills: never emptied.
bool safeToClear(const QString& root)
{
    // An empty path would stand for the working directory.
    if (root.trimmed().isEmpty()) return false;
    return QDir::cleanPath(QFileInfo(root).absoluteFilePath()).count(QLatin1Char('/')) >= 2;
}

} // namespace

// Entries in the former folder are neither moved nor removed.
void keepFillsIn(const QString& where)
{
    std::lock_guard<std::mutex> lock(folderLock);
    folder = where;
}

QString keptFillsFolder()
{
    return currentFolder();
}

std::shared_ptr<const Retouch> keptFill(const QString& file, const photo::FileIdentity& identity,
                                        const QList<HealStroke>& strokes)
{
    const QString root = currentFolder();
    if (root.isEmpty() || !identity.valid() || strokes.isEmpty()) return {};
    const QByteArray bytes = strokeBytes(strokes);
    try {
        return readEntry(entryPath(root, file, identity, bytes), bytes, strokes);
    } catch (const std::bad_alloc&) {
        // A kept entry too large for the memory left is made as if absent.
        return {};
    }
}

std::shared_ptr<const Retouch> keptBeginning(const QString& file,
                                             const photo::FileIdentity& identity,
                                             const QList<HealStroke>& strokes, qsizetype shorter)
{
    // Longest first, one stroke fewer each time: with five strokes and shorter 2, it tries the
    // first four, then the first three. Each try encodes the strokes and looks on disk again.
    for (qsizetype count = strokes.size() - 1; count > std::max<qsizetype>(shorter, 0); --count)
        if (auto kept = keptFill(file, identity, strokes.first(count))) return kept;
    return {};
}

void keepFill(const QString& file, const photo::FileIdentity& identity, const Retouch& retouch)
{
    const QString root = currentFolder();
    if (root.isEmpty() || !identity.valid() || retouch.strokes.isEmpty()) return;
    const QByteArray bytes = strokeBytes(retouch.strokes);
    // Trimmed after a successful write only, as nothing else makes the folder grow.
    if (writeEntry(entryPath(root, file, identity, bytes), bytes, retouch)) trim(root);
}

void clearKeptFills()
{
    const QString root = currentFolder();
    if (!safeToClear(root)) return;
    // entryPath puts entries in subfolders, so these are removed whole, with whatever they hold;
    // files directly in root stay.
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is not ours to empty.
        if (entry.isSymLink()) continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

std::int64_t keptFillBytes()
{
    const QString root = currentFolder();
    if (root.isEmpty()) return 0;
    qint64 total = 0;
    for (const Found& f : entriesIn(root))
        total += f.bytes;
    return total;
}

} // namespace brevo::heal
