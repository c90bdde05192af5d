// The editor's context, the photograph it follows, commits and source loading.
#include "editorcontroller.h"

#include "backgroundrun.h"
#include "backgroundthreads.h"
#include "catalog.h"
#include "detail/storedrecipe.h"
#include "formats.h"
#include "freedmemory.h"
#include "people.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "presetpacks.h"
#include "projectsession.h"
#include "subject.h"
#include "thumbnailcache.h"
#include "undostack.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <future>
#include <iterator>
#include <utility>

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
    m_ownSizePool.setMaxThreadCount(1);
    m_ownSizePool.setThreadPriority(QThread::LowPriority);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &EditorController::settleEnded);
    connect(this, &EditorController::settingsChanged, this, &EditorController::noteFillPending);
    connect(this, &EditorController::previewChanged, this, &EditorController::noteFillPending);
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

SharedBuffer EditorController::readOwnSize(const QString& path)
{
    try {
        Result<ImageBuffer> decoded = photo::load(path, 0);
        if (decoded.ok() && decoded.value)
            return std::make_shared<const ImageBuffer>(std::move(*decoded.value));
    } catch (const std::exception&) {
        // Out of memory while decoding: the retouch reads it when it needs it.
    }
    return {};
}

void EditorController::readOwnSizeAhead()
{
    if (m_tool != QLatin1String("remove") || !m_sourceBuffer || m_sourcePath.isEmpty() ||
        m_ownSizeSource || m_ownSizeComing.valid())
        return;
    auto promise = std::make_shared<std::promise<SharedBuffer>>();
    m_ownSizeComing = promise->get_future().share();
    const quint64 token = ++m_ownSizeToken;
    runInBackground<SharedBuffer>(
        &m_ownSizePool, this,
        [read = m_workers.ownSize, path = m_sourcePath, promise]() {
            // The frames and the renders go first on a busy machine.
            yieldToFrames();
            SharedBuffer own;
            try {
                own = read(path);
            } catch (const std::exception&) {
                own.reset();
            }
            promise->set_value(own);
            return own;
        },
        [this, token](const SharedBuffer& own) {
            // A read of a photograph left meanwhile goes with its task.
            if (token != m_ownSizeToken) return;
            m_ownSizeComing = {};
            if (own && !m_ownSizeSource) m_ownSizeSource = own;
        });
}

void EditorController::dropOwnSize()
{
    m_ownSizeSource.reset();
    m_ownSizeComing = {};
    ++m_ownSizeToken;
}

void EditorController::setContext(ProjectSession* session, PhotoListModel* photos,
                                  CatalogStore* catalog)
{
    abandonTargetedDrag();
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_openStep = 0;
    if (m_photos) disconnect(m_photos, nullptr, this, nullptr);
    if (session != m_session) ++m_contextNumber;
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
    m_photoExport.projectChanged();
    m_nearPictures.clear();
    m_nearIds.clear();
    m_nearReading.clear();
    m_shownFirst.reset();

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
    m_shownStrokes.clear();
    m_sourcePath.clear();
    dropOwnSize();
    m_spareBuffer.reset();
    m_previewImage = QImage();
    m_beforeImage = QImage();
    // The histogram tells of the picture shown, which is no longer there.
    m_histogram.clear();
}

void EditorController::syncToCurrentPhoto()
{
    // A store, or the switch itself, emits signals (the photo list's among
    // them) that ask for a switch: it follows once they are done, so that
    // what is stored stays on the photograph it was made on.
    if (m_storeDepth > 0) {
        m_syncPending = true;
        return;
    }
    ++m_storeDepth;
    switchToCurrentPhoto();
    --m_storeDepth;
    if (std::exchange(m_syncPending, false)) syncToCurrentPhoto();
}

