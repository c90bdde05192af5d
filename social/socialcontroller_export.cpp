// The picture export of the open carousel or collage, run on the global
// thread pool and recorded in the project's export history.
#include "socialcontroller.h"

#include "albumcontroller.h"
#include "backgroundrun.h"
#include "preflight.h"
#include "projectsession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

namespace brevo
{

namespace
{

// Put into the options of every export, whichever picture format is chosen.
constexpr int kJpegQuality = 95;

// The suffix of the first picture in an archive the export wrote, read from
// its first local header; empty when the file is gone or is no such archive.
QString archivedFormat(const QString& path)
{
    // A zip local header has 30 fixed bytes and the entry's name comes right after them, so one
    // short read is enough and no archive has to be unpacked.
    constexpr int kHeader = 30;
    constexpr int kLongestName = 255;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(kHeader + kLongestName);
    if (head.size() < kHeader || !head.startsWith(QByteArrayLiteral("PK\x03\x04"))) return {};
    // The name length is stored low byte first: bytes 12 and 0 mean 12 characters, taken from
    // offset 30. The casts matter because a plain char above 127 may be negative and would spoil
    // the sum. A name longer than what was read is simply cut short.
    const int length = uchar(head.at(26)) | (uchar(head.at(27)) << 8);
    return QFileInfo(QString::fromUtf8(head.mid(kHeader, length))).suffix();
}

// Builds the history entry from what the run reported and from the document and options as they
// were at its start. All files share the one slide size, and an archive's entry carries the size
// of the pictures inside it.
ExportRecord recordOf(const SocialExportSummary& summary, const SocialExportOptions& options,
                      const Album& document)
{
    ExportRecord record;
    record.documentId = document.id;
    record.documentName = document.name;
    record.kind = document.kind;
    // Judged by the file that was written, so a run that produced no file is recorded under its
    // picture format even if an archive was asked for.
    const bool zipped = !summary.files.isEmpty() && summary.files.constFirst().endsWith(u".zip");
    record.format = zipped ? QStringLiteral("zip") : options.format;
    record.folder = options.folder;
    const QSize size = summary.slideSize;
    // A file that has since gone missing is still listed, with a size of 0.
    for (const QString& path : summary.files) {
        const QFileInfo info(path);
        record.files.append(
            {info.fileName(), path, info.exists() ? info.size() : 0, size.width(), size.height()});
    }
    record.pixelWidth = size.width();
    record.pixelHeight = size.height();
    record.dpi = document.dpi;
    record.items = summary.written;
    record.warnings = int(summary.warnings.size());
    // Warnings are stored in the same JSON form as preflight issues, so the history holds them in
    // one shape.
    QList<PreflightIssue> issues;
    for (const QString& warning : summary.warnings)
        issues.append({PreflightIssue::Warning, QStringLiteral("social"), -1, QString(), warning});
    record.preflight =
        QString::fromUtf8(QJsonDocument(preflight::toJson(issues)).toJson(QJsonDocument::Compact));
    // Errors outrank a cancel: a run that has both is recorded as failed.
    record.status = !summary.errors.isEmpty() ? QStringLiteral("failed")
                    : summary.cancelled       ? QStringLiteral("cancelled")
                                              : QStringLiteral("ok");
    record.message = summary.errors.join(QStringLiteral("; "));
    record.durationMs = summary.elapsedMs;
    return record;
}

QString finishedMessage(const SocialExportSummary& summary)
{
    // Counts files kept on disk, not pictures written, because after a cancel only what remains
    // matters to the user.
    if (summary.cancelled) {
        const qsizetype kept = summary.files.size();
        if (kept == 0) return QStringLiteral("Export cancelled. Nothing was kept.");
        return kept == 1 ? QStringLiteral("Export cancelled. 1 picture was kept.")
                         : QStringLiteral("Export cancelled. %1 pictures were kept.").arg(kept);
    }
    QString text = summary.written == 1
                       ? QStringLiteral("1 picture exported")
                       : QStringLiteral("%1 pictures exported").arg(summary.written);
    text += QStringLiteral(" (%1 × %2 px)")
                .arg(summary.slideSize.width())
                .arg(summary.slideSize.height());
    if (!summary.files.isEmpty() && summary.files.constFirst().endsWith(u".zip"))
        text += QStringLiteral(" in %1").arg(QFileInfo(summary.files.constFirst()).fileName());
    // Each arg call fills the lowest number left. For 3 warnings the first call puts 3 into %1 and
    // the last puts the first warning's text into %2; for a single warning the text goes into %1.
    // Only the first warning is shown, while the record keeps them all.
    if (!summary.warnings.isEmpty())
        text += (summary.warnings.size() == 1
                     ? QStringLiteral(" · 1 warning: %1")
                     : QStringLiteral(" · %1 warnings: %2").arg(summary.warnings.size()))
                    .arg(summary.warnings.constFirst());
    return text;
}

} // namespace

QString SocialController::exportBaseName(const QString& documentName)
{
    // The pictures' own naming rule, which also keeps ".." out of archive entries.
    return documentName.trimmed().isEmpty() ? QStringLiteral("Export")
                                            : socialexport::pictureBase(documentName);
}

// Goes through this document's exports from newest to oldest and returns the first format that is
// jpg or png. An archive that is gone or unreadable yields nothing and the search moves on to an
// older export; with none left the answer is jpg.
QString SocialController::lastExportFormat() const
{
    const QString id = m_current.value(QStringLiteral("id")).toString();
    QList<const ExportRecord*> records;
    if (m_session && !id.isEmpty())
        for (const ExportRecord& r : m_session->exports())
            if (r.documentId == id) records.append(&r);
    std::stable_sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
        return a->createdAt > b->createdAt;
    });
    for (const ExportRecord* r : records) {
        // An archive's record names no picture format; its pictures do.
        const QString format = r->format == u"zip" && !r->files.isEmpty()
                                   ? archivedFormat(r->files.constFirst().path)
                                   : r->format;
        if (format == u"jpg" || format == u"png") return format;
    }
    return QStringLiteral("jpg");
}

