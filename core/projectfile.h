#pragma once

#include "album.h"
#include "database.h"
#include "filewrites.h"
#include "records.h"

#include <QHash>
#include <QLockFile>
#include <QSet>

#include <functional>
#include <memory>

namespace brevo {

// One open project file (".brevobook"). Exists only while open.
class ProjectFile {
public:
    static constexpr int kApplicationId = 1112692303; // "BRVO"

    struct CloneOptions {
        bool newIdentity = false;
        QString newName;
        bool copyManagedPhotos = false;
        // A file already at the target stays and the copy fails: for a backup,
        // whose name the user never chose and which may be another's project.
        bool keepExisting = false;
    };

    ~ProjectFile() = default;
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;

    static QString assetsDirFor(const QString& path);
    // Refuses, before anything is written, a path no project can have: a
    // name longer than its disk allows, or a path longer than SQLite opens.
    static Status checkPath(const QString& path);
    // With into, the file is made in that empty file, which the caller holds.
    static Result<std::unique_ptr<ProjectFile>> create(const QString& path, const QString& name,
                                                       const AlbumSpec& spec,
                                                       const files::HeldTemporary* into = nullptr);
    static Result<std::unique_ptr<ProjectFile>> open(const QString& path);

    QString folder() const;
    // Where a photograph's file is now: its stored path, or else its path
    // relative to this file's folder, for a project moved with its
    // photographs; empty when neither is a file. A file found by that
    // relative path whose size and time both differ from the record's is
    // another picture under the same name, and the photograph is missing.
    QString locate(const PhotoAsset& photo) const;
    // The same for a project file in folder, on any thread.
    static QString locateIn(const QString& folder, const PhotoAsset& photo);
    // The path of the file at path relative to folder when it lies inside
    // folder, else empty: only such files are found again by a relative path
    // once the folder has moved.
    static QString relativePathIn(const QString& folder, const QString& path);
    QString path() const { return m_database.path(); }
    // Which file of its disk this is (device and inode) as it was opened: a
    // file another program or a sync tool later puts at its path is another.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity identity() const { return m_identity; }
    // Refuses, before a save writes, when path() no longer names the file
    // opened as opened: the save would go into another file, or nowhere.
    Status checkStillNamed(const Identity& opened) const;
    // What the program last left in the file, as it was opened or made: the
    // header's change counter, to which every write of a save adds one (the
    // project keeps a rollback journal), and the save mark, a random value
    // each save writes anew into the header's user version. Two copies saved
    // as often share a counter, never a mark; a file of an older program has
    // mark 0 until its first save here.
    struct AsLeft {
        quint32 counter = 0;
        quint32 mark = 0;
        bool operator==(const AsLeft&) const = default;
    };
    AsLeft asLeft() const { return m_asLeft; }
    // Runs write in a transaction, refused as checkStillNamed refuses unless
    // the file still holds what the program last wrote into it, *left, which
    // then becomes what the write left. Another copy written into the file
    // keeps its identity, and a save into it would mix that copy with the
    // save's last changes. Once refused, the connection reads every page
    // from the file again.
    Status writeAsLeft(const Identity& opened, AsLeft* left, const std::function<Status()>& write);
    Result<QString> projectId();
    Result<ProjectInfo> readInfo();
    Result<QHash<QString, QString>> readSettings();
    // Values it had to replace are described in replaced (AlbumSpec::fromSettings).
    Result<AlbumSpec> readAlbumSpec(QStringList* replaced = nullptr);
    Status setSetting(const QString& key, const QString& value);
    Status setAlbumSpec(const AlbumSpec& spec);

    // Marks out of range are read into range (fitMarks); what was replaced
    // goes into replaced, by photograph id.
    using Replaced = QList<std::pair<QString, QString>>;
    Result<QList<PhotoAsset>> readAssets(QHash<QString, Replaced>* replaced = nullptr);
    Result<QList<Bin>> readBins();
    Result<QList<Album>> readAlbums();
    Result<Album> readAlbum();
    Result<QList<ExportRecord>> readExports();

