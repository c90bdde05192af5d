#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace brevo::files
{

// Copies source into an existing folder under the source's own name. A file
// already there with the same bytes is reused; a different one keeps its name
// and the copy tries "name-1.ext", "name-2.ext" … instead. Returns the path of
// the copy or of the reused file, or an empty text when the copy failed or
// the source is not a regular file; *created tells whether a new file was written.
// Names in promised are passed over. naming, when given, hears the path of a
// new copy before a byte of it is written there.
QString copyIntoFolder(const QString& source, const QString& folder, bool* created = nullptr,
                       const QSet<QString>& promised = {},
                       const std::function<void(const QString&)>& naming = {});

// Where copyIntoFolder would put a new file of that name: the first of
// "name.ext", "name-1.ext" … in folder that nothing holds and that is not promised.
QString freePathInFolder(const QString& fileName, const QString& folder,
                         const QSet<QString>& promised);

// SHA-1 of the whole file, read in pieces; empty when it cannot be read.
QByteArray fileDigest(const QString& path);

} // namespace brevo::files
