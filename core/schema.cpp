/*
 * Holds the SQL steps that build two databases, the project file and the application's catalog,
 * and checks a project file against the first of them. The project steps are run on an empty
 * in-memory database, and each object found there is reduced to a comparable key.
 * foreignProjectObjects lists what a file holds beyond those keys, and missingProjectTables lists
 * the tables its version should have but lacks. The result of that trial run is built on first use
 * and shared by both checks for the rest of the run.
 */
#include "detail/schema.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace brevo::schema {

namespace {
// Closes each project step from 2 on, so a file's format_version moves together with its tables.
// Step 1 has none, as the projects table it creates is still empty. The number is written into the
// text because a step is a plain list of statements with no values to bind.
QString versionUpdate(int v)
{
    return QStringLiteral("UPDATE projects SET format_version = %1").arg(v);
}

// The wording of these statements matters beyond creating tables: SQLite keeps the text of a
// CREATE, and objectKey compares it. Rewording a step that files were already made with turns
// their objects foreign, unless only letter case, comments or spacing change as comparable allows.
// Changes to the tables therefore belong in a new step at the end.
QList<Migration> build()
{
    QList<Migration> list;
    // Tables of later steps hang from projects and photo_assets by cascading references. One
    // project cannot hold the same source_path twice, and relative_path is the only photograph
    // column here that is declared without NOT NULL apart from the key.
    list.append({1, QStringLiteral("foundation"),
                 {
                     QStringLiteral(
                         "CREATE TABLE projects ("
                         " id TEXT PRIMARY KEY,"
                         " name TEXT NOT NULL CHECK (length(trim(name)) > 0),"
                         " created_at TEXT NOT NULL,"
                         " modified_at TEXT NOT NULL,"
                         " format_version INTEGER NOT NULL)"),
                     QStringLiteral(
                         "CREATE TABLE project_settings ("
                         " project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " key TEXT NOT NULL,"
                         " value TEXT NOT NULL,"
                         " PRIMARY KEY (project_id, key)) WITHOUT ROWID"),
                     QStringLiteral(
                         "CREATE TABLE photo_assets ("
                         " id TEXT PRIMARY KEY,"
                         " project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " source_path TEXT NOT NULL,"
                         " relative_path TEXT,"
                         " storage_mode TEXT NOT NULL CHECK (storage_mode IN ('referenced','managed')),"
                         " file_name TEXT NOT NULL,"
                         " format TEXT NOT NULL,"
                         " kind TEXT NOT NULL CHECK (kind IN ('raster','raw')),"
                         " file_size INTEGER NOT NULL CHECK (file_size >= 0),"
                         " file_mtime TEXT NOT NULL,"
                         " width INTEGER NOT NULL DEFAULT 0 CHECK (width >= 0),"
                         " height INTEGER NOT NULL DEFAULT 0 CHECK (height >= 0),"
                         " imported_at TEXT NOT NULL,"
                         " sort_index INTEGER NOT NULL,"
                         " UNIQUE (project_id, source_path))"),
                     QStringLiteral("CREATE INDEX idx_photo_assets_project_sort ON photo_assets (project_id, sort_index)"),
                     QStringLiteral("CREATE INDEX idx_photo_assets_file_name ON photo_assets (file_name)"),
                 }});
    // The allowed stars, flags, labels and rotations are the ranges fitMarks brings marks into, so
    // both have to change together. The paired primary keys of photo_tags and bin_items keep a tag
    // or a photograph from appearing twice in the same place.
    list.append({2, QStringLiteral("photo library"),
                 {
                     QStringLiteral(
                         "CREATE TABLE photo_metadata ("
                         " asset_id TEXT PRIMARY KEY REFERENCES photo_assets(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " camera_make TEXT NOT NULL DEFAULT '',"
                         " camera_model TEXT NOT NULL DEFAULT '',"
                         " lens TEXT NOT NULL DEFAULT '',"
                         " iso INTEGER NOT NULL DEFAULT 0,"
                         " shutter_seconds REAL NOT NULL DEFAULT 0,"
                         " aperture REAL NOT NULL DEFAULT 0,"
                         " focal_length_mm REAL NOT NULL DEFAULT 0,"
                         " captured_at TEXT,"
                         " orientation INTEGER NOT NULL DEFAULT 1 CHECK (orientation BETWEEN 1 AND 8)) WITHOUT ROWID"),
                     QStringLiteral("CREATE INDEX idx_photo_metadata_captured ON photo_metadata (captured_at)"),
                     QStringLiteral(
                         "CREATE TABLE photo_ratings ("
                         " asset_id TEXT PRIMARY KEY REFERENCES photo_assets(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " stars INTEGER NOT NULL DEFAULT 0 CHECK (stars BETWEEN 0 AND 5),"
                         " color_label TEXT NOT NULL DEFAULT '' CHECK (color_label IN ('','red','yellow','green','blue','purple')),"
                         " flag INTEGER NOT NULL DEFAULT 0 CHECK (flag IN (-1, 0, 1)),"
                         " rotation INTEGER NOT NULL DEFAULT 0 CHECK (rotation IN (0, 90, 180, 270))) WITHOUT ROWID"),
                     QStringLiteral("CREATE INDEX idx_photo_ratings_stars ON photo_ratings (stars)"),
                     QStringLiteral(
                         "CREATE TABLE photo_tags ("
                         " asset_id TEXT NOT NULL REFERENCES photo_assets(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " tag TEXT NOT NULL CHECK (length(trim(tag)) > 0),"
                         " PRIMARY KEY (asset_id, tag)) WITHOUT ROWID"),
                     QStringLiteral("CREATE INDEX idx_photo_tags_tag ON photo_tags (tag)"),
                     QStringLiteral(
                         "CREATE TABLE bins ("
                         " id TEXT PRIMARY KEY,"
                         " project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " name TEXT NOT NULL CHECK (length(trim(name)) > 0),"
                         " sort_index INTEGER NOT NULL)"),
                     QStringLiteral(
                         "CREATE TABLE bin_items ("
                         " bin_id TEXT NOT NULL REFERENCES bins(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " asset_id TEXT NOT NULL REFERENCES photo_assets(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " PRIMARY KEY (bin_id, asset_id)) WITHOUT ROWID"),
                     QStringLiteral("CREATE INDEX idx_bin_items_asset ON bin_items (asset_id)"),
                     versionUpdate(2),
                 }});
    // An edit row must have a recipe, while a history entry may hold an empty one. The key on
    // asset_id and position gives every entry of a photograph its own place.
    list.append({3, QStringLiteral("photo editor"),
                 {
                     QStringLiteral(
                         "CREATE TABLE photo_edits ("
                         " asset_id TEXT PRIMARY KEY REFERENCES photo_assets(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " recipe TEXT NOT NULL CHECK (length(recipe) > 0),"
                         " updated_at TEXT NOT NULL) WITHOUT ROWID"),
                     QStringLiteral(
                         "CREATE TABLE photo_history ("
                         " asset_id TEXT NOT NULL REFERENCES photo_assets(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " position INTEGER NOT NULL CHECK (position >= 0),"
                         " label TEXT NOT NULL,"
                         " recipe TEXT NOT NULL DEFAULT '',"
                         " created_at TEXT NOT NULL,"
                         " PRIMARY KEY (asset_id, position)) WITHOUT ROWID"),
                     versionUpdate(3),
                 }});
    // UNIQUE (album_id, position) allows one spread per place, so two spreads cannot swap places
    // by two plain updates; replaceAlbums deletes and inserts instead.
    list.append({4, QStringLiteral("album designer"),
                 {
                     QStringLiteral(
                         "CREATE TABLE albums ("
                         " id TEXT PRIMARY KEY,"
                         " project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " name TEXT NOT NULL CHECK (length(trim(name)) > 0),"
                         " page_width_mm REAL NOT NULL CHECK (page_width_mm > 0),"
                         " page_height_mm REAL NOT NULL CHECK (page_height_mm > 0),"
                         " dpi INTEGER NOT NULL CHECK (dpi BETWEEN 30 AND 2400),"
                         " spread INTEGER NOT NULL CHECK (spread IN (0, 1)),"
                         " bleed_mm REAL NOT NULL CHECK (bleed_mm >= 0),"
                         " safe_mm REAL NOT NULL CHECK (safe_mm >= 0),"
                         " gutter_mm REAL NOT NULL CHECK (gutter_mm >= 0),"
                         " sort_index INTEGER NOT NULL)"),
                     QStringLiteral(
                         "CREATE TABLE album_spreads ("
                         " id TEXT PRIMARY KEY,"
                         " album_id TEXT NOT NULL REFERENCES albums(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " position INTEGER NOT NULL CHECK (position >= 0),"
                         " document TEXT NOT NULL CHECK (length(document) > 0),"
                         " UNIQUE (album_id, position))"),
                     versionUpdate(4),
                 }});
    // SQLite adds a NOT NULL column only with a default that is not null. Albums already in the
    // file become kind 'album' with 1 slide. The ALTER also rewrites the stored text of the albums
    // table, which then differs from the one step 4 left.
    list.append({5, QStringLiteral("collages and carousels"),
                 {
                     QStringLiteral("ALTER TABLE albums ADD COLUMN kind TEXT NOT NULL DEFAULT 'album' "
                                    "CHECK (kind IN ('album', 'collage', 'carousel'))"),
                     QStringLiteral("ALTER TABLE albums ADD COLUMN slides INTEGER NOT NULL DEFAULT 1 "
                                    "CHECK (slides BETWEEN 1 AND 20)"),
                     versionUpdate(5),
                 }});
    // document_id is plain text and no reference, so a record outlives the album it names. files
    // and preflight default to an empty JSON array.
    list.append({6, QStringLiteral("export history"),
                 {
                     QStringLiteral(
                         "CREATE TABLE export_history ("
                         " id TEXT PRIMARY KEY,"
                         " project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE ON UPDATE CASCADE,"
                         " created_at TEXT NOT NULL,"
                         " document_id TEXT NOT NULL DEFAULT '',"
                         " document_name TEXT NOT NULL,"
                         " kind TEXT NOT NULL,"
                         " format TEXT NOT NULL,"
                         " folder TEXT NOT NULL DEFAULT '',"
                         " files TEXT NOT NULL DEFAULT '[]',"
                         " pixel_width INTEGER NOT NULL DEFAULT 0,"
                         " pixel_height INTEGER NOT NULL DEFAULT 0,"
                         " dpi INTEGER NOT NULL DEFAULT 0,"
                         " include_bleed INTEGER NOT NULL DEFAULT 0,"
                         " crop_marks INTEGER NOT NULL DEFAULT 0,"
                         " items INTEGER NOT NULL DEFAULT 0,"
                         " errors INTEGER NOT NULL DEFAULT 0,"
                         " warnings INTEGER NOT NULL DEFAULT 0,"
                         " preflight TEXT NOT NULL DEFAULT '[]',"
                         " report_path TEXT NOT NULL DEFAULT '',"
                         " status TEXT NOT NULL CHECK (status IN ('ok', 'cancelled', 'failed')),"
                         " message TEXT NOT NULL DEFAULT '',"
                         " duration_ms INTEGER NOT NULL DEFAULT 0)"),
                     QStringLiteral("CREATE INDEX idx_export_history_created ON export_history (created_at DESC)"),
                     versionUpdate(6),
                 }});
    return list;
}

// The steps of the catalog, a database apart from the project files; it has no projects table, so
// no step ends with versionUpdate. Preset, print size and print profile names are unique under
// NOCASE, which makes "Matte" and "matte" the same name, while template names may repeat. The unit
// added in step 5 has no default, so rows from before it hold NULL.
QList<Migration> buildCatalog()
{
    return {
        {1, QStringLiteral("foundation"),
         {
             QStringLiteral("CREATE TABLE application_settings ( key TEXT PRIMARY KEY, value TEXT NOT NULL) "
                            "WITHOUT ROWID"),
             QStringLiteral("CREATE TABLE recent_projects ( path TEXT PRIMARY KEY, project_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, last_opened_at TEXT NOT NULL, modified_at TEXT NOT NULL, "
                            "photo_count INTEGER NOT NULL DEFAULT 0, width_mm REAL, height_mm REAL, dpi "
                            "INTEGER, cover_path TEXT)"),
             QStringLiteral("CREATE INDEX idx_recent_projects_opened ON recent_projects(last_opened_at DESC)"),
         }},
        {2, QStringLiteral("presets"),
         {
             QStringLiteral("CREATE TABLE presets ( id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE "
                            "NOCASE CHECK (length(trim(name)) > 0), recipe TEXT NOT NULL, created_at TEXT NOT "
                            "NULL)"),
         }},
        {3, QStringLiteral("templates"),
         {
             QStringLiteral("CREATE TABLE templates ( id TEXT PRIMARY KEY, name TEXT NOT NULL CHECK "
                            "(length(trim(name)) > 0), category TEXT NOT NULL DEFAULT '', document TEXT NOT "
                            "NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"),
         }},
        {4, QStringLiteral("print sizes and lab profiles"),
         {
             QStringLiteral("CREATE TABLE print_sizes ( id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE "
                            "NOCASE CHECK (length(trim(name)) > 0), width_mm REAL NOT NULL CHECK (width_mm > "
                            "0), height_mm REAL NOT NULL CHECK (height_mm > 0), created_at TEXT NOT NULL)"),
             QStringLiteral("CREATE TABLE print_profiles ( id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE "
                            "COLLATE NOCASE CHECK (length(trim(name)) > 0), dpi INTEGER NOT NULL CHECK (dpi "
                            "BETWEEN 72 AND 1200), bleed_mm REAL NOT NULL CHECK (bleed_mm >= 0), safe_mm REAL "
                            "NOT NULL CHECK (safe_mm >= 0), gutter_mm REAL NOT NULL CHECK (gutter_mm >= 0), "
                            "warn_dpi INTEGER NOT NULL, min_dpi INTEGER NOT NULL, created_at TEXT NOT NULL)"),
         }},
        {5, QStringLiteral("the unit of a recent project's page size"),
         {
             QStringLiteral("ALTER TABLE recent_projects ADD COLUMN unit TEXT"),
         }},
    };
}
} // namespace

namespace
{
// The order of the columns counts: objectKey reads all four by index, and both loops below take
// type from 0 and name from 1.
const QString kObjects = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master");

// A statement as comparable text, with only what cannot change its meaning
// left out: the case of ASCII letters outside string literals (keywords and
// names are read without regard to it), comments, and the spacing between words, which
// shrinks to one space, or to none beside a parenthesis or a comma. String
// literals stay exactly as written, and so does the spacing inside a quoted
// name.
// SQLite folds the letter case of ASCII letters alone: a Kelvin sign is no k.
QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

// Calls the QChar overload for each character. QString::toLower() would fold letters beyond ASCII
// and could make two names equal that SQLite keeps apart.
QString asciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered)
        c = asciiLower(c);
    return lowered;
}

