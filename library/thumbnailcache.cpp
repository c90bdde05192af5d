#include "thumbnailcache.h"

#include "developsettings.h"
#include "fileverdicts.h"
#include "filewrites.h"
#include "photoload.h"
#include "render.h"
#include "retouches.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace brevo
{

namespace
{
QByteArray sha1Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// An empty file beside where the entry would be says that the photograph
// gave no thumbnail: it is not decoded again while it keeps its size and
// time, which name the entry.
QString failureMark(const QString& entry)
{
    return entry.chopped(4) + QStringLiteral(".failed");
}

// What a failure mark holds at most, and what one without a reason says.
constexpr qint64 kMostReasonBytes = 1024;
const QString kUndecodedReason = QStringLiteral("The image could not be decoded.");

// An entry is a small JPEG: one far larger is none the cache wrote.
constexpr qint64 kMostEntryBytes = qint64(16) << 20;

// The bytes of a regular file of at most `most` bytes; nothing for anything
// else at the path: a pipe would hold the read for ever, a link to a device
// would never end.
std::optional<QByteArray> regularFileBytes(const QString& path, qint64 most)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat info {
    };
    std::optional<QByteArray> bytes;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= most) {
        QFile file;
        if (file.open(descriptor, QIODevice::ReadOnly)) bytes = file.read(most);
    }
    ::close(descriptor);
    return bytes;
}

// Whether a process of that id still runs: a part it writes is not left over.
bool running(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// An empty path is the working folder and "/" or "/home" hold far more than
// a cache; clearing such a root would delete what is not ours.
bool safeToClear(const QString& root)
{
    if (root.trimmed().isEmpty()) return false;
    const QString absolute = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    return absolute.count(QLatin1Char('/')) >= 2;
}
} // namespace

ThumbnailCache::ThumbnailCache(const QString& root) : m_root(root)
{
    if (!root.isEmpty()) QDir().mkpath(root);
}

QString ThumbnailCache::entryPath(const QString& path, int edge, const QByteArray& recipe) const
{
    return entryFor(QFileInfo(path), edge, recipe);
}

QString ThumbnailCache::entryFor(const QFileInfo& info, int edge, const QByteArray& recipe) const
{
    // A copy written over the file that keeps its size and time is another
    // file: its identity names the entry too.
    const photo::FileIdentity file = photo::fileIdentity(info.absoluteFilePath());
    QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(info.absoluteFilePath())
                      .arg(info.size())
                      .arg(info.lastModified().toMSecsSinceEpoch())
                      .arg(edge)
                      .arg(file.device)
                      .arg(file.inode)
                      .arg(file.changedNs);
    if (!recipe.isEmpty()) key += QLatin1Char('|') + QString::fromLatin1(sha1Hex(recipe));
    const QString digest = QString::fromLatin1(sha1Hex(key.toUtf8()));
    return m_root + QLatin1Char('/') + digest.left(2) + QLatin1Char('/') + digest +
           QStringLiteral(".jpg");
}

int ThumbnailCache::loadSide(int edge, const DevelopSettings& settings)
{
    const double m = std::min(settings.crop.rect.width(), settings.crop.rect.height());
    const double f = std::clamp(m, 0.2, 1.0);
    return std::min(static_cast<int>(edge / f), 4095) + 1;
}

Result<QImage> ThumbnailCache::made(const QString& path, int edge, const QByteArray& recipe)
{
    bool ok = false;
    const DevelopSettings settings = DevelopSettings::fromBytes(recipe, &ok);
    if (!ok || settings.isDefault()) return photo::preview(path, edge);
    // A tight crop of a large picture would ask for a source of 4096 × 4096:
    // its pixels are held to what keeps one thumbnail well under 300 MB.
    const Result<ImageBuffer> source =
        photo::load(path, loadSide(edge, settings), photo::kMostThumbnailSourcePixels);
    if (!source.ok()) return Result<QImage>::failure(source.status.message);
    try {
        // The fills are made at the photograph's own size, as the editor and
        // the exports show them; a photograph that cannot be read whole is
        // healed at the size loaded.
        const std::shared_ptr<const heal::Retouch> retouch =
            settings.heal.isEmpty() ? nullptr : heal::sharedRetouch(path, settings.heal);
        return Result<QImage>::success(
            develop::render(*source.value, settings, edge, retouch.get()).toImage(false));
    } catch (const std::bad_alloc&) {
        return Result<QImage>::failure(photo::kNoMemory);
    }
}

