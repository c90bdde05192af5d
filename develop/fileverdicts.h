#pragma once

#include <QString>
#include <QtGlobal>

// What the program learned of a file's picture data, kept by the file's
// identity: a copy written over it in place (same size and time) or a file
// renamed over it is another file.
namespace brevo::photo
{

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool valid() const { return size >= 0; }
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file path names, links followed; invalid when there is none.
FileIdentity fileIdentity(const QString& path);

// Keeps the verdicts in file too, so that a later start asks no file again
// whose identity has not changed; those kept there are read on a thread of
// their own, which a look waits for a few seconds at most. Only a regular
// file is read or written: anything else at that path is set aside and a new
// book begun. Empty: in memory only.
void keepVerdictsIn(const QString& file);

// Forgets every verdict, in memory and in the file they are kept in.
void forgetVerdicts();

// How many times this process walked a file's picture data for a verdict.
quint64 dataWalks();

// How many looks of this process found the book still being read and waited for it.
quint64 bookWaits();

// Holds the book's reader, once it has read the book, from taking up what it
// read until let go (stopping it lets it go too): a look can then be made to
// come while the book is still being read.
void holdBookReading(bool held);

} // namespace brevo::photo
