#include "projectsession.h"

#include "filenames.h"
#include "names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo
{

using SessionResult = Result<std::unique_ptr<ProjectSession>>;

namespace
{
// Opening for writing changes nothing in the file, not even its times.
bool openableForWriting(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

// A real write: a folder can look writable and still refuse files.
bool folderTakesFiles(const QString& folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.brevolinta-write-test-XXXXXX"));
    return probe.open();
}
} // namespace

ProjectSession::ProjectSession(std::unique_ptr<ProjectFile> file, std::unique_ptr<ProjectLock> lock)
    : m_file(std::move(file)), m_lock(std::move(lock))
{
    m_autosaveTimer.setSingleShot(false);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &ProjectSession::autosave);
    m_undoStack.setBeforeStep([this] { keepDocument(Keep::BeforeStep); });
}

void ProjectSession::autosave()
{
    emit autosaveDue();
    // A failed autosave shows only in the save state and is retried on the next tick.
    saveInBackground();
}

void ProjectSession::setSaveCollector(std::function<void()> collect)
{
    m_collector = std::move(collect);
}

void ProjectSession::collectPending()
{
    if (!m_collector || m_collecting) return;
    m_collecting = true;
    m_collector();
    m_collecting = false;
}

void ProjectSession::setDocumentKeeper(std::function<void(Keep)> keep)
{
    m_keeper = std::move(keep);
}

void ProjectSession::keepDocument(Keep why)
{
    // An undo's action is part of that undo, whose keep has run; a store the
    // keep itself sets off comes from the document.
    if (!m_keeper || m_keeping || m_undoStack.running()) return;
    m_keeping = true;
    m_keeper(why);
    m_keeping = false;
}

bool ProjectSession::storeInTurn(const std::function<void()>& store)
{
    if (m_storing) {
        m_waitingStores.append(store);
        return false;
    }
    m_storing = true;
    store();
    // Stores that came meanwhile, and those they set off, in their order.
    while (!m_waitingStores.isEmpty())
        m_waitingStores.takeFirst()();
    m_storing = false;
    return true;
}

ProjectSession::~ProjectSession()
{
    m_autosaveTimer.stop();
    // A write that has begun is finished, so the file is left whole.
    if (m_writer) {
        m_writer->wait();
        delete m_writer;
    }
}

SessionResult ProjectSession::adopt(Result<std::unique_ptr<ProjectFile>> opened,
                                    std::unique_ptr<ProjectLock> lock, bool readOnly)
{
    if (!opened.ok()) return SessionResult::failure(opened.status);
    std::unique_ptr<ProjectSession> session(
        new ProjectSession(std::move(*opened.value), std::move(lock)));
    session->m_readOnly = readOnly;
    const Status loaded = session->load();
    if (!loaded.ok) return SessionResult::failure(loaded);
    return SessionResult::success(std::move(session));
}

SessionResult ProjectSession::create(const QString& path, const QString& name,
                                     const AlbumSpec& spec)
{
    const Status possible = ProjectFile::checkPath(path);
    if (!possible.ok) return SessionResult::failure(possible);
    // The lock file goes beside the project, so its folder must be there first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = ProjectLock::take(path);
    if (!lock.ok()) return SessionResult::failure(lock.status);
    return adopt(ProjectFile::create(path, name, spec), std::move(*lock.value));
}

SessionResult ProjectSession::open(const QString& path)
{
    // The lock goes by name, and a second name of the file would take a
    // second lock.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_nlink > 1)
        return SessionResult::failure(
            QStringLiteral("%1 has another name on this disk (a hard link), so it could be open "
                           "twice. Copy it to a file of its own and open the copy.")
                .arg(QFileInfo(path).fileName()));
    auto lock = ProjectLock::take(path);
    if (!lock.ok()) return SessionResult::failure(lock.status);
    ProjectFile::removeLeftoverCopiesNoted();
    // SQLite would open such a file for reading without a word, and every
    // save would fail with its own text.
    const bool readOnly = !(*lock.value)->folderWritable() || !openableForWriting(path);
    auto session = adopt(ProjectFile::open(path), std::move(*lock.value), readOnly);
    if (session.ok() && !readOnly) {
        ProjectFile::removeLeftoverCopies(path);
        ProjectFile::removeUnrecordedPhotoCopies(path, (*session.value)->assets());
    }
    return session;
}

QString ProjectSession::readOnlyMessage() const
{
    return QStringLiteral("%1 can only be read here: this folder or the file cannot be "
                          "written. Use Save As to keep your changes in another folder.")
        .arg(QFileInfo(m_file->path()).fileName());
}

Status ProjectSession::load()
{
    auto info = m_file->readInfo();
    if (!info.ok()) return info.status;
    QStringList replaced;
    auto spec = m_file->readAlbumSpec(&replaced);
    if (!spec.ok()) return spec.status;
    QHash<QString, ProjectFile::Replaced> replacedMarks;
    auto assets = m_file->readAssets(&replacedMarks);
    if (!assets.ok()) return assets.status;
    auto bins = m_file->readBins();
    if (!bins.ok()) return bins.status;
    auto documents = m_file->readAlbums();
    if (!documents.ok()) return documents.status;
    auto exports = m_file->readExports();
    if (!exports.ok()) return exports.status;

    m_asLeft = m_file->asLeft();
    m_projectId = info.value->id;
    m_name = info.value->name;
    m_createdAt = info.value->createdAt;
    m_modifiedAt = info.value->modifiedAt;
    m_spec = *spec.value;
    m_assets = std::move(*assets.value);
    m_bins = std::move(*bins.value);
    m_exports = std::move(*exports.value);
    m_pendingExports.clear();
    m_removedExportIds.clear();

    m_album = Album{};
    m_otherDocuments.clear();
    m_documentOrder.clear();
    QSet<QString> seen;
    bool haveAlbum = false;
    for (const Album& document : std::as_const(*documents.value)) {
        if (document.id.isEmpty() || seen.contains(document.id)) continue;
        seen.insert(document.id);
        if (!haveAlbum && document.kind == QLatin1String("album")) {
            m_album = document;
            haveAlbum = true;
        } else {
            m_otherDocuments.append(document);
        }
        m_documentOrder.append(document.id);
    }

    m_sourcePaths.clear();
    m_storedIds.clear();
    m_sourcePaths.reserve(m_assets.size());
    m_storedIds.reserve(m_assets.size());
    m_nextSortIndex = 0;
    for (const PhotoAsset& a : std::as_const(m_assets)) {
        m_sourcePaths.insert(a.sourcePath);
        m_storedIds.insert(a.id);
        m_nextSortIndex = std::max(m_nextSortIndex, a.sortIndex + 1);
    }
    rebuildIndex();

    m_membershipChanged = false;
    m_nameDirty = m_specDirty = m_binsDirty = m_albumsDirty = false;
    // The album's page holds to the size dialog's limits as its settings do;
    // one outside them opens at the settings' size, written with the next save.
    if (haveAlbum &&
        (!AlbumSpec::pageSideFits(m_album.pageWidthMm) ||
         !AlbumSpec::pageSideFits(m_album.pageHeightMm))) {
        m_album.pageWidthMm = m_spec.widthMm;
        m_album.pageHeightMm = m_spec.heightMm;
        m_albumsDirty = true;
        if (!replaced.contains(m_spec.pageReplacement())) replaced.append(m_spec.pageReplacement());
    }
    m_dirtyMarks.clear();
    m_dirtyMetadata.clear();
    m_dirtyEdits.clear();
    m_dirtyLocations.clear();
    QStringList notices;
    if (m_readOnly) notices.append(readOnlyMessage());
    if (!replaced.isEmpty()) {
        notices.append(QStringLiteral("Some album settings of this project could not be read "
                                      "and were replaced: %1.")
                           .arg(replaced.join(QStringLiteral(", "))));
        // The replacements are written with the next save.
        m_specDirty = true;
    }
    if (!replacedMarks.isEmpty()) {
        // Named in project order, a few of them; all are written with the next save.
        constexpr qsizetype kNamed = 5;
        QStringList named;
        for (const PhotoAsset& a : std::as_const(m_assets)) {
            const auto it = replacedMarks.constFind(a.id);
            if (it == replacedMarks.constEnd()) continue;
            m_dirtyMarks.insert(a.id);
            for (const auto& [mark, now] : *it)
                named.append(QStringLiteral("%1 of %2 (now %3)").arg(mark, a.fileName, now));
        }
        if (named.size() > kNamed + 1) {
            const qsizetype more = named.size() - kNamed;
            named = named.mid(0, kNamed);
            named.append(QStringLiteral("%1 more").arg(more));
        }
        notices.append(QStringLiteral("Some marks of this project's photographs could not be "
                                      "read and were replaced: %1.")
                           .arg(named.join(QStringLiteral(", "))));
    }
    m_loadNotice = notices.join(QLatin1Char(' '));
    // Replacements are written by the next save; where none can be made they
    // only go into copies, and closing asks for no save.
    if (!notices.isEmpty() && !m_readOnly) markDirty();
    return Status::success();
}

void ProjectSession::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_assets.size());
    for (int i = 0; i < m_assets.size(); ++i)
        m_index.insert(m_assets.at(i).id, i);
}

