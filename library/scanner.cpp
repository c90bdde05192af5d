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
#include <QHash>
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
};

// The offset just past the first scan header; 0 when the file or the picture
// ends before any scan, so there is no image data; -1 when the marker
// segments before it cannot be walked.
qint64 firstScanData(QFile& file)
{
    if (!file.seek(0) || file.read(2) != QByteArrayLiteral("\xFF\xD8")) return -1;
    for (;;) {
        char c = 0;
        if (!file.getChar(&c)) return 0;
        if (uchar(c) != 0xFF) return -1;
        while (uchar(c) == 0xFF)
            if (!file.getChar(&c)) return 0;
        const uchar marker = uchar(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) return 0;
        const QByteArray length = file.read(2);
        if (length.size() != 2) return 0;
        const int bytes = (uchar(length[0]) << 8) | uchar(length[1]);
        if (bytes < 2) return -1;
        // Seeking past the end succeeds; a segment cut short is found here.
        if (!file.seek(file.pos() + bytes - 2) || file.pos() > file.size()) return 0;
        if (marker == 0xDA) return file.pos();
    }
}

// False for a JPEG cut short (an interrupted copy or download), even right
// after its frame header: the image reader takes its size from the header
// and would accept it. Inside the
// scan data every 0xFF byte is escaped, so the first FF D9 after the first
// scan header is the end of the picture; anything after it (a phone's
// motion video) is not looked at.
bool jpegIsComplete(QFile& file)
{
    const qint64 start = firstScanData(file);
    if (start == 0) return false;
    if (start < 0) return true;
    const qint64 size = file.size();
    if (file.seek(size - 2) && file.read(2) == QByteArrayLiteral("\xFF\xD9")) return true;
    if (!file.seek(start)) return false;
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

// An unsigned number of size bytes in the file's byte order.
quint32 tiffNumber(const char* bytes, int size, bool littleEndian)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes[littleEndian ? size - 1 - i : i]);
    return value;
}

// The SHORT and LONG entries of a classic TIFF file's first directory, by
// tag; empty when the file is not one. Values that lie outside the file are
// left out.
QHash<quint16, QList<quint32>> firstTiffDirectory(QFile& file)
{
    QHash<quint16, QList<quint32>> tags;
    if (!file.seek(0)) return tags;
    const QByteArray header = file.read(8);
    bool little = false;
    if (header.startsWith(QByteArrayLiteral("II*\0")))
        little = true;
    else if (!header.startsWith(QByteArrayLiteral("MM\0*")))
        return tags;
    if (header.size() != 8 || !file.seek(tiffNumber(header.constData() + 4, 4, little)))
        return tags;
    const QByteArray countBytes = file.read(2);
    if (countBytes.size() != 2) return tags;
    const qint64 entries = tiffNumber(countBytes.constData(), 2, little);
    const QByteArray table = file.read(entries * 12);
    if (table.size() != entries * 12) return tags;
    for (qint64 i = 0; i < entries; ++i) {
        const char* entry = table.constData() + i * 12;
        const quint32 type = tiffNumber(entry + 2, 2, little);
        const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
        const qint64 count = tiffNumber(entry + 4, 4, little);
        if (size == 0 || count == 0 || count * size > file.size()) continue;
        QByteArray values(entry + 8, 4);
        if (count * size > 4) {
            if (!file.seek(tiffNumber(entry + 8, 4, little))) continue;
            values = file.read(count * size);
            if (values.size() != count * size) continue;
        }
        QList<quint32>& list = tags[quint16(tiffNumber(entry, 2, little))];
        for (qint64 k = 0; k < count; ++k)
            list.append(tiffNumber(values.constData() + k * size, size, little));
    }
    return tags;
}

// False when a TIFF file's first picture has no data in the file: no strips
// or tiles, pieces reaching past the file's end, or fewer uncompressed bytes
// than its pixels take. The reader takes the size from the header alone.
bool tiffHoldsItsPicture(QFile& file)
{
    enum : quint16 {
        Width = 256,
        Height = 257,
        Bits = 258,
        Compression = 259,
        StripOffsets = 273,
        Samples = 277,
        StripBytes = 279,
        TileOffsets = 324,
        TileBytes = 325
    };
    const QHash<quint16, QList<quint32>> tags = firstTiffDirectory(file);
    if (tags.isEmpty()) return true;
    const bool tiled = tags.contains(TileOffsets);
    const QList<quint32> offsets = tags.value(tiled ? TileOffsets : StripOffsets);
    const QList<quint32> counts = tags.value(tiled ? TileBytes : StripBytes);
    if (offsets.isEmpty()) return false;
    const quint64 size = quint64(file.size());
    quint64 stored = 0;
    if (counts.isEmpty()) {
        // Readers guess the one strip of an old file without byte counts.
        const quint64 first = *std::min_element(offsets.begin(), offsets.end());
        stored = first < size ? size - first : 0;
    } else {
        if (counts.size() != offsets.size()) return false;
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            if (quint64(offsets[i]) + counts[i] > size) return false;
            stored += counts[i];
        }
    }
    if (stored == 0) return false;
    if (tags.value(Compression, {1}).value(0) != 1 || tiled) return true;
    const QList<quint32> bits = tags.value(Bits, {1});
    const quint64 samples = std::max<quint32>(1, tags.value(Samples, {1}).value(0));
    quint64 pixelBits = 0;
    for (const quint32 b : bits)
        pixelBits += b;
    if (bits.size() == 1) pixelBits *= samples;
    const quint64 rowBytes = (quint64(tags.value(Width).value(0)) * pixelBits + 7) / 8;
    return rowBytes == 0 || stored / rowBytes >= tags.value(Height).value(0);
}

// False when the file holds less picture data than its header declares;
// formats not looked into count as whole.
bool holdsItsPicture(QFile& file, const QByteArray& format)
{
    if (format == "jpeg") return jpegIsComplete(file);
    if (format == "tiff") return tiffHoldsItsPicture(file);
    return true;
}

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
    // Asked first: a handler whose header reading failed names no format after.
    const QByteArray format = reader.format();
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
    if (!holdsItsPicture(file, format))
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a readable image (%2)")
                .arg(name, QStringLiteral("the file ends before the picture does")));
    // What the file check calls unreadable is not imported: a compressed
    // strip of garbage, rows a BMP does not hold or a header forged far
    // beyond the data would pass for a picture until its first thumbnail
    // spent the whole size it declares.
    if (const QString refusal = photo::fileRefusal(photo.sourcePath); !refusal.isEmpty())
        return Result<PhotoAsset>::failure(
            QStringLiteral("%1: not a readable image (%2)").arg(name, refusal));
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
