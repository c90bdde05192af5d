/*
 * Holds the project's documents and its export history. The active document lives in m_album and
 * the others in m_otherDocuments, while m_documentOrder lists the ids of both and is not touched
 * by a switch. Document edits are checked first, then pushed on the undo stack, then carried out
 * by applyAlbum, insertDocument or eraseDocument, which undo and redo call as well. An m_album
 * with an empty id is a placeholder for having no active document. Creating the main album,
 * switching documents and changing the export history push no undo step.
 */
#include "projectsession.h"

#include <QtDebug>

#include <cmath>
#include <utility>

namespace brevo
{

namespace
{
const QStringList& documentKinds()
{
    // checkDocument spells these names out in its message, so a new kind has to be added in both
    // places.
    static const QStringList kinds{QStringLiteral("album"), QStringLiteral("collage"),
                                   QStringLiteral("carousel")};
    return kinds;
}

const QStringList& exportStatuses()
{
    static const QStringList statuses{QStringLiteral("ok"), QStringLiteral("cancelled"),
                                      QStringLiteral("failed")};
    return statuses;
}

// The first spread or slide whose content differs; -1 when only the
// document's own settings or its number of pages changed.
int changedPage(const Album& before, const Album& after)
{
    // Pages are compared by position, so with distinct pages an insertion at the front reports 0,
    // while one appended at the end reports -1.
    const qsizetype n = std::min(before.spreads.size(), after.spreads.size());
    for (qsizetype i = 0; i < n; ++i)
        if (!(before.spreads.at(i) == after.spreads.at(i))) return int(i);
    return -1;
}

// Page ids are unique across the whole file.
Status checkPageIds(const Album& document, const QList<Album>& others)
{
    // The document's own ids are gathered first, so that one set serves both tests: repeats inside
    // the document and clashes with the others.
    QSet<QString> ids;
    for (const AlbumSpread& spread : document.spreads) {
        if (ids.contains(spread.id))
            return Status::failure(
                QStringLiteral("Two pages of \"%1\" share one id.").arg(document.name.trimmed()));
        ids.insert(spread.id);
    }
    for (const Album& other : others) {
        // The stored state of the same document is skipped, since an edit normally keeps its page
        // ids and would otherwise clash with itself.
        if (other.id == document.id) continue;
        for (const AlbumSpread& spread : other.spreads)
            if (ids.contains(spread.id))
                return Status::failure(QStringLiteral("A page of \"%1\" already belongs to \"%2\".")
                                           .arg(document.name.trimmed(), other.name));
    }
    return Status::success();
}
} // namespace

// Returns the first rule that fails. The name is tested early because most of the later messages
// quote it.
Status checkDocument(const Album& d)
{
    if (d.id.isEmpty())
        return Status::failure(
            QStringLiteral("The document has no id, so the change cannot be kept."));
    if (d.name.trimmed().isEmpty())
        return Status::failure(QStringLiteral("A document needs a name."));
    // Written so that a NaN fails too; an endless page cannot be laid out.
    if (!(d.pageWidthMm > 0) || !(d.pageHeightMm > 0) || !std::isfinite(d.pageWidthMm) ||
        !std::isfinite(d.pageHeightMm))
        return Status::failure(
            QStringLiteral("The page width and height of \"%1\" must be greater than zero.")
                .arg(d.name.trimmed()));
    // The limits are typed out in the message, so a change to either constant needs a change to
    // the text.
    if (d.dpi < AlbumSpec::kMinDpi || d.dpi > AlbumSpec::kMaxDpi)
        return Status::failure(
            QStringLiteral("The resolution of \"%1\" must be between 30 and 2400 dpi.")
                .arg(d.name.trimmed()));
    // Zero is accepted here, unlike for the page size; the negated comparisons again make a NaN
    // fail.
    if (!(d.bleedMm >= 0) || !(d.safeMm >= 0) || !(d.gutterMm >= 0))
        return Status::failure(
            QStringLiteral("The bleed, safe margin and gutter of \"%1\" cannot be negative.")
                .arg(d.name.trimmed()));
    if (!documentKinds().contains(d.kind))
        return Status::failure(
            QStringLiteral("\"%1\" is not a kind of document: use album, collage or carousel.")
                .arg(d.kind));
    // The range applies to each kind, not just to carousels, so an album with 0 slides is refused
    // too.
    if (d.slides < 1 || d.slides > 20)
        return Status::failure(
            QStringLiteral("\"%1\" must have 1 to 20 slides.").arg(d.name.trimmed()));
    return Status::success();
}

Status checkExport(const ExportRecord& record)
{
    if (!exportStatuses().contains(record.status))
        return Status::failure(
            QStringLiteral("\"%1\" is not an export status: use ok, cancelled or failed.")
                .arg(record.status));
    return Status::success();
}

// The pointer leads into live storage: appending to or erasing from m_otherDocuments, or switching
// documents, can leave it dangling or showing another document. An empty id matches the
// placeholder, so callers that must not edit it have to rule that out first.
Album* ProjectSession::findDocument(const QString& id)
{
    if (m_album.id == id) return &m_album;
    for (Album& other : m_otherDocuments)
        if (other.id == id) return &other;
    return nullptr;
}

void ProjectSession::applyAlbum(const Album& document)
{
    if (m_album.id == document.id) {
        m_album = document;
    } else {
        bool found = false;
        for (Album& other : m_otherDocuments)
            if (other.id == document.id) {
                other = document;
                found = true;
            }
        // An id the project no longer holds changes nothing, and no flag is set or signal sent.
        if (!found) return;
    }
    m_albumsDirty = true;
    // The project's spec follows its album: changing the album from 300 to 240 dpi sets m_spec.dpi
    // to 240 as well. Undo comes through here too and takes the spec back. Collages and carousels
    // leave it alone.
    if (!document.id.isEmpty() && document.kind == QLatin1String("album") &&
        (document.pageWidthMm != m_spec.widthMm || document.pageHeightMm != m_spec.heightMm ||
         document.dpi != m_spec.dpi || document.spread != m_spec.spread)) {
        m_spec.widthMm = document.pageWidthMm;
        m_spec.heightMm = document.pageHeightMm;
        m_spec.dpi = document.dpi;
        m_spec.spread = document.spread;
        m_specDirty = true;
        emit infoChanged();
    }
    emit albumChanged();
    markDirty();
}

Status ProjectSession::setAlbum(const Album& album, const QString& label, Step step)
{
    // The placeholder of a project without an album is never written, so an
    // edit of it would be lost; a document the file would refuse would make
    // every later save fail.
    Status s = checkDocument(album);
    if (s.ok) s = checkPageIds(album, allDocuments());
    if (!s.ok) return s;
    // The step keeps the document it changes, which is the active one for
    // every designer; another stored document is kept the same way.
    if (!findDocument(album.id))
        return Status::failure(
            QStringLiteral("\"%1\" is no longer part of the project.").arg(album.name.trimmed()));
    // The closure copies its arguments because the store may run after this call has returned.
    // Success therefore means the change was accepted, not that it is already in place.
    storeInTurn([=, this]() { storeAlbum(album, label, step); });
    return Status::success();
}

void ProjectSession::storeAlbum(const Album& album, const QString& label, Step step)
{
    // A store that waited finds the document as the stores before it left it.
    const Album* current = findDocument(album.id);
    if (!current) return;
    // When the top step cannot be amended, the change falls through and becomes a step of its own.
    if (step == Step::Amend && amendAlbum(album, label)) return;
    if (*current == album) return;
    const Album before = *current;
    // The step is on the stack before the change is announced.
    m_albumStep = {m_undoStack.push({label,
                                     [this, before]() { applyAlbum(before); },
                                     [this, album]() { applyAlbum(album); },
                                     {QString(), album.id, changedPage(before, album), {}}}),
                   before};
    applyAlbum(album);
}

// The top step is this change's only when it holds the same document.
bool ProjectSession::amendAlbum(const Album& album, const QString& label)
{
    // Step 0 means that no step is held. Anything pushed since then makes the top differ, and the
    // caller then pushes a new step instead of altering someone else's.
    if (m_albumStep.step == 0 || m_albumStep.step != m_undoStack.top() ||
        m_albumStep.before.id != album.id)
        return false;
    // The history is amended first, so that whatever the change's signals
    // set off finds the step as it now stands.
    if (album == m_albumStep.before)
        m_undoStack.dropTop(std::exchange(m_albumStep, {}).step);
    else
        m_undoStack.amendTop(
            m_albumStep.step, [this, album]() { applyAlbum(album); }, label);
    // m_albumStep.before keeps the state from before the first part. A width changed from 200 to
    // 210 and amended to 220 stays one step; amended back to 200, the step is dropped and this
    // call still has to restore the width.
    if (const Album* current = findDocument(album.id); current && !(*current == album))
        applyAlbum(album);
    return true;
}

// Makes sure some document of kind album exists, active or not. It does not switch to it.
Status ProjectSession::ensureAlbum()
{
    const auto isMain = [](const Album& a) { return a.kind == QLatin1String("album"); };
    if (!m_album.id.isEmpty() && isMain(m_album)) return Status::success();
    if (std::any_of(m_otherDocuments.cbegin(), m_otherDocuments.cend(), isMain))
        return Status::success();

    // Kind and slides are not set here, so the defaults of Album must pass checkDocument. The
    // default kind must also be album, or the next call would not find this document and would add
    // another.
    Album main;
    main.id = newId();
    main.name = m_name;
    main.pageWidthMm = m_spec.widthMm;
    main.pageHeightMm = m_spec.heightMm;
    main.dpi = m_spec.dpi;
    main.spread = m_spec.spread;
    AlbumSpread first;
    first.id = newId();
    first.background = m_spec.background;
    main.spreads.append(first);
    // The same check as every stored change: an album the file refuses would
    // make every later save fail.
    const Status checked = checkDocument(main);
    if (!checked.ok) return checked;
    // Nothing is changed until the check has passed, so a refusal leaves the project as it was.
    keepDocument();
    // The main album goes to the front of the order, whereas insertDocument appends.
    m_documentOrder.prepend(main.id);

    // Another document is active and stays so; the new album joins the others behind it.
    if (!m_album.id.isEmpty()) {
        m_otherDocuments.append(main);
        m_albumsDirty = true;
        emit documentsChanged();
        markDirty();
        return Status::success();
    }
    // Must come before applyAlbum, which looks the document up by id and would otherwise return
    // without marking or announcing anything.
    m_album = main;
    applyAlbum(main);
    emit documentsChanged();
    return Status::success();
}

QList<DocumentInfo> ProjectSession::documents() const
{
    QList<DocumentInfo> list;
    for (const Album& d : allDocuments())
        list.append({d.id, d.name, d.kind, d.slides});
    return list;
}

bool ProjectSession::hasDocument(const QString& id) const
{
    return m_documentOrder.contains(id);
}

bool ProjectSession::activateDocument(const QString& id)
{
    // An empty id can match only the placeholder, which is not a document, so the answer is then
    // false.
    if (id == m_album.id) return !id.isEmpty();
    // Has to run while the old document is still in m_album, because the switch replaces it.
    keepDocument();
    return switchDocument(id);
}

bool ProjectSession::switchDocument(const QString& id)
{
    if (id == m_album.id) return !id.isEmpty();
    const auto it = std::find_if(m_otherDocuments.begin(), m_otherDocuments.end(),
                                 [&](const Album& a) { return a.id == id; });
    if (it == m_otherDocuments.end()) return false;
    // Copied first, because the erase invalidates the iterator. The old active document joins the
    // others only if it has an id, which keeps the placeholder out of the list.
    Album chosen = *it;
    m_otherDocuments.erase(it);
    if (!m_album.id.isEmpty()) m_otherDocuments.append(m_album);
    m_album = chosen;
    emit albumChanged();
    emit documentsChanged();
    return true;
}

void ProjectSession::activateAlbum()
{
    ensureAlbum();
    if (m_album.kind == QLatin1String("album") && !m_album.id.isEmpty()) return;
    for (const Album& other : std::as_const(m_otherDocuments))
        if (other.kind == QLatin1String("album")) {
            // Activating rearranges m_otherDocuments, the list being walked, so the loop has to
            // end right after it.
            activateDocument(other.id);
            return;
        }
}

QString ProjectSession::addDocument(const Album& document, const QString& label)
{
    // Albums are refused here because ensureAlbum is what creates the main one. An empty result
    // means nothing was added.
    if (document.id.isEmpty() || document.kind == QLatin1String("album") ||
        m_documentOrder.contains(document.id))
        return QString();
    Status s = checkDocument(document);
    if (s.ok) s = checkPageIds(document, allDocuments());
    if (!s.ok) {
        m_lastRefusal = s.message;
        return QString();
    }
    keepDocument();
    const QString id = document.id;
    // Undo needs just the id. Redo inserts the document as it was first added; later edits are
    // steps of their own and are redone after it.
    m_undoStack.push({label,
                      [this, id]() { eraseDocument(id); },
                      [this, document]() { insertDocument(document); },
                      {QString(), id, -1, {}}});
    insertDocument(document);
    return id;
}

void ProjectSession::insertDocument(const Album& document)
{
    if (m_documentOrder.contains(document.id)) return;
    m_otherDocuments.append(document);
    // A document brought back goes to the end and is not made active: with the order a, b, c,
    // deleting b and undoing gives a, c, b.
    m_documentOrder.append(document.id);
    m_albumsDirty = true;
    emit documentsChanged();
    markDirty();
}

bool ProjectSession::removeDocument(const QString& id, const QString& label)
{
    const QList<Album> all = allDocuments();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [&](const Album& a) { return a.id == id; });
    // The album cannot be deleted, so eraseDocument can fall back on it when the active document
    // goes.
    if (it == all.cend() || it->kind == QLatin1String("album")) return false;
    keepDocument();
    // What the keep stored is part of what a Redo deletes and an Undo brings back.
    const Album removed = *findDocument(id);
    m_undoStack.push({label,
                      [this, removed]() { insertDocument(removed); },
                      [this, id]() { eraseDocument(id); },
                      {QString(), id, -1, {}}});
    eraseDocument(id);
    return true;
}

