#include "photoload.h"

#include "detail/jpegdc.h"
#include "detail/keptverdicts.h"
#include "fileverdicts.h"
#include "formats.h"
#include "rawfile.h"
#include "rowreading.h"

#include <QColorSpace>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QSemaphore>
#include <QTransform>

#include <libraw.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <optional>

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
        return Result<ImageBuffer>::failure(kNoMemory);
    }
}

// The memory every decode running at once may hold between them, in
// megabytes: several large files at once stay within about a gigabyte, and a
// computer of little memory gives a quarter of it.
struct Budget {
    int megabytes;
    QSemaphore free;

    Budget() : megabytes(int(total() >> 20)), free(megabytes) {}

    static quint64 total()
    {
        constexpr quint64 kCeiling = quint64(640) << 20;
        constexpr quint64 kFloor = quint64(256) << 20;
        const quint64 memory = memory::physical();
        return memory == 0 ? kCeiling : std::clamp(memory / 4, kFloor, kCeiling);
    }
};

Budget& budget()
{
    static Budget shared;
    return shared;
}

quint64 area(QSize size)
{
    return quint64(std::max(0, size.width())) * quint64(std::max(0, size.height()));
}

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

// Whether all of a file's picture data decodes: by the whole-data look, or a
// decode that read all of it.
constexpr KeptVerdicts kDataVerdicts('d');

// Why not all of the file's picture data decodes, as a block of zeros
// written over it or a piece lost from it leaves it, when its decoder would
// warn and go on with grey or green in its place; empty when it all does,
// nothing when there was not the memory to look (it is looked at again when
// there is). Every door asks before it decodes, and the look decodes the
// whole of the data: the answer is kept by the file's identity, across starts.
std::optional<QString> damageRefusal(const QString& path, const QByteArray& format,
                                     bool overSound = false)
{
    const FileIdentity identity = fileIdentity(path);
    const std::optional<QString> known = kDataVerdicts.find(identity);
    if (known && !(overSound && known->isEmpty())) return *known;
    QString refused;
    if (format == "jpeg") {
        // A file of several scans is looked at with all its coefficients
        // held, as its decode holds them.
        const std::optional<JpegFrame> frame = jpegFrame(path);
        std::optional<DecodeSlot> slot;
        if (frame && frame->wholeInMemory) slot.emplace(frame->coefficientBytes);
        countDataWalk();
        const std::optional<QString> looked = jpegWholeDataRefusal(path);
        if (!looked) return std::nullopt;
        refused = *looked;
    } else if (format == "tiff") {
        countDataWalk();
        refused = tiffWholeDataRefusal(path);
    } else {
        countDataWalk();
        if (formats::holdsDamagedData(path, format)) refused = kDataUndecodable;
    }
    if (known != refused) kDataVerdicts.keep(identity, refused);
    return refused;
}

