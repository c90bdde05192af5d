#pragma once

#include "album.h"
#include "albumassetref.h"
#include "albumdocument.h"
#include "documentdoor.h"
#include "projectsession.h"
#include "albumexport.h"
#include "albumops.h"
#include "cropsettings.h"
#include "spreadrender.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brevo
{

class PhotoListModel;
class ProjectSession;
class ThumbnailCache;
struct PhotoAsset;

// The album designer behind app.album: a view on the open project's active
// document (album, collage or carousel), whose commands change it as one undo
// step each, and a published copy that other threads paint from. It opens the
// document's one door to the template, auto-build, social and print
// controllers, and nothing else stores the document.
class AlbumController : public QObject, public DocumentDoor
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hasAlbum READ hasAlbum NOTIFY changed)
    Q_PROPERTY(int spreadCount READ spreadCount NOTIFY changed)
    Q_PROPERTY(int currentSpread READ currentSpread WRITE setCurrentSpread NOTIFY changed)
    Q_PROPERTY(int chosenSlide READ chosenSlide WRITE setChosenSlide NOTIFY changed)
    Q_PROPERTY(QVariantList spreads READ spreads NOTIFY published)
    Q_PROPERTY(QVariantMap stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY warningsChanged)
    Q_PROPERTY(QStringList selection READ selection NOTIFY changed)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY changed)
    Q_PROPERTY(QVariantMap layer READ layer NOTIFY layerChanged)
    Q_PROPERTY(QString background READ background NOTIFY changed)
    // What the designer's fields are for: the document, the spread in view
    // and the layers chosen on it; the page takes the keyboard back when it goes.
    Q_PROPERTY(QString fieldsTarget READ fieldsTarget NOTIFY changed)
    Q_PROPERTY(QVariantMap spec READ spec NOTIFY changed)
    Q_PROPERTY(bool showBleed READ showBleed WRITE setShowBleed NOTIFY changed)
    Q_PROPERTY(bool showSafeArea READ showSafeArea WRITE setShowSafeArea NOTIFY changed)
    Q_PROPERTY(bool showGutter READ showGutter WRITE setShowGutter NOTIFY changed)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY changed)
    Q_PROPERTY(bool snapping READ snapping WRITE setSnapping NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(int exportDone READ exportDone NOTIFY exportChanged)
    Q_PROPERTY(int exportTotal READ exportTotal NOTIFY exportChanged)
    Q_PROPERTY(QStringList unreadablePhotos READ unreadablePhotos NOTIFY filesChanged)

  public:
    // Lays every spread of an album out again after its page shape changed;
    // the count receives the spreads with photographs that found no layout.
    using Relayout = std::function<Album(const Album& album, int* unlaid)>;
    // Whether a spread of the album was laid out from a layout, rather than
    // edited freely.
    using FollowsLayout = std::function<bool(const Album& album, const AlbumSpread& spread)>;

    explicit AlbumController(QObject* parent = nullptr);
    ~AlbumController() override;

    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, PhotoListModel* photos,
                    std::shared_ptr<ThumbnailCache> thumbnails);
    // Takes the project's active document back into the working copy.
    void followSession();

    // The album or carousel designer is shown; showing it gives the open
    // project an album when it has none.
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hasAlbum() const { return !album().id.isEmpty(); }
    int spreadCount() const { return int(album().spreads.size()); }
    int currentSpread() const override { return m_currentSpread; }
    void setCurrentSpread(int index);
    // The carousel slide the designer has chosen: new layers land on it.
    int chosenSlide() const { return m_chosenSlide; }
    void setChosenSlide(int slide);
    QStringList selection() const { return m_selection; }
    QString fieldsTarget() const;
    int selectionCount() const { return int(m_selection.size()); }
    // Ids of layers of the current spread, the primary one first; commands
    // pick what they select, the next change from the project prunes it.
    void setSelection(const QStringList& ids);

    bool showBleed() const { return m_showBleed; }
    bool showSafeArea() const { return m_showSafeArea; }
    bool showGutter() const { return m_showGutter; }
    bool showGrid() const { return m_showGrid; }
    bool snapping() const { return m_snapping; }
    void setShowBleed(bool on);
    void setShowSafeArea(bool on);
    void setShowGutter(bool on);
    void setShowGrid(bool on);
    void setSnapping(bool on);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    const std::shared_ptr<ThumbnailCache>& thumbnails() const { return m_thumbnails; }

    // The working copy, its current spread (null when there is none) and the
    // first selected layer of that spread.
    const Album& album() const override { return m_document.album(); }
    const AlbumSpread* spread() const;
    const AlbumLayer* primary() const;
    // The current spread of the working copy, to change in place before a
    // store, through the document: the typing ends first. Null without one.
    AlbumSpread* changeSpread() { return currentIn(m_document.edit()); }

    // Commits the working copy to the project as one undo step under label.
    void store(const QString& label);
    const Album& beginChange() override;
    Status change(const Album& album, const QString& label) override;
    void lookAtChangedFiles() override;
    // Ends the typing into the document's fields: run before the spread,
    // slide, selection or document they were typed for changes, and before
    // any change of the document. Installed by the application controller;
    // empty, nothing is typed outside the designer's own values.
    void setTypingEnds(std::function<void()> ends) { m_document.typingEnds = std::move(ends); }
    // What typing that begins now is for, which the document keeps: the
    // document, the spread and slide shown and the layers selected.
    using HandIn = AlbumDocument::HandIn;
    std::function<void(const HandIn&)> typingTarget() const { return m_document.typingTarget(); }
    Q_INVOKABLE void commit(const QString& label) { store(label); }
    // A save begins: what it stores of an inspector edit under way, the
    // text a field hands in among it, stays one step with the rest of that
    // edit, which amends the step until the field lets go.
    void beginSave() { m_document.beginSave(); }
    // Commits what setLayerValue changed and the inspector has not committed
    // yet, as the step the inspector would have made, and ends the save.
    // Saving, copying and closing the project call it first, so that nothing
    // typed is left out.
    void commitPending();
    // Where the last Undo or Redo of the document changed it, when that was
    // not in view and is now: "spread 3", "slide 2"; empty otherwise. Read once.
    QString takeShownChange() { return std::exchange(m_shownChange, {}); }
    // Copies the working album and its asset map for other threads.
    void publish();
    // Publications so far; part of every spread picture's address.
    int revision() const { return m_revision; }

    AlbumAssetMap assetsFor(const Album& album) const override;
    // Pixel size after the photograph's crop and user rotation; -1 x -1 when
    // it cannot be told.
    QSize developedSize(const QString& assetId) const;

    // Views for the interface, computed on every read.
    QVariantList spreads() const;
    QVariantMap stats() const;
    QVariantMap layer() const;
    QString background() const;
    QVariantMap spec() const;
    SpreadGuides guides() const;
    // Print warnings of the published album, as far as its files are judged:
    // those of files judged later come with warningsChanged().
    QStringList warnings() const;

    // Spreads. The commands store one undo step each; without a project they
    // only change the working copy.
    Q_INVOKABLE void addSpread();
    Q_INVOKABLE void duplicateSpread();
    Q_INVOKABLE void deleteSpread();
    Q_INVOKABLE void moveSpread(int delta);
    Q_INVOKABLE void moveSpreadTo(int from, int to);

    // Layers of the current spread and the selection.
    Q_INVOKABLE void addFrame();
    Q_INVOKABLE void addText();
    Q_INVOKABLE void addShape(const QString& shape);
    Q_INVOKABLE void select(const QString& layerId, bool toggle);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectInRect(double x, double y, double width, double height, bool add);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void duplicateSelection();
    Q_INVOKABLE void align(const QString& how);
    Q_INVOKABLE void distribute(const QString& direction);
    Q_INVOKABLE void order(const QString& how);
    Q_INVOKABLE void nudge(double dxMm, double dyMm);
    // Changes the working copy only; the inspector commits afterwards.
    Q_INVOKABLE void setLayerValue(const QString& name, const QVariant& value);
    Q_INVOKABLE void setBackground(const QString& color, bool everySpread);
    // True when no selected layer of the current spread is turned.
    bool selectionIsUpright() const;
    // The canvas with its bleed (albums only), where upright layers stay.
    QRectF canvasBounds() const;
    // A default layer of the given share of the page, centred on the first
    // page and stepped by the layers already there.
    AlbumLayer newLayerRect(double widthFraction, double heightFraction) const;

    // Photographs into frames.
    Q_INVOKABLE void placePhoto(const QString& assetId);
    Q_INVOKABLE void dropPhoto(const QString& assetId, double xMm, double yMm);
    Q_INVOKABLE bool frameAt(double xMm, double yMm) const;
    Q_INVOKABLE QStringList photosToDrag(const QString& assetId) const;
    Q_INVOKABLE int fillEmptyFrames();
    Q_INVOKABLE void swapPhotos(const QString& frameA, const QString& frameB);
    Q_INVOKABLE void clearPhoto();

    // Page format (an undo step) and the project's layout look (not one).
    Q_INVOKABLE bool setSpec(double width, double height, const QString& unit, int dpi, bool spread,
                             double bleedMm, double safeMm, double gutterMm);
    Q_INVOKABLE void setLook(double gapMm, double borderMm, const QString& borderColor,
                             const QString& layoutFilter);

    // Pointer gestures: each step recomputes from the album as it was at
    // beginGesture with the total travel, and endGesture commits once.
    Q_INVOKABLE void beginGesture();
    Q_INVOKABLE void moveBy(double dxMm, double dyMm, bool snap);
    Q_INVOKABLE void resizeBy(int hx, int hy, double dxMm, double dyMm, bool keepAspect, bool snap);
    Q_INVOKABLE void resizeGroupBy(int hx, int hy, double dxMm, double dyMm, bool keepAspect);
    Q_INVOKABLE void rotateTo(double degrees);
    Q_INVOKABLE void panImageBy(double dxMm, double dyMm);
    Q_INVOKABLE void endGesture(const QString& label);
    Q_INVOKABLE void cancelGesture();
    bool inGesture() const { return m_document.inGesture(); }
    // The lines the last gesture step snapped to.
    const albumops::SnapLines& snapGuides() const { return m_snapGuides; }

    // The photograph's picture for the canvas, at the size spread index (the
    // current one when -1) shows it; null while it loads (then imagesChanged
    // follows) or when it cannot be had. GUI thread only.
    QImage imageFor(const QString& assetId, int spreadIndex = -1);
    // Whether that picture is loaded, without asking for it. GUI thread only.
    bool imageReady(const QString& assetId, int spreadIndex) const;
    // Once the current spread's pictures are in, loads those of the spreads
    // beside it (the next first) that fit in the cache with them, behind
    // every load asked for at once, so that stepping shows photographs at
    // once. GUI thread only.
    void loadAhead();
    // The threads that load canvas pictures: a pool of their own, since Qt's
    // image scaling waits for threads of the global pool while it paints.
    QThreadPool* imageLoader() { return &m_imageLoader; }
    // The same lookup for the canvas' render thread while the GUI thread is
    // blocked in the scene-graph sync: it only reads the cache and hands a
    // miss to the GUI thread to load.
    QImage cachedImage(const QString& assetId);
    // Placed photographs whose file is there but cannot be read: their
    // frames print empty. Looked at again whenever such a file changes.
    QStringList unreadablePhotos() const { return m_unreadable.values(); }
    bool unreadable(const QString& assetId) const { return m_unreadable.contains(assetId); }
    // A picture of spread index of the published album, about width pixels
    // wide; null when there is no such spread. Any thread.
    QImage renderThumbnail(int index, int width) const;

    // Empty: the page format changes without laying spreads out again.
    Relayout relayout;
    // Empty: every spread counts as laid out from a layout.
    FollowsLayout followsLayout;

    // Spread pictures or a PDF of the album, written on the export job's thread.
    Q_INVOKABLE void exportAlbum(const QString& folder, const QString& format, bool includeBleed,
                                 bool currentOnly);
    Q_INVOKABLE void cancelExport() { m_exportJob.cancel(); }
    bool exporting() const { return m_exportJob.running(); }
    int exportDone() const { return m_exportDone; }
    int exportTotal() const { return m_exportTotal; }

  signals:
    void contextChanged();
    void activeChanged();
    void changed();
    // The selected layers changed: after every changed(), and alone for each
    // step of a pointer gesture, which changes nothing else, so that a drag
    // re-reads only what shows the layers.
    void layerChanged();
    void published();
    // After every published(), and alone when photographs come into the project.
    void statsChanged();
    void imagesChanged();
    void filesChanged();
    void warningsChanged();
    void exportChanged();
    void notify(const QString& message, bool isError);
    // A carousel's slide that Undo or Redo changed should come into view.
    void slideRequested(int slide);

  private:
    struct ImageRequest {
        QString assetId;
        QString key;
        QString path;
        QByteArray recipe;
        int rotation = 0;
        int edge = 0;
    };
    // A picture being loaded; a load ahead that has not begun is dropped when
    // the view moves on or its picture is wanted at once.
    struct ImageLoad {
        QFuture<QImage> future;
        std::shared_ptr<std::atomic<bool>> begun;
        bool ahead = false;
    };

    const PhotoAsset* asset(const QString& assetId) const;
    // The spread, slide and layers shown, which typing is for: what is typed
    // goes to them before they change.
    void aimAt(int spread, const QStringList& selection, int slide);
    // Where the view is aimed, and moving it there for the document's typing.
    AlbumDocument::Aim aim() const;
    void show(const AlbumDocument::Aim& aim, bool tell);
    // What the session is about to change under the document is stored first.
    void keepDocument(ProjectSession::Keep why);
    // The current spread and primary layer of the working copy being changed.
    AlbumSpread* currentIn(Album& album) const;
    AlbumLayer* primaryIn(Album& album) const;
    QSize developedSize(const PhotoAsset& photo) const;
    // Replaces the working copy with the project's document; showChanged
    // brings what Undo or Redo changed out of view into it.
    void takeProjectAlbum(bool showChanged = true);
    // Brings the spread or slide where was and now differ into view.
    void showChange(const Album& was, const Album& now);
    // The resized album with the spreads laid out from a layout laid out again.
    Album relaidLayouts(const Album& resized, int* unlaid) const;
    void republish();
    bool setSwitch(bool& value, bool on);
    // Key, file and size of the picture the canvas shows on spread index (the
    // current one when -1); no key when it cannot be had.
    ImageRequest imageRequest(const QString& assetId, int spreadIndex) const;
    // The requests of the photographs on spread index.
    QList<ImageRequest> spreadImages(int index) const;
    // How many pictures the cache holds at most.
    int imageRoom() const;
    void startLoad(const ImageRequest& request, bool ahead);
    void dropLoadsAhead();
    // Drops every load, begun or not: no picture of it will arrive.
    void dropLoads();
    void imageArrived(const ImageRequest& request, const QImage& image);
    // Watches the files of the photographs placed and finds those that
    // cannot be read.
    void checkFiles(const AlbumAssetMap& assets);
    // A look at the placed photographs' files ended: the records take what it found.
    void changedFilesLooked();
    // A watched file changed on disk: its pictures and verdict are made anew.
    void fileChanged(const QString& path);
    // Verdicts that came for files.
    void filesJudged(const QSet<QString>& paths);
    // The placed photographs whose files' verdicts say they cannot be read;
    // whether they changed.
    bool markUnreadable();
    // The published album's print warnings from the verdicts known now; files
    // not judged yet are judged on the verdicts' pool.
    void checkWarnings();
    // The selected layers of the current spread that have a snapshot, with it.
    QList<std::pair<AlbumLayer*, const AlbumLayer*>> gestureLayers(Album& working);
    const AlbumSpread* snapshotSpread() const;
    // Puts the photograph into the frame, its zoom and offsets reset.
    static void putPhoto(AlbumLayer& frame, const QString& assetId);
    bool inProject(const QString& assetId) const;

    QPointer<ProjectSession> m_project;
    QPointer<PhotoListModel> m_photos;
    std::shared_ptr<ThumbnailCache> m_thumbnails;
    bool m_active = false;
    AlbumDocument m_document;
    int m_currentSpread = 0;
    int m_chosenSlide = 0;
    // The spread each document of the project showed when another took its place.
    QHash<QString, int> m_spreadShown;
    QStringList m_selection;
    QString m_shownChange;

    // The snap positions the pointer gesture under way found.
    albumops::SnapLines m_snapGuides;

    bool m_showBleed = true;
    bool m_showSafeArea = true;
    bool m_showGutter = true;
    bool m_showGrid = false;
    bool m_snapping = true;

    // Loaded canvas pictures by key, oldest key first, the loads under way,
    // and the keys loaded ahead, which the cache keeps as it keeps the
    // current spread's.
    QHash<QString, QImage> m_imageCache;
    QStringList m_imageOrder;
    QHash<QString, ImageLoad> m_pendingImages;
    QSet<QString> m_aheadKeys;
    QThreadPool m_imageLoader;

    // Guards the published album, its asset map and revision, and the cache
    // reference, which the spread thumbnail provider reads on its own thread.
    // A std::mutex so that thread checkers see it; no signal is emitted while
    // it is held.
    mutable std::mutex m_publishMutex;
    Album m_publishedAlbum;
    AlbumAssetMap m_publishedAssets;
    int m_revision = 0;
    // The published album's warnings; GUI thread only.
    QStringList m_warnings;

    // The file and recipe digest behind each photograph's canvas picture,
    // kept while its paths and recipe stay the same, so that asking for the
    // picture again neither checks the file nor hashes the recipe. GUI thread
    // only.
    struct ImageOrigin {
        QString sourcePath;
        QString relativePath;
        QByteArray recipe;
        QString path;
        QString digest;
        // The file's size and time, part of the picture's key, so that a
        // changed file is read again.
        QString stamp;
        bool readable = true;
    };
    mutable QHash<QString, ImageOrigin> m_imageOrigins;
    // Watches the file of every photograph shown or placed. GUI thread only.
    mutable QFileSystemWatcher m_files;
    QSet<QString> m_unreadable;
    // The verdicts on the placed photographs' files as last asked, by path,
    // and each placed photograph's file, by id. GUI thread only.
    QHash<QString, std::optional<photo::FileCheck>> m_verdicts;
    QHash<QString, QString> m_placedFiles;
    // The look at changed files under way, and whether another is wanted
    // after it; m_context advances with every project set.
    QFutureWatcher<QList<ProjectSession::ChangedFile>> m_changedLook;
    bool m_lookAgain = false;
    quint64 m_context = 0;
    quint64 m_lookContext = 0;
    // How often each watched file changed, by path: part of the address of
    // its picture on the timeline, so that a changed file is drawn anew.
    QHash<QString, int> m_fileChanges;
    // The timeline's list as last read, with the publish and the spreads it
    // was made of: each read would otherwise locate every placed file again.
    struct SpreadList {
        int revision = -1;
        QList<AlbumSpread> spreads;
        QVariantList list;
    };
    mutable SpreadList m_spreadList;

    // Crop of each stored recipe, so that reading every photograph's
    // developed size does not parse every recipe again. GUI thread only.
    mutable QHash<QByteArray, CropSettings> m_crops;

    int m_exportDone = 0;
    int m_exportTotal = 0;
    // Last, so that a running export ends before the members it was started from go.
    AlbumExportJob m_exportJob;
};

} // namespace brevo