void ProjectSession::eraseDocument(const QString& id)
{
    if (id == m_album.id) {
        // Blanked first, so that the placeholder remains if no album is found among the others.
        m_album = Album{};
        const auto main =
            std::find_if(m_otherDocuments.begin(), m_otherDocuments.end(),
                         [](const Album& a) { return a.kind == QLatin1String("album"); });
        if (main != m_otherDocuments.end()) {
            m_album = *main;
            m_otherDocuments.erase(main);
        }
    } else {
        const auto it = std::find_if(m_otherDocuments.begin(), m_otherDocuments.end(),
                                     [&](const Album& a) { return a.id == id; });
        if (it != m_otherDocuments.end()) m_otherDocuments.erase(it);
    }
    m_documentOrder.removeAll(id);
    m_albumsDirty = true;
    emit albumChanged();
    emit documentsChanged();
    markDirty();
}

QString ProjectSession::addExport(ExportRecord record)
{
    const Status s = checkExport(record);
    if (!s.ok) {
        m_lastRefusal = s.message;
        return QString();
    }
    // An id already in the history would make every later save fail.
    const bool taken = std::any_of(m_exports.cbegin(), m_exports.cend(),
                                   [&](const ExportRecord& r) { return r.id == record.id; });
    // The id may be replaced, so callers must use the returned one and not the one they passed in.
    if (record.id.isEmpty() || taken) record.id = newId();
    if (!record.createdAt.isValid()) record.createdAt = nowUtc();
    // The file's kind and format columns take no NULL, which an unset text binds
    // as; the issues are stored as "[]" when there are none.
    if (record.kind.isNull()) record.kind = QStringLiteral("");
    if (record.format.isNull()) record.format = QStringLiteral("");
    if (record.preflight.isEmpty()) record.preflight = QStringLiteral("[]");
    // The history runs newest first, the pending list in order of arrival: adding A and then B
    // gives B, A here and A, B there.
    m_exports.prepend(record);
    m_pendingExports.append(record);
    emit exportsChanged();
    markDirty();
    return record.id;
}

bool ProjectSession::removeExport(const QString& id)
{
    const auto it = std::find_if(m_exports.begin(), m_exports.end(),
                                 [&](const ExportRecord& r) { return r.id == id; });
    if (it == m_exports.end()) return false;
    m_exports.erase(it);
    const auto pending = std::find_if(m_pendingExports.begin(), m_pendingExports.end(),
                                      [&](const ExportRecord& r) { return r.id == id; });
    // A record still pending is simply dropped from that list. For one that is not, the id is
    // remembered, so that the removal is not lost once the record has left m_exports.
    if (pending != m_pendingExports.end())
        m_pendingExports.erase(pending);
    else
        m_removedExportIds.insert(id);
    emit exportsChanged();
    markDirty();
    return true;
}

} // namespace brevo
