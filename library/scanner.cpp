#include "detail/scanner.h"

#include "filecopy.h"
#include "formats.h"
#include "imagefacts.h"
#include "librawfile.h"
#include "photoload.h"
#include "rawfile.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace brevo::scanner
{

namespace
{
bool cancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool inManagedFolder(const QString& folder)
{
    return folder.contains(QLatin1String(".assets/")) || folder.endsWith(QLatin1String(".assets"));
}

struct Collector {
    Expansion result;
    QSet<QString> taken;

    void offer(const QFileInfo& file)
    {
        // A link to a pipe, socket or device would block the copy or the
        // probe that opens it; only regular files are photographs.
        if (!file.isFile()) return;
        if (file.fileName().startsWith(QLatin1Char('.'))) return;
        if (!formats::kindForExtension(file.suffix())) {
            ++result.unsupported;
            return;
        }
        const QString path = file.absoluteFilePath();
        if (taken.contains(path)) return;
        taken.insert(path);
        result.files.append(path);
    }

    // The photo files of folder whose names are not text in the file names'
    // encoding: a listing of the folder passes them over, as the name it
    // would give opens nothing.
    void offerUnspelled(const QString& folder)
    {
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir) return;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray raw(entry->d_name);
            if (raw.startsWith('.')) continue;
            const QString name = QFile::decodeName(raw);
            if (QFile::encodeName(name) == raw) continue;
            struct stat info;
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            if (!formats::kindForExtension(QFileInfo(name).suffix()))
                ++result.unsupported;
            else
                result.unspelled.append(name);
        }
        ::closedir(dir);
    }
};

// A photograph beyond the pixel budget could be neither shown nor exported.
Result<PhotoAsset> tooLarge(const QString& name, QSize size)
{
    return Result<PhotoAsset>::failure(
        QStringLiteral("%1: %2").arg(name, formats::tooLargeReason(size)));
}

// The size the facts give, turned as displayed; invalid when they give none.
QSize orientedFactsSize(const platform::ImageFacts& facts)
{
    if (!facts.valid || facts.width <= 0 || facts.height <= 0) return {};
    return facts.metadata.orientation >= 5 ? QSize(facts.height, facts.width)
                                           : QSize(facts.width, facts.height);
}
} // namespace

