// The editor's context, the photograph it follows, commits and source loading.
#include "editorcontroller.h"

#include "catalog.h"
#include "detail/editorcontroller_background.h"
#include "detail/storedrecipe.h"
#include "formats.h"
#include "people.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "presetpacks.h"
#include "projectsession.h"
#include "subject.h"
#include "thumbnailcache.h"
#include "undostack.h"

#include <exception>

namespace brevo
{

namespace
{
// The edges the library's thumbnails are made at, largest first.
constexpr int kThumbnailEdges[] = {2048, 640, 320};

// The largest thumbnail the library has made of the photograph as its recipe
// develops it; null when there is none.
QImage cachedThumbnail(const ThumbnailCache& cache, const QString& path, const QByteArray& recipe)
{
    for (int edge : kThumbnailEdges)
        if (QImage picture = cache.stored(path, edge, recipe); !picture.isNull()) return picture;
    return {};
}
} // namespace

EditorController::EditorController(QObject* parent) : QObject(parent), m_workers(defaultWorkers())
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &EditorController::settleEnded);
}

// Work still running on the pool reads what the controller's owner lent it, such
// as the vision service, which may go right after the controller.
EditorController::~EditorController()
{
    for (QFutureWatcherBase* watcher :
         findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly)) {
        watcher->waitForFinished();
        handoff::acquire(watcher);
    }
}

const PhotoAsset* EditorController::sessionPhoto(const QString& id) const
{
    if (!m_session || id.isEmpty()) return nullptr;
    const auto at = m_session->index().constFind(id);
    if (at == m_session->index().cend()) return nullptr;
    return &m_session->assets().at(*at);
}

EditorController::Workers EditorController::defaultWorkers()
{
    // The JPEG decoder reduces a large preview while reading it.
    return {&EditorController::loadPhoto,
            [](const QString& path) { return raw::embeddedPreviewReduced(path, kSourceSide); },
            &EditorController::renderPreview};
}

void EditorController::setThumbnailCache(std::shared_ptr<const ThumbnailCache> cache)
{
    m_thumbnails = std::move(cache);
}

void EditorController::setWorkers(Workers workers)
{
    m_workers = std::move(workers);
}

EditorController::LoadResult EditorController::loadPhoto(const QString& path)
{
    LoadResult result;
    try {
        if (filekinds::isRawFile(path)) result.rawInfo = raw::inspect(path);
        Result<ImageBuffer> decoded = photo::load(path, kSourceSide);
        if (decoded.ok())
            result.source = std::make_shared<const ImageBuffer>(std::move(*decoded.value));
        else
            result.error = decoded.status.message;
    } catch (const std::exception&) {
        // Out of memory while decoding.
        result.source.reset();
        result.error = QStringLiteral("The image could not be decoded.");
    }
    return result;
}

void EditorController::setContext(ProjectSession* session, PhotoListModel* photos,
                                  CatalogStore* catalog)
{
    abandonTargetedDrag();
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        disconnect(&m_session->undoStack(), nullptr, this, nullptr);
    }
    m_openStep = false;
    if (m_photos) disconnect(m_photos, nullptr, this, nullptr);
    m_session = session;
    m_photos = photos;
    m_catalog = catalog;

    if (!m_referenceId.isEmpty()) {
        m_referenceId.clear();
        m_referenceName.clear();
        m_referenceImage = QImage();
        ++m_referenceGeneration;
        if (m_compareMode == QLatin1String("reference")) {
            m_compareMode = QStringLiteral("after");
            emit compareModeChanged();
        }
        emit referenceChanged();
    }

    m_photoExport.loadExportOptions();

    m_currentAssetId.clear();
    m_fileName.clear();
    m_workingSettings = DevelopSettings();
    m_masks.forgetPendingMasks();
    dropRenderState();
    // A load of the old project may still run; its result will be dropped,
    // so nothing is loading any more.
    if (!m_error.isEmpty() || m_loading) {
        m_error.clear();
        m_loading = false;
        emit loadingChanged();
    }
    ++m_generation;

    if (m_photos)
        connect(m_photos, &PhotoListModel::selectionChanged, this,
                &EditorController::syncToCurrentPhoto);
    if (m_session) {
        connect(m_session, &ProjectSession::editsChanged, this, &EditorController::recipesChanged);
        connect(m_session, &ProjectSession::marksChanged, this, &EditorController::marksChanged);
        connect(m_session, &ProjectSession::assetsReset, this,
                &EditorController::syncToCurrentPhoto);
        connect(&m_session->undoStack(), &UndoStack::changed, this,
                &EditorController::followUndoStack);
    }

    emit presetsChanged();
    emit photoChanged();
    emit settingsChanged();
    emit historyChanged();
    emit previewChanged();
    syncToCurrentPhoto();
}