// Walks the text once and collapses spacing as it goes: "CREATE TABLE  t ( A text )" becomes
// "create table t(a text)". A quoted name keeps its quote marks, so it does not equal the same
// name written bare.
QString comparable(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    // Remembers that spacing or a comment was passed. The space is written only when the next
    // character arrives, so none is left at the start or the end.
    bool spaced = false;
    const auto put = [&](QChar c) {
        // Beside these characters a space separates nothing, so "a , b" and "a,b" both give "a,b".
        const auto apart = [](QChar x) { return x != u'(' && x != u')' && x != u',' && x != u';'; };
        if (spaced && !out.isEmpty() && apart(out.back()) && apart(c)) out.append(u' ');
        spaced = false;
        out.append(c);
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            spaced = true;
        } else if (c == u'-' && sql.mid(i, 2) == QLatin1String("--")) {
            // The loop's own step then moves past the line break. A comment without one runs to
            // the end of the text.
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? sql.size() : end;
            spaced = true;
        } else if (c == u'/' && sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 1;
            spaced = true;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A literal, or a quoted name; a doubled quote stays inside it.
            const QChar close = c == u'[' ? QChar(u']') : c;
            // Finds the closing mark. In 'it''s' the first inner quote is followed by another, so
            // both are stepped over and the literal ends at the last one. A bracketed name has no
            // such doubling and ends at the first "]". Without a closing mark, the rest of the
            // text is taken as quoted.
            qsizetype end = i + 1;
            while (end < sql.size()) {
                if (sql.at(end) == close) {
                    if (close == u']' || end + 1 >= sql.size() || sql.at(end + 1) != close) break;
                    ++end;
                }
                ++end;
            }
            const QString quoted = sql.mid(i, end - i + 1);
            // The opening mark goes through put so that a waiting space is written before it. The
            // rest is appended directly, because put would shrink the spacing inside the quotes.
            put(c);
            out.append(c == u'\'' ? quoted.mid(1) : asciiLower(quoted.mid(1)));
            i = end;
        } else {
            put(asciiLower(c));
        }
    }
    return out;
}

