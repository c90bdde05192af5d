/*
 * Loads a project's photographs, bins, albums and export history from its SQL database into plain
 * lists. The four list readers share one path: run a statement, step through its rows, then check
 * stepFailed before the rows are used, so a driver error gives a failed Result and not a shortened
 * list. Where one record spans several tables, the parts are matched by id in memory, or for album
 * pages by one query per album. Columns are fetched by position, so a SELECT list and the value()
 * numbers below it must change together. readAlbum is a filter over readAlbums.
 */
#include "projectfile.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace brevo
{

namespace
{
// Runs a forward-only query; false leaves the driver's text in the query.
bool select(QSqlQuery& q, const QString& sql)
{
    // Must come before exec to take effect. It lets the driver skip caching rows already passed,
    // at the price that a query can only be walked once, with next().
    q.setForwardOnly(true);
    return q.exec(sql);
}

// A damaged page can surface while stepping through rows, after exec succeeded.
bool stepFailed(const QSqlQuery& q)
{
    // next() returns false both at the end of the rows and on an error, so the loop alone can't
    // tell them apart. Call this after each loop, before the query is reused.
    return q.lastError().isValid();
}

// T is the success type of the calling reader, named explicitly because it can't be deduced from
// the query.
template <typename T> Result<T> driverFailure(const QSqlQuery& q)
{
    return Result<T>::failure(q.lastError().text());
}
} // namespace

// replaced may be null. Otherwise it gains an entry, by photograph id, for each photograph whose
// fitMarks result isn't empty; entries can be there even if a later row makes the read fail.
Result<QList<PhotoAsset>> ProjectFile::readAssets(QHash<QString, Replaced>* replaced)
{
    using R = Result<QList<PhotoAsset>>;
    const QSqlDatabase db = m_database.handle();

    // Tags, recipes and history are joined through tables keyed by id, so a
    // project of any size takes four statements.
    QHash<QString, QStringList> tags;
    QSqlQuery q(db);
    // The order by tag gives each photograph's list its tags in sorted order.
    if (!select(q, QStringLiteral("SELECT asset_id, tag FROM photo_tags ORDER BY asset_id, tag")))
        return driverFailure<QList<PhotoAsset>>(q);
    while (q.next())
        tags[q.value(0).toString()].append(q.value(1).toString());
    if (stepFailed(q)) return driverFailure<QList<PhotoAsset>>(q);

    QHash<QString, QByteArray> recipes;
    // A fresh query drops the finished result and its error state. It also loses the forward-only
    // setting, which select sets again.
    q = QSqlQuery(db);
    if (!select(q, QStringLiteral("SELECT asset_id, recipe FROM photo_edits")))
        return driverFailure<QList<PhotoAsset>>(q);
    while (q.next())
        recipes.insert(q.value(0).toString(), q.value(1).toString().toUtf8());
    if (stepFailed(q)) return driverFailure<QList<PhotoAsset>>(q);

    QHash<QString, QList<HistoryEntry>> history;
    q = QSqlQuery(db);
    // Rows arrive by position within a photograph, so appending them rebuilds the history in its
    // stored order.
    if (!select(q, QStringLiteral("SELECT asset_id, label, recipe, created_at FROM photo_history "
                                  "ORDER BY asset_id, position")))
        return driverFailure<QList<PhotoAsset>>(q);
    while (q.next())
        history[q.value(0).toString()].append({q.value(1).toString(),
                                               q.value(2).toString().toUtf8(),
                                               fromIso(q.value(3).toString())});
    if (stepFailed(q)) return driverFailure<QList<PhotoAsset>>(q);

    q = QSqlQuery(db);
    // Value numbers: 0 to 12 come from photo_assets, 13 tells whether a metadata row exists, 14 to
    // 22 are metadata and 23 to 26 ratings. The left joins keep photographs that have neither;
    // a.id settles equal sort_index values, so the order is the same at every load.
    if (!select(
            q, QStringLiteral(
                   "SELECT a.id, a.source_path, a.relative_path, a.storage_mode, a.file_name, "
                   "a.format, a.kind, a.file_size, a.file_mtime, a.width, a.height, a.imported_at, "
                   "a.sort_index, m.asset_id IS NOT NULL, m.camera_make, m.camera_model, m.lens, "
                   "m.iso, m.shutter_seconds, m.aperture, m.focal_length_mm, m.captured_at, "
                   "m.orientation, r.stars, r.color_label, r.flag, r.rotation FROM photo_assets a "
                   "LEFT JOIN photo_metadata m ON m.asset_id = a.id LEFT JOIN photo_ratings r ON "
                   "r.asset_id = a.id ORDER BY a.sort_index, a.id")))
        return driverFailure<QList<PhotoAsset>>(q);
    QList<PhotoAsset> assets;
    while (q.next()) {
        PhotoAsset a;
        a.id = q.value(0).toString();
        a.sourcePath = q.value(1).toString();
        a.relativePath = q.value(2).toString();
        a.storageMode = storageModeFromText(q.value(3).toString());
        a.fileName = q.value(4).toString();
        a.format = q.value(5).toString();
        a.kind = photoKindFromText(q.value(6).toString());
        a.fileSize = q.value(7).toLongLong();
        a.fileMtime = fromIso(q.value(8).toString());
        a.width = q.value(9).toInt();
        a.height = q.value(10).toInt();
        a.importedAt = fromIso(q.value(11).toString());
        a.sortIndex = q.value(12).toInt();
        // The test is on the joined key, so a metadata row whose other columns are all NULL still
        // counts as metadata.
        a.hasMetadata = q.value(13).toInt() != 0;
        if (a.hasMetadata) {
            PhotoMetadata& m = a.metadata;
            m.cameraMake = q.value(14).toString();
            m.cameraModel = q.value(15).toString();
            m.lens = q.value(16).toString();
            m.iso = q.value(17).toInt();
            m.shutterSeconds = q.value(18).toDouble();
            m.aperture = q.value(19).toDouble();
            m.focalLengthMm = q.value(20).toDouble();
            // Without a stored capture time the field keeps its default, and no empty text is
            // parsed as a date.
            if (!q.value(21).isNull()) m.capturedAt = fromIso(q.value(21).toString());
            m.orientation = q.value(22).toInt();
        }
        // A NULL stars stands for no rating row: the marks keep their defaults and fitMarks isn't
        // run.
        if (!q.value(23).isNull()) {
            a.marks.stars = q.value(23).toInt();
            a.marks.colorLabel = q.value(24).toString();
            a.marks.flag = q.value(25).toInt();
            a.marks.rotation = q.value(26).toInt();
            const Replaced fitted = fitMarks(a.marks);
            if (replaced && !fitted.isEmpty()) replaced->insert(a.id, fitted);
        }
        // Tags join after fitMarks, which therefore sees the marks without them. value() gives an
        // empty result for a photograph with no entry. These lookups need a.id, so they must stay
        // ahead of the move below.
        a.marks.tags = tags.value(a.id);
        a.recipe = recipes.value(a.id);
        a.history = history.value(a.id);
        assets.append(std::move(a));
    }
    if (stepFailed(q)) return driverFailure<QList<PhotoAsset>>(q);
    return R::success(assets);
}

Result<QList<Bin>> ProjectFile::readBins()
{
    using R = Result<QList<Bin>>;
    QSqlQuery q(m_database.handle());
    if (!select(q, QStringLiteral("SELECT id, name FROM bins ORDER BY sort_index, name")))
        return driverFailure<QList<Bin>>(q);
    QList<Bin> bins;
    // Maps a bin's id to its index in bins. An index stays valid when append reallocates the list,
    // where a pointer would not.
    QHash<QString, qsizetype> positions;
    while (q.next()) {
        Bin b;
        b.id = q.value(0).toString();
        b.name = q.value(1).toString();
        // Taken before the append, so the size is the index the bin is about to get: 0 for the
        // first, 1 for the second.
        positions.insert(b.id, bins.size());
        bins.append(b);
    }
    if (stepFailed(q)) return driverFailure<QList<Bin>>(q);
    q = QSqlQuery(m_database.handle());
    if (!select(q, QStringLiteral("SELECT bin_id, asset_id FROM bin_items")))
        return driverFailure<QList<Bin>>(q);
    while (q.next()) {
        const auto it = positions.constFind(q.value(0).toString());
        // An item whose bin_id matches no bin that was read is skipped and doesn't fail the load.
        if (it != positions.constEnd()) bins[*it].assetIds.insert(q.value(1).toString());
    }
    if (stepFailed(q)) return driverFailure<QList<Bin>>(q);
    return R::success(bins);
}

Result<QList<Album>> ProjectFile::readAlbums()
{
    using R = Result<QList<Album>>;
    QSqlQuery q(m_database.handle());
    if (!select(q, QStringLiteral(
                       "SELECT id, name, page_width_mm, page_height_mm, dpi, spread, bleed_mm, "
                       "safe_mm, gutter_mm, kind, slides FROM albums ORDER BY sort_index, rowid")))
        return driverFailure<QList<Album>>(q);
    QList<Album> albums;
    while (q.next()) {
        Album a;
        a.id = q.value(0).toString();
        a.name = q.value(1).toString();
        a.pageWidthMm = q.value(2).toDouble();
        a.pageHeightMm = q.value(3).toDouble();
        a.dpi = q.value(4).toInt();
        a.spread = q.value(5).toInt() != 0;
        a.bleedMm = q.value(6).toDouble();
        a.safeMm = q.value(7).toDouble();
        a.gutterMm = q.value(8).toDouble();
        a.kind = q.value(9).toString();
        a.slides = q.value(10).toInt();
        albums.append(a);
    }
    if (stepFailed(q)) return driverFailure<QList<Album>>(q);

    QSqlQuery spreads(m_database.handle());
    spreads.setForwardOnly(true);
    // Prepared once and run again for each album with its id bound, so the pages cost one
    // execution per album.
    if (!spreads.prepare(QStringLiteral("SELECT id, document FROM album_spreads WHERE album_id = ? "
                                        "ORDER BY position")))
        return driverFailure<QList<Album>>(spreads);
    // The reference must be non-const: pages are appended to the album inside the list, not to a
    // copy.
    for (Album& album : albums) {
        if (!sql::run(spreads, {album.id})) return driverFailure<QList<Album>>(spreads);
        while (spreads.next()) {
            bool ok = false;
            const AlbumSpread s = AlbumSpread::fromBytes(spreads.value(0).toString(),
                                                         spreads.value(1).toString().toUtf8(), &ok);
            // One unreadable page fails the whole read, including albums already completed, so no
            // album comes back with a page silently left out.
            if (!ok)
                return R::failure(
                    QStringLiteral("A page of \"%1\" was written by a newer version of "
                                   "Brevolinta or is damaged.")
                        .arg(album.name));
            album.spreads.append(s);
        }
        // Checked inside the loop, because running the query for the next album would replace this
        // album's error.
        if (stepFailed(spreads)) return driverFailure<QList<Album>>(spreads);
    }
    return R::success(albums);
}

// Returns the first document of kind "album" in readAlbums' order. With none, it succeeds with a
// default Album, so success doesn't prove that one is stored. Pages of all documents are read on
// the way, so a damaged page in another document fails this call too.
Result<Album> ProjectFile::readAlbum()
{
    const auto all = readAlbums();
    if (!all.ok()) return Result<Album>::failure(all.status);
    for (const Album& a : *all.value)
        if (a.kind == QLatin1String("album")) return Result<Album>::success(a);
    return Result<Album>::success(Album{});
}

Result<QList<ExportRecord>> ProjectFile::readExports()
{
    using R = Result<QList<ExportRecord>>;
    QSqlQuery q(m_database.handle());
    // Newest first; among records with equal created_at, the higher rowid leads.
    if (!select(q, QStringLiteral(
                       "SELECT id, created_at, document_id, document_name, kind, format, folder, "
                       "files, pixel_width, pixel_height, dpi, include_bleed, crop_marks, items, "
                       "errors, warnings, preflight, report_path, status, message, duration_ms "
                       "FROM export_history ORDER BY created_at DESC, rowid DESC")))
        return driverFailure<QList<ExportRecord>>(q);
    QList<ExportRecord> records;
    while (q.next()) {
        ExportRecord r;
        r.id = q.value(0).toString();
        r.createdAt = fromIso(q.value(1).toString());
        r.documentId = q.value(2).toString();
        r.documentName = q.value(3).toString();
        r.kind = q.value(4).toString();
        r.format = q.value(5).toString();
        r.folder = q.value(6).toString();
        // The file list is held in a single text column and unpacked from its UTF-8 bytes.
        r.files = exportFilesFromJson(q.value(7).toString().toUtf8());
        r.pixelWidth = q.value(8).toInt();
        r.pixelHeight = q.value(9).toInt();
        r.dpi = q.value(10).toInt();
        r.includeBleed = q.value(11).toInt() != 0;
        r.cropMarks = q.value(12).toInt() != 0;
        r.items = q.value(13).toInt();
        r.errors = q.value(14).toInt();
        r.warnings = q.value(15).toInt();
        r.preflight = q.value(16).toString();
        r.reportPath = q.value(17).toString();
        r.status = q.value(18).toString();
        r.message = q.value(19).toString();
        r.durationMs = q.value(20).toLongLong();
        records.append(r);
    }
    if (stepFailed(q)) return driverFailure<QList<ExportRecord>>(q);
    return R::success(records);
}

} // namespace brevo
