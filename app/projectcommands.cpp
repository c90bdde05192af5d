#include "appcontroller.h"

#include "filenames.h"
#include "names.h"
#include "paths.h"
#include "projectsession.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brevo
{

namespace
{
QString extension()
{
    return QString::fromLatin1(AppController::kProjectExtension);
}

// The file-name form of a project name.
QString safeProjectName(const QString& name)
{
    QString safe = name.trimmed();
    safe.replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(QLatin1Char(':'), QLatin1Char('-'))
        .replace(QLatin1Char('\\'), QLatin1Char('-'));
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("Untitled") : safe;
}

bool takenPath(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// File names may take 255 bytes; generated project file names leave room
// for what is named after them, the longest being a copy's temporary file
// and its journal (".tmp-xxxxxxxx-journal").
constexpr qsizetype kProjectFileNameBytes = 255 - 21;

// The name, shortened by whole characters until the file name made of it and
// of the bytes that follow it fits.
QString fittedName(const QString& name, qsizetype followingBytes)
{
    const qsizetype room = kProjectFileNameBytes - followingBytes;
    if (name.toUtf8().size() <= room) return name;
    return files::leadingWithin(name, room).trimmed();
}

// "<folder>/<name><addition>.brevobook", numbered " 2", " 3" … while taken.
QString freeProjectPath(const QString& folder, const QString& name, const QString& addition)
{
    const QString base = safeProjectName(name);
    for (int n = 1;; ++n) {
        const QString tail = addition + (n == 1 ? QString() : QStringLiteral(" %1").arg(n)) +
                             QLatin1Char('.') + extension();
        const QString candidate =
            QStringLiteral("%1/%2%3").arg(folder, fittedName(base, tail.toUtf8().size()), tail);
        if (!takenPath(candidate)) return candidate;
    }
}

// What a copy says of managed photographs it could not take along.
QString missingNotice(int missing)
{
    return QStringLiteral("%1 photographs could not be copied, as their files are gone; they are "
                          "marked missing, to be relinked when the files are back.")
        .arg(missing);
}

// Symbolic links and ".." spellings of one file compare equal.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    const QString canonicalFirst = first.canonicalFilePath();
    const QString canonicalSecond = second.canonicalFilePath();
    if (!canonicalFirst.isEmpty() && !canonicalSecond.isEmpty())
        return canonicalFirst == canonicalSecond;
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}
} // namespace

QString AppController::projectsFolderOr(const QString& folder) const
{
    return folder.trimmed().isEmpty() ? m_projectsDir : toLocalPath(folder);
}

QString AppController::timedBackupPath(const QString& suffix) const
{
    const QString tail =
        QStringLiteral(" %1%2.%3")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix,
                 extension());
    return QStringLiteral("%1/%2%3").arg(
        paths::backupsDir(), fittedName(safeProjectName(m_session->name()), tail.toUtf8().size()),
        tail);
}

bool AppController::newProject(const QString& name, const QString& folder, double width,
                               double height, const QString& unit, int dpi, bool spread,
                               double gapMm, double borderMm, const QString& borderColor,
                               const QString& layoutFilter, const QString& background)
{
    if (name.trimmed().isEmpty()) {
        emit notify(QStringLiteral("Give the project a name."), true);
        return false;
    }

    AlbumSpec spec;
    const Unit u = unitFromString(unit);
    spec.widthMm = toMillimeters(width, u, dpi);
    spec.heightMm = toMillimeters(height, u, dpi);
    spec.unit = unitToString(u);
    spec.dpi = dpi;
    spec.spread = spread;
    spec.gapMm = gapMm;
    spec.borderMm = borderMm > 0 ? borderMm : 0;
    if (QColor::isValidColor(borderColor)) spec.borderColor = borderColor;
    if (QColor::isValidColor(background)) spec.background = background;
    if (layoutFilter == QLatin1String("no-square") || layoutFilter == QLatin1String("ratio-3-2"))
        spec.layoutFilter = layoutFilter;
    if (!spec.isValid()) {
        emit notify(QStringLiteral("Enter a width, height and resolution greater than zero."),
                    true);
        return false;
    }
    // The album size dialog's limits, which the project is opened by too.
    if (!AlbumSpec::pageSideFits(spec.widthMm) || !AlbumSpec::pageSideFits(spec.heightMm)) {
        emit notify(AlbumSpec::pageLimitsRefusal(), true);
        return false;
    }

    QString target = folder;
    const QString problem = folderProblem(folder);
    if (!problem.isEmpty()) {
        emit notify(problem, true);
        const bool isProjectsFolder =
            folder.trimmed().isEmpty() || toLocalPath(folder) == m_projectsDir;
        if (isProjectsFolder || !folderProblem(QString()).isEmpty()) return false;
        target.clear();
    }

    // Work running for the open project ends, or is seen through, first.
    if (m_longWork.hold(LongWorkController::Ending::New, names::cleaned(name, names::kWhole),
                        [=, this] {
                            newProject(name, folder, width, height, unit, dpi, spread, gapMm,
                                       borderMm, borderColor, layoutFilter, background);
                        }))
        return false;
    const QString path = suggestProjectPath(name, target);
    auto created = ProjectSession::create(path, name, spec);
    if (!created.ok()) {
        emit notify(created.status.message, true);
        return false;
    }
    if (!adoptSession(std::move(*created.value))) {
        // The open project could not be saved and stays open; the new,
        // still empty file goes again.
        QFile::remove(path);
        return false;
    }
    emit notify(QStringLiteral("Created “%1”").arg(m_session->name()), false);
    return true;
}

