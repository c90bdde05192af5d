#pragma once

#include "album.h"
#include "foundation.h"
#include "projectfile.h"
#include "records.h"
#include "undostack.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QFileInfo;
class QThread;

namespace brevo
{

// The light description of one document of a project.
struct DocumentInfo {
    QString id;
    QString name;
    QString kind;
    int slides = 1;

    bool operator==(const DocumentInfo&) const = default;
};

// Why the project file would refuse the value at the next save; ok when it
// can be stored. Refused values never enter a session, so no bad value can
// make every later save fail.
Status checkDocument(const Album& document);
Status checkExport(const ExportRecord& record);

// The open project in memory and the one way to change it. Changes are made
// in memory at once and written by save() in one transaction, or by
// saveInBackground() on a worker thread with a connection of its own.
class ProjectSession : public QObject
{
    Q_OBJECT

  public:
    enum class SaveState : int { Saved = 0, Modified = 1, Failed = 2 };
    Q_ENUM(SaveState)

    struct EditState {
        QByteArray recipe;
        QList<HistoryEntry> history;

        bool operator==(const EditState&) const = default;
    };

    // How a change enters the undo history: as a step of its own, or as a
    // later part of the change the top step holds, amending that step in
    // place. An amend whose top step is not one of the same photographs'
    // edits (of the same document for setAlbum) makes a step of its own.
    enum class Step { New, Amend };

    static constexpr int kHistoryLimit = 100;
    static constexpr int kSnapshotNameLimit = 80;

    static Result<std::unique_ptr<ProjectSession>> create(const QString& path, const QString& name,
                                                          const AlbumSpec& spec);
    static Result<std::unique_ptr<ProjectSession>> open(const QString& path);

    ~ProjectSession() override;
    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    const ProjectFile& file() const { return *m_file; }
    QString projectId() const { return m_projectId; }
    QString name() const { return m_name; }
    QDateTime createdAt() const { return m_createdAt; }
    QDateTime modifiedAt() const { return m_modifiedAt; }
    const AlbumSpec& spec() const { return m_spec; }
    const QList<PhotoAsset>& assets() const { return m_assets; }
    const QList<Bin>& bins() const { return m_bins; }
    const Album& album() const { return m_album; }
    const QList<Album>& otherDocuments() const { return m_otherDocuments; }
    const QStringList& documentOrder() const { return m_documentOrder; }
    const QList<ExportRecord>& exports() const { return m_exports; }
    const QHash<QString, int>& index() const { return m_index; }
    SaveState state() const { return m_state; }
    QString stateMessage() const { return m_stateMessage; }
    int autosaveSeconds() const { return m_autosaveSeconds; }
    // Grows with every change, saved or not: equal counts, nothing changed between.
    quint64 changeCount() const { return m_changes; }
    // What the last load had to replace to open the project, and whether the
    // project can only be read where it lies; empty when nothing.
    QString loadNotice() const { return m_loadNotice; }
    // The project's folder or file cannot be written: saves are refused with
    // readOnlyMessage() and the work is kept by Save As in another folder.
    bool readOnly() const { return m_readOnly; }
    QString readOnlyMessage() const;
    UndoStack& undoStack() { return m_undoStack; }
    const UndoStack& undoStack() const { return m_undoStack; }
    QList<Album> allDocuments() const;

