#pragma once

#include "fileverdicts.h"
#include "heal.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

// Retouches kept on disk across starts, beside the thumbnails: a photograph
// opened again shows its removals without its fills being made again. An
// entry is named by the file's identity and the strokes, written whole under
// a part name and renamed, and read only when it is a regular file whose
// size, version, strokes and checksum are what its name promises; any other
// is made again. Reads and writes touch the disk: never on the interface's
// thread.
namespace brevo::heal
{

// Keeps retouches in folder from now on; empty: kept in memory only.
void keepFillsIn(const QString& folder);
QString keptFillsFolder();

// The retouch kept for the file and these strokes, as a recipe stores them;
// null when there is none or the entry cannot be trusted.
std::shared_ptr<const Retouch> keptFill(const QString& file, const photo::FileIdentity& identity,
                                        const QList<HealStroke>& strokes);

// The retouch kept for the longest beginning of strokes (fewer strokes than
// all of them) longer than shorter strokes: a retouch of more strokes goes on
// from it. Null when none is kept.
std::shared_ptr<const Retouch> keptBeginning(const QString& file,
                                             const photo::FileIdentity& identity,
                                             const QList<HealStroke>& strokes, qsizetype shorter);

// Keeps retouch under the file and its strokes, and trims the folder to its
// bound, the least recently used going first.
void keepFill(const QString& file, const photo::FileIdentity& identity, const Retouch& retouch);

// Removes every entry kept.
void clearKeptFills();

// The bytes of the entries kept, for the settings' cache figure.
std::int64_t keptFillBytes();

} // namespace brevo::heal
