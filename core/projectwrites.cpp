/*
 * Writes a project's records into its SQLite file: photographs with their metadata, marks and
 * edits, then bins, albums and export history. Writes of photographs, bin members and album
 * spreads prepare a statement once and run it per record, and the first failure ends the call as a
 * Status. No function here opens a transaction, so whether rows written before a failure stay is
 * up to the caller. Photograph rows must exist before the rows that reference them, which is why
 * insertAssets calls the three upsert functions last. Inserts that carry a project id fetch it
 * through projectId() first and give up if that fails.
 */
#include "projectfile.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace brevo
{

namespace
{
// Reads lastError(), so it has to be given the very query that failed, before that query is run
// again.
Status bare(const QSqlQuery& q)
{
    return Status::failure(sql::failureText(q.lastError()));
}

// A failure on one record's own row names the record.
Status named(const QSqlQuery& q, const QString& name)
{
    return Status::failure(QStringLiteral("%1 (%2)").arg(sql::failureText(q.lastError()), name));
}

// Gives a typed null instead of an empty string, so that relative_path, a nullable column, holds
// NULL when there is no relative path.
QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// SQLite stores NaN as NULL, which the NOT NULL columns refuse; a number
// that is not finite was never known, as 0 says.
double knownOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// Compares with the defaults of PhotoMarks, which are also the column defaults of photo_ratings. A
// mark added to PhotoMarks has to be added here too, or insertAssets drops it when it is the only
// one set.
bool hasMarks(const PhotoMarks& m)
{
    return m.stars != 0 || m.flag != 0 || m.rotation != 0 || !m.colorLabel.isEmpty() ||
           !m.tags.isEmpty();
}
} // namespace

// The statement has no WHERE and changes each row of projects. A name of spaces only is trimmed to
// nothing and then refused by the column's constraints, so it comes back as a failure.
Status ProjectFile::setName(const QString& name)
{
    return m_database.exec(QStringLiteral("UPDATE projects SET name = ?"), {name.trimmed()});
}

// The other writes here leave modified_at alone, so a change shows as a modification only once
// this is called too.
Status ProjectFile::touchModified(const QDateTime& time)
{
    return m_database.exec(QStringLiteral("UPDATE projects SET modified_at = ?"), {toIso(time)});
}

// These are plain inserts: an id already stored, or a source_path the project already holds,
// breaks the PRIMARY KEY or UNIQUE constraint and ends the call with the file name in the message.
Status ProjectFile::insertAssets(const QList<PhotoAsset>& assets)
{
    const auto pid = projectId();
    if (!pid.ok()) return pid.status;
    QSqlQuery q(m_database.handle());
    if (!q.prepare(QStringLiteral(
            "INSERT INTO photo_assets (id, project_id, source_path, relative_path, "
            "storage_mode, file_name, format, kind, file_size, file_mtime, width, "
            "height, imported_at, sort_index) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)")))
        return bare(q);
    // The dependent rows wait in these lists until the photographs are inserted, so their foreign
    // keys find a parent and each upsert prepares its statements just once.
    QList<PhotoAsset> withMetadata, withMarks, withEdits;
    for (const PhotoAsset& a : assets) {
        if (!sql::run(q, {a.id, *pid.value, sql::text(a.sourcePath), nullIfEmpty(a.relativePath),
                          storageModeToText(a.storageMode), sql::text(a.fileName),
                          sql::text(a.format),
                          photoKindToText(a.kind), a.fileSize, toIso(a.fileMtime), a.width,
                          a.height, toIso(a.importedAt), a.sortIndex}))
            return named(q, a.fileName);
        // A new photograph has no earlier rows to clear, so one with nothing to store is left out
        // of the list concerned. A history without a recipe still counts as an edit.
        if (a.hasMetadata) withMetadata.append(a);
        if (hasMarks(a.marks)) withMarks.append(a);
        if (!a.recipe.isEmpty() || !a.history.isEmpty()) withEdits.append(a);
    }
    // Each step runs only if the one before it succeeded, and s carries the first failure out.
    Status s = upsertMetadata(withMetadata);
    if (s.ok) s = upsertMarks(withMarks);
    if (s.ok) s = upsertEdits(withEdits);
    return s;
}

// Overwrites the row when the photograph already has one; excluded stands for the values the
// insert tried to store. hasMetadata is not looked at here, so the caller decides which
// photographs to pass.
Status ProjectFile::upsertMetadata(const QList<PhotoAsset>& assets)
{
    if (assets.isEmpty()) return Status::success();
    QSqlQuery q(m_database.handle());
    if (!q.prepare(QStringLiteral(
            "INSERT INTO photo_metadata (asset_id, camera_make, camera_model, lens, iso, "
            "shutter_seconds, "
            "aperture, focal_length_mm, captured_at, orientation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?) "
            "ON CONFLICT (asset_id) DO UPDATE SET camera_make = excluded.camera_make, camera_model "
            "= "
            "excluded.camera_model, lens = excluded.lens, iso = excluded.iso, shutter_seconds = "
            "excluded.shutter_seconds, aperture = excluded.aperture, focal_length_mm = "
            "excluded.focal_length_mm, captured_at = excluded.captured_at, orientation = "
            "excluded.orientation")))
        return bare(q);
    for (const PhotoAsset& a : assets) {
        const PhotoMetadata& m = a.metadata;
        // captured_at is the one column of this table that allows NULL, which here means the time
        // is unknown.
        const QVariant captured = m.capturedAt.isValid() ? QVariant(toIso(m.capturedAt))
                                                         : QVariant(QMetaType::fromType<QString>());
        // The column's CHECK accepts 1 to 8. A value of 0 or 9 becomes 1 and 6 stays 6, so one odd
        // orientation does not fail the whole call.
        const int orientation = m.orientation >= 1 && m.orientation <= 8 ? m.orientation : 1;
        if (!sql::run(q,
                      {a.id, sql::text(m.cameraMake), sql::text(m.cameraModel), sql::text(m.lens),
                       m.iso, knownOrZero(m.shutterSeconds), knownOrZero(m.aperture),
                       knownOrZero(m.focalLengthMm), captured, orientation}))
            return named(q, a.fileName);
    }
    return Status::success();
}

// Makes the stored marks equal to the given ones. Marks back at their defaults are written as
// well, so clearing a rating or the last tag reaches the file. Stars, flag, label and rotation
// must already be within what fitMarks allows, since the CHECKs of photo_ratings refuse the rest.
Status ProjectFile::upsertMarks(const QList<PhotoAsset>& assets)
{
    if (assets.isEmpty()) return Status::success();
    const QSqlDatabase db = m_database.handle();
    QSqlQuery rating(db), clearTags(db), addTag(db);
    if (!rating.prepare(QStringLiteral(
            "INSERT INTO photo_ratings (asset_id, stars, color_label, flag, rotation) VALUES (?, "
            "?, ?, ?, ?) "
            "ON CONFLICT (asset_id) DO UPDATE SET stars = excluded.stars, color_label = "
            "excluded.color_label, flag = excluded.flag, rotation = excluded.rotation")))
        return bare(rating);
    if (!clearTags.prepare(QStringLiteral("DELETE FROM photo_tags WHERE asset_id = ?")))
        return bare(clearTags);
    // OR IGNORE skips a tag listed twice, and also one that the table's CHECK refuses, such as a
    // tag of spaces only, where a plain INSERT would fail the call.
    if (!addTag.prepare(
            QStringLiteral("INSERT OR IGNORE INTO photo_tags (asset_id, tag) VALUES (?, ?)")))
        return bare(addTag);
    for (const PhotoAsset& a : assets) {
        const PhotoMarks& m = a.marks;
        if (!sql::run(rating, {a.id, m.stars, sql::text(m.colorLabel), m.flag, m.rotation}))
            return named(rating, a.fileName);
        // The old tags go first: with inserts alone, a change from {a, b} to {b} would leave a
        // behind.
        if (!sql::run(clearTags, {a.id})) return bare(clearTags);
        for (const QString& tag : m.tags)
            if (!sql::run(addTag, {a.id, tag})) return bare(addTag);
    }
    return Status::success();
}

Status ProjectFile::upsertEdits(const QList<PhotoAsset>& assets)
{
    if (assets.isEmpty()) return Status::success();
    const QSqlDatabase db = m_database.handle();
    QSqlQuery removeRecipe(db), writeRecipe(db), clearHistory(db), addHistory(db);
    if (!removeRecipe.prepare(QStringLiteral("DELETE FROM photo_edits WHERE asset_id = ?")))
        return bare(removeRecipe);
    if (!writeRecipe.prepare(QStringLiteral(
            "INSERT INTO photo_edits (asset_id, recipe, updated_at) VALUES (?, ?, ?) ON CONFLICT "
            "(asset_id) "
            "DO UPDATE SET recipe = excluded.recipe, updated_at = excluded.updated_at")))
        return bare(writeRecipe);
    if (!clearHistory.prepare(QStringLiteral("DELETE FROM photo_history WHERE asset_id = ?")))
        return bare(clearHistory);
    if (!addHistory.prepare(
            QStringLiteral("INSERT INTO photo_history (asset_id, position, label, recipe, "
                           "created_at) VALUES (?, ?, ?, ?, ?)")))
        return bare(addHistory);
    // Taken once, so that recipes written in one call carry the same updated_at.
    const QString now = toIso(nowUtc());
    for (const PhotoAsset& a : assets) {
        // photo_edits refuses an empty recipe through its CHECK, so a photograph without a recipe
        // is one without a row.
        if (!a.recipe.isEmpty()) {
            if (!sql::run(writeRecipe, {a.id, sql::text(a.recipe), now}))
                return named(writeRecipe, a.fileName);
        } else if (!sql::run(removeRecipe, {a.id})) {
            return bare(removeRecipe);
        }
        // The history is rewritten whole. Positions count from 0 and are unique per photograph, so
        // new entries would collide with old ones, and a history cut from five entries to three
        // would keep its old positions 3 and 4.
        if (!sql::run(clearHistory, {a.id})) return bare(clearHistory);
        for (qsizetype i = 0; i < a.history.size(); ++i) {
            const HistoryEntry& h = a.history.at(i);
            if (!sql::run(addHistory, {a.id, qlonglong(i), sql::text(h.label), sql::text(h.recipe),
                                       toIso(h.createdAt)}))
                return bare(addHistory);
        }
    }
    return Status::success();
}

// Leaves storage mode, import time and sort order as they are. Rows are updated one at a time and
// UNIQUE (project_id, source_path) is checked at each, so a path that another row still holds is
// refused even if a later row in the list would give it up.
Status ProjectFile::updateLocations(const QList<PhotoAsset>& assets)
{
    if (assets.isEmpty()) return Status::success();
    QSqlQuery q(m_database.handle());
    if (!q.prepare(QStringLiteral(
            "UPDATE photo_assets SET source_path = ?, relative_path = ?, file_name = ?, format = ?, "
            "kind = ?, file_size = ?, file_mtime = ?, width = ?, height = ? WHERE id = ?")))
        return bare(q);
    // A relinked or changed file may have another name, type and size than
    // the one it replaces.
    for (const PhotoAsset& a : assets)
        if (!sql::run(q, {a.sourcePath, nullIfEmpty(a.relativePath), sql::text(a.fileName),
                          sql::text(a.format), photoKindToText(a.kind), a.fileSize,
                          toIso(a.fileMtime), a.width, a.height, a.id}))
            return named(q, a.fileName);
    return Status::success();
}

// Names only photo_assets: the schema declares ON DELETE CASCADE on the tables that reference it,
// which takes metadata, ratings, tags, edits, history and bin places along when foreign keys are
// enforced. An id that matches no row deletes nothing and is no error.
Status ProjectFile::removeAssets(const QList<QString>& ids)
{
    QSqlQuery q(m_database.handle());
    if (!q.prepare(QStringLiteral("DELETE FROM photo_assets WHERE id = ?"))) return bare(q);
    for (const QString& id : ids)
        if (!sql::run(q, {id})) return bare(q);
    return Status::success();
}

Status ProjectFile::replaceBins(const QList<Bin>& bins)
{
    const auto pid = projectId();
    if (!pid.ok()) return pid.status;
    // Clears the bins of the whole file. Their bin_items rows depend on the cascade from bins, and
    // the inserts below may then reuse the same ids.
    const Status cleared = m_database.exec(QStringLiteral("DELETE FROM bins"));
    if (!cleared.ok) return cleared;
    const QSqlDatabase db = m_database.handle();
    QSqlQuery bin(db), member(db);
    if (!bin.prepare(QStringLiteral(
            "INSERT INTO bins (id, project_id, name, sort_index) VALUES (?, ?, ?, ?)")))
        return bare(bin);
    // A member id whose photograph is gone adds nothing: one dangling id must
    // never make the whole project unsavable.
    if (!member.prepare(QStringLiteral("INSERT INTO bin_items (bin_id, asset_id) SELECT ?, id FROM "
                                       "photo_assets WHERE id = ?")))
        return bare(member);
    // The place in the list becomes sort_index, so the order of the list is the order stored.
    for (qsizetype i = 0; i < bins.size(); ++i) {
        const Bin& b = bins.at(i);
        if (!sql::run(bin, {b.id, *pid.value, b.name, qlonglong(i)}))
            return Status::failure(
                QStringLiteral("%1 (bin %2)").arg(sql::failureText(bin.lastError()), b.name));
        for (const QString& assetId : b.assetIds)
            if (!sql::run(member, {b.id, assetId})) return bare(member);
    }
    return Status::success();
}

// Replaces the whole set: an album that is not in the list is gone afterwards, and an empty list
// leaves none. The columns kind and slides exist from project schema step 5 on.
Status ProjectFile::replaceAlbums(const QList<Album>& albums)
{
    const auto pid = projectId();
    if (!pid.ok()) return pid.status;
    QSqlQuery spread(m_database.handle());
    if (!spread.prepare(
            QStringLiteral("INSERT INTO album_spreads (id, album_id, position, document) VALUES "
                           "(?, ?, ?, ?)")))
        return bare(spread);
    // Old spreads leave through the cascade from albums. The inserts below rely on that, since a
    // spread keeps its id and would otherwise meet its own old row.
    Status s = m_database.exec(QStringLiteral("DELETE FROM albums"));
    if (!s.ok) return s;
    // Counted by hand because albums without an id are skipped: in a list of A, one without an id,
    // and B, the stored indexes are 0 for A and 1 for B, without a gap.
    qlonglong sortIndex = 0;
    for (const Album& a : albums) {
        if (a.id.isEmpty()) continue;
        s = m_database.exec(
            QStringLiteral("INSERT INTO albums (id, project_id, name, page_width_mm, "
                           "page_height_mm, dpi, spread, bleed_mm, safe_mm, gutter_mm, "
                           "sort_index, kind, slides) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?)"),
            {a.id, *pid.value, sql::text(a.name), a.pageWidthMm, a.pageHeightMm, a.dpi,
             a.spread ? 1 : 0, a.bleedMm, a.safeMm, a.gutterMm, sortIndex++, a.kind, a.slides});
        if (!s.ok) return s;
        for (qsizetype i = 0; i < a.spreads.size(); ++i) {
            const AlbumSpread& sp = a.spreads.at(i);
            if (!sql::run(spread, {sp.id, a.id, qlonglong(i), sql::text(sp.toBytes())}))
                return bare(spread);
        }
    }
    return Status::success();
}

// Adds a record and never overwrites one, so an id already stored fails. The status must be 'ok',
// 'cancelled' or 'failed' to pass the column's CHECK, and an empty preflight is stored as an empty
// JSON array, like the column's default.
Status ProjectFile::insertExport(const ExportRecord& r)
{
    const auto pid = projectId();
    if (!pid.ok()) return pid.status;
    return m_database.exec(
        QStringLiteral(
            "INSERT INTO export_history (id, project_id, created_at, document_id, document_name, "
            "kind, format, folder, files, pixel_width, pixel_height, dpi, include_bleed, "
            "crop_marks, "
            "items, errors, warnings, preflight, report_path, status, message, duration_ms) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.id,
         *pid.value,
         toIso(r.createdAt),
         sql::text(r.documentId),
         sql::text(r.documentName),
         r.kind,
         r.format,
         sql::text(r.folder),
         sql::text(exportFilesToJson(r.files)),
         r.pixelWidth,
         r.pixelHeight,
         r.dpi,
         r.includeBleed ? 1 : 0,
         r.cropMarks ? 1 : 0,
         r.items,
         r.errors,
         r.warnings,
         r.preflight.isEmpty() ? QStringLiteral("[]") : r.preflight,
         sql::text(r.reportPath),
         r.status,
         sql::text(r.message),
         r.durationMs});
}

Status ProjectFile::deleteExport(const QString& id)
{
    return m_database.exec(QStringLiteral("DELETE FROM export_history WHERE id = ?"), {id});
}

} // namespace brevo
