/*
 * Changes which photographs a project holds and where their files are. Adding, removing and
 * putting back keep the list, its id index, the set of source paths, the bins and the album frames
 * in step, and set the flags the next save reads. Removal pushes an undo step that first brings
 * copied-in files into the project's folder and then restores the records with their bins and
 * documents. The rest finds missing files, matches them to files in a chosen folder, and takes
 * over files that changed on disk or were relinked.
 */
#include "filecopy.h"
#include "formats.h"
#include "imagefacts.h"
#include "projectsession.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <utility>

namespace brevo
{

namespace
{
// Empties every frame showing one of the ids; true when one was emptied.
bool emptyFrames(Album& document, const QSet<QString>& ids)
{
    bool emptied = false;
    for (AlbumSpread& spread : document.spreads)
        for (AlbumLayer& layer : spread.layers)
            if (layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty() &&
                ids.contains(layer.asset)) {
                layer.asset.clear();
                emptied = true;
            }
    return emptied;
}

// Takes the ids out of every bin; true when a bin lost a member.
bool dropFromBins(QList<Bin>& bins, const QSet<QString>& ids)
{
    bool dropped = false;
    for (Bin& bin : bins) {
        // The subtraction does not tell whether it removed something, so the sizes before and
        // after do.
        const qsizetype before = bin.assetIds.size();
        bin.assetIds.subtract(ids);
        dropped = dropped || bin.assetIds.size() != before;
    }
    return dropped;
}
} // namespace

QString ProjectSession::relativePathFor(const QString& path) const
{
    return ProjectFile::relativePathIn(m_file->folder(), path);
}

// Works in two passes: the first settles which records are accepted, with their ids and numbers,
// because the signal must name the new rows before the list grows. Returns how many were added,
// which may be fewer than given.
int ProjectSession::addAssets(const QList<PhotoAsset>& list)
{
    QList<PhotoAsset> accepted;
    QSet<QString> acceptedIds;
    for (PhotoAsset a : list) {
        // Accepted paths join the set at once, so a path listed twice in one call is added once.
        if (a.sourcePath.isEmpty() || m_sourcePaths.contains(a.sourcePath)) continue;
        m_sourcePaths.insert(a.sourcePath);
        // An id still held by the file for a removed photograph would make the
        // next save take the new record for the stored one and never write it.
        if (a.id.isEmpty() || m_index.contains(a.id) || m_storedIds.contains(a.id) ||
            acceptedIds.contains(a.id))
            a.id = newId();
        acceptedIds.insert(a.id);
        a.relativePath = relativePathFor(a.sourcePath);
        a.sortIndex = m_nextSortIndex++;
        accepted.append(a);
    }
    if (accepted.isEmpty()) return 0;

    const int first = int(m_assets.size());
    // The range includes its last row: three photographs added to ten are rows 10 to 12.
    emit assetsAboutToBeAppended(first, first + int(accepted.size()) - 1);
    m_assets.reserve(m_assets.size() + accepted.size());
    for (const PhotoAsset& a : std::as_const(accepted)) {
        m_index.insert(a.id, int(m_assets.size()));
        m_assets.append(a);
    }
    m_membershipChanged = true;
    emit assetsAppended();
    markDirty();
    return int(accepted.size());
}

// Takes the photographs out with one undo step for them all. The snapshots of bins and documents
// must be made before takeAssets, which empties their places.
void ProjectSession::removeAssets(const QSet<QString>& ids)
{
    // Shared, not copied, between the undo step and m_heldRecords: adoptHeldRecords rewrites the
    // paths after a Save As, and the undo then reads the new ones.
    auto removed = std::make_shared<QList<PhotoAsset>>();
    QSet<QString> found;
    for (const QString& id : ids) {
        const int at = positionOf(id);
        if (at < 0) continue;
        removed->append(m_assets.at(at));
        found.insert(id);
    }
    if (found.isEmpty()) return;
    // The documents' frames are kept as they stand, what waits on the open one with them.
    keepDocument();
    // A record list expires once the history has let go of its step.
    m_heldRecords.removeIf(
        [](const std::weak_ptr<QList<PhotoAsset>>& held) { return held.expired(); });
    m_heldRecords.append(removed);
    const QList<Bin> bins = m_bins;
    const QList<Album> documents = allDocuments();
    m_undoStack.push({found.size() == 1 ? QStringLiteral("Remove Photograph")
                                        : QStringLiteral("Remove Photographs"),
                      [this, removed, bins, documents]() {
                          // Files come first: this may change a record's source path, which
                          // putAssetsBack then checks and enters in m_sourcePaths.
                          bringFilesIn(*removed);
                          putAssetsBack(*removed, bins, documents);
                      },
                      [this, found]() { takeAssets(found); }});
    takeAssets(found);
}

// Serves both the first removal and its redo, so it pushes no undo step itself. The signals for
// bins and albums wait until the list, index, bins and frames agree again.
void ProjectSession::takeAssets(const QSet<QString>& ids)
{
    emit assetsAboutToBeReset();
    QList<PhotoAsset> kept;
    kept.reserve(m_assets.size());
    for (const PhotoAsset& a : std::as_const(m_assets)) {
        if (ids.contains(a.id))
            m_sourcePaths.remove(a.sourcePath);
        else
            kept.append(a);
    }
    m_assets = std::move(kept);
    // Every photograph after a removed one has moved up, so the old positions no longer hold.
    rebuildIndex();
    m_membershipChanged = true;

    const bool binsChangedNow = dropFromBins(m_bins, ids);
    if (binsChangedNow) m_binsDirty = true;
    bool framesEmptied = emptyFrames(m_album, ids);
    // The call stands before the ||; the other way round, one emptied frame would keep the
    // remaining documents from being searched.
    for (Album& other : m_otherDocuments)
        framesEmptied = emptyFrames(other, ids) || framesEmptied;
    if (framesEmptied) m_albumsDirty = true;

    emit assetsReset();
    if (binsChangedNow) emit binsChanged();
    if (framesEmptied) emit albumChanged();
    markDirty();
}

// Makes sure each copied-in photograph about to return has its file in the current project's
// folder, which after a Save As is not the one it was removed from. Changes the given records in
// place.
void ProjectSession::bringFilesIn(QList<PhotoAsset>& photographs)
{
    const QString managedFolder = ProjectFile::assetsDirFor(m_file->path());
    // Listed as an import lists its copies: should the photograph go again
    // unsaved, the next open takes away the file no record names.
    files::MadeFiles made;
    bool listing = false;
    for (PhotoAsset& a : photographs) {
        // One already back in the project is passed over, as putAssetsBack will leave it out.
        if (a.storageMode != StorageMode::Managed || m_index.contains(a.id)) continue;
        const QString at = m_file->locate(a);
        if (!at.isEmpty() && QFileInfo(at).absolutePath() == managedFolder) continue;
        QString copied;
        if (!at.isEmpty() && QDir().mkpath(managedFolder)) {
            if (!listing) listing = made.begin(managedFolder);
            copied = files::copyIntoFolder(at, managedFolder, nullptr, {}, [&](const QString& to) {
                made.add(QFileInfo(to).fileName());
            });
        }
        // Reached both when the file cannot be located and when the folder or the copy could not
        // be made.
        if (copied.isEmpty()) {
            // It comes back missing, still naming where its file was.
            m_filesNotBroughtIn.append(a.fileName);
            continue;
        }
        // These are the records the undo step holds, so after a redo the next undo starts from the
        // new path.
        a.sourcePath = copied;
        a.relativePath = relativePathFor(copied);
    }
}

// Hands the names over once and leaves the list empty for the next undo.
QStringList ProjectSession::takeFilesNotBroughtIn()
{
    return std::exchange(m_filesNotBroughtIn, {});
}

// Bins and documents come by value: skipped ids are struck from these copies, while the undo step
// keeps its own untouched for another undo. The bins are replaced whole by the snapshot, and
// documents are matched by id.
void ProjectSession::putAssetsBack(const QList<PhotoAsset>& photographs, QList<Bin> bins,
                                   QList<Album> documents)
{
    emit assetsAboutToBeReset();
    // A photograph whose file or id came back meanwhile stays out; its bins and
    // frames must not name it, or they would point at a photograph that is not there.
    QSet<QString> skipped;
    for (const PhotoAsset& a : photographs) {
        if (m_index.contains(a.id) || m_sourcePaths.contains(a.sourcePath)) {
            skipped.insert(a.id);
            continue;
        }
        m_assets.append(a);
        m_sourcePaths.insert(a.sourcePath);
    }
    // Returns each photograph to its old place: with 1, 2 and 4 in the list, number 3 goes back
    // between 2 and 4. addAssets hands out rising numbers, so newer imports stay behind.
    std::stable_sort(
        m_assets.begin(), m_assets.end(),
        [](const PhotoAsset& l, const PhotoAsset& r) { return l.sortIndex < r.sortIndex; });
    // Needed after the sort, since positions before and after the returned photographs may both
    // have changed.
    rebuildIndex();
    m_membershipChanged = true;

    dropFromBins(bins, skipped);
    m_bins = std::move(bins);
    m_binsDirty = true;

    bool replaced = false;
    for (Album& given : documents) {
        emptyFrames(given, skipped);
        Album* current = findDocument(given.id);
        // A document deleted since the removal is not brought back, and one equal to its snapshot
        // does not cause the albums to be written.
        if (current && !(*current == given)) {
            *current = given;
            replaced = true;
        }
    }
    if (replaced) m_albumsDirty = true;
    emit assetsReset();
    emit binsChanged();
    if (replaced) emit albumChanged();
    markDirty();
}

QString ProjectSession::resolvePath(const PhotoAsset& photo) const
{
    return m_file->locate(photo);
}

// A photograph counts as missing when its path resolves to nothing.
QList<PhotoAsset> ProjectSession::missingAssets() const
{
    QList<PhotoAsset> missing;
    for (const PhotoAsset& photo : m_assets)
        if (resolvePath(photo).isEmpty()) missing.append(photo);
    return missing;
}

// Pairs missing photographs with files under folder by name, ignoring case, and then by size. The
// result maps photograph ids to paths; a photograph with no clear match is left out. It reads only
// its arguments and the disk, and changes no record: relink does that.
QHash<QString, QString> ProjectSession::matchRelinkCandidates(const QList<PhotoAsset>& missing,
                                                              const QSet<QString>& taken,
                                                              const QString& folder,
                                                              const std::atomic_bool* cancel)
{
    // Without a flag the search cannot be stopped. A stop during the walk gives an empty result,
    // not a partial one.
    const auto stopped = [cancel] { return cancel && cancel->load(); };
    // Holds a list of positions per name, because several missing photographs may share one, as
    // with cameras that restart their numbering.
    QHash<QString, QList<int>> wanted;
    for (int i = 0; i < missing.size(); ++i)
        wanted[missing.at(i).fileName.toLower()].append(i);
    if (wanted.isEmpty() || !QFileInfo(folder).isDir()) return {};

    QHash<QString, QStringList> found;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (stopped()) return {};
        it.next();
        const QString key = it.fileName().toLower();
        if (wanted.contains(key)) found[key].append(it.fileInfo().absoluteFilePath());
    }