    // Lifecycle and saving.
    // What waits to be stored outside the session (a change under way, typed
    // text, a document's pending step) is handed in by collect, which every
    // save and copy runs before it writes. Saves that collect's own stores
    // ask for are this save.
    void setSaveCollector(std::function<void()> collect);
    // What waits on the open document (its pending step, typed text, a
    // gesture) is stored by keep, as a step of its own, before the session
    // changes a document of its own accord: a photograph removed, a document
    // made, deleted or switched, an undo or redo. The document's working copy
    // follows those changes, and would otherwise drop what it held. Before an
    // undo or redo, which takes back or makes again what was done last, a
    // gesture under way is let go rather than kept.
    enum class Keep { BeforeChange, BeforeStep };
    void setDocumentKeeper(std::function<void(Keep)> keep);
    void markDirty();
    void setName(const QString& text);
    void setAlbumSpec(const AlbumSpec& spec);
    // Waits for a save running in the background, then writes what is left.
    Status save();
    // Takes what changed and writes it on a worker thread; the outcome comes
    // as from save(), by the state and saved(), once the event loop runs.
    // What changes meanwhile stays pending for the next save.
    void saveInBackground();
    bool saving() const { return m_writer != nullptr; }
    // The copies save first; when the project's own file can no longer be
    // written they are made from what is in memory, so the work can still be
    // kept elsewhere. Managed photographs whose files are gone go into the
    // copy as missing, counted in *missing, so the work can go on there.
    Status saveAs(const QString& path, int* missing = nullptr);
    Status duplicateTo(const QString& path, const QString& name, int* missing = nullptr);
    // Never replaces a file: when path is taken, or another writer holds it,
    // the backup takes the first free numbered name beside it, in *written.
    Status backupTo(const QString& path, QString* written = nullptr);
    // What is in memory, kept as backupTo keeps a backup, when the session's
    // own file can no longer be written.
    Status rescueTo(const QString& path, QString* written = nullptr) const;
    // Writes what is in memory into a new project at path, with a new
    // identity, without touching the session's own file.
    Status writeCopy(const QString& path, const ProjectFile::CloneOptions& options,
                     int* missing = nullptr) const;
    void setAutosaveIntervalSeconds(int seconds);
    // What the autosave timer does at each tick: collects what waits to be
    // stored, then saves in the background when anything changed.
    void autosave();

    // Photographs and relinking.
    int addAssets(const QList<PhotoAsset>& list);
    void removeAssets(const QSet<QString>& ids);
    // The file names of copied-in photographs that an undo brought back
    // without their files, which were found nowhere to copy into this
    // project's folder (they were left in a project saved elsewhere); they
    // are missing until relinked. Emptied by the call.
    QStringList takeFilesNotBroughtIn();
    QString resolvePath(const PhotoAsset& photo) const;
    // The photographs whose file is found nowhere, in project order.
    QList<PhotoAsset> missingAssets() const;
    // The files the photographs stand for, by absolute path.
    const QSet<QString>& sourcePaths() const { return m_sourcePaths; }
    // The files under folder for the missing records, none of them a path in
    // taken: a walk made on copies, by a worker, never on the interface's
    // thread. Empty once cancel is raised.
    static QHash<QString, QString> matchRelinkCandidates(const QList<PhotoAsset>& missing,
                                                         const QSet<QString>& taken,
                                                         const QString& folder,
                                                         const std::atomic_bool* cancel = nullptr);
    // Points photographs at the files found describes, by photograph id: each
    // record is what the import's file check made of its file, whose facts
    // (name, kind, size, time, pixel size, capture facts) the photograph
    // takes. A file that check refused has no record here. Returns how many
    // photographs changed; not undoable.
    int relink(const QHash<QString, PhotoAsset>& found);
    // Reads again the photographs whose file's size or time differs from
    // what was recorded (replaced or edited since import) and brings their
    // records up to date: pixel size and capture facts. Asked by whatever
    // relies on the record; the count of records changed.
    int refreshChangedFiles(const QSet<QString>& ids);
    // Whether file differs in size or time from what photo's record last saw
    // of it; false for a record that never knew its file, and for an empty
    // file (one being written anew, or no photograph: a record that took a
    // size of 0 would never be compared again). Safe on any thread.
    static bool fileChanged(const PhotoAsset& photo, const QFileInfo& file);
    // What a look found of a photograph's file that differs in size or time
    // from the record it was given: the size, time and facts it has now.
    struct ChangedFile {
        QString id;
        qint64 recordedSize = 0;
        QDateTime recordedMtime;
        qint64 size = 0;
        QDateTime mtime;
        bool factsRead = false;
        int width = 0;
        int height = 0;
        PhotoMetadata metadata;
    };
    // Looks at the files of the records, found from the project folder, and
    // reads the facts of those changed since. Reads files: a worker's part.
    static QList<ChangedFile> readChangedFiles(const QList<PhotoAsset>& photos,
                                               const QString& folder);
    // Brings the records up to date with what a look found, as
    // refreshChangedFiles does; a record that changed since the look was made
    // is left to the next look. The count of records changed.
    int takeChangedFiles(const QList<ChangedFile>& changed);

