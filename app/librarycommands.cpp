/*
 * Carries out the library's commands on the open project: importing, relinking, undo and redo, and
 * changes to the selected photographs and to bins. Imports, relinks and looks at the files run in
 * the background and come back through handlers here. Each run notes the session number at its
 * start, and its results are applied only while that number is still the current one. The plain
 * edits hand the current selection to the session and do nothing when no project is open. Outcomes
 * are told through notify, whose flag marks a message as a problem.
 */
#include "appcontroller.h"

#include "backgroundrun.h"
#include "paths.h"
#include "projectfile.h"
#include "projectsession.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"
#include "undostack.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace brevo
{

void AppController::importPaths(const QVariantList& pathsOrUrls)
{
    if (!m_session) {
        emit notify(QStringLiteral("Create or open a project before importing photographs."), true);
        return;
    }
    if (m_importJob.isRunning()) {
        emit notify(QStringLiteral("An import is already running."), true);
        return;
    }
    QStringList paths;
    for (const QVariant& element : pathsOrUrls) {
        const QString path = brevo::toLocalPath(element.toString());
        if (!path.isEmpty()) paths.append(path);
    }
    if (paths.isEmpty()) return;
    // Marks the run as an ordinary one, so that importFinished does not announce a picture made by
    // the editor.
    m_createdRunFile.clear();
    startImport(paths);
}

// Callers must have checked that a project is open and that no import is running: m_session is
// used here without a test, and the counters hold the figures of one run only.
void AppController::startImport(const QStringList& paths)
{
    ImportOptions options;
    options.mode = m_importMode == QLatin1String("managed") ? 1 : 0;
    options.managedDir = ProjectFile::assetsDirFor(m_session->file().path());
    // The grid's thumbnails come from the decode that judges each file.
    options.thumbnails = m_thumbnails;
    options.thumbnailEdge = ThumbnailProvider::kGridEdge;
    m_importAdded = 0;
    m_importDropped = 0;
    // importBatch compares this with the current number to tell whether the project the files were
    // read for is still open.
    m_importSessionNumber = m_sessionNumber;
    m_importJob.start(paths, options);
    m_fileWork.importStarted();
}

void AppController::cancelImport()
{
    m_importJob.cancel();
}

void AppController::importProgress(int done, int total)
{
    m_fileWork.importReached(done, total);
}

void AppController::importBatch(const QList<PhotoAsset>& assets)
{
    if (m_session && m_importSessionNumber == m_sessionNumber)
        m_importAdded += m_session->addAssets(assets);
    else
        m_importDropped += int(assets.size());
}

void AppController::importFinished(const ImportSummary& summary)
{
    m_fileWork.importEnded();
    m_photos.refreshMissing();
    // A failed save shows in the save state; it is not reported here.
    if (m_session) m_session->save();

    QStringList parts{QStringLiteral("%1 imported").arg(m_importAdded)};
    // What was read but neither added nor dropped was already in the project: 10 imported, 7 added
    // and 1 dropped leave 2.
    const int duplicates = summary.imported - m_importAdded - m_importDropped;
    if (duplicates > 0) parts << QStringLiteral("%1 already in project").arg(duplicates);
    if (m_importDropped > 0)
        parts << QStringLiteral("%1 not added because the project was closed").arg(m_importDropped);
    if (summary.unsupported > 0)
        parts << QStringLiteral("%1 unsupported files skipped").arg(summary.unsupported);
    if (summary.failed > 0) parts << QStringLiteral("%1 unreadable").arg(summary.failed);
    // Files the run did not get to, as after a cancel: a total of 10 with 6 imported and 1 failed
    // leaves 3.
    const int notReached = summary.total - summary.imported - summary.failed;
    if (notReached > 0) parts << QStringLiteral("%1 not imported").arg(notReached);
    if (summary.cancelled) parts << QStringLiteral("cancelled");
    // Only unreadable files make this a problem; duplicates, skipped files and a cancel do not.
    emit notify(parts.join(QStringLiteral(" · ")), summary.failed > 0);

    // A picture the editor wrote is reported once it really is in the project.
    const QString created = std::exchange(m_createdRunFile, QString());
    // The name has been taken out of the member, so the next run starts without it. If nothing was
    // added, no saved picture is announced.
    if (!created.isEmpty() && m_importAdded > 0)
        emit notify(
            QStringLiteral("Saved as a new photograph: %1").arg(QFileInfo(created).fileName()),
            false);
    emit cacheChanged();

    // Started once the caller is done: a run stopped for Save As must not
    // restart in the project being left.
    QTimer::singleShot(0, this, &AppController::importWaitingPicture);
}

void AppController::importWaitingPicture()
{
    // Tested again because the project may have closed, or another import begun, since the timer
    // was set. In the latter case that import's own end calls here again. One picture is taken per
    // run, so several waiting ones follow each other.
    if (m_createdWaiting.isEmpty() || !m_session || m_importJob.isRunning()) return;
    m_createdRunFile = m_createdWaiting.takeFirst();
    startImport({m_createdRunFile});
}

void AppController::photoCreated(const QString& path)
{
    const QString local = brevo::toLocalPath(path);
    if (!m_session || local.isEmpty()) return;
    // The editor's new picture must not be lost to a running import: it
    // waits for its own run.
    if (m_importJob.isRunning()) {
        m_createdWaiting.append(local);
        return;
    }
    m_createdRunFile = local;
    startImport({local});
}

void AppController::removeSelectedPhotos()
{
    if (!m_session || m_photos.selectedIds().isEmpty()) return;
    // Counted before the removal, so the message does not depend on what the removal does to the
    // selection.
    const int n = int(m_photos.selectedIds().size());
    m_session->removeAssets(m_photos.selectedIds());
    const QString what =
        n == 1 ? QStringLiteral("1 photograph") : QStringLiteral("%1 photographs").arg(n);
    emit notify(QStringLiteral("Removed %1 from the project. The files were not deleted. "
                               "Undo with Ctrl+Z.")
                    .arg(what),
                false);
}

// Checks in the background which photographs have their file and which files have changed;
// filesLooked takes in the result. Only one look runs at a time: a request made meanwhile just
// sets a flag, and filesLooked then looks once more, however many requests came.
void AppController::lookAtFiles()
{
    if (!m_session) return;
    if (m_filesLook.isRunning()) {
        m_filesLookAgain = true;
        return;
    }
    m_filesLookAgain = false;
    m_filesLookSession = m_sessionNumber;
    // Copies: the records are shared until the interface changes one.
    const QList<PhotoAsset> photos = m_session->assets();
    const QSet<QString> missing = m_photos.missingIds();
    const QString folder = m_session->file().folder();
    // The facts of files changed outside are read here too: the interface's
    // thread only takes them in.
    runInto(m_filesLook, [photos, missing, folder] {
        FilesLook found;
        for (const PhotoAsset& photo : photos) {
            const QString path = ProjectFile::locateIn(folder, photo);
            // True when the two disagree: a file now gone that was not listed as missing, or one
            // listed as missing that is now found.
            if (path.isEmpty() != missing.contains(photo.id)) found.missingChanged = true;
            found.located.insert(photo.id, {photo.sourcePath, path});
        }
        found.changed = ProjectSession::readChangedFiles(photos, folder);
        return found;
    });
}

void AppController::filesLooked()
{
    // A project closed or opened meanwhile was looked at as another one.
    const FilesLook found = resultOf(m_filesLook);
    // An outdated result is thrown away whole and the look repeated; with no project open,
    // lookAtFiles returns at once. Past this point m_session is used without a test, which relies
    // on the session number changing when a project closes as well as when one opens.
    if (m_filesLookSession != m_sessionNumber || std::exchange(m_filesLookAgain, false)) {
        lookAtFiles();
        return;
    }
    if (!found.changed.isEmpty()) m_session->takeChangedFiles(found.changed);
    if (found.missingChanged) m_photos.refreshMissing(found.located);
}

void AppController::refreshMissing()
{
    if (!m_session) return;
    // Files written anew under their names since they were last read get
    // their new size and time, and with them new thumbnails.
    QSet<QString> ids;
    for (const PhotoAsset& photo : m_session->assets())
        ids.insert(photo.id);
    m_session->refreshChangedFiles(ids);
    m_photos.refreshMissing();
}

QString AppController::thumbnailProblem(const QString& address, int side) const
{
    return m_thumbnails ? ThumbnailProvider::problemOf(*m_thumbnails, address, QSize(side, side))
                        : QString();
}

void AppController::undo()
{
    runStep(true);
}

void AppController::redo()
{
    runStep(false);
}

void AppController::sayWhereUndoWent(const QString& verb, const QString& label)
{
    // A change the designer did not show is brought into view and named.
    const QString where = m_album.takeShownChange();
    if (!where.isEmpty())
        emit notify(QStringLiteral("%1 %2 on %3").arg(verb, label, where), false);
}

// Undoes one step when back is true and redoes one otherwise. The order matters: pending changes
// become steps, the target and label are read, the views move to the target, then the step is
// taken, and the messages come last.
void AppController::runStep(bool back)
{
    if (!m_session) return;
    // The editor's change under way and what is typed in the designer are
    // the last things done: steps of their own first.
    m_editor.commitForSave();
    m_album.beginChange();
    UndoStack& steps = m_session->undoStack();
    // Tested only now, because the two calls above may have added the very step that is to be
    // undone.
    if (back ? !steps.canUndo() : !steps.canRedo()) return;
    // Read before the step is taken; afterwards the stack would name the next step instead of this
    // one.
    const UndoStack::Target target = back ? steps.undoTarget() : steps.redoTarget();
    const QString label = back ? steps.undoLabel() : steps.redoLabel();
    const QString verb = back ? QStringLiteral("Undo") : QStringLiteral("Redo");
    // What the step changes comes into view before it changes.
    if (!target.isEmpty()) emit stepTargetShown(target.photoId, target.documentId, target.page);
    const bool shown = m_editor.bringIntoView(target.photoId);
    // A step over several photographs selects them, so that the grid and the
    // filmstrip show which it changes, and the editor takes up one of them.
    const int several = m_photos.selectIds(target.photoIds);
    // The result is dropped on purpose: it clears what was noted earlier, so that sayWhereUndoWent
    // names only what this step changed.
    m_album.takeShownChange();
    if (back)
        steps.undo();
    else
        steps.redo();
    // At most one of these messages is sent: the photograph in the editor comes first, then the
    // number of photographs selected, then the place in the designer.
    if (shown)
        emit notify(QStringLiteral("%1 %2 on %3").arg(verb, label, m_editor.fileName()), false);
    else if (several > 0)
        emit notify(QStringLiteral("%1 %2 on %3 photograph%4")
                        .arg(verb, label, QString::number(several),
                             several == 1 ? QString() : QStringLiteral("s")),
                    false);
    else
        sayWhereUndoWent(verb, label);
    // Said last, so that it is the message that stays.
    const QStringList lost = m_session->takeFilesNotBroughtIn();
    if (lost.size() == 1)
        emit notify(QStringLiteral("The file of “%1” could not be copied into this project's "
                                   "folder: the photograph names it where it was, and is marked "
                                   "missing while it is not there.")
                        .arg(lost.first()),
                    true);
    else if (!lost.isEmpty())
        emit notify(QStringLiteral("The files of %1 photographs could not be copied into this "
                                   "project's folder: each names its file where it was, and is "
                                   "marked missing while that file is not there.")
                        .arg(lost.size()),
                    true);
}

void AppController::setStars(int stars)
{
    if (m_session) m_session->setStars(m_photos.selectedIds(), stars);
}

void AppController::setLabel(const QString& label)
{
    if (m_session) m_session->setLabel(m_photos.selectedIds(), label);
}

void AppController::setFlag(int flag)
{
    if (m_session) m_session->setFlag(m_photos.selectedIds(), flag);
}

void AppController::rotateSelection(int degrees)
{
    if (m_session) m_session->rotate(m_photos.selectedIds(), degrees);
}

void AppController::addTag(const QString& tag)
{
    if (m_session) m_session->addTag(m_photos.selectedIds(), tag);
}

void AppController::removeTag(const QString& tag)
{
    if (m_session) m_session->removeTag(m_photos.selectedIds(), tag);
}

QString AppController::createBin(const QString& name)
{
    if (!m_session) return {};
    const QString id = m_session->createBin(name);
    // An empty id for a name with visible characters is reported as a clash. A blank name just
    // returns the empty id, without a message.
    if (id.isEmpty() && !name.trimmed().isEmpty())
        emit notify(QStringLiteral("A bin named “%1” already exists.").arg(name.trimmed()), true);
    return id;
}

bool AppController::renameBin(const QString& binId, const QString& name)
{
    if (!m_session) return false;
    const bool renamed = m_session->renameBin(binId, name);
    // The session answers only yes or no, so one message covers both causes.
    if (!renamed)
        emit notify(QStringLiteral("That name is empty or already used by another bin."), true);
    return renamed;
}

void AppController::deleteBin(const QString& binId)
{
    if (m_session) m_session->deleteBin(binId);
}

void AppController::addSelectionToBin(const QString& binId)
{
    if (m_session) m_session->addToBin(binId, m_photos.selectedIds());
}

void AppController::removeSelectionFromBin(const QString& binId)
{
    if (m_session) m_session->removeFromBin(binId, m_photos.selectedIds());
}

// Reserves the one relink run and notes what relinkFinished will need. Call it before starting the
// job; on false a relink is already running, its notes are left untouched and the user has been
// told.
bool AppController::startRelink(bool onePhoto)
{
    if (m_relinkJob.isRunning()) {
        emit notify(QStringLiteral("A relink is already running."), true);
        return false;
    }
    m_relinkOnePhoto = onePhoto;
    // Counted before anything is found, for the messages that say how many were looked for.
    m_relinkMissingBefore = m_photos.missingCount();
    m_relinkSessionNumber = m_sessionNumber;
    return true;
}

bool AppController::relinkFromFolder(const QString& folder)
{
    // The project is tested first, so without one startRelink neither sends a message nor changes
    // its notes.
    if (!m_session || !startRelink(false)) return false;
    // The folder is walked and its files checked on the job's thread.
    m_relinkJob.start(m_session->missingAssets(), m_session->sourcePaths(),
                      brevo::toLocalPath(folder));
    m_fileWork.relinkStarted();
    return true;
}

bool AppController::relinkPhoto(int row, const QString& file)
{
    if (!m_session) return false;
    // The job is given the id, not the row, so the result still fits if rows move while it runs.
    const QString id = m_photos.assetAt(row).id;
    if (id.isEmpty() || !startRelink(true)) return false;
    // One photograph is paired with one chosen file, so no folder is searched.
    m_relinkJob.start({{id, brevo::toLocalPath(file)}});
    m_fileWork.relinkStarted();
    return true;
}

void AppController::cancelRelink()
{
    m_relinkJob.cancel();
}

void AppController::relinkProgress(int done, int total)
{
    m_fileWork.relinkReached(done, total);
}

// Every path through here emits relinkEnded exactly once, with 0 when nothing was applied, so a
// listener can rely on it to learn that the run is over.
void AppController::relinkFinished(const RelinkSummary& summary)
{
    m_fileWork.relinkEnded();
    // What was found for a project closed since belongs to no open one.
    if (!m_session || m_relinkSessionNumber != m_sessionNumber) {
        emit relinkEnded(0);
        return;
    }
    // A cancelled run is dropped whole, including files it had already found.
    if (summary.cancelled) {
        emit notify(QStringLiteral("Relink cancelled."), false);
        emit relinkEnded(0);
        return;
    }
    // The number the session really took, which decides the steps and messages below.
    const int n = m_session->relink(summary.found);
    // A folder's search tells what is still missing whatever it found.
    if (n > 0 || !m_relinkOnePhoto) m_photos.refreshMissing();
    if (n > 0) {
        m_session->save();
        scheduleMissingMetadata();
    }
    // Comes after refreshMissing, because sayFolderRelinked reads the missing count afresh to tell
    // how many are left.
    if (m_relinkOnePhoto)
        sayPhotoRelinked(n, summary.refused);
    else
        sayFolderRelinked(n, summary.refused);
    emit relinkEnded(n);
}

void AppController::sayFolderRelinked(int n, const QStringList& refused)
{
    // Begins with a space because it is joined to a finished sentence. With "a" and "b" refused it
    // reads " 2 files found could not be used: a; b."; with none refused it is empty and adds
    // nothing.
    const QString unusable = refused.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" %1 files found could not be used: %2.")
                                       .arg(refused.size())
                                       .arg(refused.join(QStringLiteral("; ")));
    if (n > 0) {
        const int stillMissing = m_photos.missingCount();
        if (stillMissing > 0)
            emit notify(QStringLiteral("Relinked %1 photographs. %2 are still missing.")
                                .arg(n)
                                .arg(stillMissing) +
                            unusable,
                        true);
        else
            emit notify(QStringLiteral("Relinked %1 photographs. Nothing is missing.").arg(n),
                        false);
    } else if (!refused.isEmpty()) {
        emit notify(QStringLiteral("None of the %1 missing photographs could be relinked.")
                            .arg(m_relinkMissingBefore) +
                        unusable,
                    true);
    } else {
        emit notify(QStringLiteral("None of the %1 missing photographs were found in that folder.")
                        .arg(m_relinkMissingBefore),
                    true);
    }
}

