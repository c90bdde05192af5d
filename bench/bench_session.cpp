// Times opening a generated 10,000-photo project against a bare SQLite read of
// the same rows, saving one edit in projects of 100 and 10,000 photographs,
// and opening a project beside a large sparse journal against opening it alone.
#include "projectsession.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

using namespace brevo;

namespace
{

constexpr int kOpenRuns = 7;
constexpr int kSaveRuns = 30;

// Capture facts for all, marks and a tag for most, a recipe with history for a third.
QString generate(const QString& folder, int photos)
{
    // The count in the name keeps the two projects apart in the one folder they share.
    const QString path = folder + QStringLiteral("/bench-%1.brevobook").arg(photos);
    auto made = ProjectSession::create(path, QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) return QString();
    // s refers into made, so the session lives until generate returns and is freed before main
    // opens the same file for timing.
    ProjectSession& s = **made.value;
    const QDateTime time(QDate(2024, 7, 1), QTime(12, 0), QTimeZone::utc());
    QList<PhotoAsset> list;
    list.reserve(photos);
    for (int i = 0; i < photos; ++i) {
        PhotoAsset a;
        // Nothing is written at these paths; the photographs exist only as rows of the project.
        a.sourcePath = QStringLiteral("/photos/2024/IMG_%1.CR3").arg(i, 5, 10, QLatin1Char('0'));
        a.fileName = QStringLiteral("IMG_%1.CR3").arg(i, 5, 10, QLatin1Char('0'));
        a.format = QStringLiteral("cr3");
        a.kind = PhotoKind::Raw;
        // Size and times differ by photograph: number 5 has 30,000,005 bytes and a time of
        // 12:00:05.
        a.fileSize = 30'000'000 + i;
        a.fileMtime = time.addSecs(i);
        a.width = 6000;
        a.height = 4000;
        a.importedAt = time;
        a.hasMetadata = true;
        // Filled by position, in the order the metadata columns have in bareRead's long query:
        // make, model, lens, ISO, shutter, aperture, focal length, capture time, orientation. A
        // field moved in the struct would shift the values.
        a.metadata = {QStringLiteral("Canon"),
                      QStringLiteral("EOS R5"),
                      QStringLiteral("RF 24-70mm"),
                      400,
                      1.0 / 250,
                      2.8,
                      50,
                      time.addSecs(i),
                      1};
        // Three photographs in four get marks. Number 7 has 7 % 6 = 1 star and the tags "trip" and
        // "day 7"; number 8 is skipped. At 10,000 photographs that makes 15,000 tags.
        if (i % 4 != 0) {
            a.marks.stars = i % 6;
            a.marks.tags = {QStringLiteral("trip"), QStringLiteral("day %1").arg(i % 9)};
        }
        // Numbers 0, 3, 6 and so on: 3,334 recipes and 6,668 history steps at 10,000 photographs.
        // The last step holds the same recipe as the photograph itself.
        if (i % 3 == 0) {
            a.recipe = QByteArray("{\"exposure\":0.35,\"contrast\":12,\"v\":1}");
            a.history = {
                {QStringLiteral("Exposure"), QByteArray("{\"exposure\":0.35,\"v\":1}"), time},
                {QStringLiteral("Contrast"), a.recipe, time}};
        }
        list.append(a);
    }
    s.addAssets(list);
    const QString bin = s.createBin(QStringLiteral("Picks"));
    // Every tenth photograph goes into the bin, 10 or 1,000 of them. The ids are read back from
    // the session, as nothing here sets them in list.
    QSet<QString> picked;
    for (int i = 0; i < photos; i += 10)
        picked.insert(s.assets().at(i).id);
    s.addToBin(bin, picked);
    s.ensureAlbum();
    return s.save().ok ? path : QString();
}

// Steps through every row and reads every column, building nothing.
bool readRows(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc;
    // volatile keeps the sum, and so the reading of each length, from being optimised away.
    volatile size_t bytes = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            // Asked before the length, because sqlite3_column_bytes then gives the size of the
            // text form. Numbers are turned into text by this call, which the bare read pays for
            // as well.
            sqlite3_column_text(stmt, c);
            bytes = bytes + size_t(sqlite3_column_bytes(stmt, c));
        }
    }
    sqlite3_finalize(stmt);
    // The loop ends on an error as well as after the last row; only SQLITE_DONE means that all
    // rows were read.
    return rc == SQLITE_DONE;
}