    // Writers run no transaction of their own: the caller wraps them in one.
    Status setName(const QString& name);
    Status touchModified(const QDateTime& time);
    Status insertAssets(const QList<PhotoAsset>& assets);
    Status upsertMetadata(const QList<PhotoAsset>& assets);
    Status upsertMarks(const QList<PhotoAsset>& assets);
    Status upsertEdits(const QList<PhotoAsset>& assets);
    Status updateLocations(const QList<PhotoAsset>& assets);
    Status removeAssets(const QList<QString>& ids);
    Status replaceBins(const QList<Bin>& bins);
    Status replaceAlbums(const QList<Album>& albums);
    Status insertExport(const ExportRecord& record);
    Status deleteExport(const QString& id);

    // Writes a complete copy to target; the open file stays as it is.
    // Must run outside any transaction of this file. *missing tells how many
    // managed photographs could not be copied since their files are gone.
    Status cloneTo(const QString& target, const CloneOptions& options, int* missing = nullptr);
    // Refuses a copy target that is this file under any spelling.
    Status checkCopyTarget(const QString& target) const;
    // Where a copy to target is written before it is moved into place, and
    // how a copy that failed there is taken away.
    static QString copyTempPath(const QString& target);
    // Makes an empty file at a copyTempPath(target), held (files::HeldTemporary)
    // while the copy is written there, so no sweep of leftovers takes it.
    static Status holdCopyTemp(const QString& target, files::HeldTemporary& temp);
    static void discardCopy(const QString& temp);
    // Removes the project copies, and their journals, that a write cut off
    // (the program killed) left in target's folder, whatever file each was to
    // become; a copy still being written, by this process or another, is held
    // and stays.
    // Also removes, from target's assets folder, the photograph copies an
    // import or a copy of the project left half-written.
    static void removeLeftoverCopies(const QString& target);
    // Removes every copy a write cut off left beside target, whatever file it
    // was to become, passing by those still being written (held): for a folder
    // the program alone writes in, such as the backups'.
    static void removeLeftoverCopiesBeside(const QString& target);
    static void removeLeftoverPhotoCopies(const QString& assetsFolder);
    // Removes, wherever they were written, the copies holdCopyTemp began that
    // a kill cut off, with their journals, passing by those still being written.
    static void removeLeftoverCopiesNoted();
    // Removes, from the photographs' folder of a project at target that is
    // not there, the copies a copy of a project listed as it made them: a
    // Save As or Duplicate killed before its file was in place.
    static void removePhotoCopiesBesideNoProject(const QString& target);
    // Removes from the managed folder of the project at path the copies an
    // import made (files::MadeFiles) that no record of photos names, such as
    // those of an import killed before its photographs were saved; nothing
    // of an import still running, here or in another process.
    static void removeUnrecordedPhotoCopies(const QString& path, const QList<PhotoAsset>& photos);
    // Takes the copies saved records now name (absolute paths, as the import
    // made them) off the ended import lists of the managed folder of the
    // project at path, and out of recorded: from then on each is a photograph
    // of the project, whose file stays when its record goes. The other names
    // stay listed, and so does every list an import still holds.
    static void forgetRecordedPhotoCopies(const QString& path, QSet<QString>& recorded);
    // Finishes a copy written at copyTempPath(target): adjusts it as options
    // say, its managed photographs found as locate() finds them, and moves it
    // onto target. On failure nothing it wrote is left, temp included. A
    // managed photograph whose file is gone is kept in the copy as missing,
    // and counted in *missing.
    Status placeCopy(const QString& temp, const QString& target, const CloneOptions& options,
                     int* missing = nullptr) const;

    Database& database() { return m_database; }

private:
    ProjectFile() = default;
    // What the file holds now, read from it rather than from SQLite's pages.
    std::optional<AsLeft> readAsLeft() const;

    Database m_database;
    QString m_cachedId;
    Identity m_identity;
    AsLeft m_asLeft;
};

// Keeps a project file to one session, in this program or any other copy
// of it, while it is open: a lock file beside the project holds the id of the
// process that has it. A lock left by a process that has ended is taken over.
// The project file itself is locked too (an advisory lock the system drops
// with the process), which also holds where no lock file can be written.
class ProjectLock {
public:
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Refused while another session holds the project.
    static Result<std::unique_ptr<ProjectLock>> take(const QString& projectPath);
    static QString pathFor(const QString& projectPath);
    // False where the folder takes no lock file: it cannot be written.
    bool folderWritable() const { return m_folderWritable; }

private:
    explicit ProjectLock(const QString& lockPath) : m_file(lockPath) {}

    QLockFile m_file;
    int m_descriptor = -1;
    bool m_folderWritable = true;
};

} // namespace brevo
