#pragma once

#include "foundation.h"
#include "imagebuffer.h"

#include <QImage>
#include <QString>

#include <optional>

// Photographs into the engine: RAW files through LibRaw, all others through
// the image reader. Re-entrant: callers run these on worker threads.
namespace brevo::photo
{

// What a load says that found too little memory for the picture.
inline const QString kNoMemory =
    QStringLiteral("There is not enough memory to open the photograph.");
// Why a file is no photograph, in the few words an import adds to its name.
inline const QString kNoPhotoFormat = QStringLiteral("not a photograph format");
inline const QString kNoHeader = QStringLiteral("its header cannot be read");
// What a load or preview says of a path that names no regular file.
inline const QString kNoRegularFile =
    QStringLiteral("The path is a folder, pipe or device, not a file.");

// Bytes of the engine's buffer for each pixel of a loaded picture.
inline constexpr quint64 kEngineBytesPerPixel = 12;

// The most memory the decode of a thumbnail's picture may hold: with the
// program's own, one thumbnail stays within about 300 MB. A picture whose
// decode needs more gives no thumbnail, as when memory runs out; a progressive
// JPEG, whose decoder would hold the coefficients of the whole picture, is
// read from its DC coefficients instead.
inline constexpr quint64 kMostThumbnailDecodeBytes = quint64(240) << 20;

// The memory all decodes running at once may hold between them.
quint64 decodeBudget();

// A decode's share of one memory budget for all decodes running at once,
// held while it lives: decodes that would together pass the budget wait for
// one another, and one that alone needs more runs alone.
class DecodeSlot
{
  public:
    explicit DecodeSlot(quint64 bytes);
    ~DecodeSlot();
    DecodeSlot(const DecodeSlot&) = delete;
    DecodeSlot& operator=(const DecodeSlot&) = delete;

  private:
    int m_megabytes;
};

// True when a load or preview failed for lack of memory rather than because
// the file cannot be decoded: it may succeed later.
bool lackedMemory(const Status& status);

// The photograph as a linear-light buffer whose long side is at most maxSide
// (0 or less: full size). A path that names no regular file (a pipe, which
// would never answer) fails before anything opens it; a photograph beyond
// the pixel budget is refused before it is decoded, and running out of
// memory is a failure too.
Result<ImageBuffer> load(const QString& path, int maxSide);

// The most pixels of a picture loaded to develop a thumbnail from: with the
// decoder's own picture, the engine's float copy and its stages at the
// thumbnail's size, one thumbnail stays well under 300 MB.
inline constexpr quint64 kMostThumbnailSourcePixels = quint64(8) << 20;

// load, reduced further where the picture would hold more than mostPixels
// (0: any number).
Result<ImageBuffer> load(const QString& path, int maxSide, quint64 mostPixels);

// An 8-bit picture of at most size × size for thumbnails, preferring a RAW
// file's embedded preview, transparency laid over white; null when nothing
// can be read.
QImage quickPreview(const QString& path, int size);
// The same, or why there is none.
Result<QImage> preview(const QString& path, int size);

// The most memory the image reader's decode of the file at path holds at
// once for a picture whose long side is at most side (0: whole), judged from
// its header: what that decode waits for of the memory budget, and what a
// thumbnail's may not pass. 0 when the header cannot be read.
quint64 decodeMemory(const QString& path, int side);

enum class FileCheck { Missing, Unreadable, Readable };

// Whether the file at path is there and is a photograph load can decode,
// judged from its header and from its picture data, which the first check of
// a file walks whole: about as costly as decoding it. A folder, an empty or
// cut file, one in no photo format, or one whose data cannot be what its
// header declares or does not decode is Unreadable.
// Verdicts are kept by the file's identity, across starts: the check reads
// the file only the first time, and waits for the kept verdicts while they
// are still being read. Blocking: for workers.
FileCheck checkFile(const QString& path);

// The check's answer without reading the file: whether it is there and a
// regular file that is not empty, and the verdict kept for it; nothing when
// no verdict is kept yet (checkFile on a worker gives one).
std::optional<FileCheck> knownCheck(const QString& path);

// Why the file check calls the file at path Unreadable, in the few words an
// import adds to the file's name; empty when it is Readable.
QString fileRefusal(const QString& path);

} // namespace brevo::photo
