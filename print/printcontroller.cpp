/*
 * Stands between the interface and the print code: it offers sizes and profiles, keeps the
 * findings for the open album, runs exports on a worker and lists past ones. The findings come
 * from refreshIssues, and filesJudged patches them as verdicts on files arrive. An export goes
 * from exportAlbum through the watcher to exportEnded and finished, which stores a record with the
 * project. setContext must supply the session and the album door before the album functions can
 * work. A context number tells whether a finished export still belongs to the open project.
 */
#include "printcontroller.h"

#include "backgroundrun.h"
#include "catalog.h"
#include "documentdoor.h"
#include "exportfiles.h"
#include "foundation.h"
#include "freedmemory.h"
#include "preflight.h"
#include "printdesktop.h"
#include "projectsession.h"
#include "verdictservice.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <utility>

namespace brevo
{

namespace
{

// The catalog key that setProfileId writes and initialize reads back.
const QString kProfileSetting = QStringLiteral("print.profile");
const QString kStandard = QStringLiteral("standard");

// Used both for the full list and for the parts made again in filesJudged, so the interface meets
// one shape of row. The layer id is not passed on.
QVariantMap issueMap(const PreflightIssue& issue)
{
    return {{QStringLiteral("severity"), issue.severityName()},
            {QStringLiteral("code"), issue.code},
            {QStringLiteral("spread"), issue.spread},
            {QStringLiteral("message"), issue.message}};
}

// Only a plain text file is handed to the desktop: a shared project could
// name a script or a program as its report.
bool isReport(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // isFile follows a link to its target, so links are refused by a test of their own. suffix is
    // what comes after the last dot: "notes.TXT" passes and "notes.txt.exe" does not.
    return info.isFile() && !info.isSymLink() &&
           info.suffix().compare(u"txt", Qt::CaseInsensitive) == 0;
}

// Builds the history record from the album and options as they were when the export began. The
// record's id and creation time are not set here.
ExportRecord recordOf(const PrintExportSummary& summary, const PrintExportOptions& options,
                      const Album& album, const QString& documentId)
{
    ExportRecord record;
    record.documentId = documentId;
    record.documentName = album.name;
    record.kind = QStringLiteral("album");
    record.format = options.format;
    record.folder = options.folder;
    for (const PrintExportFile& file : summary.files)
        record.files.append({QFileInfo(file.path).fileName(), file.path, file.bytes,
                             file.pixelSize.width(), file.pixelSize.height()});
    record.pixelWidth = summary.pixelSize.width();
    record.pixelHeight = summary.pixelSize.height();
    record.dpi = summary.dpi;
    record.includeBleed = options.includeBleed;
    record.cropMarks = options.cropMarks;
    record.items = summary.written;
    // The totals are stored beside the findings themselves, so the history can show them without
    // parsing the JSON.
    record.errors = preflight::count(summary.issues, PreflightIssue::Error);
    record.warnings = preflight::count(summary.issues, PreflightIssue::Warning);
    record.preflight = QString::fromUtf8(
        QJsonDocument(preflight::toJson(summary.issues)).toJson(QJsonDocument::Compact));
    record.reportPath = summary.reportPath;
    // Errors outrank a cancellation: a run that met an error and was then cancelled is stored as
    // failed. finished chooses its message in the same order.
    record.status = !summary.errors.isEmpty() ? QStringLiteral("failed")
                    : summary.cancelled       ? QStringLiteral("cancelled")
                                              : QStringLiteral("ok");
    record.message = summary.errors.join(QStringLiteral("; "));
    record.durationMs = summary.elapsedMs;
    return record;
}

// Asks the disk about each exported file whenever an entry is built, so the row tells what exists
// now and not what was written then.
QVariantMap historyEntry(const ExportRecord& record)
{
    QVariantList files;
    bool missing = false;
    for (const ExportFile& file : record.files) {
        const bool exists = QFileInfo::exists(file.path);
        // One file gone is enough to mark the entire export as missing something; the entries
        // below say which.
        missing = missing || !exists;
        files.append(QVariantMap{{QStringLiteral("name"), file.name},
                                 {QStringLiteral("path"), file.path},
                                 {QStringLiteral("bytes"), double(file.bytes)},
                                 {QStringLiteral("exists"), exists}});
    }
    QVariantList issues;
    // Text that is not valid JSON gives an empty array and so no issues, while the error and
    // warning totals still come from the record's own fields.
    const QJsonDocument stored = QJsonDocument::fromJson(record.preflight.toUtf8());
    for (const PreflightIssue& issue : preflight::fromJson(stored.array()))
        issues.append(QVariantMap{{QStringLiteral("severity"), issue.severityName()},
                                  {QStringLiteral("message"), issue.message}});
    // English month names whatever the system's language, as the rest of the program.
    const QString when =
        QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(record.createdAt.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
    // A record without a pixel width shows an empty size and not "0 × 0 px". The duration is
    // divided by 1000.0, so 1500 ms becomes 1.5 and keeps its fraction.
    return {
        {QStringLiteral("id"), record.id},
        {QStringLiteral("when"), when},
        {QStringLiteral("document"), record.documentName},
        {QStringLiteral("kind"), record.kind},
        {QStringLiteral("format"), record.format},
        {QStringLiteral("folder"), record.folder},
        {QStringLiteral("files"), files},
        {QStringLiteral("fileCount"), int(record.files.size())},
        {QStringLiteral("pixels"),
         record.pixelWidth > 0
             ? QStringLiteral("%1 × %2 px")
                   .arg(QString::number(record.pixelWidth), QString::number(record.pixelHeight))
             : QString()},
        {QStringLiteral("dpi"), record.dpi},
        {QStringLiteral("bleed"), record.includeBleed},
        {QStringLiteral("marks"), record.cropMarks},
        {QStringLiteral("items"), record.items},
        {QStringLiteral("errors"), record.errors},
        {QStringLiteral("warnings"), record.warnings},
        {QStringLiteral("issues"), issues},
        {QStringLiteral("hasReport"), isReport(record.reportPath)},
        {QStringLiteral("status"), record.status},
        {QStringLiteral("message"), record.message},
        {QStringLiteral("seconds"), record.durationMs / 1000.0},
        {QStringLiteral("missing"), missing},
    };
}

} // namespace

PrintController::PrintController(QObject* parent) : QObject(parent)
{
    // One watcher serves the exports one after another, so this connection is made once and not
    // per export.
    connect(&m_exportWatcher, &QFutureWatcher<PrintExportSummary>::finished, this,
            &PrintController::exportEnded);
    // The findings of files judged meanwhile.
    connect(VerdictService::shared(), &VerdictService::judged, this, &PrintController::filesJudged);
}

PrintController::~PrintController()
{
    // Asks the worker to stop first, so that the wait below is shorter.
    m_export.cancel.exchange(true);
    // The watcher's finished signal must not reach a controller being destroyed.
    m_exportWatcher.disconnect(this);
    // The worker holds a reference to m_export.cancel, a member of this object. It must have ended
    // before the members are destroyed, which is why the destructor blocks here.
    m_exportWatcher.waitForFinished();
}

// Also serves as the reload after a size or profile is saved or deleted, hence the clearing first.
// With a null catalog the user's lists end up empty and the chosen profile stays as it is.
void PrintController::initialize(CatalogStore* catalog)
{
    m_catalog = catalog;
    m_userSizes.clear();
    m_userProfiles.clear();
    if (m_catalog) {
        // A catalog that cannot be read offers the built-in sizes alone.
        const Result<QList<StoredPrintSize>> stored = m_catalog->printSizes();
        if (stored.ok()) {
            for (const StoredPrintSize& row : *stored.value)
                m_userSizes.append(print::fromStored(row));
        }
        const Result<QList<StoredPrintProfile>> profiles = m_catalog->printProfiles();
        if (profiles.ok()) {
            for (const StoredPrintProfile& row : *profiles.value)
                m_userProfiles.append(print::fromStored(row));
        }
        // The present id is the fallback when nothing is stored. A stored id that matches no
        // profile, because its profile was deleted for instance, gives way to the standard one;
        // that replacement is not written back.
        const QString chosen = m_catalog->setting(kProfileSetting, m_profileId);
        const QList<PrintProfile> all = allProfiles();
        const bool known = std::any_of(all.cbegin(), all.cend(),
                                       [&](const PrintProfile& p) { return p.id == chosen; });
        m_profileId = known ? chosen : kStandard;
    }
    emit libraryChanged();
}

QList<PrintSize> PrintController::allSizes() const
{
    // Built-in sizes come first, so a search by id meets them before the user's own.
    return print::builtinSizes() + m_userSizes;
}

QList<PrintProfile> PrintController::allProfiles() const
{
    return print::builtinProfiles() + m_userProfiles;
}

// value repeats id, so that a list control can use label and value without knowing about sizes.
// profiles does the same.
QVariantList PrintController::sizes() const
{
    QVariantList list;
    for (const PrintSize& size : allSizes())
        list.append(QVariantMap{{QStringLiteral("id"), size.id},
                                {QStringLiteral("label"), size.label},
                                {QStringLiteral("value"), size.id},
                                {QStringLiteral("group"), size.group},
                                {QStringLiteral("widthMm"), size.widthMm},
                                {QStringLiteral("heightMm"), size.heightMm},
                                {QStringLiteral("unit"), print::nominalUnit(size)},
                                {QStringLiteral("landscape"), print::opensLandscape(size)},
                                {QStringLiteral("builtin"), size.builtin}});
    return list;
}

QVariantList PrintController::profiles() const
{
    QVariantList list;
    for (const PrintProfile& p : allProfiles())
        list.append(QVariantMap{{QStringLiteral("id"), p.id},
                                {QStringLiteral("label"), p.name},
                                {QStringLiteral("value"), p.id},
                                {QStringLiteral("name"), p.name},
                                {QStringLiteral("dpi"), p.dpi},
                                {QStringLiteral("bleed"), p.bleedMm},
                                {QStringLiteral("safe"), p.safeMm},
                                {QStringLiteral("gutter"), p.gutterMm},
                                {QStringLiteral("warnDpi"), p.warnDpi},
                                {QStringLiteral("minDpi"), p.minDpi},
                                {QStringLiteral("builtin"), p.builtin}});
    return list;
}

PrintProfile PrintController::profile() const
{
    for (const PrintProfile& p : allProfiles())
        if (p.id == m_profileId) return p;
    // Reached when the chosen id matches no profile in the present lists. Callers therefore get a
    // usable profile without testing for one.
    return print::defaultProfile();
}

void PrintController::setProfileId(const QString& id)
{
    // Choosing the same profile again must not throw away the findings or write the setting once
    // more.
    if (id == m_profileId) return;
    const QList<PrintProfile> all = allProfiles();
    // An id that is not in the lists is ignored without a message. A newly saved profile therefore
    // has to be loaded by initialize before it can be chosen.
    if (std::none_of(all.cbegin(), all.cend(), [&](const PrintProfile& p) { return p.id == id; }))
        return;
    m_profileId = id;
    // Without a catalog the choice still holds, but only as long as this controller lives.
    if (m_catalog) m_catalog->setSetting(kProfileSetting, id);
    // The counts belong to the list: the export dialog reads them as the findings.
    clearIssues();
    emit libraryChanged();
    emit issuesChanged();
}

void PrintController::setContext(ProjectSession* session, DocumentDoor* albums)
{
    // Cuts all of the old session's connections to this object. Otherwise edits in the former
    // project would clear the new one's findings, and setting the same session twice would run
    // each handler twice.
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    m_albums = albums;
    // Each change of project gets a new number. finished compares it with the number kept at the
    // export's start, which also tells two visits to the same session apart.
    ++m_context;
    // Idle, the project of the next ending is this one; a running export keeps its own.
    if (!m_export.running) m_exportContext = m_context;
    if (session) {
        connect(session, &ProjectSession::exportsChanged, this, &PrintController::historyChanged);
        // An edit makes the findings stale, so they are dropped, not made again; the list stays
        // empty until refreshIssues is called.
        connect(session, &ProjectSession::albumChanged, this, [this] {
            clearIssues();
            emit issuesChanged();
        });
        // Records that took their files' facts, read on a worker, are checked again.
        connect(session, &ProjectSession::locationsChanged, this, [this] {
            // The checked album has an id only after refreshIssues ran on an open album. While no
            // check is on show, new file facts do not start one.
            if (!m_checkedAlbum.id.isEmpty()) refreshIssues();
        });
    }
    clearIssues();
    emit issuesChanged();
    emit historyChanged();
    emit contextChanged();
}

void PrintController::setDesktop(PrintDesktop* desktop)
{
    // Null returns to the system's desktop, because reveal and openReport choose between the two
    // at each call.
    m_desktop = desktop;
}

ProjectSession* PrintController::session() const
{
    return m_session;
}

DocumentDoor* PrintController::albums() const
{
    return m_albums;
}

void PrintController::fail(const QString& message)
{
    emit notify(message, true);
}

// The gate for the functions that change, check or export the album: once it holds, both m_session
// and m_albums can be used without another null test.
bool PrintController::albumOpen() const
{
    return m_session && m_albums && !m_session->album().id.isEmpty() &&
           m_session->album().kind == u"album";
}

// Findings, their rows and the photograph parts refer to one another by index, so they are emptied
// together. No signal is sent here; the callers do that once their own state is settled.
void PrintController::clearIssues()
{
    m_issues.clear();
    m_findings.clear();
    m_photoParts.clear();
    m_checkedAlbum = {};
    m_checkedAssets.clear();
    // With no files left to wait for, filesJudged returns at once, so verdicts that arrive late
    // cannot touch a list that has been cleared.
    m_errorCount = m_warningCount = m_noteCount = m_checkingFiles = 0;
}

// An id that matches no size gives an empty map, without a message.
QVariantMap PrintController::sizeIn(const QString& id, const QString& unit, int dpi) const
{
    for (const PrintSize& size : allSizes()) {
        if (size.id != id) continue;
        const Unit u = unitFromString(unit);
        return {{QStringLiteral("width"), fromMillimeters(size.widthMm, u, dpi)},
                {QStringLiteral("height"), fromMillimeters(size.heightMm, u, dpi)}};
    }
    return {};
}

// Uses m_albums without a test, so callers check albumOpen first. label goes along with the
// change, and a refused change is told to the user here, so callers need only pass the result on.
bool PrintController::store(const Album& album, const QString& label)
{
    const Status stored = m_albums->change(album, label);
    if (!stored.ok) fail(stored.message);
    return stored.ok;
}

bool PrintController::applySize(const QString& id, bool landscape, bool spread)
{
    if (!albumOpen()) {
        fail(QStringLiteral("Open the album to change its size."));
        return false;
    }
    for (const PrintSize& size : allSizes()) {
        if (size.id != id) continue;
        // The size is laid over the album that beginChange returns, not over a copy held here.
        // Orientation and page layout come from the caller, since a stored size has neither.
        return store(print::withSize(m_albums->beginChange(), size, landscape, spread),
                     QStringLiteral("Album Size"));
    }
    fail(QStringLiteral("That size no longer exists."));
    return false;
}

bool PrintController::applyProfile(const QString& id)
{
    if (!albumOpen()) {
        fail(QStringLiteral("Open the album to apply a profile."));
        return false;
    }
    for (const PrintProfile& p : allProfiles()) {
        if (p.id != id) continue;
        return store(print::withProfile(m_albums->beginChange(), p),
                     QStringLiteral("Print Profile"));
    }
    fail(QStringLiteral("That profile no longer exists."));
    return false;
}

QString PrintController::saveSize(const QString& name, double widthMm, double heightMm)
{
    // The shorter side is stored as the width whatever order was typed: 300 × 200 becomes 200 ×
    // 300. applySize takes the orientation separately. Each call makes a new id.
    const PrintSize size{newId(),
                         name.trimmed(),
                         QStringLiteral("My sizes"),
                         std::min(widthMm, heightMm),
                         std::max(widthMm, heightMm),
                         false};
    // The tests run before anything is written: first the size itself, then its name, then the
    // catalog. A failure shows its message and returns an empty id.
    if (const QString problem = print::problemWith(size); !problem.isEmpty()) {
        fail(problem);
        return {};
    }
    const QList<PrintSize> builtin = print::builtinSizes();
    // Compared without regard to case and after trimming, so " a4 " would clash with a built-in
    // label "A4". Names among the user's own sizes are not compared here.
    if (std::any_of(builtin.cbegin(), builtin.cend(), [&](const PrintSize& s) {
            return s.label.compare(size.label, Qt::CaseInsensitive) == 0;
        })) {
        fail(QStringLiteral("\"%1\" is a built-in size; give yours another name.").arg(size.label));
        return {};
    }
    if (!m_catalog) {
        fail(QStringLiteral("The size library is not available."));
        return {};
    }
    if (const Status saved = m_catalog->savePrintSize(print::toStored(size)); !saved.ok) {
        fail(saved.message);
        return {};
    }
    // Reads the lists back from the catalog instead of adding the size by hand, so what is shown
    // is what was stored.
    initialize(m_catalog);
    return size.id;
}

bool PrintController::deleteSize(const QString& id)
{
    // Only the user's list is searched, so a built-in id and an unknown one end in the same
    // message.
    const bool mine = std::any_of(m_userSizes.cbegin(), m_userSizes.cend(),
                                  [&](const PrintSize& s) { return s.id == id; });
    if (!mine || !m_catalog) {
        fail(QStringLiteral("Only your own sizes can be deleted."));
        return false;
    }
    if (const Status deleted = m_catalog->deletePrintSize(id); !deleted.ok) {
        fail(deleted.message);
        return false;
    }
    initialize(m_catalog);
    return true;
}

QString PrintController::saveProfile(const QString& name, int dpi, double bleedMm, double safeMm,
                                     double gutterMm, int warnDpi, int minDpi)
{
    // Filled by position, so the order must follow PrintProfile's fields; several neighbours are
    // plain numbers, and the compiler would not notice a swap. The last value marks it as not
    // built in.
    const PrintProfile profile{newId(),  name.trimmed(), dpi,    bleedMm, safeMm,
                               gutterMm, warnDpi,        minDpi, false};
    if (const QString problem = print::problemWith(profile); !problem.isEmpty()) {
        fail(problem);
        return {};
    }
    const QList<PrintProfile> builtin = print::builtinProfiles();
    if (std::any_of(builtin.cbegin(), builtin.cend(), [&](const PrintProfile& p) {
            return p.name.compare(profile.name, Qt::CaseInsensitive) == 0;
        })) {
        fail(QStringLiteral("\"%1\" is a built-in profile; give yours another name.")
                 .arg(profile.name));
        return {};
    }
    if (!m_catalog) {
        fail(QStringLiteral("The profile library is not available."));
        return {};
    }
    if (const Status saved = m_catalog->savePrintProfile(print::toStored(profile)); !saved.ok) {
        fail(saved.message);
        return {};
    }
    initialize(m_catalog);
    // Must follow initialize, since setProfileId refuses an id that is not loaded yet. Saving a
    // profile thus also chooses it and clears the findings made with the former one.
    setProfileId(profile.id);
    return profile.id;
}

bool PrintController::deleteProfile(const QString& id)
{
    const bool mine = std::any_of(m_userProfiles.cbegin(), m_userProfiles.cend(),
                                  [&](const PrintProfile& p) { return p.id == id; });
    if (!mine || !m_catalog) {
        fail(QStringLiteral("Only your own profiles can be deleted."));
        return false;
    }
    if (const Status deleted = m_catalog->deletePrintProfile(id); !deleted.ok) {
        fail(deleted.message);
        return false;
    }
    // Done before initialize, whose signal makes listeners read the profile again. If the
    // catalog's setting still names the deleted profile, initialize does not find it and settles
    // on the standard id too.
    if (id == m_profileId) m_profileId = kStandard;
    initialize(m_catalog);
    return true;
}

namespace
{
// The judge handed to preflight by both the full check and the later patches. An empty answer
// means there is no verdict yet.
std::optional<photo::FileCheck> verdictOn(const QString& path)
{
    return VerdictService::shared()->check(path);
}
} // namespace

void PrintController::refreshIssues()
{
    // With no album open this is all that happens, and the signal at the end shows an empty list.
    clearIssues();
    if (albumOpen() && m_albums) {
        // The check is the export's: it goes by the files as they are now.
        m_albums->lookAtChangedFiles();
        // Album and assets are kept as they were checked. filesJudged works from these copies, so
        // the spread and layer indexes in the parts go on matching.
        m_checkedAlbum = m_session->album();
        m_checkedAssets = m_albums->assetsFor(m_checkedAlbum);
        // Nothing here reads a photograph's data: files not judged yet are
        // judged on the verdicts' pool, and their findings come then.
        m_findings = preflight::run(m_checkedAlbum, m_checkedAssets, profile(), {}, verdictOn,
                                    &m_checkingFiles, &m_photoParts);
        // One row for each finding, in the same order. filesJudged relies on an index meaning the
        // same thing in both lists.
        m_issues.reserve(m_findings.size());
        for (const PreflightIssue& issue : std::as_const(m_findings))
            m_issues.append(issueMap(issue));
        m_errorCount = preflight::count(m_findings, PreflightIssue::Error);
        m_warningCount = preflight::count(m_findings, PreflightIssue::Warning);
        m_noteCount = preflight::count(m_findings, PreflightIssue::Info);
    }
    emit issuesChanged();
}

// Patches the findings when verdicts arrive, in two passes: the first makes the affected parts
// again and compares them, the second rebuilds the lists if something differs.
void PrintController::filesJudged(const QSet<QString>& paths)
{
    if (m_checkingFiles == 0) return;
    // Only the parts of the files judged are made again, and they alone ask
    // for their file's verdict; a sound file's findings are those its size
    // gave while it was judged.
    const PrintProfile used = profile();
    // Keyed by the index in m_photoParts and holding only the parts whose findings changed. An
    // entry may be an empty list, which differs from having no entry.
    QHash<qsizetype, QList<PreflightIssue>> remade;
    // Counts frames, as the run did: two frames showing the same file were counted twice in
    // m_checkingFiles and are both subtracted when its verdict comes.
    int judged = 0;
    for (qsizetype i = 0; i < m_photoParts.size(); ++i) {
        preflight::PhotoPart& part = m_photoParts[i];
        if (part.judged || !paths.contains(part.path)) continue;
        QList<PreflightIssue> made =
            preflight::photoFindings(m_checkedAlbum, m_checkedAssets, used, verdictOn, part);
        // photoFindings set part.judged anew. If the verdict still cannot be had, the part stays
        // as it is and waits for a later signal.
        if (!part.judged) continue;
        ++judged;
        // Compares lengths as well as contents. part.first still points into the old list here, so
        // no part may be moved before this loop is done.
        if (!std::equal(made.cbegin(), made.cend(), m_findings.cbegin() + part.first,
                        m_findings.cbegin() + part.first + part.count))
            remade.insert(i, std::move(made));
    }
    if (judged == 0) return;
    m_checkingFiles -= judged;
    if (!remade.isEmpty()) {
        // The findings of other photographs stand as they are: the list is
        // copied around the parts made again.
        QList<PreflightIssue> findings;
        QVariantList issues;
        findings.reserve(m_findings.size());
        issues.reserve(m_issues.size());
        // Copies a range of the old lists, end excluded, to both new ones, which keeps findings
        // and rows in step.
        const auto keep = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                findings.append(m_findings.at(i));
                issues.append(m_issues.at(i));
            }
        };
        // The first old index not yet dealt with. The pass needs the parts in ascending order of
        // first, which is how the run appends them.
        qsizetype from = 0;
        for (qsizetype i = 0; i < m_photoParts.size(); ++i) {
            preflight::PhotoPart& part = m_photoParts[i];
            // Say five findings, with part A at 1 (count 0) now gaining one and part B at 3 (count
            // 1) unchanged. Finding 0 is copied, A's new one lands at 1, old 1 and 2 follow, and B
            // moves from 3 to 4. The tail then brings the list to six.
            keep(from, part.first);
            // Taken from the old position, so it must come before part.first is overwritten with
            // the new one.
            from = part.first + part.count;
            part.first = findings.size();
            const auto made = remade.constFind(i);
            if (made == remade.cend()) {
                keep(from - part.count, from);
                continue;
            }
            for (const PreflightIssue& issue : *made) {
                findings.append(issue);
                issues.append(issueMap(issue));
            }
            part.count = made->size();
        }
        // Findings after the last photograph, such as those on edges, texts or empty frames,
        // belong to no part and are carried over here.
        keep(from, m_findings.size());
        m_findings = std::move(findings);
        m_issues = std::move(issues);
        m_errorCount = preflight::count(m_findings, PreflightIssue::Error);
        m_warningCount = preflight::count(m_findings, PreflightIssue::Warning);
        m_noteCount = preflight::count(m_findings, PreflightIssue::Info);
    }
    // Sent even if no finding changed, because the number of files still being checked has gone
    // down.
    emit issuesChanged();
}

