#pragma once

#include "records.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace brevo {
class ProjectSession;
}

namespace brevo::test {
// The program's own folders (the notes a write keeps while it runs among them)
// inside a temporary folder for as long as this object lives.
class AppFoldersInTemporary
{
  public:
    AppFoldersInTemporary() { use(); }
    ~AppFoldersInTemporary();
    // Again, after a rig that ended took its own away.
    void use();
    AppFoldersInTemporary(const AppFoldersInTemporary&) = delete;
    AppFoldersInTemporary& operator=(const AppFoldersInTemporary&) = delete;

  private:
    QTemporaryDir m_dir;
};

// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Something in folder, named "<kind>.jpg" ("cut-png.png"), that is there but
// gives no photograph: kind "empty" (0 bytes), "cut" (a JPEG cut to 200 bytes),
// "cut-data" (a JPEG cut within its picture data), "zeroed-data" (a JPEG
// whole but for a stretch of its picture data zeroed, as a bad block leaves
// it), "text" (words), "folder"
// (a folder), "cut-png" (a small PNG cut within its data) or "bad-png" (a
// small PNG whole but for garbled picture data, which only decoding finds
// out). Its path; empty when it cannot be made.
QString writeUnreadablePhoto(const QString& folder, const QString& kind);
// A sound 640 × 480 JPEG of noise named name in folder: the one "zeroed-data"
// damages. Its path; empty when it cannot be made.
QString writeSoundPhoto(const QString& folder, const QString& name);
// Zeroes a stretch of the picture data of the JPEG at path and writes it as a
// restore or a sync tool does, keeping its size and modification time: over
// the same file (inPlace), or as a new file put in its place. False on failure.
bool damageKeepingSizeAndTime(const QString& path, bool inPlace);
// New files for photographs (id → path) as the records relinking takes, with
// the facts of the files but no pixel size: for files that need not be
// pictures, where no file check is run.
QHash<QString, PhotoAsset> recordsOf(const QHash<QString, QString>& files);
// Adds photographs of these stored sizes, named into folder (their files need
// not exist); gives the new photographs' ids.
QStringList addPhotosOfSizes(ProjectSession& session, const QString& folder,
                             const QList<QSize>& sizes);
// The project saved with its photographs linked to files in folder, closed
// (detach runs first, so that nothing holds the session), its album renamed to
// name in the file, as a file written elsewhere may hold it, and opened again
// into session. Empty, or why it could not be done.
QString reopenWithAlbumName(std::unique_ptr<ProjectSession>& session, const QString& folder,
                            const QString& name, const std::function<void()>& detach);
} // namespace brevo::test