bool AppController::openProject(const QString& path)
{
    const QString local = QFileInfo(toLocalPath(path)).absoluteFilePath();
    if (m_session && sameFile(local, m_session->file().path())) return true;
    if (m_longWork.hold(LongWorkController::Ending::Open, QFileInfo(local).completeBaseName(),
                        [this, path] { openProject(path); }))
        return false;
    auto opened = ProjectSession::open(local);
    if (!opened.ok()) {
        emit notify(opened.status.message, true);
        return false;
    }
    if (!adoptSession(std::move(*opened.value))) return false;
    if (!m_session->loadNotice().isEmpty()) emit notify(m_session->loadNotice(), true);
    if (m_photos.missingCount() > 0)
        emit notify(QStringLiteral("%1 photographs could not be found at their saved location")
                        .arg(m_photos.missingCount()),
                    true);
    return true;
}

bool AppController::closeProject()
{
    if (m_session &&
        m_longWork.hold(LongWorkController::Ending::CloseProject, {}, [this] { closeProject(); }))
        return false;
    return closeSession(OnFailedSave::KeepOpen);
}

bool AppController::closeWindow()
{
    // An export would end with the window, its files half written: the
    // photographer says whether to stop it or wait for it first.
    if (m_longWork.holdClose()) return false;
    // Closed again after a close that could not save: a rescue copy keeps
    // the work, a new one when anything changed since (capture facts read
    // meanwhile among them).
    bool closed = false;
    if (!m_session || m_rescuedSession != m_sessionNumber)
        closed = closeSession(OnFailedSave::KeepOpenRescued);
    else
        closed = closeSession(m_rescuedChanges == m_session->changeCount()
                                  ? OnFailedSave::AlreadyRescued
                                  : OnFailedSave::WriteRescueCopy);
    // What the ending work said as the window went is told at the next start.
    if (closed && !m_longWork.heldNotices().isEmpty()) {
        m_catalog.setSetting(QLatin1String(kQuitNoticesKey),
                             m_longWork.heldNotices().join(QStringLiteral("; ")));
        m_catalog.setSetting(QLatin1String(kQuitFailedKey),
                             m_heldFailure ? QStringLiteral("1") : QString());
    }
    return closed;
}

bool AppController::save()
{
    if (!m_session) return false;
    const Status saved = m_session->save();
    if (!saved.ok) emit notify(QStringLiteral("Save failed: %1").arg(saved.message), true);
    return saved.ok;
}

bool AppController::saveAs(const QString& path)
{
    if (!m_session) return false;
    QString local = toLocalPath(path);
    if (!local.endsWith(QLatin1Char('.') + extension(), Qt::CaseInsensitive))
        local += QLatin1Char('.') + extension();
    // A running import copies into the managed folder of the project it
    // started in; it stops first, so the copy takes what it brought along.
    m_importJob.stop();
    // The session refuses the file it has open, under any spelling of its path.
    int missing = 0;
    const Status saved = m_session->saveAs(local, &missing);
    if (!saved.ok) {
        emit notify(QStringLiteral("Save As failed: %1").arg(saved.message), true);
        return false;
    }
    recordRecent();
    const QString working = QStringLiteral("Now working in “%1”").arg(m_session->name());
    if (missing > 0)
        emit notify(working + QStringLiteral(". ") + missingNotice(missing), true);
    else
        emit notify(working, false);
    return true;
}

