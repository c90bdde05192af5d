#pragma once

#include "filewrites.h"
#include "foundation.h"
#include "records.h"

#include <QString>
#include <QStringList>

#include <atomic>

// The file work of an import: finding photo files, reading one into a photo
// record without decoding its pixels, and copying into a managed folder.
// Stateless and re-entrant; runs on the import's worker thread.
namespace brevo::scanner
{

struct Expansion {
    QStringList files; // absolute paths, each once, in natural order
    int unsupported = 0;
    // Names of photo files whose name is not valid in the file names'
    // encoding, so that no path opens them.
    QStringList unspelled;
};

// Files and folders into photo files: hidden entries, folder links and
// managed ".assets" folders are passed over. A set cancel flag ends the walk.
Expansion expandPaths(const QStringList& paths, const std::atomic_bool* cancel = nullptr);

// A new photo record for one file, or a message naming the file.
Result<PhotoAsset> probe(const QString& path);

// The path of the file's copy in the managed folder (an identical file there
// is reused), or a message; *created tells whether this call wrote the copy.
// A new copy's name goes on listing, when given, before the copy is written,
// so that however the import ends no copy is left that no list names.
Result<QString> copyIntoManaged(const QString& source, const QString& managedDir,
                                bool* created = nullptr, files::MadeFiles* listing = nullptr);

} // namespace brevo::scanner
