#pragma once

#include "foundation.h"

#include <QString>

// File names that fit the disk they go on, whatever name the user chose for
// the file they are named after.
namespace brevo::files
{

// The most bytes one name may take in folder (or in the nearest folder of its
// path that exists).
qsizetype nameLimit(const QString& folder);
// The longest start of text, in whole characters, that takes at most bytes in UTF-8.
QString leadingWithin(const QString& text, qsizetype bytes);
// stem followed by tail in at most limit bytes. A stem too long for that is
// cut and marked with a hash of the whole stem, so names of different files
// stay different and the same file always gets the same name.
QString fitName(const QString& stem, const QString& tail, qsizetype limit);
// stem, "-number" and tail (an extension with its dot) in at most limit bytes:
// a stem too long for that is cut at the end of a whole character, so that a
// name made distinct from a taken one fits wherever the taken one does.
QString numbered(const QString& stem, int number, const QString& tail, qsizetype limit);
// A temporary name beside a file named name in folder: prefix, as much of name
// as fits, then suffix, never longer than the folder allows, so that a
// temporary file can be made whenever the file it becomes can.
QString temporaryBeside(const QString& folder, const QString& name, const QString& prefix,
                        const QString& suffix);
// Refuses, before anything is written, a path whose own name is longer than
// its disk allows, or whose whole is longer than mostPathBytes.
Status checkLengths(const QString& path, qsizetype mostPathBytes);

} // namespace brevo::files