// Why the data of the reader's file cannot be what its header declares, in
// the few words an import adds to the file's name; empty when nothing speaks
// against it.
QString dataRefusal(QImageReader& reader, const QByteArray& format, const QString& path,
                    bool* whole = nullptr, bool lookAtAll = true)
{
    // The reader takes the size from the header of a file cut short and
    // fills what is missing with grey: such a file is refused at every door.
    if (formats::endsBeforeItsPicture(path, format)) return kEndsEarly;
    const QSize size = reader.size();
    // Huffman-coded JPEG spends a bit at least on every 8 × 8 block of each
    // component, progressive or not: a frame header declaring far more than
    // the file holds would give a picture of nothing at great cost.
    // Arithmetic coding spends next to nothing on a flat picture: no floor
    // holds for it, and its first rows must decode as any JPEG's.
    if (format == "jpeg") {
        const std::optional<JpegFrame> frame = jpegFrame(path);
        const bool huffman = !frame || !frame->arithmetic;
        if (huffman && !formats::holdsPixels(size, QFileInfo(path).size(), 512))
            return kDataTooShort;
        // A progressive file's first rows are its first scan's DC
        // coefficients: a first scan that gives none is no picture, though
        // libjpeg decodes it without a warning of damage.
        if (frame && frame->wholeInMemory && !lookAtAll)
            if (const QString refused = jpegdc::firstRowsRefusal(path); !refused.isEmpty())
                return refused;
        // A read that looks at all of the data needs no look at its first
        // rows, nor does data whose whole was judged.
        if (!lookAtAll) return {};
        if (const std::optional<QString> known = kDataVerdicts.find(fileIdentity(path))) {
            if (whole) *whole = true;
            return *known;
        }
        if (const QString refused = jpegDataRefusal(path); !refused.isEmpty()) return refused;
        if (const QString refused = jpegdc::firstRowsRefusal(path); !refused.isEmpty())
            return refused;
    }
    if (format == "png" && !pngHoldsRows(reader.device())) return kDataTooShort;
    // HEVC spends some bytes on every tile's slice, however flat.
    if (format == "heic" && !formats::holdsPixels(size, QFileInfo(path).size(), 16384))
        return kDataTooShort;
    if (format == "bmp") return bmpDataRefusal(path);
    // The image reader reserves the whole picture before its first row: a
    // TIFF's data has to show it holds one first.
    if (format == "tiff")
        if (const QString refused = tiffDataRefusal(path); !refused.isEmpty()) return refused;
    if (!lookAtAll) return {};
    const std::optional<QString> damage = damageRefusal(path, format);
    // Without the memory to look, the reduced read of its first scan stands.
    if (whole) *whole = damage.has_value();
    return damage.value_or(QString());
}

// Why the reader's file will not be decoded, judged from its header and its
// first rows; empty when nothing speaks against it. The format is asked for
// first: a reader whose header reading failed names none after.
QString headerRefusal(QImageReader& reader, const QByteArray& format, const QString& path,
                      bool lookAtAll = true)
{
    if (!formats::isPhotoFormat(format)) return kUndecodable;
    const QSize size = reader.size();
    if (!formats::withinPixelBudget(size)) return formats::tooLargeMessage(size);
    if (!dataRefusal(reader, format, path, nullptr, lookAtAll).isEmpty()) return kUndecodable;
    return {};
}

// The most memory the reader's decode holds at once, judged from its header:
// the decoder's own buffers and the picture it hands over (out pixels, at
// most four bytes each).
quint64 decodeBytes(const QByteArray& format, const QString& path, QSize declared, QSize out,
                    bool inRows)
{
    const quint64 handed = area(out) * 4;
    if (format == "jpeg") {
        // A frame of several scans is held whole as coefficients, whatever
        // the size asked for; one scan is decoded a band of rows at a time.
        const std::optional<JpegFrame> frame = jpegFrame(path);
        const quint64 held = frame && frame->wholeInMemory
                                 ? frame->coefficientBytes
                                 : quint64(std::max(0, declared.width())) * 16 * 4;
        return held + handed * 3 / 2;
    }
    if (format == "heic") {
        // The decoder's planes, libheif's own and its interleaved picture,
        // which is handed over without a copy: up to ten bytes a pixel, as
        // measured, sixteen where samples of more than 8 bits take two bytes
        // in every plane (a picture without alpha measured six and twelve).
        // A reduced picture is averaged from libheif's planes a row at a
        // time, never interleaved whole: about four and a half, nine for
        // such deep samples. A file's own small picture where a reduced one
        // is read from that. A grid read a row of tiles at a time holds that
        // row as planes, and the decoder's and libheif's copies of the (at
        // most four) tiles being decoded: three bytes a pixel each at 8 bits,
        // six deeper. A picture of odd sides heif-enc writes as a grid of one
        // tile, which so measured under four bytes a pixel.
        const bool reduced = out != declared;
        if (reduced) {
            const QSize own = formats::ownThumbnailSize(path);
            if (formats::ownThumbnailServes(own, out)) return area(own) * 10 + handed;
        }
        // Asked past the own small picture alone: each asking parses the file.
        const bool deep = formats::heicBitsPerSample(path) > 8;
        if (reduced) {
            const formats::HeicTiles tiles = formats::heicTiles(path);
            if (tiles.columns > 0) {
                const quint64 decoding = std::min<quint64>(quint64(tiles.columns), 4);
                return area(tiles.tile) * (quint64(tiles.columns) + decoding) * (deep ? 6 : 3) +
                       handed;
            }
        }
        return area(declared) * (reduced ? (deep ? 10 : 5) : (deep ? 16 : 10)) + handed;
    }
    // Rows of 16-bit RGBA for the reduced picture and a row of sums.
    if (inRows) return area(out) * 8 + quint64(std::max(0, declared.width())) * 48;
    // The whole picture, as deep as a 16-bit file gives it, and a converted copy.
    return area(declared) * 8 + handed;
}