void PrintController::exportAlbum(const QVariantMap& map)
{
    // One export at a time: its options, album and context are kept in single members that
    // exportEnded reads, and a second start would overwrite them.
    if (m_export.running) {
        fail(exportStillRunning());
        return;
    }
    if (!albumOpen() || !m_albums) {
        fail(QStringLiteral("Open the album to export it."));
        return;
    }
    // What is typed is exported, and the photographs as their files are now.
    const Album album = m_albums->beginChange();
    m_albums->lookAtChangedFiles();
    PrintExportOptions options;
    // What the map leaves out falls back to JPEG at quality 95, without bleed or crop marks, with
    // a report and for the whole album.
    options.format = map.value(QStringLiteral("format"), QStringLiteral("jpg")).toString();
    options.folder = toLocalPath(map.value(QStringLiteral("folder")).toString());
    options.includeBleed = map.value(QStringLiteral("bleed"), false).toBool();
    options.cropMarks = map.value(QStringLiteral("marks"), false).toBool();
    options.report = map.value(QStringLiteral("report"), true).toBool();
    options.quality = map.value(QStringLiteral("quality"), 95).toInt();
    // Any value other than "current" leaves the list empty, which stands for the whole album both
    // in the preflight rules and in the progress total below.
    if (map.value(QStringLiteral("spreads")).toString() == u"current")
        options.spreads = {m_albums->currentSpread()};
    options.baseName = exportfiles::fromAlbumName(album.name);
    options.profile = profile();
    options.appVersion = QStringLiteral(BREVO_VERSION);
    // Checked before any member is changed, so a refused start leaves the controller as it was.
    if (options.folder.isEmpty()) {
        fail(QStringLiteral("Choose a folder to export to."));
        return;
    }
    // Asked for after the look at changed files, so that the export works with what that look
    // found.
    const AlbumAssetMap assets = m_albums->assetsFor(album);
    m_exportOptions = options;
    m_exportedAlbum = album;
    // Remembered so that finished can tell whether the user has moved to another project in the
    // meantime.
    m_exportContext = m_context;

    m_export.begin(options.spreads.isEmpty() ? int(album.spreads.size())
                                             : int(options.spreads.size()));
    emit exportChanged();

    const auto progress = m_export.reporter(this, [this] { emit exportChanged(); });
    // Album, assets and options are captured by value, so editing can go on without changing the
    // running export. The cancel flag is captured by reference, since cancelExport must reach the
    // worker through it.
    runInto(m_exportWatcher, [album, assets, options, progress, &cancel = m_export.cancel] {
        PrintExportSummary summary = printexport::run(album, assets, options, cancel, progress);
        memory::giveBack();
        return summary;
    });
}

