/*
 * Finds, repairs by setting aside, and opens the catalog database in a folder, then reads and
 * writes the settings, recent projects, presets, templates, print sizes and print profiles kept in
 * it. Opening comes first, since the later queries run on the one m_database handle it prepares.
 * What cannot be used is renamed rather than deleted where that is possible, and the members it
 * leaves behind feed a notice for the user. Lists go through one shared row reader, and saves are
 * upserts that keep a row's identity. Errors come back as Status or Result, except that reading a
 * setting falls back to the caller's value.
 */
#include "catalog.h"

#include "detail/longnamevfs.h"
#include "detail/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace brevo
{

namespace
{
// Runs a list query on the handle; failures carry the driver's text alone.
template <typename T, typename RowFn>
Result<QList<T>> readAll(const Database& db, const QString& sql, RowFn row)
{
    QSqlQuery q(db.handle());
    // The rows are walked once from first to last, so the driver need not keep those already
    // passed.
    q.setForwardOnly(true);
    if (!q.exec(sql)) return Result<QList<T>>::failure(q.lastError().text());
    QList<T> list;
    while (q.next())
        list.append(row(q));
    // next() gives false both at the end and on an error, so the error is looked at once more
    // after the loop. Without this a read broken off halfway would pass for a complete, shorter
    // list.
    if (q.lastError().isValid()) return Result<QList<T>>::failure(q.lastError().text());
    return Result<QList<T>>::success(list);
}

// Fails with message when another row (not id) holds the name in any letter case.
Status refuseTakenName(Database& db, const QString& lookup, const QString& name, const QString& id,
                       const QString& message)
{
    // The lookup must take the name first and the id second. Leaving out the row's own id lets it
    // be saved again under its own name: "A4" for id 7 passes while row 7 is "a4", and is refused
    // when row 9 is. NOCASE in the callers' SQL folds A to Z alone.
    const auto other = db.scalar(lookup, {name, id});
    if (!other.ok()) return other.status;
    return other.value->isNull() ? Status::success() : Status::failure(message.arg(name));
}

// True when SQLite reports the file as no database or as corrupt. A file it
// cannot open, or one that is busy, may be sound and is left alone.
bool sqliteFindsDamage(const QString& path)
{
    // The length is given because the header ends in a zero byte: 15 characters and the zero make
    // 16. Built without it, the array would stop at the zero with 15 bytes and match no file's
    // first 16.
    static const QByteArray header("SQLite format 3\0", 16);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(16);
    file.close();
    // SQLite takes a file of no length for a new, empty database, so that is no damage. A read
    // that yields nothing ends here too.
    if (head.isEmpty()) return false;
    // A file shorter than the header also differs from it: one of 5 bytes counts as damaged
    // without SQLite being asked.
    if (head != header) return true;

    const QString name = QStringLiteral("brevo-catalog-check");
    bool damaged = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only, so that the check cannot change the file it judges; a lock held by another
        // program is waited for up to 5 seconds.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA quick_check(1)"))) {
                // The argument 1 stops the check at the first problem. A sound database answers
                // with the single row "ok", so any other text means damage.
                damaged = q.next() && q.value(0).toString() != QLatin1String("ok");
            } else {
                // SQLITE_CORRUPT and SQLITE_NOTADB, also as extended codes.
                const int code = q.lastError().nativeErrorCode().toInt() & 0xff;
                // The low byte of an extended code is its primary code: 267 & 0xff is 11, a form
                // of SQLITE_CORRUPT. A busy database gives 5 and is not taken for damage.
                damaged = code == 11 || code == 26;
            }
        }
        db.close();
    }
    // Stands outside the block above so that the query and the connection handle are gone by now;
    // Qt warns of a connection removed while still in use and its queries stop working.
    QSqlDatabase::removeDatabase(name);
    return damaged;
}