// How the reader decodes a picture of size for a long side of at most side
// (0: whole): the size it hands over, whether it is read a band of rows at
// a time, and the most memory it holds meanwhile.
struct DecodePlan {
    bool reduced = false;
    QSize out;
    bool inRows = false;
    quint64 bytes = 0;
};

DecodePlan planDecode(const QByteArray& format, const QString& path, QSize size, int side)
{
    DecodePlan plan;
    plan.reduced = side > 0 && size.width() > 0 && size.height() > 0 &&
                   (size.width() > side || size.height() > side);
    plan.out = plan.reduced ? formats::reducedSize(size, side) : size;
    plan.inRows = plan.reduced && isLarge(size) && (format == "png" || format == "tiff");
    plan.bytes = decodeBytes(format, path, size, plan.out, plan.inRows);
    return plan;
}

// Waits for a decode's share of the memory budget, held in slot; false when
// the memory is not there to be had: that fails here, as running out of it,
// rather than in a reader that reports it as damaged data.
bool reserve(std::optional<DecodeSlot>& slot, quint64 bytes)
{
    slot.emplace(bytes);
    void* room = ::mmap(nullptr, std::max<quint64>(bytes, 1), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) {
        slot.reset();
        return false;
    }
    ::munmap(room, std::max<quint64>(bytes, 1));
    return true;
}