void PrintController::exportEnded()
{
    const PrintExportSummary summary = resultOf(m_exportWatcher);
    // Cleared before the signal, so that whoever reads the state in answer to it sees the export
    // as over.
    m_export.running = false;
    emit exportChanged();
    finished(summary, m_exportOptions, m_exportedAlbum, m_exportedAlbum.id);
}

void PrintController::cancelExport()
{
    // Only raises the flag and does not wait. The export ends through exportEnded as usual, and
    // the message about it comes from there.
    m_export.cancel.exchange(true);
}

void PrintController::finished(const PrintExportSummary& summary, const PrintExportOptions& options,
                               const Album& album, const QString& documentId)
{
    const ExportRecord record = recordOf(summary, options, album, documentId);
    // If the project was changed during the export, no record is added, as it would land in the
    // wrong project's history. The message below is shown all the same.
    const bool sameProject = m_session && m_exportContext == m_context;
    // A cancelled export that wrote nothing leaves no trace. One cancelled after two files is
    // kept, and so is a failed one without files.
    const bool worthKeeping = !(record.status == u"cancelled" && record.files.isEmpty());
    if (sameProject && worthKeeping) m_session->addExport(record);

    if (!summary.errors.isEmpty()) {
        // Shows the first error alone to keep the message short; the record holds them joined with
        // semicolons.
        fail(QStringLiteral("Export failed: %1").arg(summary.errors.first()));
    } else if (summary.cancelled) {
        emit notify(QStringLiteral("Export cancelled."), false);
    } else {
        QString text = summary.written == 1
                           ? QStringLiteral("1 spread exported")
                           : QStringLiteral("%1 spreads exported").arg(summary.written);
        text += QStringLiteral(" (%1 × %2 px at %3 dpi)")
                    .arg(QString::number(summary.pixelSize.width()),
                         QString::number(summary.pixelSize.height()), QString::number(summary.dpi));
        if (record.errors > 0 || record.warnings > 0)
            text += QStringLiteral(" · preflight: %1 errors, %2 warnings — see Export History")
                        .arg(QString::number(record.errors), QString::number(record.warnings));
        // Preflight errors mark the message as a problem although the files were written; warnings
        // alone do not.
        emit notify(text, record.errors > 0);
    }
    emit historyChanged();
}