int ProjectSession::positionOf(const QString& id) const
{
    return m_index.value(id, -1);
}

QList<Album> ProjectSession::allDocuments() const
{
    QList<Album> list;
    list.reserve(m_documentOrder.size());
    for (const QString& id : m_documentOrder) {
        if (!m_album.id.isEmpty() && m_album.id == id) {
            list.append(m_album);
            continue;
        }
        for (const Album& other : m_otherDocuments)
            if (other.id == id) list.append(other);
    }
    return list;
}

void ProjectSession::setState(SaveState state, const QString& message)
{
    if (state == m_state && message == m_stateMessage) return;
    m_state = state;
    m_stateMessage = message;
    emit saveStateChanged();
}

void ProjectSession::markDirty()
{
    ++m_changes;
    setState(SaveState::Modified, QString());
}

void ProjectSession::setName(const QString& text)
{
    const QString trimmed = names::cleaned(text, names::kWhole);
    if (trimmed.isEmpty() || trimmed == m_name) return;
    m_name = trimmed;
    m_nameDirty = true;
    emit infoChanged();
    markDirty();
}

void ProjectSession::setAlbumSpec(const AlbumSpec& spec)
{
    if (!spec.isValid()) return;
    m_spec = spec;
    m_specDirty = true;
    emit infoChanged();
    markDirty();
}