// The picture turned as the image reader turns it by its transformation.
QImage turned(QImage picture, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationRotate270)
        return picture.transformed(QTransform().rotate(270));
    picture = std::move(picture).mirrored(transformation & QImageIOHandler::TransformationMirror,
                                          transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

// A progressive JPEG reduced from its DC coefficients alone, a pixel a block:
// libjpeg holds all of such a file's coefficients, whatever size is asked
// for. Read so where the image reader would have libjpeg decode at an eighth
// (the same picture but for the detail within each block), or where its
// decode (libjpegBytes) would pass mostBytes. Nothing when the file is none
// read so: the image reader reads it then.
// Whether progressiveEighth reads a file of several scans of that size for side.
bool readsFirstScanOnly(QSize size, int side, quint64 libjpegBytes, quint64 mostBytes)
{
    const QSize out = formats::reducedSize(size, side);
    const bool atEighth = size.width() >= 8 * out.width() && size.height() >= 8 * out.height();
    return atEighth || (mostBytes > 0 && libjpegBytes > mostBytes);
}

std::optional<Result<QImage>> progressiveEighth(QImageReader& reader, const QString& path,
                                                QSize size, int side, quint64 libjpegBytes,
                                                quint64 mostBytes, quint64 extraPerPixel,
                                                std::optional<DecodeSlot>& slot)
{
    const std::optional<JpegFrame> frame = jpegFrame(path);
    if (!frame || !frame->wholeInMemory) return std::nullopt;
    const QSize out = formats::reducedSize(size, side);
    const bool atEighth = size.width() >= 8 * out.width() && size.height() >= 8 * out.height();
    if (!readsFirstScanOnly(size, side, libjpegBytes, mostBytes)) return std::nullopt;
    const QSize eighth((size.width() + 7) / 8, (size.height() + 7) / 8);
    const QSize handed = atEighth ? out : eighth;
    // A DC coefficient of two bytes a block, the picture at an eighth, and
    // the picture reduced from it and turned.
    const quint64 needed =
        frame->coefficientBytes / 64 + area(eighth) * 4 + area(handed) * (8 + extraPerPixel);
    if (mostBytes > 0 && needed > mostBytes) return Result<QImage>::failure(kNoMemory);
    if (!reserve(slot, needed)) return Result<QImage>::failure(kNoMemory);
    std::optional<Result<QImage>> read = jpegdc::readEighth(path);
    if (!read) {
        slot.reset();
        return std::nullopt;
    }
    if (!read->ok()) return read;
    QImage picture = std::move(*read->value);
    // Reduced before it is turned: the turn then moves the fewest pixels.
    if (std::max(picture.width(), picture.height()) > side)
        picture = picture.scaled(formats::reducedSize(picture.size(), side), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    if (reader.autoTransform()) picture = turned(std::move(picture), reader.transformation());
    if (picture.isNull()) return Result<QImage>::failure(kNoMemory);
    return Result<QImage>::success(std::move(picture));
}

// The image reader's picture at a reduced size where the format allows it,
// or why there is none. The size the header declares is held to the pixel
// budget before anything is decoded, and the decode waits for its share of
// the memory budget, held in slot until the caller has done with the
// picture: extraPerPixel more bytes for each pixel of it. A decode that
// would need more than mostBytes (0: any) fails as one out of memory.
Result<QImage> readPicture(const QString& path, int side, quint64 mostPixels, quint64 mostBytes,
                           quint64 extraPerPixel, std::optional<DecodeSlot>& slot)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // libjpeg decodes a JPEG here, reduced or whole, with all of its data
    // and counting its warnings: that decode is the look at the data, and
    // its word stands over what the book says. The file is not decoded twice.
    const FileIdentity identity = fileIdentity(path);
    const std::optional<JpegFrame> frame =
        format == "jpeg" ? jpegFrame(path) : std::optional<JpegFrame>();
    const std::optional<QString> known =
        frame ? kDataVerdicts.find(identity) : std::optional<QString>();
    if (known && !known->isEmpty()) return Result<QImage>::failure(kUndecodable);
    // libde265 decodes on past a slice it cannot read without a word, and
    // leaves that part of the picture unwritten: a read beyond a thumbnail's
    // (an export's, the editor's) looks at the whole data whatever the book says.
    if (format == "heic" && mostBytes == 0)
        if (const std::optional<QString> damage = damageRefusal(path, format, true);
            damage && !damage->isEmpty())
            return Result<QImage>::failure(kUndecodable);
    if (const QString refused = headerRefusal(reader, format, path, !frame); !refused.isEmpty())
        return Result<QImage>::failure(refused);
    const QSize size = reader.size();
    side = sideWithin(size, side, mostPixels);
    const DecodePlan plan = planDecode(format, path, size, side);
    const quint64 needed = plan.bytes + area(plan.out) * extraPerPixel;
    // A file of several scans read at an eighth, or beyond its memory, is
    // read from its first scan's DC coefficients alone: the rest of its data
    // is looked at first, as for any read that does not decode it.
    if (plan.reduced && frame && frame->wholeInMemory &&
        readsFirstScanOnly(size, side, needed, mostBytes)) {
        if (const std::optional<QString> damage = damageRefusal(path, format);
            damage && !damage->isEmpty())
            return Result<QImage>::failure(kUndecodable);
        if (std::optional<Result<QImage>> eighth =
                progressiveEighth(reader, path, size, side, needed, mostBytes, extraPerPixel, slot))
            return std::move(*eighth);
    }
    // Without the room for it, the look alone says whether the data or the
    // memory is at fault.
    if (frame && !(mostBytes > 0 && needed > mostBytes) && reserve(slot, needed)) {
        if (std::optional<Result<QImage>> read = jpegReducedWhole(path, side)) {
            if (!read->ok() && read->status.message == kNoMemoryToRead)
                return Result<QImage>::failure(kNoMemory);
            const QString verdict = read->ok() ? QString() : read->status.message;
            if (known != verdict) kDataVerdicts.keep(identity, verdict);
            if (!read->ok()) return Result<QImage>::failure(kUndecodable);
            QImage picture = std::move(*read->value);
            // Reduced from the frame's own size, as the image reader reduces it.
            if (plan.reduced && std::max(picture.width(), picture.height()) > side)
                picture = picture.scaled(formats::reducedSize(frame->size, side),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            picture = turned(std::move(picture), reader.transformation());
            if (picture.isNull()) return Result<QImage>::failure(kNoMemory);
            return Result<QImage>::success(std::move(picture));
        }
        slot.reset();
    }
    // Not read so after all (CMYK, or no room): the look first, as for any
    // read, and the image reader's own warnings counted too.
    if (frame)
        if (const std::optional<QString> damage = damageRefusal(path, format);
            damage && !damage->isEmpty())
            return Result<QImage>::failure(kUndecodable);
    if (plan.reduced && format == "jpeg")
        if (std::optional<Result<QImage>> eighth =
                progressiveEighth(reader, path, size, side, needed, mostBytes, extraPerPixel, slot))
            return std::move(*eighth);
    if (mostBytes > 0 && needed > mostBytes) return Result<QImage>::failure(kNoMemory);
    if (!reserve(slot, needed)) return Result<QImage>::failure(kNoMemory);
    if (plan.inRows) {
        if (std::optional<Result<QImage>> rows = readInRows(path, format, side))
            return std::move(*rows);
    }
    // A reader that cannot scale has Qt scale its picture before handing it
    // over, which is before its palette can be made whole: it reads the
    // picture whole, and it is scaled here.
    const bool readerScales = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (plan.reduced && readerScales) reader.setScaledSize(plan.out);
    QImage picture;
    // Qt's BMP reader skips the pixels run-length data leaves out, and its
    // colour conversions then read whatever memory held there as indices:
    // it reads into a cleared picture of its own size and kind instead. The
    // data check has held that size to what the file can give.
    if (format == "bmp") {
        picture = QImage(size, reader.imageFormat());
        picture.fill(0);
    }
    {
        const JpegReaderWarnings warnings;
        if (!reader.read(&picture) || picture.isNull())
            return Result<QImage>::failure(kUndecodable);
        if (warnings.damage() > 0) {
            kDataVerdicts.keep(identity, kDataUndecodable);
            return Result<QImage>::failure(kUndecodable);
        }
    }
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
    // Reduced from the picture's own size: a header may declare another.
    if (plan.reduced && std::max(picture.width(), picture.height()) > side)
        picture = picture.scaled(formats::reducedSize(picture.size(), side), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    return Result<QImage>::success(std::move(picture));
}

// Why the path cannot be opened as a photograph at all; empty when it names a
// regular file. Asked before anything opens it: a reader would wait for ever
// on a pipe.
QString openingRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("The file was not found.");
    return info.isFile() ? QString() : kNoRegularFile;
}

QString readabilityRefusal(const QString& path, bool* whole)
{
    *whole = true;
    if (filekinds::isRawFile(path)) return raw::dataRefusal(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!formats::isPhotoFormat(format)) return kNoPhotoFormat;
    const QSize size = reader.size();
    if (!formats::withinPixelBudget(size)) return formats::tooLargeReason(size);
    if (const QString refused = dataRefusal(reader, format, path, whole); !refused.isEmpty())
        return refused;
    // A reader that knows sizes yet finds none has a header it cannot read:
    // a JPEG cut before its frame, say.
    if (reader.supportsOption(QImageIOHandler::Size) && !size.isValid()) return kNoHeader;
    return {};
}

// The file check's verdicts.
constexpr KeptVerdicts kFileVerdicts('f');

// The file check's refusal of a regular file that is not empty: kept by the
// file's identity, across starts, once the whole of its data was looked at.
QString keptRefusal(const QString& path)
{
    const FileIdentity identity = fileIdentity(path);
    if (const std::optional<QString> known = kFileVerdicts.find(identity)) return *known;
    bool whole = true;
    const QString refused = readabilityRefusal(path, &whole);
    if (whole) kFileVerdicts.keep(identity, refused);
    return refused;
}

// Whether a door's decode failed on the file's data rather than for memory,
// a path that names no file, or a header the check refuses itself.
bool refusedItsData(const Status& status)
{
    if (status.ok || lackedMemory(status)) return false;
    return status.message == kUndecodable || status.message.startsWith(u"Cannot read RAW data");
}

// A door that decoded a file and refused its data says so in the book, for
// every kind of verdict the check reads: the check, the preflight and every
// door then give one verdict. Nothing is kept of a file changed meanwhile.
void keepDoorRefusal(const QString& path, const FileIdentity& before, const Status& status)
{
    if (!before.valid() || !refusedItsData(status) || fileIdentity(path) != before) return;
    static constexpr KeptVerdicts kRawData('r');
    const KeptVerdicts& data = filekinds::isRawFile(path) ? kRawData : kDataVerdicts;
    for (const KeptVerdicts& kind : {data, kFileVerdicts})
        if (const std::optional<QString> known = kind.findNow(before); !known || known->isEmpty())
            kind.keep(before, kDataUndecodable);
}

} // namespace

namespace
{
// What a path's kind and size alone say of it: missing, or no picture at all;
// nothing for a regular file that is not empty.
std::optional<FileCheck> checkedByItsKind(const QString& path)
{
    if (path.isEmpty()) return FileCheck::Missing;
    const QFileInfo info(path);
    if (!info.exists()) return FileCheck::Missing;
    if (!info.isFile() || info.size() == 0) return FileCheck::Unreadable;
    return std::nullopt;
}
} // namespace

FileCheck checkFile(const QString& path)
{
    if (const std::optional<FileCheck> kind = checkedByItsKind(path)) return *kind;
    return keptRefusal(path).isEmpty() ? FileCheck::Readable : FileCheck::Unreadable;
}

std::optional<FileCheck> knownCheck(const QString& path)
{
    if (const std::optional<FileCheck> kind = checkedByItsKind(path)) return kind;
    const std::optional<QString> known = kFileVerdicts.findNow(fileIdentity(path));
    if (!known) return std::nullopt;
    return known->isEmpty() ? FileCheck::Readable : FileCheck::Unreadable;
}

QString fileRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) return QStringLiteral("file not found");
    if (info.size() == 0) return QStringLiteral("the file is empty");
    return keptRefusal(path);
}