// A pipe, folder or device in the catalog's place, or in the place of a file
// SQLite keeps beside it, can never be opened.
bool isDamaged(const QString& path)
{
    const QFileInfo info(path);
    if (!Database::unusableCompanion(path).isEmpty()) return true;
    // When there is no file, the opening failed for another reason, such as a folder that cannot
    // be written, and there is nothing to set aside.
    if (!info.exists()) return false;
    // The kind of file is tested first because opening a pipe for reading would wait for a writer.
    return !info.isFile() || sqliteFindsDamage(path);
}

// The schema version of a catalog a newer program wrote, read without
// writing to it or beside it (a connection that may write would fold its
// log in); 0 for any other catalog.
int newerVersion(const QString& path)
{
    Database look;
    // A catalog that is missing or cannot be read gives 0 as well, so the ordinary opening goes on
    // and reports its own error.
    if (!QFileInfo(path).isFile() || !look.openToRead(path).ok) return 0;
    const auto version = migrations::currentVersion(look);
    if (!version.ok() || migrations::refuseNewer(*version.value, schema::catalogMigrations()).ok)
        return 0;
    return *version.value;
}

// A link that leads nowhere, to a file that is gone or round in a loop. It
// holds nothing of the catalog, and SQLite can open nothing through it.
bool leadsNowhere(const QString& path)
{
    // exists() follows the link while isSymLink() looks at the link itself, so both together
    // single out a link without a target.
    const QFileInfo info(path);
    return info.isSymLink() && !info.exists();
}

