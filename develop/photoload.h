#pragma once

#include "foundation.h"
#include "imagebuffer.h"

#include <QImage>
#include <QString>

// Photographs into the engine: RAW files through LibRaw, all others through
// the image reader. Re-entrant: callers run these on worker threads.
namespace brevo::photo
{

// The photograph as a linear-light buffer whose long side is at most maxSide
// (0 or less: full size). A photograph beyond the pixel budget is refused
// before it is decoded, and running out of memory is a failure too.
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

// The image reader's picture, upright, decoded at a reduced size where the
// format allows it when either side exceeds the given side (0: full size),
// a large PNG or TIFF a few rows at a time; null when it cannot be read or
// is beyond the pixel budget.
QImage readReduced(const QString& path, int side);

enum class FileCheck { Missing, Unreadable, Readable };

// Whether the file at path is there and, judged from its header and the
// first rows or stream header of its data, is a photograph load can decode:
// cheap enough to run over a whole album. A folder, an empty or cut file, one
// in no photo format or one whose data cannot be what its header declares is
// Unreadable.
// Verdicts are remembered while the file keeps its size and time.
FileCheck checkFile(const QString& path);

} // namespace brevo::photo