// One schema object as comparable text.
QString objectKey(const QSqlQuery& q)
{
    // The separator keeps neighbouring fields from running together, so "ab" with "c" differs from
    // "a" with "bc". Indexes that SQLite makes for a UNIQUE or PRIMARY KEY constraint have no SQL
    // text; for them the last field is empty and type, name and table decide.
    return QStringList{q.value(0).toString(), asciiLower(q.value(1).toString()),
                       asciiLower(q.value(2).toString()), comparable(q.value(3).toString())}
        .join(QChar(0x1f));
}

// Every object a project file holds at some version, and the tables it holds
// at each: the steps are run one by one on an empty database in memory.
struct OwnSchema {
    QSet<QString> objects;
    QHash<int, QStringList> tables;
};

// Any failure gives an empty OwnSchema, which callers recognise by its empty objects. Whatever
// migrate itself adds to the database is read back with the rest and so counts as the project's
// own.
OwnSchema buildProjectObjects()
{
    OwnSchema own;
    Database db;
    if (!db.open(QStringLiteral(":memory:"), Database::Journal::Delete).ok) return {};
    const QList<Migration>& all = projectMigrations();
    // Each round passes one step more, and migrate has to skip those already run, or their CREATE
    // TABLE would fail. Looking after every step matters because an object can change: albums has
    // one text after step 4 and another after step 5, and the set keeps both.
    for (qsizetype upTo = 1; upTo <= all.size(); ++upTo) {
        if (!migrations::migrate(db, all.mid(0, upTo)).ok()) return {};
        QSqlQuery q(db.handle());
        if (!q.exec(kObjects)) return {};
        // Filed under the version number of the step just run, not under its place in the list.
        QStringList& tables = own.tables[all.at(upTo - 1).version];
        while (q.next()) {
            own.objects.insert(objectKey(q));
            if (q.value(0).toString() == QLatin1String("table"))
                tables.append(q.value(1).toString());
        }
    }
    return own;
}