// The photographs of ids in project order; with the photo list unchanged since
// the last save, a save costs the size of the change, not of the project.
QList<PhotoAsset> ProjectSession::dirtyList(const QSet<QString>& ids) const
{
    QList<int> positions;
    positions.reserve(ids.size());
    for (const QString& id : ids) {
        const int at = positionOf(id);
        if (at >= 0) positions.append(at);
    }
    std::sort(positions.begin(), positions.end());
    QList<PhotoAsset> list;
    list.reserve(positions.size());
    for (int at : std::as_const(positions))
        list.append(m_assets.at(at));
    return list;
}

// What one save writes, taken from the session at one moment, with what to
// put back should the write fail. A worker reads it while the session goes
// on changing, so it holds copies, never references into the session.
struct ProjectSession::SaveBatch {
    QList<PhotoAsset> inserts, marks, metadata, edits, locations;
    QList<QString> removed;
    std::optional<QString> name;
    std::optional<AlbumSpec> format;
    std::optional<QList<Bin>> bins;
    std::optional<QList<Album>> documents;
    QSet<QString> removedExportIds;
    QList<ExportRecord> pendingExports;
    QDateTime now;

    bool membershipChanged = false;
    QSet<QString> currentIds;
    QSet<QString> dirtyMarks, dirtyMetadata, dirtyEdits, dirtyLocations;
    quint64 changes = 0;
    // The file the session opened, and what the program last left in it;
    // f may be that file opened again by its path. The worker sets what its
    // write left.
    ProjectFile::Identity opened;
    ProjectFile::AsLeft asLeft;
    // Set by the worker that wrote the batch.
    Status written;

