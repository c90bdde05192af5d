#pragma once

#include "foundation.h"

#include <QImage>
#include <QString>

#include <optional>

// A progressive JPEG read from the first coefficient of each 8 × 8 block
// alone, a pixel a block: libjpeg holds every coefficient of such a file
// whatever size it is asked for, this reader one of each block's 64.
namespace brevo::photo::jpegdc
{

// The picture of a progressive JPEG at an eighth of its size, colours
// converted as libjpeg converts them, the file's colour profile attached, in
// the file's own orientation. A failure when its data breaks the rules
// libjpeg keeps or its first rows do not decode; nothing when the file is no
// progressive Huffman-coded JPEG of 8-bit samples in 1, 3 or 4 components,
// which is libjpeg's to read.
std::optional<Result<QImage>> readEighth(const QString& path);

// Why the first rows of such a file's first scan cannot be decoded, in the
// few words an import adds to a file's name; empty when they decode or the
// file is none read here.
QString firstRowsRefusal(const QString& path);

} // namespace brevo::photo::jpegdc