// Finds the newest export with a folder in one pass. If that folder no longer exists the result is
// an empty URL, and older exports are not tried.
QUrl SocialController::lastExportFolder() const
{
    const QString id = m_current.value(QStringLiteral("id")).toString();
    const ExportRecord* latest = nullptr;
    if (m_session && !id.isEmpty())
        for (const ExportRecord& r : m_session->exports())
            if (r.documentId == id && !r.folder.isEmpty() &&
                (!latest || r.createdAt > latest->createdAt))
                latest = &r;
    if (!latest || !QFileInfo(latest->folder).isDir()) return {};
    return QUrl::fromLocalFile(latest->folder);
}

// Collects everything the run needs before it starts, so that the background work uses its own
// copies and later edits to the document do not change the pictures.
void SocialController::exportPictures(const QString& folder, const QString& format, bool archive)
{
    const Album document = editing();
    if (m_export.running) {
        fail(exportStillRunning());
        return;
    }
    if (!m_albums || document.id.isEmpty() || document.kind == u"album") {
        fail(QStringLiteral("Open a collage or a carousel to export it."));
        return;
    }
    SocialExportOptions options;
    options.format = format;
    options.folder = toLocalPath(folder);
    options.baseName = exportBaseName(document.name);
    options.archive = archive;
    options.quality = kJpegQuality;
    m_albums->lookAtChangedFiles();
    // Gathered after the look at changed files, so that the map can reflect what that look found.
    const AlbumAssetMap assets = m_albums->assetsFor(document);
    // Kept for exportEnded, which runs later, when another document may be open. The context is
    // kept so it can tell whether the project is still the same.
    m_exportDocument = document;
    m_exportOptions = options;
    m_exportContext = m_context;

    // The number of pictures expected, as the total for progress: one for each slide of a
    // carousel, one for a collage.
    m_export.begin(document.kind == u"carousel" ? document.slides : 1);
    emit exportChanged();

    const auto progress = m_export.reporter(this, [this] { emit exportChanged(); });
    // The document, assets and options are copied into the task, but the cancel flag is a
    // reference to the member. That is how cancelExport reaches a run in progress, and it means
    // this object must outlive the run.
    runInto(m_watcher, [document, assets, options, progress, &cancel = m_export.cancel] {
        return socialexport::run(document, assets, options, cancel, progress);
    });
}

// Only raises the flag. The run has to notice it and finish, after which exportEnded reports what
// was kept.
void SocialController::cancelExport()
{
    m_export.cancel.exchange(true);
}

// Takes the result of the finished run, records it and tells the user. The running mark is cleared
// before the signal, so whoever listens already sees the export as over.
void SocialController::exportEnded()
{
    const SocialExportSummary summary = resultOf(m_watcher);
    m_export.running = false;
    emit exportChanged();
    // Pictures written before a cancel stay on disk, so they are recorded too.
    const bool sameProject = m_session && m_exportContext == m_context;
    // A cancelled run that kept nothing and had no error leaves no trace in the history. If the
    // project changed meanwhile, nothing is recorded, since the entry would land in the wrong one,
    // but the message is still shown.
    if (sameProject && (!summary.errors.isEmpty() || !summary.files.isEmpty())) {
        m_session->addExport(recordOf(summary, m_exportOptions, m_exportDocument));
        emit lastExportChanged();
    }
    // The message names the first error only; the record joins them all.
    if (!summary.errors.isEmpty())
        fail(QStringLiteral("Export failed: %1").arg(summary.errors.constFirst()));
    else
        emit notify(finishedMessage(summary), !summary.cancelled && !summary.warnings.isEmpty());
}

} // namespace brevo