    Status write(ProjectFile& f)
    {
        return f.writeAsLeft(opened, &asLeft, [&]() {
            Status s;
            if (name && !(s = f.setName(*name)).ok) return s;
            if (format && !(s = f.setAlbumSpec(*format)).ok) return s;
            if (!(s = f.removeAssets(removed)).ok) return s;
            if (!(s = f.updateLocations(locations)).ok) return s;
            if (!(s = f.insertAssets(inserts)).ok) return s;
            if (!(s = f.upsertMetadata(metadata)).ok) return s;
            if (!(s = f.upsertMarks(marks)).ok) return s;
            if (!(s = f.upsertEdits(edits)).ok) return s;
            if (bins && !(s = f.replaceBins(*bins)).ok) return s;
            if (documents && !(s = f.replaceAlbums(*documents)).ok) return s;
            for (const QString& id : removedExportIds)
                if (!(s = f.deleteExport(id)).ok) return s;
            for (const ExportRecord& record : pendingExports)
                if (!(s = f.insertExport(record)).ok) return s;
            return f.touchModified(now);
        });
    }
};

// Moves everything pending into a batch: from here on the session collects
// the changes for the next save.
std::shared_ptr<ProjectSession::SaveBatch> ProjectSession::takeBatch()
{
    auto batch = std::make_shared<SaveBatch>();
    SaveBatch& b = *batch;
    b.opened = m_file->identity();
    b.asLeft = m_asLeft;
    b.membershipChanged = m_membershipChanged;
    b.dirtyMarks = std::exchange(m_dirtyMarks, {});
    b.dirtyMetadata = std::exchange(m_dirtyMetadata, {});
    b.dirtyEdits = std::exchange(m_dirtyEdits, {});
    b.dirtyLocations = std::exchange(m_dirtyLocations, {});
    if (m_membershipChanged) {
        b.currentIds.reserve(m_assets.size());
        for (const PhotoAsset& a : std::as_const(m_assets)) {
            b.currentIds.insert(a.id);
            if (!m_storedIds.contains(a.id)) {
                b.inserts.append(a);
                continue;
            }
            if (b.dirtyMarks.contains(a.id)) b.marks.append(a);
            if (b.dirtyMetadata.contains(a.id)) b.metadata.append(a);
            if (b.dirtyEdits.contains(a.id)) b.edits.append(a);
            if (b.dirtyLocations.contains(a.id)) b.locations.append(a);
        }
        for (const QString& id : std::as_const(m_storedIds))
            if (!b.currentIds.contains(id)) b.removed.append(id);
    } else {
        b.marks = dirtyList(b.dirtyMarks);
        b.metadata = dirtyList(b.dirtyMetadata);
        b.edits = dirtyList(b.dirtyEdits);
        b.locations = dirtyList(b.dirtyLocations);
    }
    if (m_nameDirty) b.name = m_name;
    if (m_specDirty) b.format = m_spec;
    if (m_binsDirty) b.bins = m_bins;
    if (m_albumsDirty) b.documents = allDocuments();
    b.removedExportIds = std::exchange(m_removedExportIds, {});
    b.pendingExports = std::exchange(m_pendingExports, {});
    b.now = nowUtc();
    b.changes = m_changes;
    m_membershipChanged = false;
    m_nameDirty = m_specDirty = m_binsDirty = m_albumsDirty = false;
    return batch;
}

