#pragma once

#include "cropsettings.h"
#include "developsettings.h"
#include "editorview.h"
#include "healstroke.h"
#include "imagebuffer.h"
#include "maskcontroller.h"
#include "photoexportcontroller.h"
#include "preset.h"
#include "rawfile.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace brevo
{

class CatalogStore;
struct PhotoAsset;
class PhotoListModel;
class PresetPacks;
class ProjectSession;
class ThumbnailCache;
namespace subject
{
struct Result;
}
namespace people
{
struct Result;
}
// The vision service that retouching's detections ask.
namespace vision
{
class Backend;
}

using SharedBuffer = std::shared_ptr<const ImageBuffer>;

// A photograph's frame as it is shown: its file's pixel size and its
// clockwise quarter turns.
struct ShownFrame {
    QSize size;
    int quarterTurns = 0;
};

// The crop, flips and perspective of a photograph of one frame, stored for a
// photograph of another so that both look alike; on a frame of another shape
// the crop keeps its own shape (geometry::cropRectOn).
CropSettings cropSeenAs(const CropSettings& crop, const ShownFrame& from, const ShownFrame& to);

// The photo editor behind app.editor: develops the current photograph of the
// photo list on worker threads and commits its recipe to the open project.
class EditorController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY photoChanged)
    // The library's thumbnail address of the photograph, which stands in
    // while the editor has no picture of it; its clockwise quarter turns.
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY photoChanged)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY settingsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    Q_PROPERTY(bool edited READ edited NOTIFY settingsChanged)
    // The current photograph's stored recipe cannot be read: it is shown
    // unedited and nothing may change it.
    Q_PROPERTY(bool recipeLocked READ recipeLocked NOTIFY settingsChanged)
    Q_PROPERTY(QString recipeNotice READ recipeNotice NOTIFY settingsChanged)
    Q_PROPERTY(QVariantMap histogram READ histogram NOTIFY previewChanged)
    Q_PROPERTY(bool showClipping READ showClipping WRITE setShowClipping NOTIFY clippingChanged)
    Q_PROPERTY(int editRevision READ editRevision NOTIFY editRevisionChanged)
    Q_PROPERTY(bool autoSync READ autoSync WRITE setAutoSync NOTIFY autoSyncChanged)
    // The view, photo export and masks, each a group of its own.
    Q_PROPERTY(brevo::EditorView* view READ view CONSTANT)
    Q_PROPERTY(brevo::PhotoExportController* photoExport READ photoExport CONSTANT)
    Q_PROPERTY(brevo::MaskController* masking READ masking CONSTANT)
    // Looks, the settings clipboard, history and snapshots.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY presetsChanged)
    Q_PROPERTY(double presetAmount READ presetAmount NOTIFY settingsChanged)
    Q_PROPERTY(QString presetName READ presetName NOTIFY settingsChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY clipboardChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(QVariantList snapshots READ snapshots NOTIFY historyChanged)

    // View, adjustments, white balance, capture facts and the reference photograph.
    Q_PROPERTY(QVariantMap shotInfo READ shotInfo NOTIFY photoChanged)
    Q_PROPERTY(QVariantMap values READ values NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList mixer READ mixer NOTIFY settingsChanged)
    Q_PROPERTY(QVariantMap crop READ crop NOTIFY settingsChanged)
    Q_PROPERTY(bool cropMode READ cropMode WRITE setCropMode NOTIFY cropModeChanged)
    Q_PROPERTY(QString tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyChanged)
    Q_PROPERTY(QVariantMap rawInfo READ rawInfo NOTIFY rawInfoChanged)
    Q_PROPERTY(double kelvin READ kelvin NOTIFY settingsChanged)
    Q_PROPERTY(QString profile READ profile NOTIFY settingsChanged)
    Q_PROPERTY(QString compareMode READ compareMode WRITE setCompareMode NOTIFY compareModeChanged)
    Q_PROPERTY(QString outputSize READ outputSize NOTIFY settingsChanged)
    Q_PROPERTY(double frameAspect READ frameAspect NOTIFY previewChanged)
    Q_PROPERTY(QSize outputPixels READ outputPixels NOTIFY settingsChanged)
    Q_PROPERTY(QString referenceId READ referenceId NOTIFY referenceChanged)
    Q_PROPERTY(QString referenceName READ referenceName NOTIFY referenceChanged)
    // Retouching, and the subject and people found for it.
    Q_PROPERTY(int healCount READ healCount NOTIFY settingsChanged)
    // The canvas does not show every stroke's fill yet: it keeps the trail.
    Q_PROPERTY(bool fillPending READ fillPending NOTIFY fillPendingChanged)
    Q_PROPERTY(bool subjectAvailable READ subjectAvailable CONSTANT)
    Q_PROPERTY(QString peopleState READ peopleState NOTIFY peopleChanged)
    Q_PROPERTY(QVariantList people READ people NOTIFY peopleChanged)
  public:
    // What the decode of one photograph gives back.
    struct LoadResult {
        SharedBuffer source; // null on failure
        QString error;
        raw::RawInfo rawInfo;
    };

    // Everything one render needs, copied on the GUI thread.
    struct RenderRequest {
        quint64 generation = 0;
        CropSettings geometryKey;
        SharedBuffer geometryCache;
        DevelopSettings recipe;
        SharedBuffer source;
        SharedBuffer healed;
        QList<HealStroke> healedStrokes;
        // The photograph's file, whose strokes are retouched at its own size,
        // and that size's picture once read.
        QString path;
        SharedBuffer ownSize;
        // That picture while it is being read ahead: waited for, not read again.
        std::shared_future<SharedBuffer> ownSizeComing;
        int quarterTurns = 0;
        bool quick = false;
        int maskIndex = -1;
        QString overlayMode;
        bool showClipping = false;
        // The last full-size working picture, whose memory this render may
        // write over; held by one side at a time.
        std::shared_ptr<ImageBuffer> spare;
    };

    struct RenderResult {
        QImage image;
        QImage before;
        bool hasBefore = false;
        SharedBuffer geometry;
        CropSettings geometryKey;
        QList<HealStroke> geometryStrokes;
        SharedBuffer healed;
        QList<HealStroke> healedStrokes;
        bool healedFresh = false;
        QString path;
        SharedBuffer ownSize;
        QImage overlay;
        QVariantMap histogram;
        quint64 generation = 0;
        // The pipeline threw: the pictures shown stay as they are.
        bool failed = false;
        std::shared_ptr<ImageBuffer> spare;
    };

    // What the reference photograph's render needs, read on the GUI thread.
    struct ReferenceRequest {
        QString path; // empty when the file is missing
        QByteArray recipe;
        int quarterTurns = 0;
    };

    // The background work, replaceable so that tests and benchmarks can count
    // tasks or hold them back. Each task runs a copy on the global pool.
    struct Workers {
        std::function<LoadResult(const QString& path)> load;
        std::function<QImage(const QString& path)> embeddedPreview;
        std::function<RenderResult(const RenderRequest& request)> render;
        std::function<QImage(const ReferenceRequest& request)> reference =
            &EditorController::renderReferencePicture;
        // The photograph at its own size, which removals are made on; null
        // when it cannot be read.
        std::function<SharedBuffer(const QString& path)> ownSize = &EditorController::readOwnSize;
    };
    static Workers defaultWorkers();
    static LoadResult loadPhoto(const QString& path);
    static SharedBuffer readOwnSize(const QString& path);
    static RenderResult renderPreview(const RenderRequest& request);
    // The reference photograph developed by its stored recipe, at most 1600 px
    // and turned as it stands; null when its file cannot be read.
    static QImage renderReferencePicture(const ReferenceRequest& request);
    // The eight-key histogram of a developed picture, counted on at most 640 px of width.
    static QVariantMap histogramOf(const QImage& picture);

    static constexpr int kSourceSide = 2048;
    static constexpr int kQuickSide = 1024;
    static constexpr int kQuickAbove = 1280;
    static constexpr int kSettleMs = 160;

    explicit EditorController(QObject* parent = nullptr);
    ~EditorController() override;

    // Follows another project, or none; either pointer may be null. The
    // catalog stays for the life of the program.
    void setContext(ProjectSession* session, PhotoListModel* photos, CatalogStore* catalog);
    void setPresetPacks(PresetPacks* packs);
    // The library's thumbnails, from which an opened photograph shows a
    // first picture while it is developed.
    void setThumbnailCache(std::shared_ptr<const ThumbnailCache> cache);
    void setWorkers(Workers workers);

    // Stores the working recipe as one undo step under label when it changed.
    // A change a save stored in the middle amends that step, so that the
    // change is one step from where it began.
    Q_INVOKABLE void commit(const QString& label);
    // Ends the work on the photograph as leaving it does: a mask added that
    // holds nothing goes, and the change under way is stored as "Adjust".
    void leavePhotograph();
    // Stores the change under way for a save, as commit does, and keeps its
    // step open: the gesture making it goes on, and its own commit amends the
    // step, as long as nothing else took a step meanwhile. A mask added that
    // no commit stored yet stays out of the project.
    void commitForSave();
    // The working recipe changed: render quickly now, at full quality once
    // the changes pause. live says whether the gesture goes on; the steps are
    // the same, as the gesture's commit ends the pause.
    Q_INVOKABLE void liveChanged(bool live);

    bool active() const { return m_active; }
    void setActive(bool on);
    bool hasPhoto() const { return !m_currentAssetId.isEmpty(); }
    QString fileName() const { return m_fileName; }
    QString thumbnail() const;
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool edited() const { return !m_workingSettings.isDefault() || recipeLocked(); }
    bool recipeLocked() const;
    QString recipeNotice() const;
    QVariantMap histogram() const { return m_histogram; }
    bool showClipping() const { return m_showClipping; }
    void setShowClipping(bool on);
    int editRevision() const { return m_editRevision; }
    bool autoSync() const { return m_autoSync; }
    void setAutoSync(bool on);
    EditorView* view() { return &m_view; }
    PhotoExportController* photoExport() { return &m_photoExport; }
    MaskController* masking() { return &m_masks; }

    // Follows the photo list's current photograph.
    void syncToCurrentPhoto();
    // Brings the photograph into the editor, as an Undo or Redo of one of
    // its steps does while the editor is shown; true when it went there.
    bool bringIntoView(const QString& photoId);
    // The current photograph's user rotation in clockwise quarter turns, 0 to 3.
    int quarterTurns() const;
    int quarterTurnsOf(const QString& id) const;
    ShownFrame frameOf(const QString& id) const;
    void loadSource();
    // Opening a photograph looks at its file: what changed on disk since its
    // record was made (size, capture facts) is read in before it is shown.
    void lookAtOpenedFile(const QString& id);
    void requestRender();
    void finishRender(const RenderResult& result);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    CatalogStore* catalog() const { return m_catalog; }
    PresetPacks* presetPacks() const;

    // What the preview item and the completions read.
    quint64 generation() const { return m_generation; }
    const QString& currentAssetId() const { return m_currentAssetId; }
    const DevelopSettings& workingSettings() const { return m_workingSettings; }
    const SharedBuffer& sourceBuffer() const { return m_sourceBuffer; }
    const QImage& previewImage() const { return m_previewImage; }
    const QImage& beforeImage() const { return m_beforeImage; }
    const QImage& overlayImage() const { return m_overlayImage; }
    const QImage& referenceImage() const { return m_referenceImage; }
    const QImage& hoverImage() const { return m_hoverImage; }
    const SharedBuffer& healedCache() const { return m_healedCache; }
    const raw::RawInfo& rawFacts() const { return m_rawInfo; }
    bool geometryCacheValid() const { return m_geometryCache != nullptr; }
    bool rendering() const { return m_renderInFlight; }
    bool settling() const { return m_settling; }
    const QTimer& settleTimer() const { return m_settleTimer; }
    bool cropMode() const { return m_cropMode; }
    QString tool() const { return m_tool; }

    // Looks and look-preset files.
    QVariantList presets() const;
    std::optional<Preset> findPreset(const QString& id) const;
    // Whether the amount slider still scales the look last applied.
    bool presetActive() const;
    double presetAmount() const;
    QString presetName() const;
    Q_INVOKABLE void applyPreset(const QString& presetId);
    Q_INVOKABLE void hoverPreset(const QString& presetId);
    Q_INVOKABLE void setPresetAmount(double percent);
    Q_INVOKABLE void commitPresetAmount();
    Q_INVOKABLE bool savePreset(const QString& name);
    Q_INVOKABLE void deletePreset(const QString& presetId);
    Q_INVOKABLE bool exportPreset(const QString& presetId, const QString& file);
    Q_INVOKABLE bool importPreset(const QString& file);

    // Copy, paste and sync of settings.
    bool canPaste() const { return m_clipboardFilled; }
    Q_INVOKABLE void copySettings();
    Q_INVOKABLE void copySettingsOnly(const QStringList& groups);
    Q_INVOKABLE bool copyEditsFrom(const QString& assetId);
    Q_INVOKABLE void pasteSettings();
    Q_INVOKABLE int syncSettings(const QStringList& groups);
    Q_INVOKABLE QStringList defaultCopyGroups() const;
    Q_INVOKABLE QStringList lookCopyGroups() const;
    Q_INVOKABLE bool pastePrevious();
    Q_INVOKABLE void cropSelectionToAspect(double aspect);
    Q_INVOKABLE void revert();
    Q_INVOKABLE void resetAll();
    Q_INVOKABLE bool groupsEdited(const QStringList& groups) const;
    Q_INVOKABLE void resetGroups(const QStringList& groups, const QString& label);
    Q_INVOKABLE QVariantMap editValuesOf(const QString& assetId) const;
    Q_INVOKABLE bool setEditValueOf(const QString& assetId, const QString& name, double value);
    Q_INVOKABLE bool resetEditsOf(const QString& assetId);
    // One undo step over the selection, or the current photograph alone.
    // How many photographs it reached: those whose stored recipe does not
    // read are left alone. change gets each photograph's recipe and its
    // asset id; done, when given, says what was done to how many.
    using DoneText = std::function<QString(qsizetype)>;
    qsizetype changeSelection(
        const std::function<DevelopSettings(const DevelopSettings&, const QString&)>& change,
        const QString& label, const DoneText& done = {});
    void applyLookToSelection(const DevelopSettings& look, const QString& label,
                              const DoneText& done = {});

    // Exposure matching.
    Q_INVOKABLE void matchExposures();
    bool matching() const { return m_matching; }

    // Edit history and snapshots.
    QVariantList history() const;
    QVariantList snapshots() const;
    Q_INVOKABLE bool createSnapshot(const QString& name);
    Q_INVOKABLE void applySnapshot(int index);
    Q_INVOKABLE void deleteSnapshot(int index);
    Q_INVOKABLE void applyHistory(int index);

    // Tools, compare modes and what the editor is busy with.
    void setCropMode(bool on);
    void setTool(const QString& name);
    QString compareMode() const { return m_compareMode; }
    void setCompareMode(const QString& mode);
    bool busy() const;
    QString busyText() const;

    // Adjustment commands; rectangles and perspective as displayed.
    QVariantMap values() const;
    // Each scalar setting's slider range and neutral value, from the engine's
    // table: name to {from, to, neutral}.
    Q_INVOKABLE QVariantMap scalarRanges() const;
    QVariantList mixer() const;
    QVariantMap crop() const;
    double frameAspect() const;
    QString outputSize() const;
    QSize outputPixels() const;
    Q_INVOKABLE void setValue(const QString& name, double value);
    Q_INVOKABLE void setMixerValue(int band, const QString& component, double value);
    Q_INVOKABLE QVariantList curvePoints(const QString& channel) const;
    Q_INVOKABLE void setCurvePoints(const QString& channel, const QVariantList& points);
    Q_INVOKABLE QVariantList curveSamples(const QString& channel, int n) const;
    Q_INVOKABLE void setCropRect(double x, double y, double width, double height);
    Q_INVOKABLE void setStraighten(double degrees);
    Q_INVOKABLE void setTransform(const QString& name, double value);
    Q_INVOKABLE void resetTransform();
    Q_INVOKABLE void flip(bool horizontal);
    Q_INVOKABLE void setCropAspect(double aspect);
    Q_INVOKABLE void resetCrop();
    // The working recipe's curve of "rgb", "red", "green" or "blue", else null.
    const ToneCurve* curveFor(const QString& channel) const;
    ToneCurve* curveFor(const QString& channel);

    // White balance, auto tone, profile and capture facts.
    QVariantMap rawInfo() const;
    double kelvin() const;
    QVariantMap shotInfo() const;
    QString profile() const { return m_workingSettings.profile; }
    Q_INVOKABLE QVariantList lightSources() const;
    Q_INVOKABLE void setKelvin(double kelvin);
    Q_INVOKABLE void setWhiteBalance(const QString& name);
    Q_INVOKABLE void pickWhiteBalance(double x, double y);
    Q_INVOKABLE void autoTone();
    Q_INVOKABLE void setProfile(const QString& profile);

    // Targeted adjustment: a drag on the picture bends the curve or the mixer.
    Q_INVOKABLE QVariantMap sampleAt(double x, double y) const;
    Q_INVOKABLE bool tatStart(double x, double y, const QString& target);
    Q_INVOKABLE void tatDrag(double lift);
    Q_INVOKABLE void tatEnd();

    // Reference photograph.
    QString referenceId() const { return m_referenceId; }
    QString referenceName() const { return m_referenceName; }
    Q_INVOKABLE void setReference(const QString& assetId);
    Q_INVOKABLE void toggleReference(bool useThisPhotograph = false);
    void renderReference();

    // Retouching strokes; points and sizes as shown, stored on the source.
    int healCount() const;
    bool fillPending() const;
    Q_INVOKABLE void addHealStroke(const QVariantList& points, double radius);
    Q_INVOKABLE void addCloneStroke(const QVariantList& points, double radius, const QString& side);
    Q_INVOKABLE void fixRedEye(double x, double y, double size);
    Q_INVOKABLE void undoHeal();
    Q_INVOKABLE void clearHeals();
    // A point of the photograph as shown, in fractions of the source image.
    QPointF toSource(QPointF point) const;
    // The stroke's radius and points from the interface's brush; false without a point.
    bool strokeFrom(const QVariantList& points, double radius, HealStroke& stroke) const;
    // A grey PNG of the mask small enough for the recipe to keep it.
    static QByteArray storedMask(const QImage& mask);

    // Subject and people detection, and the removals built on it.
    void setVisionBackend(const vision::Backend& backend);
    bool subjectAvailable() const;
    QString peopleState() const;
    QVariantList people() const { return m_peopleList; }
    Q_INVOKABLE void addSmartHealStroke(const QVariantList& points, double radius);
    Q_INVOKABLE void removeObjectAt(double x, double y);
    Q_INVOKABLE void removePeople(const QVariantList& persons);
    Q_INVOKABLE void findPeople();
    // Calls onResult with the photograph's subject, now or once found, or
    // onFailure when none can be had; at most one of them, never after a switch.
    void ensureSubject(std::function<void(const subject::Result&)> onResult,
                       std::function<void()> onFailure);
    // Calls then once the photograph's people are known.
    void ensurePeople(std::function<void()> then);
    const people::Result* peopleResult() const { return m_people.get(); }
    // A subject detection runs, possibly still for the photograph shown before.
    bool findingSubject() const { return m_findingSubject; }
    // The first object lit at the point (fractions of the picture), or -1.
    static int objectIndexAt(const subject::Result& result, QPointF point);
    void setPeopleForTests(const people::Result& result, const QImage& picture);

    // Test seams until the editing and view commands exist: they set state
    // without any of those commands' side effects.
    void setWorkingSettingsForTest(const DevelopSettings& recipe) { m_workingSettings = recipe; }
    void setViewForTest(double zoom, QPointF centre, bool cropMode, const QString& tool,
                        int activeMask);

    // The photographs whose first picture is read ahead, for tests to wait on.
    QStringList picturesReadAhead() const { return m_nearPictures.keys(); }

  signals:
    void activeChanged();
    void photoChanged();
    void loadingChanged();
    void settingsChanged();
    void cropModeChanged();
    void toolChanged();
    void busyChanged();
    void peopleChanged();
    void clippingChanged();
    void rawInfoChanged();
    // A new picture file was written that belongs in the project.
    void photoCreated(const QString& path);
    void compareModeChanged();
    void presetsChanged();
    void clipboardChanged();
    void editRevisionChanged();
    void autoSyncChanged();
    void referenceChanged();
    void presetHoverChanged();
    void previewChanged();
    void fillPendingChanged();
    void notify(const QString& message, bool isError);
    void historyChanged();

  private:
    // Completions and reactions on the GUI thread.
    void sourceLoaded(const LoadResult& result, quint64 token);
    // Reads the photograph at its own size ahead of the first removal, when
    // the Remove tool is chosen on it and it is not held or coming.
    void readOwnSizeAhead();
    // Lets go of that picture, read or coming.
    void dropOwnSize();
    // What stands in for the developed picture while it is made, counted
    // for the histogram off the interface's thread.
    struct FirstPicture {
        QImage picture;
        QVariantMap histogram;
    };
    // The library's thumbnail of the file as the recipe develops it, else a
    // RAW file's own preview; null when there is neither.
    static FirstPicture readFirstPicture(const std::shared_ptr<const ThumbnailCache>& cache,
                                         const std::function<QImage(const QString&)>& embedded,
                                         const QString& path, const QByteArray& recipe);
    // The first picture of a photograph beside the current one, read ahead so
    // that stepping to it shows it at once, with the file and recipe it shows.
    struct NearPicture {
        QString path;
        qint64 fileSize = 0;
        QDateTime fileMtime;
        QByteArray recipe;
        FirstPicture first;
    };
    // Whether the near picture shows the photograph as it is now, at path.
    static bool showsNow(const NearPicture& near, const QString& path, const PhotoAsset& photo);
    // Reads the first picture of photo, at path, in the background, and hands
    // it with the facts it shows to done.
    void readFirstPictureOf(const QString& path, const PhotoAsset& photo,
                            std::function<void(const NearPicture&)> done);
    void firstPictureArrived(const NearPicture& shown, quint64 token);
    // Reads the first pictures of the photographs before and after the
    // current one in the photo list, once it shows a picture or its decode
    // has ended.
    void readNeighboursAhead();
    void recipesChanged(const QSet<QString>& ids);
    void marksChanged(const QSet<QString>& ids);
    void settleEnded();

    const PhotoAsset* sessionPhoto(const QString& id) const;
    static QImage turned(const QImage& picture, int quarterTurns);
    void dropRenderState();
    void renderAtFullQualityNow();
    RenderRequest renderRequest() const;
    bool geometryCacheFits(const CropSettings& key) const;

    // Context.
    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    CatalogStore* m_catalog = nullptr;
    std::shared_ptr<const ThumbnailCache> m_thumbnails;
    bool m_active = false;
    Workers m_workers;
    // Opening reads files on threads of its own: Qt's image conversions and
    // smooth scaling run on one thread alone when called from the global
    // pool, and a decode there took half as long again as on the interface's
    // thread.
    QThreadPool m_loadPool;
    // By asset id: the current photograph's neighbours, and until they are
    // read, the photograph just left.
    QHash<QString, NearPicture> m_nearPictures;
    // The current photograph's neighbours once read ahead, and those whose
    // first pictures are being read.
    QSet<QString> m_nearIds;
    QSet<QString> m_nearReading;
    // The current photograph's first picture, kept for when it is a neighbour.
    std::optional<NearPicture> m_shownFirst;
    // The current photograph's neighbours were read ahead.
    bool m_readAhead = false;
    // By path: files whose decode failed, as they were then. Come back to
    // unchanged, one says why at once, while it is decoded again behind,
    // instead of showing its thumbnail until the decode fails once more.
    struct UnreadableFile {
        qint64 size = 0;
        QDateTime modified;
        QString error;
    };
    QHash<QString, UnreadableFile> m_unreadable;
    // Why the file at path cannot be decoded, when it could not be as it is now.
    QString knownUnreadable(const QString& path) const;
    void noteDecode(const QString& path, const LoadResult& result);

    // Current photograph.
    QString m_currentAssetId;
    QString m_fileName;
    DevelopSettings m_workingSettings;
    bool m_loading = false;
    QString m_error;

    // Crop and compare modes.
    bool m_cropMode = false;
    QString m_compareMode = QStringLiteral("after");

    // Rendering and stage caches.
    SharedBuffer m_sourceBuffer;
    SharedBuffer m_geometryCache;
    CropSettings m_geometryKey;
    QList<HealStroke> m_geometryStrokes;
    SharedBuffer m_healedCache;
    QList<HealStroke> m_healedStrokes;
    // The strokes the picture on the canvas was developed with.
    QList<HealStroke> m_shownStrokes;
    bool m_fillPending = false;
    void noteFillPending();
    // The current photograph's file, and its picture at its own size once a
    // retouch has read it: the next stroke is retouched without reading it
    // again.
    QString m_sourcePath;
    SharedBuffer m_ownSizeSource;
    // That picture being read ahead for the Remove tool, on a thread of its
    // own below the frames' priority; one at a time, so that no more than one
    // photograph's worth is read at once. The token drops a read whose
    // photograph was left.
    std::shared_future<SharedBuffer> m_ownSizeComing;
    quint64 m_ownSizeToken = 0;
    QThreadPool m_ownSizePool;
    // Fresh memory costs a page fault per 4 KB when first written, so full
    // renders develop in the memory of the one before.
    std::shared_ptr<ImageBuffer> m_spareBuffer;
    QImage m_previewImage;
    QImage m_beforeImage;
    QImage m_overlayImage;
    QVariantMap m_histogram;
    quint64 m_generation = 0;
    // Counts the projects handed over: long work started in one is dropped
    // in another, whatever copies (Save As among them) were made meanwhile.
    quint64 m_contextNumber = 0;
    bool m_renderInFlight = false;
    bool m_rerun = false;

    // Reference photograph.
    QString m_referenceId;
    QString m_referenceName;
    QImage m_referenceImage;
    quint64 m_referenceGeneration = 0;

    // Flags of the sync and matching commands.
    bool m_autoSync = false;
    bool m_matching = false;

    // Looks.
    QImage m_hoverImage;
    std::optional<DevelopSettings> m_hoverRecipe;
    QString m_appliedLookId;

    int m_editRevision = 0;
    QString m_tool = QStringLiteral("none");

    raw::RawInfo m_rawInfo;

    // View and settling.
    EditorView m_view{this};
    bool m_showClipping = false;
    bool m_settling = false;
    // The undo step commitForSave made of the change under way on that
    // photograph; 0 when none is open.
    quint64 m_openStep = 0;
    QString m_openStepPhoto;
    // A store or a switch runs: a switch its signals ask for waits for its end.
    int m_storeDepth = 0;
    bool m_syncPending = false;
    // A save stores the working recipe: the session's echo leaves it as it is.
    bool m_storingForSave = false;
    QTimer m_settleTimer;

    // Detection.
    std::shared_ptr<const subject::Result> m_subject;
    std::shared_ptr<const people::Result> m_people;
    QVariantList m_peopleList;
    bool m_peopleRunning = false;
    bool m_peopleAttempted = false;
    QList<std::function<void()>> m_pendingPeople;
    QPointer<PresetPacks> m_presetPacks;

    // Looks: the amount of the look last applied to the current photograph alone.
    QString m_appliedLookName;
    double m_appliedPercent = 100;
    DevelopSettings m_appliedLook;
    DevelopSettings m_expectedLook;
    void settleAndRender();

    // Settings clipboard.
    DevelopSettings m_clipboard;
    // The frame of the photograph copied, as which its geometry was seen.
    ShownFrame m_clipboardFrame;
    QStringList m_clipboardGroups;
    bool m_clipboardFilled = false;
    // The selected photographs, or the current one alone when none is selected.
    QStringList selectionOrCurrent() const;
    // The working recipe for the current photograph, else the stored one;
    // none for a photograph whose stored recipe cannot be read.
    std::optional<DevelopSettings> recipeOf(const QString& id) const;
    // Whether the photograph's stored recipe reads (true for no photograph).
    bool recipeReads(const QString& id) const;
    // Stores the recipes as one step, leaving alone, and naming, every
    // photograph whose stored recipe cannot be read; how many were left alone.
    qsizetype storeEdits(QHash<QString, QByteArray> recipes, const QString& label,
                         bool amend = false);
    // Takes out the recipes of photographs whose stored recipe cannot be
    // read; their file names.
    QStringList keepReadable(QHash<QString, QByteArray>& recipes) const;
    // As storeEdits, then one message: done with the number of photographs
    // stored, those left alone, and besides; how many were stored.
    qsizetype storeCounted(QHash<QString, QByteArray> recipes, const QString& label,
                           const DoneText& done, const QString& besides = {});
    void reportLeftAlone(const QStringList& names);
    // Takes back a change made to a photograph whose recipe cannot be read;
    // true when the current photograph is such a one.
    bool dropLockedChange(bool tell);
    // Stores the working recipe on the photograph shown when it was called.
    void storeWorking(const QString& label, bool forSave);
    void switchToCurrentPhoto();

    // Targeted adjustment: the drag under way and the recipe it started from.
    bool m_tatActive = false;
    QString m_tatTarget;
    DevelopSettings m_tatBase;
    double m_tatLevel = 0;
    double m_tatHue = 0;
    // Ends a drag without its change, as when its photograph goes away.
    void abandonTargetedDrag();
    void referenceRendered(const QImage& picture, quint64 token);
    // A subject detection runs; part of busy, as a cut-out is.
    bool m_findingSubject = false;

    // Retouching and detection.
    const vision::Backend* m_vision = nullptr;
    const vision::Backend& visionBackend() const;
    bool canRetouch() const;
    bool healListFull() const;
    double sourceRadius(double shownRadius) const;
    static QList<QPointF> keptViewPoints(const QVariantList& points, double radius);
    void appendHealStroke(const HealStroke& stroke, const QString& label);
    void appendPlainStroke(const HealStroke& stroke, quint64 token);
    void appendSnappedStroke(HealStroke stroke, quint64 token, const QImage& mask);

    // The masks work on the working recipe and the editor's state as one.
    friend class MaskController;
    MaskController m_masks{*this};
    // Photo export: last, so that a run ends before anything else goes.
    PhotoExportController m_photoExport{*this};
};

} // namespace brevo
