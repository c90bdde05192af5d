#pragma once

#include "albumcontroller.h"
#include "autobuildcontroller.h"
#include "catalog.h"
#include "editorcontroller.h"
#include "filework.h"
#include "importjob.h"
#include "longwork.h"
#include "metadatajob.h"
#include "pendinginputs.h"
#include "photolistmodel.h"
#include "presetpacks.h"
#include "printcontroller.h"
#include "recentprojectsmodel.h"
#include "relinkjob.h"
#include "socialcontroller.h"
#include "splashcontroller.h"
#include "templatecontroller.h"
#include "updatechecker.h"
#include "webhost.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <memory>

class QQmlApplicationEngine;

class QQuickWindow;

namespace brevo
{

class ColorScheme;
class ProjectSession;
class ThumbnailCache;

// The one object the interface reaches, as "app": owns the catalog, the open
// project, the models and every controller, and hands each project to them.
class AppController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString webHost READ webHost CONSTANT)
    Q_PROPERTY(brevo::SplashController* splash READ splash CONSTANT)
    Q_PROPERTY(brevo::PendingInputs* inputs READ inputs CONSTANT)
    Q_PROPERTY(brevo::PhotoListModel* photos READ photos CONSTANT)
    Q_PROPERTY(brevo::RecentProjectsModel* recents READ recents CONSTANT)
    Q_PROPERTY(brevo::EditorController* editor READ editor CONSTANT)
    Q_PROPERTY(brevo::AlbumController* album READ album CONSTANT)
    Q_PROPERTY(brevo::AutoBuildController* autoBuild READ autoBuild CONSTANT)
    Q_PROPERTY(brevo::TemplateController* templates READ templates CONSTANT)
    Q_PROPERTY(brevo::SocialController* social READ social CONSTANT)
    Q_PROPERTY(brevo::PrintController* print READ print CONSTANT)
    Q_PROPERTY(brevo::online::UpdateChecker* updates READ updates CONSTANT)
    Q_PROPERTY(brevo::PresetPacks* presetPacks READ presetPacks CONSTANT)
    Q_PROPERTY(brevo::LongWorkController* longWork READ longWork CONSTANT)
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectChanged)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectInfoChanged)
    Q_PROPERTY(QString projectPath READ projectPath NOTIFY projectInfoChanged)
    // Why the open project can only be read where it lies; empty when it can be saved.
    Q_PROPERTY(QString readOnlyNotice READ readOnlyNotice NOTIFY projectInfoChanged)
    Q_PROPERTY(QString projectCreated READ projectCreated NOTIFY projectInfoChanged)
    Q_PROPERTY(QString projectModified READ projectModified NOTIFY projectInfoChanged)
    Q_PROPERTY(QString albumSummary READ albumSummary NOTIFY projectInfoChanged)
    Q_PROPERTY(QString saveState READ saveState NOTIFY saveStateChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveStateChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY undoChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY undoChanged)
    Q_PROPERTY(QVariantList bins READ bins NOTIFY binsChanged)
    Q_PROPERTY(QStringList allTags READ allTags NOTIFY tagsChanged)
    Q_PROPERTY(brevo::FileWork* fileWork READ fileWork CONSTANT)
    Q_PROPERTY(QStringList photoNameFilters READ photoNameFilters CONSTANT)
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY themeChanged)
    Q_PROPERTY(
        int autosaveSeconds READ autosaveSeconds WRITE setAutosaveSeconds NOTIFY settingsChanged)
    Q_PROPERTY(QString projectsDir READ projectsDir WRITE setProjectsDir NOTIFY settingsChanged)
    Q_PROPERTY(QString importMode READ importMode WRITE setImportMode NOTIFY settingsChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY
                   settingsChanged)
    Q_PROPERTY(QString thumbnailCacheSize READ thumbnailCacheSize NOTIFY cacheChanged)
    Q_PROPERTY(QString startupNotice READ startupNotice NOTIFY startupNoticeChanged)
    Q_PROPERTY(bool startupNoticeWarns READ startupNoticeWarns NOTIFY startupNoticeChanged)

  public:
    static constexpr auto kProjectExtension = "brevobook";
    // The catalog setting holding what ending work said as the window closed.
    static constexpr auto kQuitNoticesKey = "notices.atQuit";
    // Set beside them when one of them told of a failure.
    static constexpr auto kQuitFailedKey = "notices.atQuitFailed";

    // Without a colour scheme the desktop's own is followed.
    explicit AppController(std::unique_ptr<ColorScheme> colorScheme = {});
    ~AppController() override;

    // Start-up, in this order, once each.
    Status initialize();
    bool attach(QQmlApplicationEngine* engine);

    // Closes the open project and hands the new one to every controller; false
    // (and the new session dropped) when the open project could not be saved.
    bool adoptSession(std::unique_ptr<ProjectSession> session);
    void recordRecent();
    void reloadRecents();
    void readMissingMetadata();

    QString version() const;
    QString webHost() const { return online::webHost(); }
    // The start-up splash, whose values the program entry sets.
    SplashController* splash() { return &m_splash; }
    // The fields holding typed text not applied yet, handed in before every
    // save, close and switch.
    PendingInputs* inputs() { return &m_inputs; }
    // What start-up has to tell the photographer, shown in the window until dismissed.
    QString startupNotice() const { return m_startupNotice; }
    // Whether it tells of something that went wrong, rather than only how work ended.
    bool startupNoticeWarns() const { return m_startupNoticeWarns; }
    Q_INVOKABLE void dismissStartupNotice();

    PhotoListModel* photos() { return &m_photos; }
    RecentProjectsModel* recents() { return &m_recents; }
    EditorController* editor() { return &m_editor; }
    AlbumController* album() { return &m_album; }
    AutoBuildController* autoBuild() { return &m_autoBuild; }
    TemplateController* templates() { return &m_templates; }
    SocialController* social() { return &m_social; }
    PrintController* print() { return &m_print; }
    RelinkJob* relinkJob() { return &m_relinkJob; }
    LongWorkController* longWork() { return &m_longWork; }
    online::UpdateChecker* updates() const { return m_updates.get(); }
    PresetPacks* presetPacks() const { return m_presetPacks.get(); }
    ProjectSession* session() const { return m_session.get(); }
    CatalogStore& catalog() { return m_catalog; }
    const std::shared_ptr<ThumbnailCache>& thumbnailCache() const { return m_thumbnails; }

    bool hasProject() const { return m_session != nullptr; }
    QString projectName() const;
    void setProjectName(const QString& name);
    QString projectPath() const;
    QString readOnlyNotice() const;
    QString projectCreated() const;
    QString projectModified() const;
    QString albumSummary() const;
    QString saveState() const;
    QString saveError() const;
    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    QVariantList bins() const;
    QStringList allTags() const;
    // How far the import and the relink have come.
    FileWork* fileWork() { return &m_fileWork; }
    bool importing() const { return m_fileWork.importing(); }
    bool relinking() const { return m_fileWork.relinking(); }
    QStringList photoNameFilters() const;

    Q_INVOKABLE QString describeSize(double width, double height, const QString& unit, int dpi,
                                     bool spread) const;

    // Project commands (projectcommands.cpp).
    Q_INVOKABLE bool newProject(const QString& name, const QString& folder, double width,
                                double height, const QString& unit, int dpi, bool spread,
                                double gapMm = -1, double borderMm = 0,
                                const QString& borderColor = QStringLiteral("#ffffff"),
                                const QString& layoutFilter = QStringLiteral("all"),
                                const QString& background = QStringLiteral("#ffffff"));
    Q_INVOKABLE bool openProject(const QString& path);
    // False when the project's changes could not be saved: it then stays open.
    Q_INVOKABLE bool closeProject();
    // What closing the window (and Quit) does: false, keeping the window,
    // while an export runs (the photographer is asked to stop it or wait for
    // it) or when the project could not be saved; its changes then go into a
    // rescue copy named in the notice, and closing again lets the window go,
    // a rescue copy holding the work.
    Q_INVOKABLE bool closeWindow();
    Q_INVOKABLE bool save();
    Q_INVOKABLE bool saveAs(const QString& path);
    Q_INVOKABLE bool duplicateProject();
    Q_INVOKABLE bool backupProject();
    Q_INVOKABLE void removeRecent(const QString& path);
    Q_INVOKABLE QString suggestProjectPath(const QString& name, const QString& folder) const;
    Q_INVOKABLE QString folderProblem(const QString& folder) const;
    Q_INVOKABLE void openDriveAccessSettings();

    // Photo and library commands (librarycommands.cpp).
    Q_INVOKABLE void importPaths(const QVariantList& pathsOrUrls);
    Q_INVOKABLE void cancelImport();
    Q_INVOKABLE void removeSelectedPhotos();
    // Missing marks, and new thumbnails for files written anew, as the files are now.
    Q_INVOKABLE void refreshMissing();
    // Why the thumbnail at that address, asked for at side × side, could
    // not be made; empty when it could or has not been tried.
    Q_INVOKABLE QString thumbnailProblem(const QString& address, int side) const;
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void setStars(int stars);
    Q_INVOKABLE void setLabel(const QString& label);
    Q_INVOKABLE void setFlag(int flag);
    Q_INVOKABLE void rotateSelection(int degrees);
    Q_INVOKABLE void addTag(const QString& tag);
    Q_INVOKABLE void removeTag(const QString& tag);
    Q_INVOKABLE QString createBin(const QString& name);
    Q_INVOKABLE bool renameBin(const QString& binId, const QString& name);
    Q_INVOKABLE void deleteBin(const QString& binId);
    Q_INVOKABLE void addSelectionToBin(const QString& binId);
    Q_INVOKABLE void removeSelectionFromBin(const QString& binId);
    // Both start a relink on a worker, false when none started; its result
    // is told when it ends. A cancelled relink relinks nothing.
    Q_INVOKABLE bool relinkFromFolder(const QString& folder);
    Q_INVOKABLE bool relinkPhoto(int row, const QString& file);
    Q_INVOKABLE void cancelRelink();
    Q_INVOKABLE void revealInFinder(const QString& path);
    Q_INVOKABLE void revealBackups();
    Q_INVOKABLE QString toLocalPath(const QString& pathOrUrl) const;
    // A path as typed, or a "file:" URL text, as a URL for a file dialog.
    Q_INVOKABLE QUrl toFileUrl(const QString& pathOrUrl) const;

    // Application settings (appsettings.cpp).
    QString themeMode() const { return m_themeMode; }
    void setThemeMode(const QString& mode);
    bool darkTheme() const;
    int autosaveSeconds() const { return m_autosaveSeconds; }
    void setAutosaveSeconds(int seconds);
    QString projectsDir() const { return m_projectsDir; }
    void setProjectsDir(const QString& pathOrUrl);
    QString importMode() const { return m_importMode; }
    void setImportMode(const QString& mode);
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    // Where a file or folder dialog of a kind ("photos", "export", "project",
    // "preset", "template") opens: the folder of the last choice of that kind,
    // else the open project's folder, else Pictures.
    Q_INVOKABLE QUrl dialogFolder(const QString& kind);
    // Keeps the folder of a chosen file, or a chosen folder itself.
    Q_INVOKABLE void rememberDialogFolder(const QString& kind, const QString& chosen);
    QString thumbnailCacheSize() const;
    Q_INVOKABLE void clearThumbnailCache();
    Q_INVOKABLE void refreshCacheSize();

  signals:
    void projectChanged();
    void projectInfoChanged();
    void saveStateChanged();
    // A relink ended, after its notice, having relinked that many photographs.
    void relinkEnded(int relinked);
    void themeChanged();
    void settingsChanged();
    void cacheChanged();
    void undoChanged();
    void startupNoticeChanged();
    void binsChanged();
    void tagsChanged();
    void notify(const QString& message, bool isError);
    // An Undo or Redo is about to run on a step of what it names: a
    // photograph, or a document and its spread or slide (-1 for the whole
    // document). What shows it brings it into view first.
    void stepTargetShown(const QString& photoId, const QString& documentId, int page);

  private:
    // A failed save before closing keeps the project open, or keeps it open
    // with a rescue copy named in the notice, or closes it: with a rescue
    // copy, or without one when a rescue copy already holds the changes.
    enum class OnFailedSave { KeepOpen, KeepOpenRescued, WriteRescueCopy, AlreadyRescued };

    void readSettings();
    // Tells the long-work door about every export there is.
    void watchLongWork();
    // Gives every controller the session, or takes the project away with null.
    void handOut(ProjectSession* session);
    bool closeSession(OnFailedSave onFailure);
    // What the fields and designers hold without committing yet becomes an
    // undo step, so that saves and copies hold what the window shows. The
    // session runs it before every save and copy.
    void commitDesigners();
    // Names the spread or slide an Undo or Redo brought into view.
    void sayWhereUndoWent(const QString& verb, const QString& label);
    void collectForSaves(ProjectSession* session);
    // Writes the project from memory into the backups folder; its path, or
    // empty when it could not be written.
    QString rescue();
    void runStep(bool back);
    void emitProjectSignals();
    void metadataArrived(const MetadataById& metadata);
    void scheduleMissingMetadata();
    // Notes what the relink about to start needs at its end; false, said,
    // while one runs.
    bool startRelink(bool onePhoto);
    void relinkProgress(int done, int total);
    void relinkFinished(const RelinkSummary& summary);
    void sayFolderRelinked(int n, const QStringList& refused);
    void sayPhotoRelinked(int n, const QStringList& refused);
    void startImport(const QStringList& paths);
    void importProgress(int done, int total);
    void importBatch(const QList<PhotoAsset>& assets);
    void importFinished(const ImportSummary& summary);
    void importWaitingPicture();
    void photoCreated(const QString& path);
    void metadataFinished();
    QString projectsFolderOr(const QString& folder) const;
    // "<backups>/<project> <time><suffix>.brevobook"
    QString timedBackupPath(const QString& suffix) const;

    CatalogStore m_catalog;
    std::shared_ptr<ThumbnailCache> m_thumbnails;
    QPointer<QQuickWindow> m_window; // the main window, once loaded
    std::unique_ptr<ProjectSession> m_session;
    PhotoListModel m_photos;
    RecentProjectsModel m_recents;
    EditorController m_editor;
    AlbumController m_album;
    AutoBuildController m_autoBuild;
    TemplateController m_templates;
    SocialController m_social;
    PrintController m_print;
    // Reads the controllers above; goes before them.
    LongWorkController m_longWork;
    std::unique_ptr<online::UpdateChecker> m_updates;
    std::unique_ptr<PresetPacks> m_presetPacks;
    ImportJob m_importJob;
    MetadataJob m_metadataJob;
    RelinkJob m_relinkJob;
    FileWork m_fileWork{m_importJob, m_relinkJob};
    bool m_relinkOnePhoto = false;
    int m_relinkMissingBefore = 0;
    quint64 m_relinkSessionNumber = 0;
    int m_importAdded = 0;
    // Photographs of batches that arrived after their project was closed.
    int m_importDropped = 0;
    // Each adopted project gets a new number; an import run keeps the number
    // of the project it started in, so its batches never reach another one.
    quint64 m_sessionNumber = 0;
    quint64 m_importSessionNumber = 0;
    // The project and its number of changes when a failed close kept them
    // in a rescue copy.
    quint64 m_rescuedSession = 0;
    quint64 m_rescuedChanges = 0;
    // Looks at every photograph's file off the interface's thread; what it
    // finds is read in on it (librarycommands.cpp).
    struct FilesLook {
        QList<ProjectSession::ChangedFile> changed;
        PhotoListModel::Located located;
        bool missingChanged = false;
    };
    void lookAtFiles();
    void filesLooked();
    QFutureWatcher<FilesLook> m_filesLook;
    quint64 m_filesLookSession = 0;
    bool m_filesLookAgain = false;
    // Files the editor wrote while an import ran, added one run each after it.
    QStringList m_createdWaiting;
    QString m_createdRunFile;
    QString m_themeMode = QStringLiteral("dark");
    int m_autosaveSeconds = 30;
    QString m_projectsDir;
    QString m_importMode = QStringLiteral("referenced");
    bool m_sidebarCollapsed = false;
    SplashController m_splash;
    PendingInputs m_inputs;
    // Whether a field holds typed text, as the save state last said.
    bool m_typing = false;
    QString m_startupNotice;
    bool m_startupNoticeWarns = false;
    // Whether a notice held while the window closed told of a failure.
    bool m_heldFailure = false;
    std::unique_ptr<ColorScheme> m_colorScheme;
};

} // namespace brevo
