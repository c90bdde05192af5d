#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDevice;

namespace brevo
{

// Writes all of data, going on after a short write so that a write that cannot
// go on leaves the system's reason (full disk, size limit) in the file's error text.
bool writeFully(QFileDevice& file, const QByteArray& data);
// Writes out every buffered byte. QSaveFile::commit flushes too but does not
// notice when that fails, and would commit a truncated file.
bool flushFully(QFileDevice& file);

namespace files
{

// Writes a cache entry whole: pieces one after another under a name of this
// write's own (entry.<pid>-<n>.part), then renamed over entry, so that a reader
// meets the old entry or the new, never a part. Not synced: a crash may leave
// an entry empty or cut short, which its reader takes as none. The folder is
// made only when the write finds none. False when nothing was written.
bool writeEntryWhole(const QString& entry, const QList<QByteArrayView>& pieces);

// A new file that a write fills before it takes its own name, locked for as
// long as this object holds it: a sweep of what killed writes left behind, in
// this process or in another copy of the program, passes it by. The lock goes
// when it is closed or the process ends; the file stays for the writer to
// rename or remove.
class HeldTemporary
{
  public:
    HeldTemporary() = default;
    ~HeldTemporary();
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    // Makes an empty file at nextName() and locks it; a name that is taken,
    // or that a sweep removed before the lock was held, is given up for the
    // next one. 0 or the errno of the failure. The writer opens path() to
    // write, and closes it before the file takes its name, as a new file.
    int create(const std::function<QString()>& nextName, int mode = 0644);
    const QString& path() const { return m_path; }
    void close();

  private:
    QString m_path;
    int m_descriptor = -1;
};

// A list of the files a write makes in a folder one by one (an import copying
// photographs in), kept in that folder and held while the write runs: should
// the program be killed before what it made is recorded anywhere, the next
// look at the folder knows which files were its own. The list stays when the
// object goes, for that look (takeEndedLists) to weigh against the records.
class MadeFiles
{
  public:
    MadeFiles() = default;
    MadeFiles(const MadeFiles&) = delete;
    MadeFiles& operator=(const MadeFiles&) = delete;

    // False when no list can be made there.
    bool begin(const QString& folder);
    // Lists a file made in the folder, by its name, before the write goes on.
    void add(const QString& fileName);
    // What the list names is recorded now, or was taken away again: the
    // list goes, and no later look weighs it.
    void discard();

  private:
    HeldTemporary m_held;
};

// The names on every MadeFiles list in folder that no write holds any more;
// those lists are removed. *others, when given, tells whether lists stay.
QStringList takeEndedLists(const QString& folder, bool* others = nullptr);

// Removes path, a temporary file of one of the program's own writes, and
// companions (files that live and go with it, such as a journal) unless a
// write still holds it. Anything but a regular file is left alone, and so is
// one whose lock cannot be taken for any reason. True when it was removed.
bool removeUnheld(const QString& path, const QStringList& companions = {});

} // namespace files

} // namespace brevo