quint64 decodeMemory(const QString& path, int side)
{
    if (!openingRefusal(path).isEmpty()) return 0;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (!size.isValid()) return 0;
    return planDecode(format, path, size, side).bytes;
}

bool lackedMemory(const Status& status)
{
    static const QString raw = QString::fromUtf8(libraw_strerror(LIBRAW_UNSUFFICIENT_MEMORY));
    return !status.ok && (status.message == kNoMemory || status.message.endsWith(raw));
}

quint64 decodeBudget()
{
    return quint64(budget().megabytes) << 20;
}

DecodeSlot::DecodeSlot(quint64 bytes)
    : m_megabytes(
          int(std::min<quint64>((bytes + (1 << 20) - 1) >> 20, quint64(budget().megabytes))))
{
    if (m_megabytes > 0) budget().free.acquire(m_megabytes);
}

DecodeSlot::~DecodeSlot()
{
    if (m_megabytes > 0) budget().free.release(m_megabytes);
}

Result<ImageBuffer> load(const QString& path, int maxSide)
{
    return load(path, maxSide, 0);
}

Result<ImageBuffer> load(const QString& path, int maxSide, quint64 mostPixels)
{
    if (const QString refused = openingRefusal(path); !refused.isEmpty())
        return Result<ImageBuffer>::failure(refused);
    const FileIdentity identity = fileIdentity(path);
    Result<ImageBuffer> loaded = guarded([&] {
        if (filekinds::isRawFile(path)) {
            Result<ImageBuffer> decoded = raw::decode(path, maxSide > 0 || mostPixels > 0);
            if (decoded.ok())
                fitInto(*decoded.value,
                        sideWithin(QSize(decoded.value->width, decoded.value->height), maxSide,
                                   mostPixels));
            return decoded;
        }
        // A load held to a thumbnail's pixels is one: so is its memory.
        std::optional<DecodeSlot> slot;
        Result<QImage> picture =
            readPicture(path, maxSide, mostPixels, mostPixels > 0 ? kMostThumbnailDecodeBytes : 0,
                        kEngineBytesPerPixel, slot);
        if (!picture.ok()) return Result<ImageBuffer>::failure(picture.status);
        ImageBuffer buffer = ImageBuffer::fromImage(*picture.value);
        picture.value.reset();
        fitInto(buffer, sideWithin(QSize(buffer.width, buffer.height), maxSide, mostPixels));
        return Result<ImageBuffer>::success(std::move(buffer));
    });
    keepDoorRefusal(path, identity, loaded.status);
    return loaded;
}