void EditorController::switchToCurrentPhoto()
{
    const auto currentId = [this] {
        if (!m_active || !m_session || !m_photos || m_photos->currentIndex() < 0) return QString();
        return m_photos
            ->data(m_photos->index(m_photos->currentIndex()), PhotoListModel::AssetIdRole)
            .toString();
    };
    if (currentId() == m_currentAssetId) return;

    abandonTargetedDrag();
    // A change still under way is one step of the photograph it began on; the
    // page ends the gesture making it when the photograph changes.
    leavePhotograph();
    // The list as it stands once the store is done.
    const QString id = currentId();
    if (id == m_currentAssetId) return;
    lookAtOpenedFile(id);

    m_hoverRecipe.reset();
    m_appliedLookId.clear();
    if (!m_hoverImage.isNull()) {
        m_hoverImage = QImage();
        emit presetHoverChanged();
    }

    // What the switch announces may end a gesture whose commit comes now:
    // the old photograph is stored already, and the new one's working recipe
    // is its stored one before anything is announced, so that commit finds
    // nothing to store.
    // The photograph left is beside the next one mostly: what it showed first stays at hand.
    if (m_shownFirst && !m_currentAssetId.isEmpty())
        m_nearPictures.insert(m_currentAssetId, *m_shownFirst);
    m_shownFirst.reset();
    m_currentAssetId = id;
    m_readAhead = false;
    m_nearIds.clear();

    // The working picture's memory serves the next photograph too: fresh
    // memory costs its first render a page fault per 4 KB.
    std::shared_ptr<ImageBuffer> spare = id.isEmpty() ? nullptr : std::move(m_spareBuffer);
    dropRenderState();
    m_spareBuffer = std::move(spare);
    // What the photograph left held goes back to the system: a day of
    // photographs would stay resident otherwise.
    QThreadPool::globalInstance()->start([] { memory::giveBack(); });
    const bool hadError = !m_error.isEmpty();
    m_error.clear();
    m_fileName.clear();
    m_workingSettings = DevelopSettings();
    // The new photograph's recipe is in place before anything is announced.
    const PhotoAsset* photo = sessionPhoto(id);
    if (photo) {
        m_fileName = photo->fileName;
        m_workingSettings = DevelopSettings::fromBytes(photo->recipe);
    }
    m_view.fitWhole();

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
    if (!on) leavePhotograph();
    syncToCurrentPhoto();
}

void EditorController::leavePhotograph()
{
    // Leaving the photograph leaves the mask tool: a mask that holds nothing yet goes.
    m_masks.dropPendingMasks();
    commit(QStringLiteral("Adjust"));
}

void EditorController::commit(const QString& label)
{
    storeWorking(label, false);
}

void EditorController::commitForSave()
{
    storeWorking(QStringLiteral("Adjust"), true);
}

