#include "photoload.h"

#include "formats.h"
#include "rawfile.h"
#include "rowreading.h"

#include <QColorSpace>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSemaphore>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace brevo::photo
{

namespace
{

// Allocation failures of the engine's buffers end the load, not the program.
template <typename Work> Result<ImageBuffer> guarded(Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Result<ImageBuffer>::failure(
            QStringLiteral("There is not enough memory to open the photograph."));
    }
}

// Thumbnails are made on several threads at once, and the decode of a large
// picture holds hundreds of megabytes: at most two such decodes run together.
class LargeDecode
{
  public:
    explicit LargeDecode(bool large) : m_held(large)
    {
        if (m_held) openings().acquire();
    }
    ~LargeDecode()
    {
        if (m_held) openings().release();
    }
    LargeDecode(const LargeDecode&) = delete;
    LargeDecode& operator=(const LargeDecode&) = delete;

  private:
    static QSemaphore& openings()
    {
        static QSemaphore two(2);
        return two;
    }

    bool m_held;
};

// The long side, at most side (0: any), at which a picture of this size
// holds no more than mostPixels (0: any number).
int sideWithin(QSize size, int side, quint64 mostPixels)
{
    if (mostPixels == 0 || size.width() <= 0 || size.height() <= 0) return side;
    const double longSide = std::max(size.width(), size.height());
    const double shortSide = std::min(size.width(), size.height());
    const int most = std::max(1, int(std::sqrt(double(mostPixels) * longSide / shortSide)));
    return side > 0 ? std::min(side, most) : most;
}

// The buffer reduced to fit into maxSide (0: kept whole). One that fits
// already is kept as it is: a copy would hold the picture twice.
void fitInto(ImageBuffer& buffer, int maxSide)
{
    if (maxSide > 0 && std::max(buffer.width, buffer.height) > maxSide)
        buffer = buffer.scaledToFit(maxSide);
}

bool isLarge(QSize size)
{
    return quint64(std::max(0, size.width())) * quint64(std::max(0, size.height())) >
           kRowReadingFrom;
}

// Transparent pixels laid over white, as the engine shows them.
QImage overWhite(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel()) return picture;
    QImage out(picture.size(), QImage::Format_RGB32);
    if (out.isNull()) return {};
    out.fill(Qt::white);
    out.setColorSpace(picture.colorSpace());
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    painter.end();
    return out;
}

// Whether a PNG file of this many bytes can hold the rows its header declares:
// deflate writes at least two bits for every 258 bytes it repeats, so no file
// inflates to more than 1032 times its size. The rows are counted as without
// interlacing, which gives the fewest bytes. Unreadable headers pass: the
// reader refuses them itself.
bool pngHoldsRows(QIODevice* file)
{
    if (!file || file->isSequential()) return true;
    // The reader's own open file: its place is kept for the decode.
    const qint64 at = file->pos();
    if (!file->seek(0)) return true;
    const QByteArray head = file->read(26);
    file->seek(at);
    if (head.size() < 26 || head.mid(12, 4) != "IHDR") return true;
    auto number = [&head](int at) {
        return (quint64(quint8(head[at])) << 24) | (quint64(quint8(head[at + 1])) << 16) |
               (quint64(quint8(head[at + 2])) << 8) | quint64(quint8(head[at + 3]));
    };
    const quint64 width = number(16), height = number(20);
    const quint64 depth = quint8(head[24]);
    int channels = 0;
    switch (quint8(head[25])) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 4: // grey and alpha
        channels = 2;
        break;
    case 2: // RGB
        channels = 3;
        break;
    case 6: // RGBA
        channels = 4;
        break;
    default:
        return true;
    }
    const quint64 row = 1 + (width * channels * depth + 7) / 8;
    return height * row <= quint64(std::max<qint64>(file->size(), 0)) * kMostDeflateInflation;
}

// Why the reader's file will not be decoded, judged from its header; empty
// when nothing speaks against it.
QString headerRefusal(QImageReader& reader, const QString& path)
{
    if (!formats::isPhotoFormat(reader.format())) return kUndecodable;
    const QSize size = reader.size();
    if (!formats::withinPixelBudget(size)) return formats::tooLargeMessage(size);
    // Huffman-coded JPEG spends a bit at least on every 8 × 8 block of each
    // component, progressive or not: a frame header declaring far more than
    // the file holds would give a picture of nothing at great cost.
    if (reader.format() == "jpeg" && !formats::holdsPixels(size, QFileInfo(path).size(), 512))
        return kUndecodable;
    if (reader.format() == "png" && !pngHoldsRows(reader.device())) return kUndecodable;
    if (reader.format() == "bmp" && !bmpDataRefusal(path).isEmpty()) return kUndecodable;
    return {};
}