// Anything at path, a link that leads nowhere too.
bool isPresent(const QString& path)
{
    // exists() alone would call the name of a dead link free, and a rename onto that name would
    // replace the link.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// "<folder>/<prefix><time><suffix>", numbered when that is taken.
QString asideName(const QString& folder, const QString& prefix, const QString& suffix)
{
    const QString stem = folder + QLatin1Char('/') + prefix +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem + suffix;
    // The time has a resolution of one second, so a second move within it needs a number. With the
    // suffix ".db" the names tried are "<stem>.db", "<stem>-1.db", "<stem>-2.db"; the number goes
    // before the suffix so that the ending stays the same.
    for (int n = 1; isPresent(target); ++n)
        target = stem + QStringLiteral("-%1").arg(n) + suffix;
    return target;
}

// A plain rename: a copy would block on a pipe, and would follow a link.
bool moveTo(const QString& from, const QString& to)
{
    // On POSIX this replaces a file already at the target without asking, so targets are built on
    // a name asideName found free. It also fails across file systems, which is why things are set
    // aside within their own folder.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Moves the catalog with its log files to "<prefix><time>.db" beside it; the
// new path, or empty when it could not be moved.
QString setAside(const QString& path, const QString& prefix)
{
    const QString target = asideName(QFileInfo(path).absolutePath(), prefix, QStringLiteral(".db"));
    // The catalog itself goes first: if it cannot be moved, its log files have not been touched
    // and still belong to it.
    if (!moveTo(path, target)) return {};
    // A log left behind would be replayed into the fresh catalog.
    for (const QLatin1String suffix :
         {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        if (isPresent(path + suffix) && !moveTo(path + suffix, target + suffix))
            QFile::remove(path + suffix);
    // The log files take the new name with their own ending, as "x.db-wal" beside "x.db", because
    // SQLite looks for them by that name. Changes still waiting in the log thus stay with the
    // catalog set aside.
    return target;
}
} // namespace

// The order of the steps matters. Dead links go first, as SQLite can open nothing through them.
// The version is looked at before openFile, which may write to the catalog and migrate it. Damage
// is looked for only after a failed opening, so an ordinary start does not pay for the check.
Status CatalogStore::open(const QString& folder)
{
    // Cleared at the start so that a second call does not report what an earlier one moved.
    m_path.clear();
    m_setAside.clear();
    m_setAsideNewer = 0;
    m_setAsideBrokenLink = false;
    m_setAsideLinks.clear();
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Cannot create %1.").arg(folder));
    const QString path = folder + QStringLiteral("/catalog.db");
    m_path = path;
    // What a link that leads nowhere pointed at is not here to keep: the link
    // is kept, and this one starts afresh.
    if (leadsNowhere(path)) {
        m_setAside = setAside(path, QStringLiteral("catalog-broken-link-"));
        if (m_setAside.isEmpty())
            return Status::failure(QStringLiteral("The catalog %1 is a link that leads nowhere "
                                                  "and could not be moved aside.")
                                       .arg(path));
        // Set only once the link has been moved, so the notice never tells of a move that failed.
        // Nothing is left at path now, so newerVersion gives 0 and openFile starts a new catalog
        // there.
        m_setAsideBrokenLink = true;
    }
    if (const Status companions = setAsideBrokenCompanions(path); !companions.ok) return companions;
    // A newer program's catalog is kept for it as it is, and this one starts
    // afresh, as after a version rolled back.
    if (const int newer = newerVersion(path)) {
        // The version becomes part of the name: version 12 gives "catalog-newer-v12-<time>.db". As
        // 0 stands for any other catalog, it skips this branch.
        m_setAside = setAside(path, QStringLiteral("catalog-newer-v%1-").arg(newer));
        if (m_setAside.isEmpty())
            return Status::failure(QStringLiteral("The catalog %1 was written by a newer version "
                                                  "of Brevolinta and could not be moved aside.")
                                       .arg(path));
        m_setAsideNewer = newer;
        return openFile(path);
    }
    const Status opened = openFile(path);
    // A failure without damage is handed back as it is, and the catalog stays in place: a passing
    // cause, such as a lock, must not cost the user their settings and presets.
    if (opened.ok || !isDamaged(path)) return opened;
    m_setAside = setAside(path, QStringLiteral("catalog-damaged-"));
    if (m_setAside.isEmpty())
        return Status::failure(
            QStringLiteral("The catalog %1 is damaged and could not be moved aside.").arg(path));
    // Tried once more only; a failure on the fresh catalog goes to the caller.
    return openFile(path);
}

// SQLite keeps its files beside the file a link to the catalog leads to, so
// those are the ones looked at; a sound catalog stays where it is.
Status CatalogStore::setAsideBrokenCompanions(const QString& path)
{
    const QFileInfo database(sqlite::fullPath(path));
    for (const QLatin1String kind :
         {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")}) {
        const QString companion = sqlite::fileBeside(database.filePath(), kind);
        // Only dead links are moved. A real "-wal" file may hold committed changes not yet folded
        // into the database, and moving it away would lose them.
        if (!leadsNowhere(companion)) continue;
        // For "catalog.db" and "-wal" this gives "catalog-broken-link-<time>.db-wal".
        const QString target = asideName(
            database.absolutePath(), database.completeBaseName() + QStringLiteral("-broken-link-"),
            QLatin1Char('.') + database.suffix() + kind);
        if (!moveTo(companion, target))
            return Status::failure(
                QStringLiteral("%1 beside the catalog is a link that leads nowhere and could not "
                               "be moved aside.")
                    .arg(companion));
        // Recorded link by link, so that the moves already made are still known when a later one
        // fails.
        m_setAsideLinks.append({companion, target});
    }
    return Status::success();
}

QStringList CatalogStore::setAsideLinks() const
{
    QStringList targets;
    for (const auto& link : m_setAsideLinks)
        targets << link.second;
    return targets;
}

// Puts together one sentence for each companion link and at most one about the catalog itself; the
// text is empty when nothing was moved.
QString CatalogStore::setAsideNotice() const
{
    QStringList said;
    for (const auto& [link, target] : m_setAsideLinks)
        said << QStringLiteral("%1 beside the catalog was a link that leads nowhere; it has been "
                               "set aside as %2.")
                    .arg(QFileInfo(link).fileName(), QDir::toNativeSeparators(target));
    const QString aside = QDir::toNativeSeparators(m_setAside);
    // m_setAside is filled in all three cases, so the newer version and the dead link must be
    // asked about before the wording for damage, which would otherwise fit them too. The last
    // branch speaks only when companions alone were moved.
    if (m_setAsideNewer > 0)
        said << QStringLiteral("The catalog %1 was written by a newer version of Brevolinta. It "
                               "is kept as it was, as %2, for that version; Brevolinta started "
                               "with a fresh one.")
                    .arg(QDir::toNativeSeparators(m_path), aside);
    else if (m_setAsideBrokenLink)
        said << QStringLiteral("The catalog %1 was a link that leads nowhere. It has been set "
                               "aside as %2; Brevolinta started with a fresh one.")
                    .arg(QDir::toNativeSeparators(m_path), aside);
    else if (!aside.isEmpty())
        said << QStringLiteral("The catalog was damaged and has been set aside as %1; "
                               "Brevolinta started with a fresh one.")
                    .arg(aside);
    else if (!said.isEmpty())
        said << QStringLiteral("The catalog itself was kept.");
    return said.join(QLatin1Char(' '));
}

Status CatalogStore::openFile(const QString& path)
{
    const Status opened = m_database.open(path, Database::Journal::Wal);
    if (!opened.ok) return opened;
    const auto migrated = migrations::migrate(m_database, schema::catalogMigrations());
    if (!migrated.ok()) {
        // A catalog whose migration failed must not stay open: later calls would run on a schema
        // they do not expect, and open may go on to rename the file.
        m_database.close();
        return migrated.status;
    }
    return Status::success();
}

QString CatalogStore::setting(const QString& key, const QString& fallback)
{
    const auto v = m_database.scalar(
        QStringLiteral("SELECT value FROM application_settings WHERE key = ?"), {key});
    // A query that fails, a key that is absent and a stored NULL all give the fallback, so the
    // caller cannot tell them apart.
    if (!v.ok() || v.value->isNull()) return fallback;
    return v.value->toString();
}

Status CatalogStore::setSetting(const QString& key, const QString& value)
{
    // The key is the row's identity: setting it twice leaves one row with the second value.
    return m_database.exec(
        QStringLiteral("INSERT INTO application_settings (key, value) VALUES (?, ?) ON "
                       "CONFLICT (key) DO UPDATE SET value = excluded.value"),
        {key, sql::text(value)});
}

Result<QList<RecentProject>> CatalogStore::recentProjects()
{
    return readAll<RecentProject>(
        m_database,
        QStringLiteral(
            "SELECT path, project_id, name, last_opened_at, modified_at, photo_count, width_mm, "
            "height_mm, dpi, cover_path, unit FROM recent_projects ORDER BY last_opened_at DESC"),
        [](const QSqlQuery& q) {
            // The column numbers follow the order of the SELECT above; a column added or moved
            // there must be moved here too.
            RecentProject p;
            p.path = q.value(0).toString();
            p.projectId = q.value(1).toString();
            p.name = q.value(2).toString();
            p.lastOpenedAt = fromIso(q.value(3).toString());
            p.modifiedAt = fromIso(q.value(4).toString());
            p.photoCount = q.value(5).toInt();
            p.widthMm = q.value(6).toDouble();
            p.heightMm = q.value(7).toDouble();
            p.dpi = q.value(8).toInt();
            p.coverPath = q.value(9).toString();
            p.unit = q.value(10).toString();
            return p;
        });
}

Status CatalogStore::upsertRecent(const RecentProject& p)
{
    // The path decides which row is meant, so a project opened from another path gets a second
    // entry. On a conflict every other column is overwritten, so the caller must pass a complete
    // entry: an empty coverPath would replace the stored one.
    return m_database.exec(
        QStringLiteral(
            "INSERT INTO recent_projects (path, project_id, name, last_opened_at, modified_at, "
            "photo_count, width_mm, height_mm, dpi, cover_path, unit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?) "
            "ON CONFLICT (path) DO UPDATE SET project_id = excluded.project_id, name = "
            "excluded.name, "
            "last_opened_at = excluded.last_opened_at, modified_at = excluded.modified_at, "
            "photo_count = excluded.photo_count, width_mm = excluded.width_mm, height_mm = "
            "excluded.height_mm, dpi = excluded.dpi, cover_path = excluded.cover_path, unit = "
            "excluded.unit"),
        {p.path, p.projectId, p.name, toIso(p.lastOpenedAt), toIso(p.modifiedAt), p.photoCount,
         p.widthMm, p.heightMm, p.dpi, p.coverPath, p.unit});
}

Status CatalogStore::removeRecent(const QString& path)
{
    // Takes the entry off the list and leaves the project's own file alone. A path not listed
    // matches no row, which SQL does not count as an error.
    return m_database.exec(QStringLiteral("DELETE FROM recent_projects WHERE path = ?"), {path});
}

Result<QList<StoredPreset>> CatalogStore::presets()
{
    return readAll<StoredPreset>(
        m_database,
        QStringLiteral("SELECT id, name, recipe FROM presets ORDER BY name COLLATE NOCASE"),
        [](const QSqlQuery& q) {
            // The values fill the struct in the order of its fields, so the SELECT has to keep
            // that order. The recipe is stored as text and goes back to UTF-8 bytes here.
            return StoredPreset{q.value(0).toString(), q.value(1).toString(),
                                q.value(2).toString().toUtf8()};
        });
}

Result<QString> CatalogStore::savePreset(const QString& name, const QByteArray& recipe)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Result<QString>::failure(QStringLiteral("A preset needs a name."));
    // Saving under an existing name, in any letter case, replaces that preset.
    const auto existing = m_database.scalar(
        QStringLiteral("SELECT id FROM presets WHERE name = ? COLLATE NOCASE"), {trimmed});
    if (!existing.ok()) return Result<QString>::failure(existing.status);
    // With "Warm" stored, saving " warm " trims to "warm", finds that row and reuses its id; the
    // preset is then named "warm". The caller gets the id either way.
    const QString id = existing.value->isNull() ? newId() : existing.value->toString();
    // The update leaves created_at out, so a replaced preset keeps the time it was first made; the
    // time passed here counts for a new row only.
    const Status s =
        m_database.exec(QStringLiteral("INSERT INTO presets (id, name, recipe, created_at) VALUES "
                                       "(?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = "
                                       "excluded.name, recipe = excluded.recipe"),
                        {id, trimmed, sql::text(recipe), toIso(nowUtc())});
    if (!s.ok) return Result<QString>::failure(s);
    return Result<QString>::success(id);
}

Status CatalogStore::deletePreset(const QString& id)
{
    return m_database.exec(QStringLiteral("DELETE FROM presets WHERE id = ?"), {id});
}

Result<QList<StoredTemplate>> CatalogStore::templates()
{
    // Names may repeat, since saveTemplate does not refuse a taken one; created_at then settles
    // their order.
    return readAll<StoredTemplate>(
        m_database,
        QStringLiteral(
            "SELECT id, document FROM templates ORDER BY name COLLATE NOCASE, created_at"),
        [](const QSqlQuery& q) {
            return StoredTemplate{q.value(0).toString(), q.value(1).toString().toUtf8()};
        });
}

Status CatalogStore::saveTemplate(const QString& id, const QString& name, const QString& category,
                                  const QByteArray& document)
{
    // The id is trimmed for this test only and stored as given, while the name is stored trimmed.
    // The document must not be empty, but its contents are not examined.
    if (id.trimmed().isEmpty() || name.trimmed().isEmpty() || document.isEmpty())
        return Status::failure(QStringLiteral("A template needs an id, a name and contents."));
    // Taken once, so that a new row has the same time in both columns. On a conflict only
    // updated_at moves on.
    const QString now = toIso(nowUtc());
    return m_database.exec(
        QStringLiteral("INSERT INTO templates (id, name, category, document, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                       "name = excluded.name, category = excluded.category, document = "
                       "excluded.document, updated_at = excluded.updated_at"),
        {id, name.trimmed(), sql::text(category), sql::text(document), now, now});
}

Status CatalogStore::deleteTemplate(const QString& id)
{
    return m_database.exec(QStringLiteral("DELETE FROM templates WHERE id = ?"), {id});
}

Result<QList<StoredPrintSize>> CatalogStore::printSizes()
{
    return readAll<StoredPrintSize>(
        m_database,
        QStringLiteral(
            "SELECT id, name, width_mm, height_mm FROM print_sizes ORDER BY name COLLATE NOCASE"),
        [](const QSqlQuery& q) {
            return StoredPrintSize{q.value(0).toString(), q.value(1).toString(),
                                   q.value(2).toDouble(), q.value(3).toDouble()};
        });
}

Status CatalogStore::savePrintSize(const StoredPrintSize& size)
{
    // The trimmed name is both compared and stored, so that " A4 " cannot stand beside "A4" as a
    // second size.
    const QString name = size.name.trimmed();
    // Written so that a NaN size fails too.
    if (size.id.trimmed().isEmpty() || name.isEmpty() || !(size.widthMm > 0) ||
        !(size.heightMm > 0))
        return Status::failure(QStringLiteral("A size needs a name and positive dimensions."));
    // Asked separately because the conflict clause below looks at the id alone and would not turn
    // a repeated name into this message.
    const Status free = refuseTakenName(
        m_database,
        QStringLiteral("SELECT id FROM print_sizes WHERE name = ? COLLATE NOCASE AND id <> ?"),
        name, size.id, QStringLiteral("You already have a size named \"%1\"."));
    if (!free.ok) return free;
    return m_database.exec(
        QStringLiteral("INSERT INTO print_sizes (id, name, width_mm, height_mm, created_at) "
                       "VALUES (?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = "
                       "excluded.name, width_mm = excluded.width_mm, height_mm = "
                       "excluded.height_mm"),
        {size.id, name, size.widthMm, size.heightMm, toIso(nowUtc())});
}

Status CatalogStore::deletePrintSize(const QString& id)
{
    return m_database.exec(QStringLiteral("DELETE FROM print_sizes WHERE id = ?"), {id});
}

Result<QList<StoredPrintProfile>> CatalogStore::printProfiles()
{
    return readAll<StoredPrintProfile>(
        m_database,
        QStringLiteral("SELECT id, name, dpi, bleed_mm, safe_mm, gutter_mm, warn_dpi, min_dpi FROM "
                       "print_profiles "
                       "ORDER BY name COLLATE NOCASE"),
        [](const QSqlQuery& q) {
            return StoredPrintProfile{q.value(0).toString(), q.value(1).toString(),
                                      q.value(2).toInt(),    q.value(3).toDouble(),
                                      q.value(4).toDouble(), q.value(5).toDouble(),
                                      q.value(6).toInt(),    q.value(7).toInt()};
        });
}

Status CatalogStore::savePrintProfile(const StoredPrintProfile& p)
{
    const QString name = p.name.trimmed();
    // Only the id and the name are tested. The numbers are stored as they come, so any limits on
    // resolution or margins are the caller's to keep.
    if (p.id.trimmed().isEmpty() || name.isEmpty())
        return Status::failure(QStringLiteral("A profile needs a name."));
    const Status free = refuseTakenName(
        m_database,
        QStringLiteral("SELECT id FROM print_profiles WHERE name = ? COLLATE NOCASE AND id <> ?"),
        name, p.id, QStringLiteral("You already have a profile named \"%1\"."));
    if (!free.ok) return free;
    return m_database.exec(
        QStringLiteral("INSERT INTO print_profiles (id, name, dpi, bleed_mm, safe_mm, gutter_mm, "
                       "warn_dpi, min_dpi, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
                       "CONFLICT (id) DO UPDATE SET name = excluded.name, dpi = excluded.dpi, "
                       "bleed_mm = excluded.bleed_mm, safe_mm = excluded.safe_mm, gutter_mm = "
                       "excluded.gutter_mm, warn_dpi = excluded.warn_dpi, min_dpi = "
                       "excluded.min_dpi"),
        {p.id, name, p.dpi, p.bleedMm, p.safeMm, p.gutterMm, p.warnDpi, p.minDpi, toIso(nowUtc())});
}

Status CatalogStore::deletePrintProfile(const QString& id)
{
    // The id is compared exactly as passed, just as savePrintProfile stores it untrimmed.
    return m_database.exec(QStringLiteral("DELETE FROM print_profiles WHERE id = ?"), {id});
}

} // namespace brevo