// Built afresh at each call, with a look at the disk for each exported file, so a long history
// makes reading it slower.
QVariantList PrintController::history() const
{
    QVariantList list;
    if (!m_session) return list;
    for (const ExportRecord& record : m_session->exports())
        list.append(historyEntry(record));
    return list;
}

// Returns null when no session is set or the id is unknown. The pointer is not the caller's to
// own: reveal and openReport use it at once and do not keep it.
const ExportRecord* PrintController::record(const QString& id) const
{
    if (!m_session) return nullptr;
    for (const ExportRecord& record : m_session->exports())
        if (record.id == id) return &record;
    return nullptr;
}

void PrintController::reveal(const QString& recordId)
{
    const ExportRecord* found = record(recordId);
    if (!found) return;
    // The folder is the fallback: the first exported file is shown if it still exists, and the
    // others are not tried.
    QString target = found->folder;
    if (!found->files.isEmpty() && QFileInfo::exists(found->files.first().path))
        target = found->files.first().path;
    PrintDesktop& desktop = m_desktop ? *m_desktop : PrintDesktop::system();
    if (!desktop.reveal(target)) fail(QStringLiteral("That folder or file is no longer there."));
}

void PrintController::openReport(const QString& recordId)
{
    const ExportRecord* found = record(recordId);
    if (!found) return;
    // Tested again at this moment, since the file may have gone or been replaced after the history
    // row was built with hasReport.
    if (!isReport(found->reportPath)) {
        fail(QStringLiteral("The report file is no longer there."));
        return;
    }
    (m_desktop ? *m_desktop : PrintDesktop::system()).open(found->reportPath);
}

bool PrintController::removeRecord(const QString& recordId)
{
    // False without a session. Nothing here deletes the exported files; the request concerns the
    // record.
    return m_session && m_session->removeExport(recordId);
}

} // namespace brevo
