#pragma once

#include <QByteArray>

class QFileDevice;

namespace brevo
{

// Writes all of data, going on after a short write so that a write that cannot
// go on leaves the system's reason (full disk, size limit) in the file's error text.
bool writeFully(QFileDevice& file, const QByteArray& data);
// Writes out every buffered byte. QSaveFile::commit flushes too but does not
// notice when that fails, and would commit a truncated file.
bool flushFully(QFileDevice& file);

} // namespace brevo