bool AppController::duplicateProject()
{
    if (!m_session) return false;
    // The copy is named after the project as typed, so what is typed is in
    // first; the copy's own save then finds nothing left to collect.
    commitDesigners();
    // The copy takes every photograph the running import brought along.
    m_importJob.stop();
    const QString name = m_session->name() + QStringLiteral(" copy");
    const QString path =
        freeProjectPath(m_session->file().folder(), m_session->name(), QStringLiteral(" copy"));
    int missing = 0;
    const Status written = m_session->duplicateTo(path, name, &missing);
    if (!written.ok) {
        emit notify(QStringLiteral("Duplicate failed: %1").arg(written.message), true);
        return false;
    }

    // Only a copy that reads back as a project counts as duplicated.
    auto copy = ProjectFile::open(path);
    const auto info =
        copy.ok() ? (*copy.value)->readInfo() : Result<ProjectInfo>::failure(copy.status);
    if (!info.ok()) {
        emit notify(QStringLiteral("Duplicate failed: %1").arg(info.status.message), true);
        return false;
    }
    RecentProject recent;
    recent.path = path;
    recent.projectId = info.value->id;
    recent.name = info.value->name;
    recent.modifiedAt = info.value->modifiedAt;
    recent.lastOpenedAt = nowUtc();
    recent.photoCount = int(m_session->assets().size());
    recent.widthMm = m_session->spec().widthMm;
    recent.heightMm = m_session->spec().heightMm;
    recent.dpi = m_session->spec().dpi;
    recent.unit = m_session->spec().unit;
    const auto photos = (*copy.value)->readAssets();
    if (photos.ok() && !photos.value->isEmpty())
        recent.coverPath = photos.value->first().sourcePath;
    copy.value->reset();
    m_catalog.upsertRecent(recent);
    reloadRecents();
    const QString duplicated = QStringLiteral("Duplicated as “%1”").arg(name);
    if (missing > 0)
        emit notify(duplicated + QStringLiteral(". ") + missingNotice(missing), true);
    else
        emit notify(duplicated, false);
    return true;
}

bool AppController::backupProject()
{
    if (!m_session) return false;
    // The backup is named after the project as typed.
    commitDesigners();
    // Named to the second: a name already taken is left as it is.
    QString path;
    const Status written = m_session->backupTo(timedBackupPath(QString()), &path);
    if (!written.ok) {
        emit notify(QStringLiteral("Backup failed: %1").arg(written.message), true);
        return false;
    }
    emit notify(QStringLiteral("Backup written: %1").arg(QFileInfo(path).fileName()), false);
    return true;
}

QString AppController::readOnlyNotice() const
{
    return m_session && m_session->readOnly() ? m_session->readOnlyMessage() : QString();
}

void AppController::removeRecent(const QString& path)
{
    m_catalog.removeRecent(path);
    reloadRecents();
}

QString AppController::suggestProjectPath(const QString& name, const QString& folder) const
{
    return freeProjectPath(projectsFolderOr(folder), name, QString());
}

QString AppController::folderProblem(const QString& folder) const
{
    const QString dir = projectsFolderOr(folder);
    const QString hint =
        QStringLiteral("The folder may be read-only or protected. %1")
            .arg(QStringLiteral("The project will be saved in “%1” instead.").arg(m_projectsDir));
    if (!QDir().mkpath(dir))
        return QStringLiteral("Brevolinta cannot create the folder “%1”. %2").arg(dir, hint);

    // A real database write: a folder can look writable and still refuse SQLite's files.
    const QString probe = QStringLiteral("%1/.brevolinta-write-test-%2.tmp")
                              .arg(dir, QString::number(QCoreApplication::applicationPid()));
    QFile::remove(probe);
    bool written = false;
    {
        Database database;
        written = database.open(probe, Database::Journal::Delete).ok &&
                  database.exec(QStringLiteral("CREATE TABLE probe (x INTEGER)")).ok &&
                  database.exec(QStringLiteral("INSERT INTO probe VALUES (1)")).ok;
    }
    QFile::remove(probe);
    QFile::remove(probe + QStringLiteral("-journal"));
    if (written) return {};
    return QStringLiteral("Brevolinta cannot save a project in “%1”. %2").arg(dir, hint);
}

void AppController::openDriveAccessSettings()
{
    // Drive permissions are asked for on macOS only; this desktop has no such page.
}

} // namespace brevo