void EditorController::storeWorking(const QString& label, bool forSave)
{
    // The change is the photograph's shown now, named once: nothing the
    // store sets off can make it another's.
    const QString photoId = m_currentAssetId;
    const PhotoAsset* photo = sessionPhoto(photoId);
    if (!photo) return;
    const UndoStack& steps = m_session->undoStack();
    const bool amend = m_openStep != 0 && m_openStepPhoto == photoId && steps.top() == m_openStep;
    m_openStep = 0;
    // Whatever happens below, a mask added is stored or gone; a save keeps
    // it out until a commit stores it with what it holds.
    if (!forSave) m_masks.forgetPendingMasks();
    if (dropLockedChange(true)) return;
    const DevelopSettings kept = forSave ? m_masks.withoutPendingMasks() : m_workingSettings;
    const QByteArray bytes = kept.toBytes();
    const DevelopSettings stored = DevelopSettings::fromBytes(photo->recipe);
    // Stored bytes in another form load as a recipe whose bytes differ: only
    // a real change may replace them.
    const bool changed = bytes != photo->recipe && bytes != stored.toBytes();
    if (changed || amend) {
        QHash<QString, QByteArray> changes{{photoId, bytes}};
        if (m_autoSync && m_photos && m_photos->selectedIds().contains(photoId)) {
            for (const QString& id : m_photos->selectedIds()) {
                if (id == photoId) continue;
                if (const PhotoAsset* other = sessionPhoto(id))
                    changes.insert(id, DevelopSettings::fromBytes(other->recipe)
                                           .withChangeApplied(stored, kept)
                                           .toBytes());
            }
        }
        const quint64 topBefore = steps.top();
        ++m_storeDepth;
        const bool storing = std::exchange(m_storingForSave, forSave);
        storeEdits(changes, label, amend);
        m_storingForSave = storing;
        --m_storeDepth;
        // Steps are numbered as they are taken: a newer number is a new step,
        // the same one the amended step, a lower one the step under a change
        // that came back to where it began.
        const quint64 topAfter = steps.top();
        if (forSave && topAfter != 0 &&
            (topAfter > topBefore || (amend && topAfter == topBefore))) {
            m_openStep = topAfter;
            m_openStepPhoto = photoId;
        }
        if (m_storeDepth == 0 && std::exchange(m_syncPending, false)) syncToCurrentPhoto();
    }
    if (m_settling && !forSave) renderAtFullQualityNow();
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

qsizetype EditorController::storeEdits(QHash<QString, QByteArray> recipes, const QString& label,
                                       bool amend)
{
    const QStringList leftAlone = keepReadable(recipes);
    if (m_session && !recipes.isEmpty())
        m_session->setEdits(recipes, label,
                            amend ? ProjectSession::Step::Amend : ProjectSession::Step::New);
    reportLeftAlone(leftAlone);
    return leftAlone.size();
}

void EditorController::reportLeftAlone(const QStringList& names)
{
    if (!names.isEmpty()) emit notify(storedrecipe::leftAloneNotice(names), true);
}

QString EditorController::thumbnail() const
{
    if (!m_photos || m_currentAssetId.isEmpty()) return {};
    const QModelIndex row = m_photos->index(m_photos->currentIndex());
    if (row.data(PhotoListModel::AssetIdRole).toString() != m_currentAssetId) return {};
    return row.data(PhotoListModel::ThumbRole).toString();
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

void EditorController::lookAtOpenedFile(const QString& id)
{
    // Its size, the crop's aspect and the output go by the file as it is now.
    if (m_session && !id.isEmpty()) m_session->refreshChangedFiles({id});
}

bool EditorController::bringIntoView(const QString& photoId)
{
    if (!m_active || !m_photos || photoId.isEmpty() || photoId == m_currentAssetId ||
        !sessionPhoto(photoId))
        return false;
    m_photos->selectById(photoId);
    syncToCurrentPhoto();
    return m_currentAssetId == photoId;
}

void EditorController::loadSource()
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    const QString path = photo ? m_session->resolvePath(*photo) : QString();
    if (path.isEmpty()) {
        m_loading = false;
        m_error = QStringLiteral("The file was not found at its saved location.");
        emit loadingChanged();
        return;
    }
    m_loading = true;
    m_error = knownUnreadable(path);
    emit loadingChanged();
    const quint64 token = m_generation;
    // What is at hand shows while the photograph is developed: the picture
    // read ahead, at once, else the library's thumbnail or a RAW file's own
    // preview, asked first, so that it does not queue behind the decode.
    const auto near = m_nearPictures.constFind(m_currentAssetId);
    const std::optional<NearPicture> atHand =
        m_error.isEmpty() && near != m_nearPictures.cend() && showsNow(*near, path, *photo)
            ? std::optional<NearPicture>(*near)
            : std::nullopt;
    if (!atHand && m_error.isEmpty() && (m_thumbnails || filekinds::isRawFile(path)))
        readFirstPictureOf(path, *photo, [this, token](const NearPicture& shown) {
            firstPictureArrived(shown, token);
        });
    runInBackground<LoadResult>(
        &m_loadPool, this, [load = m_workers.load, path]() { return load(path); },
        [this, token, path](const LoadResult& result) {
            noteDecode(path, result);
            if (token == m_generation && m_sourcePath != path) {
                m_sourcePath = path;
                dropOwnSize();
            }
            sourceLoaded(result, token);
        });
    // Shown after the decode is queued: the neighbours' reads it starts go behind it.
    if (atHand) firstPictureArrived(*atHand, token);
}

EditorController::FirstPicture
EditorController::readFirstPicture(const std::shared_ptr<const ThumbnailCache>& cache,
                                   const std::function<QImage(const QString&)>& embedded,
                                   const QString& path, const QByteArray& recipe)
{
    QImage picture = cache ? cachedThumbnail(*cache, path, recipe) : QImage();
    if (picture.isNull() && filekinds::isRawFile(path)) picture = embedded(path);
    if (picture.width() > kSourceSide || picture.height() > kSourceSide)
        picture =
            picture.scaled(kSourceSide, kSourceSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // As the canvas draws it, converted here rather than at every paint.
    FirstPicture first{picture.convertToFormat(QImage::Format_RGB32), {}};
    if (!first.picture.isNull()) first.histogram = histogramOf(first.picture);
    return first;
}

QString EditorController::knownUnreadable(const QString& path) const
{
    const auto known = m_unreadable.constFind(path);
    if (known == m_unreadable.cend()) return {};
    const QFileInfo file(path);
    return file.size() == known->size && file.lastModified() == known->modified ? known->error
                                                                                : QString();
}

void EditorController::noteDecode(const QString& path, const LoadResult& result)
{
    if (result.source || result.error.isEmpty()) {
        m_unreadable.remove(path);
        return;
    }
    const QFileInfo file(path);
    m_unreadable.insert(path, {file.size(), file.lastModified(), result.error});
}

bool EditorController::showsNow(const NearPicture& near, const QString& path,
                                const PhotoAsset& photo)
{
    return near.path == path && near.fileSize == photo.fileSize &&
           near.fileMtime == photo.fileMtime && near.recipe == photo.recipe;
}

void EditorController::readFirstPictureOf(const QString& path, const PhotoAsset& photo,
                                          std::function<void(const NearPicture&)> done)
{
    const NearPicture facts{path, photo.fileSize, photo.fileMtime, photo.recipe, {}};
    runInBackground<FirstPicture>(
        &m_loadPool, this,
        [cache = m_thumbnails, read = m_workers.embeddedPreview, path, recipe = photo.recipe]() {
            return readFirstPicture(cache, read, path, recipe);
        },
        [facts, done = std::move(done)](const FirstPicture& first) {
            NearPicture read = facts;
            read.first = first;
            done(read);
        });
}

void EditorController::readNeighboursAhead()
{
    m_readAhead = true;
    if (!m_photos || !m_session || m_currentAssetId.isEmpty()) return;
    const int row = m_photos->currentIndex();
    m_nearIds.clear();
    for (int at : {row - 1, row + 1}) {
        if (at < 0 || at >= m_photos->rowCount()) continue;
        const QString id =
            m_photos->data(m_photos->index(at), PhotoListModel::AssetIdRole).toString();
        const PhotoAsset* photo = sessionPhoto(id);
        const QString path = photo ? m_session->resolvePath(*photo) : QString();
        // One that cannot be decoded says why when stepped to, not its thumbnail.
        if (path.isEmpty() || !knownUnreadable(path).isEmpty()) continue;
        m_nearIds.insert(id);
        if (const auto held = m_nearPictures.constFind(id);
            (held != m_nearPictures.cend() && showsNow(*held, path, *photo)) ||
            m_nearReading.contains(id))
            continue;
        m_nearReading.insert(id);
        readFirstPictureOf(path, *photo,
                           [this, id, context = m_contextNumber](const NearPicture& read) {
                               if (context != m_contextNumber) return;
                               m_nearReading.remove(id);
                               // Stepped on since, and no longer beside it.
                               if (read.first.picture.isNull() || !m_nearIds.contains(id)) return;
                               m_nearPictures.insert(id, read);
                           });
    }
    for (auto it = m_nearPictures.begin(); it != m_nearPictures.end();)
        it = m_nearIds.contains(it.key()) ? std::next(it) : m_nearPictures.erase(it);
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