void EditorController::setPresetPacks(PresetPacks* packs)
{
    m_presetPacks = packs;
    // Installing or removing a pack changes the list of looks.
    if (packs)
        connect(packs, &PresetPacks::installedChanged, this, &EditorController::presetsChanged);
}

// Every picture and stage made from the current source goes, and with it the
// memory it holds.
void EditorController::dropRenderState()
{
    m_sourceBuffer.reset();
    m_geometryCache.reset();
    m_geometryStrokes.clear();
    m_healedCache.reset();
    m_healedStrokes.clear();
    m_spareBuffer.reset();
    m_previewImage = QImage();
    m_beforeImage = QImage();
}

void EditorController::syncToCurrentPhoto()
{
    QString id;
    if (m_active && m_session && m_photos && m_photos->currentIndex() >= 0)
        id = m_photos->data(m_photos->index(m_photos->currentIndex()), PhotoListModel::AssetIdRole)
                 .toString();
    if (id == m_currentAssetId) return;

    abandonTargetedDrag();
    // Leaving the photograph leaves the mask tool: a mask that holds nothing yet goes.
    m_masks.dropPendingMasks();
    // A change still under way is one step of the photograph it began on; the
    // page ends the gesture making it when the photograph changes.
    commit(QStringLiteral("Adjust"));

    m_hoverRecipe.reset();
    m_appliedLookId.clear();
    if (!m_hoverImage.isNull()) {
        m_hoverImage = QImage();
        emit presetHoverChanged();
    }

    m_currentAssetId = id;
    m_view.fitWhole();

    // The working picture's memory serves the next photograph too: fresh
    // memory costs its first render a page fault per 4 KB.
    std::shared_ptr<ImageBuffer> spare = id.isEmpty() ? nullptr : std::move(m_spareBuffer);
    dropRenderState();
    m_spareBuffer = std::move(spare);
    const bool hadError = !m_error.isEmpty();
    m_error.clear();
    m_fileName.clear();
    m_workingSettings = DevelopSettings();

    m_subject.reset();
    m_pendingPeople.clear();
    if (m_people || !m_peopleList.isEmpty() || m_peopleRunning || m_peopleAttempted) {
        m_people.reset();
        m_peopleList.clear();
        m_peopleRunning = false;
        m_peopleAttempted = false;
        emit peopleChanged();
    }

    m_overlayImage = QImage();
    m_masks.forgetActiveMask();
    if (m_rawInfo.isRaw || !m_rawInfo.make.isEmpty() || !m_rawInfo.model.isEmpty()) {
        m_rawInfo = raw::RawInfo();
        emit rawInfoChanged();
    }
    ++m_generation;

    // The switch has committed already, so leaving crop mode records no step.
    if (m_cropMode) {
        m_cropMode = false;
        emit cropModeChanged();
    }
    if (m_tool != QLatin1String("none")) {
        m_tool = QStringLiteral("none");
        emit toolChanged();
    }
    emit m_masks.activeMaskChanged();

    if (!id.isEmpty()) {
        if (const PhotoAsset* photo = sessionPhoto(id)) {
            m_fileName = photo->fileName;
            m_workingSettings = DevelopSettings::fromBytes(photo->recipe);
        }
        loadSource();
    } else if (m_loading || hadError) {
        m_loading = false;
        emit loadingChanged();
    }

    emit photoChanged();
    emit settingsChanged();
    emit historyChanged();
    emit previewChanged();
}

void EditorController::setActive(bool on)
{
    if (on == m_active) return;
    m_active = on;
    emit activeChanged();
    if (!on) {
        m_masks.dropPendingMasks();
        commit(QStringLiteral("Adjust"));
    }
    syncToCurrentPhoto();
}

void EditorController::commit(const QString& label)
{
    if (!sessionPhoto(m_currentAssetId)) return;
    takeBackOpenStep();
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo) return;
    // Whatever happens below, a mask added is stored or gone.
    m_masks.forgetPendingMasks();
    if (dropLockedChange(true)) return;
    const QByteArray bytes = m_workingSettings.toBytes();
    const DevelopSettings stored = DevelopSettings::fromBytes(photo->recipe);
    // Stored bytes in another form load as a recipe whose bytes differ: only
    // a real change may replace them.
    const bool changed = bytes != photo->recipe && bytes != stored.toBytes();
    if (changed) {
        QHash<QString, QByteArray> changes{{m_currentAssetId, bytes}};
        if (m_autoSync && m_photos && m_photos->selectedIds().contains(m_currentAssetId)) {
            for (const QString& id : m_photos->selectedIds()) {
                if (id == m_currentAssetId) continue;
                if (const PhotoAsset* other = sessionPhoto(id))
                    changes.insert(id, DevelopSettings::fromBytes(other->recipe)
                                           .withChangeApplied(stored, m_workingSettings)
                                           .toBytes());
            }
        }
        storeEdits(changes, label);
    }
    if (m_settling) renderAtFullQualityNow();
}