Status ProjectSession::finishBatch(SaveBatch& b, const Status& written)
{
    if (!written.ok) {
        // All the batch held is pending again, beside what changed meanwhile.
        m_membershipChanged = m_membershipChanged || b.membershipChanged;
        m_dirtyMarks.unite(b.dirtyMarks);
        m_dirtyMetadata.unite(b.dirtyMetadata);
        m_dirtyEdits.unite(b.dirtyEdits);
        m_dirtyLocations.unite(b.dirtyLocations);
        m_nameDirty = m_nameDirty || b.name;
        m_specDirty = m_specDirty || b.format;
        m_binsDirty = m_binsDirty || b.bins;
        m_albumsDirty = m_albumsDirty || b.documents;
        // An export removed meanwhile was never stored: it is neither written
        // nor deleted.
        QList<ExportRecord> pending;
        for (const ExportRecord& record : std::as_const(b.pendingExports))
            if (!m_removedExportIds.remove(record.id)) pending.append(record);
        m_pendingExports = pending + m_pendingExports;
        m_removedExportIds.unite(b.removedExportIds);
        setState(SaveState::Failed, written.message);
        return written;
    }
    if (b.membershipChanged) {
        m_storedIds = std::move(b.currentIds);
        // An import lists its copies until they are saved; a later open
        // takes away the listed ones no record names, which a copy saved and
        // then removed from the project must not be.
        for (const PhotoAsset& a : std::as_const(b.inserts))
            if (a.storageMode == StorageMode::Managed)
                m_recordedCopies.insert(
                    QDir::cleanPath(QFileInfo(a.sourcePath).absoluteFilePath()));
        if (!m_recordedCopies.isEmpty())
            ProjectFile::forgetRecordedPhotoCopies(m_file->path(), m_recordedCopies);
    }
    m_asLeft = b.asLeft;
    m_modifiedAt = b.now;
    if (m_changes == b.changes) setState(SaveState::Saved, QString());
    emit infoChanged();
    emit saved();
    return Status::success();
}

Status ProjectSession::save()
{
    // Asked for by a store the collector made: the save under way writes it.
    if (m_collecting) return Status::success();
    collectPending();
    const Status running = collectWrite();
    if (m_state == SaveState::Saved) return running;
    if (m_readOnly) {
        setState(SaveState::Failed, readOnlyMessage());
        return Status::failure(readOnlyMessage());
    }
    const std::shared_ptr<SaveBatch> batch = takeBatch();
    return finishBatch(*batch, batch->write(*m_file));
}

void ProjectSession::saveInBackground()
{
    if (m_collecting) return;
    collectPending();
    if (m_writer || m_state == SaveState::Saved) return;
    if (m_readOnly) {
        setState(SaveState::Failed, readOnlyMessage());
        return;
    }
    const std::shared_ptr<SaveBatch> batch = takeBatch();
    m_writing = batch;
    // Qt's connections belong to the thread that opened them, so the worker
    // opens the file again.
    m_writer = QThread::create([batch, path = m_file->path()]() {
        auto file = ProjectFile::open(path);
        batch->written = file.ok() ? batch->write(**file.value) : file.status;
    });
    connect(m_writer, &QThread::finished, this, [this, batch]() {
        if (m_writing == batch) collectWrite();
    });
    m_writer->start();
}

// Waits for the save running in the background, if any, and takes its outcome.
Status ProjectSession::collectWrite()
{
    if (!m_writer) return Status::success();
    m_writer->wait();
    delete m_writer;
    m_writer = nullptr;
    const std::shared_ptr<SaveBatch> batch = std::move(m_writing);
    return finishBatch(*batch, batch->written);
}