namespace
{
Result<QImage> previewOf(const QString& path, int size)
{
    QImage picture;
    if (filekinds::isRawFile(path)) {
        // The camera's preview of raw data the file check refuses, cut off
        // behind it say, is no thumbnail of a photograph that can be opened.
        Result<QImage> embedded = raw::checkedPreview(path, size);
        if (!embedded.ok()) return embedded;
        picture = std::move(*embedded.value);
        if (picture.isNull() || std::max(picture.width(), picture.height()) < size / 2) {
            const Result<ImageBuffer> decoded = guarded([&] {
                Result<ImageBuffer> half = raw::decode(path, true);
                if (half.ok()) fitInto(*half.value, size);
                return half;
            });
            if (decoded.ok())
                picture = decoded.value->toImage(false);
            else if (picture.isNull())
                return Result<QImage>::failure(decoded.status.message);
        }
    } else {
        std::optional<DecodeSlot> slot;
        Result<QImage> read = readPicture(path, size, 0, kMostThumbnailDecodeBytes, 0, slot);
        if (!read.ok()) return read;
        picture = std::move(*read.value);
    }
    if (!picture.isNull() && (picture.width() > size || picture.height() > size))
        picture = picture.scaled(formats::reducedSize(picture.size(), size), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    picture = overWhite(picture);
    if (picture.isNull()) return Result<QImage>::failure(kNoMemory);
    return Result<QImage>::success(std::move(picture));
}
} // namespace

Result<QImage> preview(const QString& path, int size)
{
    if (const QString refused = openingRefusal(path); !refused.isEmpty())
        return Result<QImage>::failure(refused);
    const FileIdentity identity = fileIdentity(path);
    Result<QImage> previewed = previewOf(path, size);
    keepDoorRefusal(path, identity, previewed.status);
    return previewed;
}

QImage quickPreview(const QString& path, int size)
{
    Result<QImage> picture = preview(path, size);
    return picture.ok() ? std::move(*picture.value) : QImage();
}

} // namespace brevo::photo
