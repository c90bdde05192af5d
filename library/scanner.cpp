#include "scanner.h"

#include "filecopy.h"
#include "formats.h"
#include "imagefacts.h"
#include "librawfile.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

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
};

// The offset just past the first scan header, or -1 when the marker
// segments before it cannot be walked.
qint64 firstScanData(QFile& file)
{
    if (!file.seek(0) || file.read(2) != QByteArrayLiteral("\xFF\xD8")) return -1;
    for (;;) {
        char c = 0;
        if (!file.getChar(&c) || uchar(c) != 0xFF) return -1;
        while (uchar(c) == 0xFF)
            if (!file.getChar(&c)) return -1;
        const uchar marker = uchar(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) return -1;
        const QByteArray length = file.read(2);
        if (length.size() != 2) return -1;
        const int bytes = (uchar(length[0]) << 8) | uchar(length[1]);
        if (bytes < 2 || !file.seek(file.pos() + bytes - 2)) return -1;
        if (marker == 0xDA) return file.pos();
    }
}

// False for a JPEG cut short (an interrupted copy or download): the image
// reader takes its size from the header and would accept it. Inside the
// scan data every 0xFF byte is escaped, so the first FF D9 after the first
// scan header is the end of the picture; anything after it (a phone's
// motion video) is not looked at.
bool jpegIsComplete(QFile& file)
{
    const qint64 size = file.size();
    if (size >= 2 && file.seek(size - 2) && file.read(2) == QByteArrayLiteral("\xFF\xD9"))
        return true;
    const qint64 start = firstScanData(file);
    if (start < 0) return true;
    bool pendingFF = false;
    for (;;) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty()) return false;
        const char* p = chunk.constData();
        const char* const end = p + chunk.size();
        if (pendingFF && uchar(*p) == 0xD9) return true;
        while ((p = static_cast<const char*>(std::memchr(p, 0xFF, end - p)))) {
            if (p + 1 == end) break;
            if (uchar(p[1]) == 0xD9) return true;
            ++p;
        }
        pendingFF = uchar(chunk.back()) == 0xFF;
    }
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
    if (!info.exists() || !info.isFile())
        return Result<PhotoAsset>::failure(QStringLiteral("%1: file not found").arg(name));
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
    if (size.width() <= 0 || size.height() <= 0)
        return Result<PhotoAsset>::failure(QStringLiteral("%1: not a readable image").arg(name));
    if (reader.format() == "jpeg" && !jpegIsComplete(file))
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a readable image (%2)")
                .arg(name, QStringLiteral("the file ends before the picture does")));
    photo.width = size.width();
    photo.height = size.height();
    return Result<PhotoAsset>::success(std::move(photo));
}

Result<QString> copyIntoManaged(const QString& source, const QString& managedDir, bool* created)
{
    if (created) *created = false;
    if (!QDir().mkpath(managedDir))
        return Result<QString>::failure(QStringLiteral("Cannot create %1").arg(managedDir));
    const QString copy = files::copyIntoFolder(source, managedDir, created);
    if (copy.isEmpty())
        return Result<QString>::failure(QStringLiteral("%1: could not copy into the project")
                                            .arg(QFileInfo(source).fileName()));
    return Result<QString>::success(copy);
}

} // namespace brevo::scanner