const OwnSchema& ownSchema()
{
    // Built at the first call and kept until the program ends, an empty result after a failure
    // included.
    static const OwnSchema own = buildProjectObjects();
    return own;
}

// SQLite's own statistics tables, which ANALYZE adds to any file.
bool isStatistics(const QString& type, const QString& name)
{
    return type == QLatin1String("table") &&
           (name == QLatin1String("sqlite_stat1") || name == QLatin1String("sqlite_stat4"));
}
} // namespace

// Lists tables, indexes, views and triggers that no project step creates. An object with a known
// name but another definition is listed too, since the key includes its SQL. The texts of all
// versions count as known, whatever version the file says it has.
Result<QList<SchemaObject>> foreignProjectObjects(Database& db)
{
    using R = Result<QList<SchemaObject>>;
    const QSet<QString>& own = ownSchema().objects;
    if (own.isEmpty())
        return R::failure(QStringLiteral("The project file's own schema could not be set up."));
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (!q.exec(kObjects)) return R::failure(q.lastError().text());
    QList<SchemaObject> foreign;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        // Statistics tables are told by name here, because the trial database never runs ANALYZE
        // and its keys lack them.
        if (own.contains(objectKey(q)) || isStatistics(type, name)) continue;
        foreign.append({type, name});
    }
    // next() returns false both at the end and on an error, so without this check a list cut short
    // would pass for a complete one.
    if (q.lastError().isValid()) return R::failure(q.lastError().text());
    return R::success(foreign);
}