    // Albums, documents and export history. ensureAlbum refuses, making
    // nothing, a main album the file would refuse.
    Status ensureAlbum();
    Status setAlbum(const Album& album, const QString& label, Step step = Step::New);
    QList<DocumentInfo> documents() const;
    bool hasDocument(const QString& id) const;
    bool activateDocument(const QString& id);
    void activateAlbum();
    QString addDocument(const Album& document, const QString& label);
    bool removeDocument(const QString& id, const QString& label);
    QString addExport(ExportRecord record);
    bool removeExport(const QString& id);
    // Why the last addDocument or addExport was refused, for the caller to show.
    QString lastRefusal() const { return m_lastRefusal; }

    // Marks, tags and capture facts.
    void setStars(const QSet<QString>& ids, int stars);
    void setLabel(const QSet<QString>& ids, const QString& label);
    void setFlag(const QSet<QString>& ids, int flag);
    void rotate(const QSet<QString>& ids, int degrees);
    void addTag(const QSet<QString>& ids, const QString& tag);
    void removeTag(const QSet<QString>& ids, const QString& tag);
    void changeMarks(const QSet<QString>& ids, const QString& label,
                     const std::function<void(PhotoMarks&)>& mutate);
    void applyMarks(const QHash<QString, PhotoMarks>& marks);
    QStringList allTags() const;
    void setMetadata(const QHash<QString, PhotoMetadata>& metadata);

    // Development edits, snapshots and history.
    // An amend keeps the step's undo, back to before its first part, and
    // replaces its history entry; a change brought back to where it began
    // leaves no step.
    void setEdits(const QHash<QString, QByteArray>& recipes, const QString& label,
                  Step step = Step::New);
    void addSnapshot(const QString& id, const QString& name);
    void removeHistoryEntry(const QString& id, int position);
    void applyEdits(const QHash<QString, EditState>& states);

    // Bins.
    QString createBin(const QString& name);
    bool renameBin(const QString& binId, const QString& name);
    void deleteBin(const QString& binId);
    void addToBin(const QString& binId, const QSet<QString>& ids);
    void removeFromBin(const QString& binId, const QSet<QString>& ids);
    void changeBins(const QString& label, const QList<Bin>& bins);
    void applyBins(const QList<Bin>& bins);

  signals:
    void infoChanged();
    void saveStateChanged();
    void saved();
    // An autosave is about to collect and save.
    void autosaveDue();
    void assetsAboutToBeAppended(int first, int last);
    void assetsAppended();
    void assetsAboutToBeReset();
    void assetsReset();
    void marksChanged(const QSet<QString>& assetIds);
    void editsChanged(const QSet<QString>& assetIds);
    void metadataChanged();
    void binsChanged();
    void albumChanged();
    void documentsChanged();
    void exportsChanged();
    void locationsChanged();

  private:
    ProjectSession(std::unique_ptr<ProjectFile> file, std::unique_ptr<ProjectLock> lock);
    static Result<std::unique_ptr<ProjectSession>>
    adopt(Result<std::unique_ptr<ProjectFile>> opened, std::unique_ptr<ProjectLock> lock,
          bool readOnly = false);
    Status copyTo(const QString& path, const ProjectFile::CloneOptions& options,
                  int* missing = nullptr);
    // The lock of a project about to be written, taken before anything is
    // written, so that nothing goes over a project another session has open.
    Result<std::unique_ptr<ProjectLock>> lockTarget(const QString& path) const;

    // Runs store now, or, when a store is under way (one that the change it
    // announces set off), once that one has ended; true when it ran now.
    bool storeInTurn(const std::function<void()>& store);
    void collectPending();
    void keepDocument(Keep why = Keep::BeforeChange);
    bool switchDocument(const QString& id);

    Status load();
    void rebuildIndex();
    void setState(SaveState state, const QString& message);
    int positionOf(const QString& id) const;
    QList<PhotoAsset> dirtyList(const QSet<QString>& ids) const;
    struct SaveBatch;
    std::shared_ptr<SaveBatch> takeBatch();
    Status finishBatch(SaveBatch& batch, const Status& written);
    Status collectWrite();