Expansion expandPaths(const QStringList& paths, const std::atomic_bool* cancel)
{
    Collector collector;
    for (const QString& path : paths) {
        if (cancelled(cancel)) break;
        const QFileInfo info(path);
        if (!info.exists()) continue;
        if (info.isFile()) {
            collector.offer(info);
            continue;
        }
        QDirIterator it(info.absoluteFilePath(), QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (!cancelled(cancel) && it.hasNext()) {
            it.next();
            const QFileInfo entry = it.fileInfo();
            if (inManagedFolder(entry.absolutePath())) continue;
            collector.offer(entry);
        }
        // The folders that walk went through, for the names it passed over.
        if (!inManagedFolder(info.absoluteFilePath()))
            collector.offerUnspelled(info.absoluteFilePath());
        QDirIterator folders(info.absoluteFilePath(), QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (!cancelled(cancel) && folders.hasNext()) {
            folders.next();
            const QFileInfo folder = folders.fileInfo();
            if (folder.isSymLink() || inManagedFolder(folder.absoluteFilePath())) continue;
            collector.offerUnspelled(folder.absoluteFilePath());
        }
    }

    // Qt's collator compares plain code points in the C locale, where
    // IMG_10 would come before IMG_2.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList& files = collector.result.files;
    std::sort(files.begin(), files.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return std::move(collector.result);
}

Result<PhotoAsset> probe(const QString& path)
{
    const QFileInfo info(path);
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    if (!info.exists())
        return Result<PhotoAsset>::failure(QStringLiteral("%1: file not found").arg(name));
    // Opened, a pipe would never answer and a device never end.
    if (!info.isFile())
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a photograph file (a folder, pipe or device)").arg(name));
    const std::optional<PhotoKind> kind = formats::kindForExtension(info.suffix());
    if (!kind)
        return Result<PhotoAsset>::failure(QStringLiteral("%1: unsupported format").arg(name));

    PhotoAsset photo;
    photo.id = newId();
    photo.sourcePath = info.absoluteFilePath();
    photo.storageMode = StorageMode::Referenced;
    photo.fileName = info.fileName();
    photo.format = info.suffix().toLower();
    photo.kind = *kind;
    photo.fileSize = info.size();
    photo.fileMtime = info.lastModified().toUTC();
    photo.importedAt = nowUtc();
    photo.sortIndex = 0;

    const platform::ImageFacts facts = platform::readImageFacts(photo.sourcePath);
    photo.hasMetadata = true;
    if (facts.valid) photo.metadata = facts.metadata;
    const QSize factsSize = orientedFactsSize(facts);

    if (*kind == PhotoKind::Raw) {
        // The facts come through LibRaw for every RAW file; when it cannot
        // open the file, the photograph could never be shown.
        if (!facts.valid) {
            int code = 0;
            librawfile::open(photo.sourcePath, &code);
            return Result<PhotoAsset>::failure(QStringLiteral("%1: not a readable image (%2)")
                                                   .arg(name, librawfile::errorText(code)));
        }
        if (!formats::withinPixelBudget(factsSize)) return tooLarge(name, factsSize);
        // As for a TIFF below: data that cannot be what the header declares
        // would pass until its first thumbnail or load.
        if (const QString refusal = raw::dataRefusal(photo.sourcePath); !refusal.isEmpty())
            return Result<PhotoAsset>::failure(
                QStringLiteral("%1: not a readable image (%2)").arg(name, refusal));
        photo.width = std::max(0, factsSize.width());
        photo.height = std::max(0, factsSize.height());
        return Result<PhotoAsset>::success(std::move(photo));
    }

    QFile file(photo.sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a readable image (%2)").arg(name, file.errorString()));
    QImageReader reader(&file);
    if (!reader.canRead())
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a readable image (%2)").arg(name, reader.errorString()));
    QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0)
        size = factsSize;
    else if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (size.width() <= 0 || size.height() <= 0) {
        // A reader that cannot give the size a picture decodes to has the
        // file check's reason for it, a HEIC grid of tiles it lacks, say.
        const QString refusal = photo::fileRefusal(photo.sourcePath);
        return Result<PhotoAsset>::failure(
            refusal.isEmpty() ? QStringLiteral("%1: not a readable image").arg(name)
                              : QStringLiteral("%1: not a readable image (%2)").arg(name, refusal));
    }
    if (!formats::withinPixelBudget(size)) return tooLarge(name, size);
    // What the file check calls unreadable is not imported: a file cut short,
    // a compressed strip of garbage, rows a BMP does not hold or a header
    // forged far beyond the data would pass for a picture until its first
    // thumbnail spent the whole size it declares.
    if (const QString refusal = photo::fileRefusal(photo.sourcePath); !refusal.isEmpty())
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a readable image (%2)").arg(name, refusal));
    photo.width = size.width();
    photo.height = size.height();
    return Result<PhotoAsset>::success(std::move(photo));
}

Result<QString> copyIntoManaged(const QString& source, const QString& managedDir, bool* created,
                                files::MadeFiles* listing)
{
    if (created) *created = false;
    if (!QDir().mkpath(managedDir))
        return Result<QString>::failure(QStringLiteral("Cannot create %1").arg(managedDir));
    const QString copy =
        files::copyIntoFolder(source, managedDir, created, {}, [listing](const QString& path) {
            if (listing) listing->add(QFileInfo(path).fileName());
        });
    if (copy.isEmpty())
        return Result<QString>::failure(QStringLiteral("%1: could not copy into the project")
                                            .arg(QFileInfo(source).fileName()));
    return Result<QString>::success(copy);
}

} // namespace brevo::scanner