    QHash<QString, QString> result;
    QSet<QString> used;
    for (auto m = wanted.cbegin(); m != wanted.cend(); ++m) {
        const QStringList files = found.value(m.key());
        for (int position : m.value()) {
            const PhotoAsset& photo = missing.at(position);
            QStringList byName, bySize;
            for (const QString& path : files) {
                // A file goes to one photograph at most, and not to one the caller has listed as
                // taken.
                if (taken.contains(path) || used.contains(path)) continue;
                byName.append(path);
                if (QFileInfo(path).size() == photo.fileSize) bySize.append(path);
            }
            QString chosen;
            // The one file of the recorded size wins: for a record of 200 bytes and files of 100
            // and 200, the second. With no size match, a lone file of that name is accepted, as it
            // may have been edited. Two equal candidates decide nothing.
            if (bySize.size() == 1)
                chosen = bySize.first();
            else if (bySize.isEmpty() && byName.size() == 1)
                chosen = byName.first();
            if (chosen.isEmpty()) continue;
            result.insert(photo.id, chosen);
            used.insert(chosen);
        }
    }
    return result;
}

// A record without size or time, or a file that is empty or gone, counts as unchanged, since there
// is nothing to compare.
bool ProjectSession::fileChanged(const PhotoAsset& photo, const QFileInfo& file)
{
    if (photo.fileSize <= 0 || !photo.fileMtime.isValid() || file.size() <= 0) return false;
    // Times are kept to the millisecond in the project file.
    return file.size() != photo.fileSize ||
           file.lastModified().toMSecsSinceEpoch() != photo.fileMtime.toMSecsSinceEpoch();
}