// Compares names only; a table whose definition differs is for foreignProjectObjects to report.
// For a version that no step has, the list of expected tables is empty and so nothing is reported
// missing.
Result<QStringList> missingProjectTables(Database& db, int version)
{
    using R = Result<QStringList>;
    const OwnSchema& own = ownSchema();
    if (own.objects.isEmpty())
        return R::failure(QStringLiteral("The project file's own schema could not be set up."));
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return R::failure(q.lastError().text());
    QSet<QString> present;
    // Both sides are folded, since SQLite treats Albums and albums as one table.
    while (q.next())
        present.insert(asciiLower(q.value(0).toString()));
    // A read that broke off would make tables that are there look missing.
    if (q.lastError().isValid()) return R::failure(q.lastError().text());
    QStringList missing;
    for (const QString& table : own.tables.value(version))
        if (!present.contains(asciiLower(table))) missing.append(table);
    return R::success(missing);
}

// Built once; the reference stays valid for the rest of the run.
const QList<Migration>& catalogMigrations()
{
    static const QList<Migration> list = buildCatalog();
    return list;
}

// Also the source for the trial run in buildProjectObjects, so a step added to build() is known to
// both checks without further work.
const QList<Migration>& projectMigrations()
{
    static const QList<Migration> list = build();
    return list;
}

} // namespace brevo::schema