QImage ThumbnailCache::render(const QString& path, int edge, const QByteArray& recipe)
{
    Result<QImage> image = made(path, edge, recipe);
    return image.ok() ? std::move(*image.value) : QImage();
}

QImage ThumbnailCache::readEntry(const QString& entry, int edge)
{
    std::optional<QByteArray> bytes = regularFileBytes(entry, kMostEntryBytes);
    if (!bytes) return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // One larger than its edge is none the cache made: it is made again
    // rather than decoded whole.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > edge || size.height() > edge) return {};
    return reader.read();
}

QImage ThumbnailCache::stored(const QString& path, int edge, const QByteArray& recipe) const
{
    const QFileInfo info(path);
    return info.isFile() ? readEntry(entryFor(info, edge, recipe), edge) : QImage();
}

QString ThumbnailCache::failure(const QString& path, int edge, const QByteArray& recipe) const
{
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    const std::optional<QByteArray> mark =
        regularFileBytes(failureMark(entryFor(info, edge, recipe)), kMostReasonBytes);
    if (!mark) return {};
    // A mark from before reasons were kept says only that it failed.
    const QString reason = QString::fromUtf8(*mark).trimmed();
    return reason.isEmpty() ? kUndecodedReason : reason;
}

QImage ThumbnailCache::thumbnail(const QString& path, int edge, const QByteArray& recipe) const
{
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    const QString entry = entryFor(info, edge, recipe);
    if (const QImage stored = readEntry(entry, edge); !stored.isNull()) return stored;
    const QString failed = failureMark(entry);
    if (regularFileBytes(failed, kMostReasonBytes)) return {};

    const Result<QImage> made = ThumbnailCache::made(path, edge, recipe);
    if (!made.ok() || made.value->isNull()) {
        // Memory that ran short may be there later: only a file that does
        // not decode is remembered so.
        if (!photo::lackedMemory(made.status)) store(failed, made.status.message.toUtf8());
        return {};
    }
    const QImage& image = *made.value;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(88);
        if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32)
                                                  : image))
            bytes.clear();
    }
    if (!bytes.isEmpty()) store(entry, bytes);
    return image;
}

void ThumbnailCache::store(const QString& entry, const QByteArray& bytes)
{
    // An entry or a failure mark: a reader meets the old or the new, never a part, and an entry
    // a crash left empty reads as none and is made again.
    files::writeEntryWhole(entry, {bytes});
}

qint64 ThumbnailCache::diskUsageBytes() const
{
    if (m_root.isEmpty()) return 0;
    qint64 total = 0;
    QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink()) total += info.size();
    }
    return total;
}

void ThumbnailCache::removeLeftoverParts() const
{
    if (!safeToClear(m_root)) return;
    // Parts are named <entry>.<pid>-<n>.part, by the process that writes them.
    static const QRegularExpression kPart(QStringLiteral("\\.(\\d+)-\\d+\\.part$"));
    QDirIterator it(m_root, {QStringLiteral("*.part")}, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString part = it.next();
        const QRegularExpressionMatch match = kPart.match(part);
        if (match.hasMatch() && !running(match.captured(1).toLongLong())) QFile::remove(part);
    }
}

void ThumbnailCache::clear() const
{
    if (!safeToClear(m_root)) return;
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is not ours to empty; removeRecursively itself
        // never follows links below the folder it starts from.
        if (entry.isSymLink()) continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

} // namespace brevo
