#pragma once

#include <libraw.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace brevo::librawfile
{

// The path as LibRaw must see it: the file system's own bytes. Linux file
// systems keep names as they were written, so no normalisation is applied.
QByteArray nativePath(const QString& path);

// A processor of the thread-safe build, on the heap: LibRaw's state is large.
std::unique_ptr<LibRaw> newProcessor();

// Opens the file in the processor; LibRaw's code (LIBRAW_SUCCESS on success).
// Anything but a regular file fails at once, unopened.
int openFile(LibRaw& processor, const QString& path);

// A new processor with the file opened; null on failure, with the code in *code.
std::unique_ptr<LibRaw> open(const QString& path, int* code);

// LibRaw's own text for an error code.
QString errorText(int code);

// A number LibRaw read from the file's tags (shutter, aperture, focal length,
// ISO), or 0 when the tag held no finite number: LibRaw passes NaN through.
double fact(float value);

} // namespace brevo::librawfile