// The rows that opening a project reads, as the project file asks for them.
bool bareRead(const QString& path)
{
    // A new connection on each call, so opening the file and reading its schema fall inside the
    // timed part.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    // These queries must stay in step with what opening a project reads, or the ratio compares
    // different work. After one fails, the rest are skipped and the whole read counts as failed.
    for (const char* sql : {
             "SELECT id, name, created_at, modified_at FROM projects LIMIT 1",
             "SELECT key, value FROM project_settings",
             "SELECT asset_id, tag FROM photo_tags ORDER BY asset_id, tag",
             "SELECT asset_id, recipe FROM photo_edits",
             "SELECT asset_id, label, recipe, created_at FROM photo_history ORDER BY asset_id, "
             "position",
             "SELECT a.id, a.source_path, a.relative_path, a.storage_mode, a.file_name, a.format, "
             "a.kind, a.file_size, a.file_mtime, a.width, a.height, a.imported_at, a.sort_index, "
             "m.asset_id IS NOT NULL, m.camera_make, m.camera_model, m.lens, m.iso, "
             "m.shutter_seconds, m.aperture, m.focal_length_mm, m.captured_at, m.orientation, "
             "r.stars, r.color_label, r.flag, r.rotation FROM photo_assets a LEFT JOIN "
             "photo_metadata m ON m.asset_id = a.id LEFT JOIN photo_ratings r ON r.asset_id = a.id "
             "ORDER BY a.sort_index, a.id",
             "SELECT id, name FROM bins ORDER BY sort_index, name",
             "SELECT bin_id, asset_id FROM bin_items",
             "SELECT id, name, page_width_mm, page_height_mm, dpi, spread, bleed_mm, safe_mm, "
             "gutter_mm, kind, slides FROM albums ORDER BY sort_index, rowid",
             "SELECT id, document FROM album_spreads ORDER BY album_id, position",
             "SELECT * FROM export_history ORDER BY created_at DESC, rowid DESC",
         })
        ok = ok && readRows(db, sql);
    sqlite3_close(db);
    return ok;
}

// The median time of saving one changed rating.
double saveOneEditMs(const QString& path)
{
    auto opened = ProjectSession::open(path);
    if (!opened.ok()) return -1;
    ProjectSession& s = **opened.value;
    const QString id = s.assets().at(s.assets().size() / 2).id;
    // The stars run 1 to 5 and start again, so each run sets another value than the run before and
    // the save has a change to write.
    return medianMs(
        kSaveRuns, [&](int i) { s.setStars({id}, 1 + i % 5); }, [&] { return s.save().ok; });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString small = generate(dir.path(), 100);
    const QString large = generate(dir.path(), 10'000);
    if (small.isEmpty() || large.isEmpty()) {
        std::fprintf(stderr, "Could not generate the projects.\n");
        return 1;
    }

    // The session is freed outside the timed part: closing is not opening.
    double open = std::numeric_limits<double>::max();
    for (int i = 0; i < kOpenRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto opened = ProjectSession::open(large);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!opened.ok()) return 1;
        open = std::min(open, ms);
    }
    const double bare = bestMs(kOpenRuns, [&]() { return bareRead(large); });
    std::printf("open 10,000 photos: %.1f ms; bare SQLite read of the same rows: %.1f ms; "
                "ratio %.2f (goal at most 2)\n",
                open, bare, open / bare);

    const double save100 = saveOneEditMs(small);
    const double save10k = saveOneEditMs(large);
    std::printf("save one edit: %.2f ms at 100 photos, %.2f ms at 10,000 photos; ratio %.2f "
                "(goal about 1)\n",
                save100, save10k, save10k / save100);
    // What a journal would make of the file is looked at, never copied: a
    // sparse journal of 2 GB of zeros beside the project costs its open nothing.
    const auto openSmall = [&]() { return ProjectSession::open(small).ok(); };
    const double plain = bestMs(kOpenRuns, openSmall);
    // SQLite looks for a rollback journal under the database's name with "-journal" added. The
    // plain figure is taken before this file exists.
    const QString journal = small + QStringLiteral("-journal");
    {
        QFile sparse(journal);
        // resize sets the length without writing data. The qint64 is needed because 2 << 30 is
        // 2,147,483,648, one more than a 32-bit int holds. The block around it closes the file
        // before the project is opened.
        if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(2) << 30)) return 1;
    }
    const double beside = bestMs(kOpenRuns, openSmall);
    // Looked at after the timed runs and before the removal: had the journal gone or changed size
    // meanwhile, some runs may not have been beside it, and the printed line says so.
    const bool kept = QFileInfo(journal).size() == qint64(2) << 30;
    QFile::remove(journal);
    std::printf("open 100 photos beside a 2 GB sparse journal: %.1f ms; without: %.1f ms; ratio "
                "%.2f (goal about 1)%s\n",
                beside, plain, beside / plain, kept ? "" : "; the journal went meanwhile");

    return open < 0 || bare < 0 || save100 < 0 || save10k < 0 || plain < 0 || beside < 0 ? 1 : 0;
}