Status ProjectSession::copyTo(const QString& path, const ProjectFile::CloneOptions& options,
                              int* missing)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder) || !folderTakesFiles(folder))
        return Status::failure(
            QStringLiteral("Brevolinta cannot write in the folder “%1”. Choose another folder.")
                .arg(QDir::toNativeSeparators(folder)));
    if (save().ok) return m_file->cloneTo(path, options, missing);
    return writeCopy(path, options, missing);
}

Status ProjectSession::writeCopy(const QString& path, const ProjectFile::CloneOptions& options,
                                 int* missing) const
{
    const Status checked = m_file->checkCopyTarget(path);
    if (!checked.ok) return checked;
    files::HeldTemporary held;
    const Status made = ProjectFile::holdCopyTemp(path, held);
    if (!made.ok) return made;
    const QString temp = held.path();
    auto created = ProjectFile::create(temp, m_name, m_spec, &held);
    if (!created.ok()) return created.status;
    std::unique_ptr<ProjectFile> file = std::move(*created.value);
    const QList<Album> documents = allDocuments();
    const Status written = file->database().transaction([&]() {
        Status s = file->insertAssets(m_assets);
        if (s.ok) s = file->replaceBins(m_bins);
        if (s.ok) s = file->replaceAlbums(documents);
        for (const ExportRecord& record : m_exports)
            if (s.ok) s = file->insertExport(record);
        return s;
    });
    file.reset();
    if (!written.ok) {
        ProjectFile::discardCopy(temp);
        return written;
    }
    return m_file->placeCopy(temp, path, options, missing);
}

Result<std::unique_ptr<ProjectLock>> ProjectSession::lockTarget(const QString& path) const
{
    const Status checked = m_file->checkCopyTarget(path);
    if (!checked.ok) return Result<std::unique_ptr<ProjectLock>>::failure(checked);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = ProjectLock::take(path);
    if (lock.ok()) {
        ProjectFile::removeLeftoverCopiesNoted();
        ProjectFile::removeLeftoverCopies(path);
    }
    return lock;
}

Status ProjectSession::saveAs(const QString& path, int* missing)
{
    auto lock = lockTarget(path);
    if (!lock.ok()) return lock.status;
    ProjectFile::CloneOptions options;
    options.newIdentity = true;
    options.newName = QFileInfo(path).completeBaseName();
    options.copyManagedPhotos = true;
    const Status s = copyTo(path, options, missing);
    if (!s.ok) return s;
    auto copy = ProjectFile::open(path);
    if (!copy.ok()) return copy.status;

    // Work goes on where it was: in the same document, with the same history.
    const QString active = m_album.id;
    const QString oldFolder = m_file->folder();
    const int nextSortIndex = m_nextSortIndex;
    emit assetsAboutToBeReset();
    m_file = std::move(*copy.value);
    m_lock = std::move(*lock.value);
    m_readOnly = false;
    const Status loaded = load();
    // Numbers the history may still give back stay taken.
    m_nextSortIndex = std::max(m_nextSortIndex, nextSortIndex);
    if (loaded.ok) adoptHeldRecords(oldFolder);
    if (loaded.ok && active != m_album.id) switchDocument(active);
    emit assetsReset();
    emit binsChanged();
    emit albumChanged();
    if (!loaded.ok) {
        setState(SaveState::Failed, loaded.message);
        return loaded;
    }
    // A copy made from memory holds what the old file could not take.
    setState(SaveState::Saved, QString());
    emit infoChanged();
    emit saved();
    return Status::success();
}