bool EditorController::recipeReads(const QString& id) const
{
    const PhotoAsset* photo = sessionPhoto(id);
    return !photo || storedrecipe::reads(photo->recipe);
}

bool EditorController::recipeLocked() const
{
    return hasPhoto() && !recipeReads(m_currentAssetId);
}

QString EditorController::recipeNotice() const
{
    return recipeLocked() ? storedrecipe::unreadNotice(m_fileName) : QString();
}

bool EditorController::dropLockedChange(bool tell)
{
    if (!recipeLocked()) return false;
    if (m_workingSettings.isDefault()) return true;
    m_workingSettings = DevelopSettings();
    m_masks.forgetPendingMasks();
    emit settingsChanged();
    renderAtFullQualityNow();
    if (tell) emit notify(recipeNotice(), true);
    return true;
}

QStringList EditorController::keepReadable(QHash<QString, QByteArray>& recipes) const
{
    QStringList leftAlone;
    for (auto it = recipes.begin(); it != recipes.end();) {
        if (recipeReads(it.key())) {
            ++it;
            continue;
        }
        leftAlone << sessionPhoto(it.key())->fileName;
        it = recipes.erase(it);
    }
    return leftAlone;
}

qsizetype EditorController::storeEdits(QHash<QString, QByteArray> recipes, const QString& label)
{
    const QStringList leftAlone = keepReadable(recipes);
    if (m_session && !recipes.isEmpty()) m_session->setEdits(recipes, label);
    reportLeftAlone(leftAlone);
    return leftAlone.size();
}

void EditorController::reportLeftAlone(const QStringList& names)
{
    if (!names.isEmpty()) emit notify(storedrecipe::leftAloneNotice(names), true);
}

int EditorController::quarterTurns() const
{
    return quarterTurnsOf(m_currentAssetId);
}

int EditorController::quarterTurnsOf(const QString& id) const
{
    const PhotoAsset* photo = sessionPhoto(id);
    if (!photo) return 0;
    return ((photo->marks.rotation / 90) % 4 + 4) % 4;
}

ShownFrame EditorController::frameOf(const QString& id) const
{
    const PhotoAsset* photo = sessionPhoto(id);
    if (!photo) return {};
    return {QSize(photo->width, photo->height), quarterTurnsOf(id)};
}

void EditorController::loadSource()
{
    // Its size, the crop's aspect and the output go by the file as it is now.
    if (m_session) m_session->refreshChangedFiles({m_currentAssetId});
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    const QString path = photo ? m_session->resolvePath(*photo) : QString();
    if (path.isEmpty()) {
        m_loading = false;
        m_error = QStringLiteral("The file was not found at its saved location.");
        emit loadingChanged();
        return;
    }
    m_loading = true;
    emit loadingChanged();
    const quint64 token = m_generation;
    // What is at hand shows while the photograph is developed: the library's
    // thumbnail, else a RAW file's own preview. Asked first, so that it does
    // not queue behind the decode.
    const bool raw = filekinds::isRawFile(path);
    if (m_thumbnails || raw)
        runInBackground<QImage>(
            this,
            [cache = m_thumbnails, read = m_workers.embeddedPreview, path, raw,
             recipe = photo->recipe]() {
                QImage picture = cache ? cachedThumbnail(*cache, path, recipe) : QImage();
                if (picture.isNull() && raw) picture = read(path);
                if (picture.width() > kSourceSide || picture.height() > kSourceSide)
                    picture = picture.scaled(kSourceSide, kSourceSide, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
                // As the canvas draws it, converted here rather than at every paint.
                return picture.convertToFormat(QImage::Format_RGB32);
            },
            [this, token](const QImage& picture) { firstPictureArrived(picture, token); });
    runInBackground<LoadResult>(
        this, [load = m_workers.load, path]() { return load(path); },
        [this, token](const LoadResult& result) { sourceLoaded(result, token); });
}

void EditorController::setShowClipping(bool on)
{
    if (on == m_showClipping) return;
    m_showClipping = on;
    emit clippingChanged();
    requestRender();
}

void EditorController::setAutoSync(bool on)
{
    if (on == m_autoSync) return;
    m_autoSync = on;
    emit autoSyncChanged();
}

void EditorController::setViewForTest(double zoom, QPointF centre, bool cropMode,
                                      const QString& tool, int activeMask)
{
    m_view.setForTest(zoom, centre);
    m_cropMode = cropMode;
    m_tool = tool;
    m_masks.setActiveMaskForTest(activeMask);
}

ProjectSession* EditorController::session() const
{
    return m_session;
}

PhotoListModel* EditorController::photos() const
{
    return m_photos;
}

PresetPacks* EditorController::presetPacks() const
{
    return m_presetPacks;
}

} // namespace brevo