// The reading half: it touches the disk but no session state, and leaves the records to
// takeChangedFiles. Each result carries the size and time it was compared with, so that a record
// altered in between can be recognised.
QList<ProjectSession::ChangedFile> ProjectSession::readChangedFiles(const QList<PhotoAsset>& photos,
                                                                    const QString& folder)
{
    QList<ChangedFile> changed;
    for (const PhotoAsset& photo : photos) {
        // Only a record that knows its file, as every import makes, can tell.
        if (photo.fileSize <= 0 || !photo.fileMtime.isValid()) continue;
        const QString path = ProjectFile::locateIn(folder, photo);
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (!fileChanged(photo, info)) continue;
        ChangedFile file;
        file.id = photo.id;
        file.recordedSize = photo.fileSize;
        file.recordedMtime = photo.fileMtime;
        file.size = info.size();
        file.mtime = info.lastModified().toUTC();
        // Facts that cannot be read leave the record's as they were.
        const platform::ImageFacts facts = platform::readImageFacts(path);
        if (facts.valid && facts.width > 0 && facts.height > 0) {
            // Turned as displayed, as an import records it.
            const bool turned = facts.metadata.orientation >= 5;
            file.factsRead = true;
            // EXIF orientations 5 to 8 swap the sides, so a file of 6000 by 4000 with orientation
            // 6 is recorded as 4000 by 6000.
            file.width = turned ? facts.height : facts.width;
            file.height = turned ? facts.width : facts.height;
            file.metadata = facts.metadata;
        }
        changed.append(std::move(file));
    }
    return changed;
}

