#pragma once

#include "filewrites.h"
#include "foundation.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace brevo::files
{

// How a fully written temporary file takes the target's name. Automatic asks the
// system to rename without replacing and falls back to a hard link where the file
// system refuses that; tests choose one.
enum class CommitBy { Automatic, Rename, Link };

// Writes bytes to a new file at path, never over anything already there: the data
// goes to a temporary file in the same folder, is flushed to the disk, and only
// then takes the name. On any failure the temporary file is removed.
// The temporary file is held and noted (HeldSave) until then, so sweeps pass it by.
// Messages: "%1 already exists; choose another name." and "Cannot write %1: %2.".
Status saveNew(const QString& path, const QByteArray& bytes, CommitBy commit = CommitBy::Automatic);
// The same for data too large to hold at once: write streams it into the
// temporary file and returns an empty text, or why it could not.
Status saveNewWith(const QString& path, const std::function<QString(QIODevice&)>& write,
                   CommitBy commit = CommitBy::Automatic);
// A temporary file name beside path in the form these writes use, which
// removeLeftoverSaves knows; for writers that fill the file their own way.
QString temporaryPathFor(const QString& path);
// Gives a whole file at temp, in target's folder, target's name unless a file
// took it; 0 or an errno. temp is gone either way.
int takeName(const QString& temp, const QString& target, CommitBy commit = CommitBy::Automatic);
// Removes from folder the temporary files of these writes that a write killed
// part-way left, passing by those a write still running holds (in this
// process or another copy of the program). saveNew does so before each file.
void removeLeftoverSaves(const QString& folder);

// The temporary file of one of these writes for target, held as HeldTemporary
// holds it and noted in the program's own folder until it is let go: one a
// kill cut off goes at the next start, wherever it lies, even when nothing is
// ever written in its folder again.
class HeldSave
{
  public:
    HeldSave() = default;
    ~HeldSave();
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    // 0 or an errno.
    int create(const QString& target);
    const QString& path() const { return m_held.path(); }
    // Lets go of the hold and the note; the file stays for the writer.
    void close();

  private:
    HeldTemporary m_held;
    QString m_note;
};

// Removes the temporary files noted by writes a kill cut off, wherever they
// lie, passing by those a write still running holds; for the program's start.
void removeLeftoverSavesNoted();

} // namespace brevo::files