void AppController::sayPhotoRelinked(int n, const QStringList& refused)
{
    // Success gets no message here; relinkEnded carries the count to its listeners.
    if (n > 0) return;
    if (!refused.isEmpty())
        emit notify(QStringLiteral("Not relinked: %1.").arg(refused.first()), true);
    else
        emit notify(QStringLiteral("That file could not be used. It may already belong to "
                                   "another photograph."),
                    true);
}

void AppController::revealInFinder(const QString& path)
{
    // The callback may run after the controller is gone, so it holds a guarded pointer, which
    // turns null then, and its own copy of the path.
    const QPointer<AppController> self(this);
    const auto unreachable = [self, path] {
        if (self)
            emit self->notify(
                QStringLiteral("The file manager could not be reached to show %1").arg(path), true);
    };
    // A false result is reported as the file being gone; trouble reaching the file manager comes
    // through the callback instead.
    if (!paths::revealInFinder(brevo::toLocalPath(path), unreachable))
        emit notify(QStringLiteral("That file is no longer at %1").arg(path), true);
}

void AppController::revealBackups()
{
    paths::revealInFinder(paths::backupsDir());
}

QString AppController::toLocalPath(const QString& pathOrUrl) const
{
    // The namespace must be written out: a plain toLocalPath would find this member and call
    // itself without end.
    return brevo::toLocalPath(pathOrUrl);
}

QUrl AppController::toFileUrl(const QString& pathOrUrl) const
{
    return QUrl::fromLocalFile(brevo::toLocalPath(pathOrUrl));
}

void AppController::scheduleMissingMetadata()
{
    // A delay of 0 lets the current handler finish before the reading starts.
    QTimer::singleShot(0, this, &AppController::readMissingMetadata);
}

} // namespace brevo