// The photographs the history holds (removed, to be put back by an undo)
// name their files where they are, as seen from the copy's folder. A
// copied-in one takes its file into the copy's folder only when an undo
// brings it back (bringFilesIn): the copy holds no file of a photograph that
// may never return, and no later copy takes that file along again.
void ProjectSession::adoptHeldRecords(const QString& oldFolder)
{
    QList<std::weak_ptr<QList<PhotoAsset>>> live;
    for (const std::weak_ptr<QList<PhotoAsset>>& held : std::as_const(m_heldRecords)) {
        const std::shared_ptr<QList<PhotoAsset>> records = held.lock();
        if (!records) continue;
        live.append(held);
        for (PhotoAsset& a : *records) {
            const QString at = ProjectFile::locateIn(oldFolder, a);
            if (!at.isEmpty()) a.sourcePath = at;
            a.relativePath = relativePathFor(a.sourcePath);
        }
    }
    m_heldRecords = live;
}

Status ProjectSession::duplicateTo(const QString& path, const QString& name, int* missing)
{
    const auto lock = lockTarget(path);
    if (!lock.ok()) return lock.status;
    ProjectFile::CloneOptions options;
    options.newIdentity = true;
    options.newName = name;
    options.copyManagedPhotos = true;
    return copyTo(path, options, missing);
}

namespace
{
// Writes a copy by write at path or, when a file or another writer holds that
// name, at the first free numbered name beside it, in *written; a file there
// is never replaced, as write places with keepExisting.
Status copyUnderFreeName(const QString& path, const std::function<Status(const QString&)>& write,
                         QString* written)
{
    const QFileInfo asked(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString tail = QLatin1Char('.') + asked.suffix();
    // Room for the copy's temporary name and its journal beside it.
    const qsizetype room =
        std::max(asked.fileName().toUtf8().size(), files::nameLimit(asked.absolutePath()) -
                                                       qsizetype(sizeof(".tmp-12345678-journal")));
    const auto taken = [](const QString& name) {
        const QFileInfo there(name);
        return there.exists() || there.isSymLink();
    };
    constexpr int kNames = 100;
    for (int n = 1; n <= kNames; ++n) {
        const QString candidate =
            n == 1 ? asked.filePath()
                   : asked.absolutePath() + QLatin1Char('/') +
                         files::numbered(asked.completeBaseName(), n, tail, room);
        if (taken(candidate)) continue;
        // Held by a writer of the same name: another program's copy this second.
        const auto lock = ProjectLock::take(candidate);
        if (!lock.ok()) continue;
        const Status copied = write(candidate);
        // Made meanwhile by a writer that takes no lock: the copy left it be.
        if (!copied.ok && taken(candidate)) continue;
        if (copied.ok && written) *written = candidate;
        return copied;
    }
    return Status::failure(QStringLiteral("Every name for the copy in %1 is taken.")
                               .arg(QDir::toNativeSeparators(asked.absolutePath())));
}
} // namespace

Status ProjectSession::backupTo(const QString& path, QString* written)
{
    // Backups of every project share a folder, and another copy of the program
    // may be writing one there: only copies no write holds go.
    ProjectFile::removeLeftoverCopiesNoted();
    ProjectFile::removeLeftoverCopiesBeside(path);
    if (const Status checked = m_file->checkCopyTarget(path); !checked.ok) return checked;
    ProjectFile::CloneOptions options;
    options.keepExisting = true;
    return copyUnderFreeName(
        path, [&](const QString& target) { return copyTo(target, options); }, written);
}

Status ProjectSession::rescueTo(const QString& path, QString* written) const
{
    if (const Status checked = m_file->checkCopyTarget(path); !checked.ok) return checked;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ProjectFile::CloneOptions options;
    options.keepExisting = true;
    return copyUnderFreeName(
        path, [&](const QString& target) { return writeCopy(target, options); }, written);
}

void ProjectSession::setAutosaveIntervalSeconds(int seconds)
{
    m_autosaveSeconds = std::max(seconds, 0);
    if (m_autosaveSeconds > 0)
        m_autosaveTimer.start(std::min(m_autosaveSeconds, INT_MAX / 1000) * 1000);
    else
        m_autosaveTimer.stop();
}

} // namespace brevo