int ProjectSession::takeChangedFiles(const QList<ChangedFile>& changed)
{
    int count = 0;
    for (const ChangedFile& file : changed) {
        const int at = positionOf(file.id);
        if (at < 0) continue;
        PhotoAsset& photo = m_assets[at];
        // The record has moved on since the file was read, for instance by a relink, so the result
        // no longer describes it.
        if (photo.fileSize != file.recordedSize || photo.fileMtime != file.recordedMtime) continue;
        photo.fileSize = file.size;
        photo.fileMtime = file.mtime;
        if (file.factsRead) {
            photo.width = file.width;
            photo.height = file.height;
            photo.metadata = file.metadata;
            photo.hasMetadata = true;
        }
        m_dirtyLocations.insert(file.id);
        m_dirtyMetadata.insert(file.id);
        ++count;
    }
    if (count > 0) {
        // The save state changes at once; only the two signals below wait for the event loop.
        markDirty();
        // Asked from readers the interface binds to: the lists hear of it
        // once control is back in the event loop, not while they are read.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit locationsChanged();
                emit metadataChanged();
            },
            Qt::QueuedConnection);
    }
    return count;
}

// Does both halves in one call, on copies of the records, and so reads the files before it
// returns.
int ProjectSession::refreshChangedFiles(const QSet<QString>& ids)
{
    QList<PhotoAsset> photos;
    for (const QString& id : ids)
        if (const int at = positionOf(id); at >= 0) photos.append(m_assets.at(at));
    return takeChangedFiles(readChangedFiles(photos, m_file->folder()));
}

// Points photographs at other files, keyed by photograph id; the value describes the new file. Id,
// marks and sort number stay, so bins and frames go on showing the same photograph. Entries that
// do not qualify are skipped, and the count returned covers the rest.
int ProjectSession::relink(const QHash<QString, PhotoAsset>& found)
{
    int count = 0;
    for (auto f = found.cbegin(); f != found.cend(); ++f) {
        const int at = positionOf(f.key());
        if (at < 0) continue;
        const PhotoAsset& file = f.value();
        const QFileInfo info(file.sourcePath);
        // A file of no photograph type would be a photograph nothing can show.
        if (!info.isFile() || !formats::kindForExtension(info.suffix())) continue;
        const QString path = info.absoluteFilePath();
        PhotoAsset& photo = m_assets[at];
        // Refuses the path it already has and one another photograph uses. The set is updated in
        // the loop, so two entries in one call cannot end up on the same file.
        if (path == photo.sourcePath || m_sourcePaths.contains(path)) continue;
        // Frees the old path, so that file can be added again as a photograph of its own.
        m_sourcePaths.remove(photo.sourcePath);
        m_sourcePaths.insert(path);
        photo.sourcePath = path;
        photo.relativePath = relativePathFor(path);
        // The file may have another name and type than the one it replaces,
        // and be another version of the picture.
        photo.fileName = info.fileName();
        photo.format = file.format;
        photo.kind = file.kind;
        photo.fileSize = file.fileSize;
        photo.fileMtime = file.fileMtime;
        photo.width = file.width;
        photo.height = file.height;
        // If the new file's metadata was not read, the photograph keeps what it had.
        if (file.hasMetadata) {
            photo.metadata = file.metadata;
            photo.hasMetadata = true;
            m_dirtyMetadata.insert(photo.id);
        }
        m_dirtyLocations.insert(photo.id);
        ++count;
    }
    if (count > 0) {
        emit locationsChanged();
        markDirty();
    }
    return count;
}

} // namespace brevo