    void adoptHeldRecords(const QString& oldFolder);
    void takeAssets(const QSet<QString>& ids);
    // Copies into this project's folder the files of copied-in photographs
    // about to come back whose files lie elsewhere (in the folder of the
    // project a Save As left), and points their records there.
    void bringFilesIn(QList<PhotoAsset>& photographs);
    void putAssetsBack(const QList<PhotoAsset>& photographs, QList<Bin> bins,
                       QList<Album> documents);
    QString relativePathFor(const QString& path) const;

    struct EditStep;
    // Records the step, and keeps it in *kept for later parts, before the
    // change is announced.
    void recordEdits(const QString& label, const QHash<QString, EditState>& before,
                     const QHash<QString, EditState>& after, EditStep* kept = nullptr);
    void storeEdits(const QHash<QString, QByteArray>& recipes, const QString& label, Step step);
    bool amendEdits(const QHash<QString, QByteArray>& recipes, const QString& label);
    void storeAlbum(const Album& album, const QString& label, Step step);
    bool amendAlbum(const Album& album, const QString& label);

    void applyAlbum(const Album& document);
    Album* findDocument(const QString& id);
    void insertDocument(const Album& document);
    void eraseDocument(const QString& id);

    std::unique_ptr<ProjectFile> m_file;
    std::unique_ptr<ProjectLock> m_lock;
    // What the last load or save left in the file (its change counter and
    // save mark), which a save finds there unless another program wrote the
    // file since.
    ProjectFile::AsLeft m_asLeft;
    QString m_projectId;
    QString m_name;
    QDateTime m_createdAt;
    QDateTime m_modifiedAt;
    AlbumSpec m_spec;
    QList<PhotoAsset> m_assets;
    QList<Bin> m_bins;
    Album m_album;
    QList<Album> m_otherDocuments;
    QStringList m_documentOrder;
    QList<ExportRecord> m_exports;
    QList<ExportRecord> m_pendingExports;
    QSet<QString> m_removedExportIds;
    QHash<QString, int> m_index;
    QSet<QString> m_sourcePaths;
    int m_nextSortIndex = 0;
    UndoStack m_undoStack;
    // The last step of edits, and of a document, with what was there before
    // it: an amend keeps that as its undo.
    struct EditStep {
        quint64 step = 0;
        QHash<QString, EditState> before;
    };
    struct AlbumStep {
        quint64 step = 0;
        Album before;
    };
    EditStep m_editStep;
    AlbumStep m_albumStep;
    bool m_storing = false;
    QList<std::function<void()>> m_waitingStores;
    std::function<void()> m_collector;
    bool m_collecting = false;
    std::function<void(Keep)> m_keeper;
    bool m_keeping = false;
    QString m_lastRefusal;
    QString m_loadNotice;
    bool m_readOnly = false;
    QSet<QString> m_storedIds;
    // The records of removed photographs that steps of the history hold, so
    // that Save As can have them name their files from the copy's folder.
    QList<std::weak_ptr<QList<PhotoAsset>>> m_heldRecords;
    QStringList m_filesNotBroughtIn;
    // Copies an import made that a save has recorded while an import list
    // may still name them (absolute paths).
    QSet<QString> m_recordedCopies;
    // Photographs were added, removed or put back since the last save, so the
    // photo list may differ from m_storedIds; otherwise a save skips that walk.
    bool m_membershipChanged = false;
    bool m_nameDirty = false;
    bool m_specDirty = false;
    bool m_binsDirty = false;
    bool m_albumsDirty = false;
    QSet<QString> m_dirtyMarks;
    QSet<QString> m_dirtyMetadata;
    QSet<QString> m_dirtyEdits;
    QSet<QString> m_dirtyLocations;
    SaveState m_state = SaveState::Saved;
    QString m_stateMessage;
    // Counts changes, so that a save knows whether any came while it wrote.
    quint64 m_changes = 0;
    std::shared_ptr<SaveBatch> m_writing;
    QThread* m_writer = nullptr;
    QTimer m_autosaveTimer;
    int m_autosaveSeconds = 0;
};

} // namespace brevo