// The image reader's picture at a reduced size where the format allows it,
// or why there is none. The size the header declares is held to the pixel
// budget before anything is decoded.
Result<QImage> readPicture(const QString& path, int side, quint64 mostPixels = 0)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (const QString refused = headerRefusal(reader, path); !refused.isEmpty())
        return Result<QImage>::failure(refused);
    const QSize size = reader.size();
    side = sideWithin(size, side, mostPixels);
    // The image reader reserves the whole picture before its first row: a
    // TIFF's data has to show it holds one first.
    if (reader.format() == "tiff" && !tiffDataRefusal(path).isEmpty())
        return Result<QImage>::failure(kUndecodable);
    const bool reduced = side > 0 && size.width() > 0 && size.height() > 0 &&
                         (size.width() > side || size.height() > side);
    // JPEG's DCT scaling decodes a reduced picture at a fraction of the cost.
    const LargeDecode slot(isLarge(size) && !(reduced && reader.format() == "jpeg"));
    if (reduced && isLarge(size)) {
        if (std::optional<Result<QImage>> rows = readInRows(path, reader.format(), side))
            return std::move(*rows);
    }
    // A reader that cannot scale has Qt scale its picture before handing it
    // over, which is before its palette can be made whole: it reads the
    // picture whole, and it is scaled here.
    const bool readerScales = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (reduced && readerScales) reader.setScaledSize(formats::reducedSize(size, side));
    QImage picture;
    // Qt's BMP reader skips the pixels run-length data leaves out, and its
    // colour conversions then read whatever memory held there as indices:
    // it reads into a cleared picture of its own size and kind instead.
    if (reader.format() == "bmp") {
        picture = QImage(size, reader.imageFormat());
        picture.fill(0);
    }
    if (!reader.read(&picture) || picture.isNull()) return Result<QImage>::failure(kUndecodable);
    // A reader that declared no size is held to the budget after all.
    if (!formats::withinPixelBudget(picture.size()))
        return Result<QImage>::failure(formats::tooLargeMessage(picture.size()));
    // Qt's colour conversions look an index up in the palette unchecked: a
    // file whose pixels name colours its palette lacks gets them as black.
    if (picture.depth() <= 8 && picture.colorCount() < (1 << picture.depth())) {
        QList<QRgb> palette = picture.colorTable();
        palette.resize(1 << picture.depth(), qRgb(0, 0, 0));
        picture.setColorTable(palette);
    }
    if (reduced && !readerScales)
        picture = picture.scaled(formats::reducedSize(size, side), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    return Result<QImage>::success(std::move(picture));
}

bool headerReadable(const QString& path)
{
    if (filekinds::isRawFile(path)) return raw::dataRefusal(path).isEmpty();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!headerRefusal(reader, path).isEmpty()) return false;
    if (reader.format() == "tiff" && !tiffDataRefusal(path).isEmpty()) return false;
    // A reader that knows sizes yet finds none has a header it cannot read:
    // a JPEG cut before its frame, say.
    return !reader.supportsOption(QImageIOHandler::Size) || reader.size().isValid();
}

} // namespace

FileCheck checkFile(const QString& path)
{
    if (path.isEmpty()) return FileCheck::Missing;
    const QFileInfo info(path);
    if (!info.exists()) return FileCheck::Missing;
    if (!info.isFile() || info.size() == 0) return FileCheck::Unreadable;

    // Preflight asks again on every change of an album; a RAW header costs
    // LibRaw a parse of the file's tags.
    struct Verdict {
        qint64 size = 0;
        QDateTime modified;
        bool readable = false;
    };
    static std::mutex mutex;
    static QHash<QString, Verdict> verdicts; // guarded by mutex
    const QDateTime modified = info.lastModified();
    {
        const std::lock_guard lock(mutex);
        const auto found = verdicts.constFind(path);
        if (found != verdicts.cend() && found->size == info.size() && found->modified == modified)
            return found->readable ? FileCheck::Readable : FileCheck::Unreadable;
    }
    const bool readable = headerReadable(path);
    {
        const std::lock_guard lock(mutex);
        if (verdicts.size() >= 16384) verdicts.clear();
        verdicts.insert(path, {info.size(), modified, readable});
    }
    return readable ? FileCheck::Readable : FileCheck::Unreadable;
}

QImage readReduced(const QString& path, int side)
{
    Result<QImage> picture = readPicture(path, side);
    return picture.ok() ? std::move(*picture.value) : QImage();
}

Result<ImageBuffer> load(const QString& path, int maxSide)
{
    return load(path, maxSide, 0);
}

Result<ImageBuffer> load(const QString& path, int maxSide, quint64 mostPixels)
{
    if (!QFileInfo::exists(path))
        return Result<ImageBuffer>::failure(QStringLiteral("The file was not found."));
    return guarded([&] {
        if (filekinds::isRawFile(path)) {
            const LargeDecode slot(true);
            Result<ImageBuffer> decoded = raw::decode(path, maxSide > 0 || mostPixels > 0);
            if (decoded.ok())
                fitInto(*decoded.value,
                        sideWithin(QSize(decoded.value->width, decoded.value->height), maxSide,
                                   mostPixels));
            return decoded;
        }
        Result<QImage> picture = readPicture(path, maxSide, mostPixels);
        if (!picture.ok()) return Result<ImageBuffer>::failure(picture.status);
        ImageBuffer buffer = ImageBuffer::fromImage(*picture.value);
        picture.value.reset();
        fitInto(buffer, sideWithin(QSize(buffer.width, buffer.height), maxSide, mostPixels));
        return Result<ImageBuffer>::success(std::move(buffer));
    });
}

QImage quickPreview(const QString& path, int size)
{
    QImage picture;
    if (filekinds::isRawFile(path)) {
        picture = raw::embeddedPreviewReduced(path, size);
        if (picture.isNull() || std::max(picture.width(), picture.height()) < size / 2) {
            const Result<ImageBuffer> decoded = guarded([&] {
                const LargeDecode slot(true);
                Result<ImageBuffer> half = raw::decode(path, true);
                if (half.ok()) fitInto(*half.value, size);
                return half;
            });
            if (decoded.ok()) picture = decoded.value->toImage(false);
        }
    } else {
        picture = readReduced(path, size);
    }
    if (!picture.isNull() && (picture.width() > size || picture.height() > size))
        picture = picture.scaled(formats::reducedSize(picture.size(), size), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    return overWhite(picture);
}

} // namespace brevo::photo
