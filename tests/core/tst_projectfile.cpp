/*
 * Runs ProjectFile against real project files on disk and checks what it stores, what it reads
 * back and what it leaves in the folders around it. The builder functions make photographs,
 * albums, spreads and export records with known values. The tests write them through the insert,
 * replace and upsert methods, then compare the read methods' results or query single columns with
 * SQL. The copy tests drive cloneTo() to new, occupied, blocked and identical targets, and the
 * last ones open truncated files. Each test creates its own project in a numbered folder, so tests
 * share the temporary directory but no project data.
 */
#include "filesizelimit.h"
#include "projectfile.h"
#include "skips.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>
#include <QVariant>

#include <memory>

#include <unistd.h>

using namespace brevo;

namespace
{
// The day and the milliseconds vary while the rest stays fixed, so at(3, 3) is
// 2024-05-03T10:20:30.003Z. Non-zero milliseconds expose a time that is cut to whole seconds, and
// UTC keeps the result independent of the machine's time zone.
QDateTime at(int day, int ms)
{
    return QDateTime(QDate(2024, 5, day), QTime(10, 20, 30, ms), QTimeZone::utc());
}

// The plain photograph most tests start from. It sets no metadata, marks, recipe or history, so
// inserting it fills photo_assets and none of the tables that hang off it. Two photographs in one
// project need different source paths, because the table has a UNIQUE constraint on them.
PhotoAsset photo(const QString& id, const QString& sourcePath, int sortIndex)
{
    PhotoAsset a;
    a.id = id;
    a.sourcePath = sourcePath;
    a.fileName = QFileInfo(sourcePath).fileName();
    a.format = QStringLiteral("jpg");
    // Larger than 32 bits can hold, so a size narrowed on its way to or from the database fails
    // the comparison.
    a.fileSize = 5'000'000'000LL;
    a.fileMtime = at(1, 1);
    a.width = 6000;
    a.height = 4000;
    a.importedAt = at(2, 2);
    a.sortIndex = sortIndex;
    return a;
}

// A photograph with every member set.
PhotoAsset fullPhoto()
{
    PhotoAsset a =
        photo(QStringLiteral("p-full"), QStringLiteral("/photos/Trip.assets/IMG_1.CR2"), 0);
    a.relativePath = QStringLiteral("Trip.assets/IMG_1.CR2");
    a.storageMode = StorageMode::Managed;
    a.kind = PhotoKind::Raw;
    // Replaces the "jpg" that photo() put in.
    a.format = QStringLiteral("cr2");
    a.hasMetadata = true;
    // Filled by position, so these values must follow the order in which the metadata members are
    // declared. The capture time is at(3, 3) and the orientation is the final 6.
    a.metadata = {QStringLiteral("Canon"),
                  QStringLiteral("EOS R5"),
                  QStringLiteral("RF 24-70mm"),
                  400,
                  1.0 / 250,
                  2.8,
                  50,
                  at(3, 3),
                  6};
    // Also filled by position. The tags are listed in sorted order because readAssets() returns
    // them sorted; "sun" before "beach" would make the round trip fail although nothing was lost.
    a.marks = {
        4, QStringLiteral("green"), -1, 270, {QStringLiteral("beach"), QStringLiteral("sun")}};
    a.recipe = QByteArray("{\"exposure\":0.5,\"v\":1}");
    // Three steps with times one millisecond apart. The middle one has an empty recipe, which must
    // come back as an empty entry in its place and not be dropped.
    for (int i = 0; i < 3; ++i)
        a.history.append({QStringLiteral("Step %1").arg(i),
                          i == 1 ? QByteArray() : QByteArray("{\"v\":1}"), at(4, i)});
    return a;
}

// The width has a fraction so that rounding to whole millimetres shows. A carousel gets 5 slides
// and other kinds get 1, so a slide count that was fixed on reading would be wrong for one of
// them.
Album document(const QString& id, const QString& name, const QString& kind)
{
    Album a;
    a.id = id;
    a.name = name;
    a.kind = kind;
    a.pageWidthMm = 210.5;
    a.slides = kind == QLatin1String("carousel") ? 5 : 1;
    return a;
}

// Builds one picture layer and one text layer whose ids come from the spread's id: "s1" gives
// "s1-frame" and "s1-text", so layers of different spreads never share an id as long as the spread
// ids differ. Tests that need a page but no photograph pass an empty assetId.
AlbumSpread spreadWithPhoto(const QString& id, const QString& assetId)
{
    AlbumSpread s;
    s.id = id;
    s.background = QStringLiteral("#101010");
    AlbumLayer frame;
    frame.id = id + QStringLiteral("-frame");
    frame.rect = QRectF(10, 20, 100, 80);
    frame.asset = assetId;
    AlbumLayer text;
    text.id = id + QStringLiteral("-text");
    text.kind = AlbumLayer::Text;
    text.text = QStringLiteral("Summer");
    text.rect = QRectF(5, 5, 60, 12);
    s.layers = {frame, text};
    return s;
}

// The caller picks the time because readExports() sorts by it. The file size of 123456789012 and
// the duration of 4000000000 both exceed a signed 32-bit integer, so narrowing either one is
// noticed.
ExportRecord exportRecord(const QString& id, const QDateTime& when)
{
    ExportRecord r;
    r.id = id;
    r.createdAt = when;
    r.documentId = QStringLiteral("a1");
    r.documentName = QStringLiteral("Album");
    r.kind = QStringLiteral("album");
    r.format = QStringLiteral("pdf");
    r.folder = QStringLiteral("/out");
    r.files = {{QStringLiteral("a.pdf"), QStringLiteral("/out/a.pdf"), 123456789012LL, 3000, 2000}};
    r.pixelWidth = 3000;
    r.pixelHeight = 2000;
    r.dpi = 300;
    r.includeBleed = true;
    r.items = 12;
    r.warnings = 1;
    r.preflight = QStringLiteral("[{\"rule\":\"dpi\"}]");
    r.reportPath = QStringLiteral("/out/report.txt");
    r.status = QStringLiteral("ok");
    r.durationMs = 4'000'000'000LL;
    return r;
}

// A failed query gives -1, which no count(*) can return, so a mistake in the SQL fails the
// comparison and is not taken for an empty table.
int count(ProjectFile& pf, const QString& sql)
{
    const auto r = pf.database().scalar(sql);
    return r.ok() ? r.value->toInt() : -1;
}

// The marker text keeps a failed query apart from an empty result. NULL and empty text are not
// told apart here, so queries that care about the difference use IS NULL, coalesce or a
// concatenation, which turns NULL as a whole when one part is NULL.
QString text(ProjectFile& pf, const QString& sql, const QList<QVariant>& values = {})
{
    const auto r = pf.database().scalar(sql, values);
    return r.ok() ? r.value->toString() : QStringLiteral("<failed>");
}

// Everything below folder, as paths relative to it.
QStringList tree(const QString& folder)
{
    QStringList entries;
    // Hidden entries are included so that a leftover temporary file whose name starts with a dot
    // is listed too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, and the lists are compared element by element before and
    // after a copy.
    entries.sort();
    return entries;
}

// Looks directly in the folder and not below it. A folder that does not exist also gives an empty
// list, so an empty result alone does not prove that the folder was created.
QStringList tempFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}
} // namespace

// Qt Test runs the private slots one after another on a single object. A slot ending in _data
// supplies the rows for the slot of the same name, which then runs once per row. The temporary
// directory lives as long as the object and is deleted with it.
class ProjectFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the projects made so far and is never reset, so each test and each data row gets a
    // fresh folder. It also numbers the folder link in copyRefusesTheOpenFile().
    int m_serial = 0;

    // Only builds the path; neither the file nor its folder is created.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A new project in a folder of its own.
    std::unique_ptr<ProjectFile> project(const QString& name = QStringLiteral("Trip"))
    {
        // The first project becomes p1/Trip.brevobook, the next p2/Trip.brevobook. The numbered
        // folder does not exist yet, so this relies on create() making it.
        const QString file = path(QStringLiteral("p%1/%2.brevobook").arg(++m_serial).arg(name));
        auto r = ProjectFile::create(file, name, AlbumSpec{});
        // QVERIFY returns from the function without a value and so cannot be used in one that
        // returns a pointer. qFatal ends the whole run instead, since no test can go on without
        // its project.
        if (!r.ok()) qFatal("cannot create %s: %s", qPrintable(file), qPrintable(r.status.message));
        // Moves the unique pointer out of the result, so the caller becomes the sole owner and the
        // file is closed when that pointer goes.
        return std::move(*r.value);
    }

    // The status returned by fn decides the outcome: a failure makes the transaction fail as well,
    // which copyFailures() uses on purpose.
    static Status inTransaction(ProjectFile& pf, const std::function<Status()>& fn)
    {
        return pf.database().transaction(fn);
    }

  private slots:
    // Writes one of everything in a single transaction and expects equal objects back, including
    // the order of the lists.
    void roundTrip()
    {
        auto pf = project();
        PhotoAsset full = fullPhoto();
        PhotoAsset plain = photo(QStringLiteral("p-plain"), QStringLiteral("/photos/b.jpg"), 1);
        // Has metadata but no capture time. It must come back with an invalid date and not with
        // some default one.
        PhotoAsset noCapture = photo(QStringLiteral("p-nocap"), QStringLiteral("/photos/c.jpg"), 2);
        noCapture.hasMetadata = true;
        noCapture.metadata.cameraMake = QStringLiteral("Fujifilm");
        const QList<PhotoAsset> assets{full, plain, noCapture};

        Bin favourites{QStringLiteral("b1"), QStringLiteral("Favourites"), {full.id, plain.id}};
        Bin empty{QStringLiteral("b2"), QStringLiteral("Empty"), {}};

        Album album =
            document(QStringLiteral("a1"), QStringLiteral("Album"), QStringLiteral("album"));
        album.spreads = {spreadWithPhoto(QStringLiteral("s1"), full.id),
                         spreadWithPhoto(QStringLiteral("s2"), plain.id)};
        // An album without an id is left out by replaceAlbums() without an error, so its spread
        // "s9" is not stored either.
        Album unnamed = document(QString(), QStringLiteral("Skipped"), QStringLiteral("collage"));
        unnamed.spreads = {spreadWithPhoto(QStringLiteral("s9"), full.id)};
        Album carousel =
            document(QStringLiteral("c1"), QStringLiteral("Carousel"), QStringLiteral("carousel"));
        carousel.spreads = {spreadWithPhoto(QStringLiteral("s3"), plain.id)};

        const ExportRecord older = exportRecord(QStringLiteral("e1"), at(5, 1));
        ExportRecord newer = exportRecord(QStringLiteral("e2"), at(6, 1));
        newer.files.clear();
        newer.status = QStringLiteral("failed");
        newer.message = QStringLiteral("Disk full");

        const Status s = inTransaction(*pf, [&]() {
            // All five calls run, in this order, before the loop looks at the first status. The
            // photographs must go in before the bins, because replaceBins() drops members that
            // have no row in photo_assets. The first failure is returned and fails the
            // transaction.
            for (const Status& st : {pf->insertAssets(assets), pf->replaceBins({favourites, empty}),
                                     pf->replaceAlbums({album, unnamed, carousel}),
                                     pf->insertExport(older), pf->insertExport(newer)})
                if (!st.ok) return st;
            return Status::success();
        });
        QVERIFY2(s.ok, qPrintable(s.message));

        const auto readAssets = pf->readAssets();
        QVERIFY2(readAssets.ok(), qPrintable(readAssets.status.message));
        QCOMPARE(*readAssets.value, assets);
        QVERIFY(!readAssets.value->at(2).metadata.capturedAt.isValid());
        QCOMPARE(*pf->readBins().value, (QList<Bin>{favourites, empty}));
        QCOMPARE(*pf->readAlbums().value, (QList<Album>{album, carousel}));
        QCOMPARE(*pf->readAlbum().value, album);
        // The skipped album stood between the two stored ones but uses up no position: the result
        // is 0 and 1, not 0 and 2.
        QCOMPARE(text(*pf, QStringLiteral("SELECT group_concat(sort_index) FROM albums")),
                 QStringLiteral("0,1"));
        // Newest first, so the record of day 6 precedes that of day 5 although it was inserted
        // later.
        QCOMPARE(*pf->readExports().value, (QList<ExportRecord>{newer, older}));
        // A record without files is stored as an empty JSON array, not as NULL or empty text.
        QCOMPARE(text(*pf, QStringLiteral("SELECT files FROM export_history WHERE id = 'e2'")),
                 QStringLiteral("[]"));
    }

    // Stores rows in an order that differs from the expected one, partly through plain SQL, so
    // that the results can only come from the sorting done by the read methods.
    void readOrders()
    {
        auto pf = project();
        Database& db = pf->database();
        const QString pid = *pf->projectId().value;
        // "b" and "a" share sort index 3 and "b" is inserted first, yet "a" must be read first.
        // "z" has index 1 and leads, which gives z, a, b.
        PhotoAsset b = photo(QStringLiteral("b"), QStringLiteral("/x/b.jpg"), 3);
        PhotoAsset a = photo(QStringLiteral("a"), QStringLiteral("/x/a.jpg"), 3);
        PhotoAsset first = photo(QStringLiteral("z"), QStringLiteral("/x/z.jpg"), 1);
        QVERIFY(pf->insertAssets({b, a, first}).ok);
        // Tags sort by character code and not by language rules, so the capital "C" comes before
        // "a" and "b".
        for (const char* tag : {"b", "a", "C"})
            QVERIFY(db.exec(QStringLiteral("INSERT INTO photo_tags VALUES ('a', ?)"),
                            {QString::fromLatin1(tag)})
                        .ok);
        // This photograph has a history step but no row in photo_edits. Reading must still deliver
        // the step, with an empty recipe.
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO photo_history VALUES ('a', 0, 'Step', '', 'x')"))
                .ok);
        // Both bins have position 0, so the tie has to be settled by something other than the
        // order of insertion: "alpha" is added second and read first.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO bins VALUES ('k2', ?, 'beta', 0)"), {pid}).ok);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO bins VALUES ('k1', ?, 'alpha', 0)"), {pid}).ok);
        // Plain SQL gives the main album sort index 1 and the collage below index 0. readAlbums()
        // therefore lists the collage first, while readAlbum() must still return "m", because it
        // chooses by kind and not by position.
        QVERIFY(
            db.exec(
                  QStringLiteral(
                      "INSERT INTO albums (id, project_id, name, page_width_mm, page_height_mm, "
                      "dpi, spread, bleed_mm, safe_mm, gutter_mm, sort_index, kind) VALUES (?, ?, "
                      "?, 100, 100, 300, 1, 0, 0, 0, ?, ?)"),
                  {"m", pid, "Main", 1, "album"})
                .ok);
        QVERIFY(
            db.exec(
                  QStringLiteral(
                      "INSERT INTO albums (id, project_id, name, page_width_mm, page_height_mm, "
                      "dpi, spread, bleed_mm, safe_mm, gutter_mm, sort_index, kind) VALUES (?, ?, "
                      "?, 100, 100, 300, 0, 0, 0, 0, ?, ?)"),
                  {"c", pid, "Collage", 0, "collage"})
                .ok);

        const QList<PhotoAsset> assets = *pf->readAssets().value;
        QCOMPARE(assets.size(), 3);
        QCOMPARE(assets.at(0).id, QStringLiteral("z"));
        QCOMPARE(assets.at(1).id, QStringLiteral("a"));
        QCOMPARE(assets.at(2).id, QStringLiteral("b"));
        QCOMPARE(assets.at(1).marks.tags, (QStringList{"C", "a", "b"}));
        QCOMPARE(assets.at(1).history.size(), 1);
        QVERIFY(assets.at(1).recipe.isEmpty());

        const QList<Bin> bins = *pf->readBins().value;
        QCOMPARE(bins.at(0).name, QStringLiteral("alpha"));
        QCOMPARE(bins.at(1).name, QStringLiteral("beta"));

        const QList<Album> albums = *pf->readAlbums().value;
        QCOMPARE(albums.size(), 2);
        QCOMPARE(albums.at(0).kind, QStringLiteral("collage"));
        QCOMPARE(pf->readAlbum().value->id, QStringLiteral("m"));
    }

    // A new project has no rows in these tables. The lists come back empty, and readAlbum()
    // succeeds with a default album. Its empty id sets it apart from stored albums, since
    // replaceAlbums() never writes one without an id.
    void emptyProjectReads()
    {
        auto pf = project();
        QVERIFY(pf->readAssets().value->isEmpty());
        QVERIFY(pf->readBins().value->isEmpty());
        QVERIFY(pf->readAlbums().value->isEmpty());
        QVERIFY(pf->readExports().value->isEmpty());
        const Album fallback = *pf->readAlbum().value;
        QVERIFY(fallback.id.isEmpty());
        QCOMPARE(fallback.name, QStringLiteral("Album"));
        QCOMPARE(fallback.pageWidthMm, 254.0);
        QCOMPARE(fallback.dpi, 300);
        QCOMPARE(fallback.gutterMm, 10.0);
        QCOMPARE(fallback.kind, QStringLiteral("album"));
    }

    // Puts texts into the files column that insertExport() would not write, and expects the
    // records to stay readable.
    void exportHistoryTexts()
    {
        auto pf = project();
        const QString pid = *pf->projectId().value;
        // The three rows share one created_at text, so the time cannot order them. They come back
        // as bare, junk, empty, the reverse of their insertion, which is neither ascending nor
        // descending order of the ids.
        const QString insert = QStringLiteral(
            "INSERT INTO export_history (id, project_id, created_at, document_name, "
            "kind, format, files, status) VALUES (?, ?, 'same', 'd', 'k', 'f', ?, 'ok')");
        QVERIFY(pf->database().exec(insert, {"empty", pid, "[]"}).ok);
        QVERIFY(pf->database().exec(insert, {"junk", pid, "not json"}).ok);
        QVERIFY(pf->database().exec(insert, {"bare", pid, "[7]"}).ok);
        const QList<ExportRecord> records = *pf->readExports().value;
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).id, QStringLiteral("bare"));
        // The 7 in "[7]" is not an object, but the entry still counts and becomes one default
        // ExportFile. Text that is not JSON at all gives an empty list, as "[]" does.
        QCOMPARE(records.at(0).files, (QList<ExportFile>{ExportFile{}}));
        QCOMPARE(records.at(1).id, QStringLiteral("junk"));
        QVERIFY(records.at(1).files.isEmpty());
        QVERIFY(records.at(2).files.isEmpty());
    }

    // One unreadable page makes the whole read fail with no partial list. readAlbum() fails too,
    // although the damaged page belongs to the collage and not to the album it would return.
    void damagedPageFailsRead()
    {
        auto pf = project();
        Album good = document(QStringLiteral("g"), QStringLiteral("Good"), QStringLiteral("album"));
        good.spreads = {spreadWithPhoto(QStringLiteral("s1"), QString())};
        Album bad =
            document(QStringLiteral("b"), QStringLiteral("Honeymoon"), QStringLiteral("collage"));
        bad.spreads = {spreadWithPhoto(QStringLiteral("s2"), QString())};
        QVERIFY(pf->replaceAlbums({good, bad}).ok);
        // The replacement is well-formed JSON, so it is refused for its content and not for a
        // syntax error.
        QVERIFY(pf->database()
                    .exec(QStringLiteral("UPDATE album_spreads SET document = ? WHERE id = 's2'"),
                          {QStringLiteral("{\"v\":2,\"layers\":[]}")})
                    .ok);
        const QString file = pf->path();
        // Taken after the damage is done and compared at the end, to prove that failed reads do
        // not rewrite the file.
        const QByteArray before = test::readFile(file);
        const QString message = QStringLiteral(
            "A page of \"Honeymoon\" was written by a newer version of Brevolinta or is damaged.");
        const auto all = pf->readAlbums();
        QCOMPARE(all.status.message, message);
        QVERIFY(!all.value);
        QCOMPARE(pf->readAlbum().status.message, message);
        QCOMPARE(test::readFile(file), before);
    }

    void duplicateSourcePathNamesTheFile()
    {
        auto pf = project();
        const PhotoAsset first = photo(QStringLiteral("1"), QStringLiteral("/x/same.jpg"), 0);
        PhotoAsset second = photo(QStringLiteral("2"), QStringLiteral("/x/same.jpg"), 1);
        // The file name is made to differ from the end of the source path, so the check on the
        // message shows that insertAssets() reports fileName and not the path.
        second.fileName = QStringLiteral("second.jpg");
        const Status s = pf->insertAssets({first, second});
        QVERIFY(!s.ok);
        QVERIFY2(s.message.contains(QStringLiteral("UNIQUE constraint failed")),
                 qPrintable(s.message));
        QVERIFY2(s.message.endsWith(QStringLiteral(" (second.jpg)")), qPrintable(s.message));
        // Nothing of the failing call is undone here; the caller's transaction does that.
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM photo_assets")), 1);
    }

    // insertAssets() writes rows to the side tables only for photographs that have something to
    // put there. The bare photograph must leave no trace in them.
    void insertWritesOnlyWhatIsSet()
    {
        auto pf = project();
        PhotoAsset bare = photo(QStringLiteral("1"), QStringLiteral("/x/1.jpg"), 0);
        PhotoAsset tagged = photo(QStringLiteral("2"), QStringLiteral("/x/2.jpg"), 1);
        // The same tag twice must be stored once and must not break the insert.
        tagged.marks.tags = {QStringLiteral("sea"), QStringLiteral("sea")};
        QVERIFY(pf->insertAssets({bare, tagged}).ok);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM photo_metadata")), 0);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM photo_edits")), 0);
        // Tags alone are enough for a row in photo_ratings. "2000" is id 2, 0 stars, an empty
        // colour label, flag 0 and rotation 0. A NULL label would make the whole text NULL, so
        // this also shows that the label is stored as empty text.
        QCOMPARE(
            text(*pf,
                 QStringLiteral(
                     "SELECT group_concat(asset_id || stars || color_label || flag || rotation) "
                     "FROM photo_ratings")),
            QStringLiteral("2000"));
        QCOMPARE(text(*pf, QStringLiteral("SELECT group_concat(asset_id || tag) FROM photo_tags")),
                 QStringLiteral("2sea"));
        // An empty relative path is stored as NULL, unlike the other unset texts, and IS NULL
        // answers 1 for it.
        QVERIFY(text(*pf, QStringLiteral(
                              "SELECT relative_path IS NULL FROM photo_assets WHERE id = '1'")) ==
                "1");
        // Empty lists are valid input and count as success.
        QVERIFY(pf->insertAssets({}).ok);
        QVERIFY(pf->removeAssets({}).ok);
    }

    // A relinked file without an extension has no format; the row must still be written.
    void unsetTextsAreStoredEmpty()
    {
        auto pf = project();
        PhotoAsset a = photo(QStringLiteral("1"), QStringLiteral("/x/IMG_0001"), 0);
        // Qt binds a null QString as SQL NULL, so the value has to be turned into empty text
        // before it is written.
        a.format = QString();
        const Status s = pf->insertAssets({a});
        QVERIFY2(s.ok, qPrintable(s.message));
        // The brackets make the two cases visible: empty text gives "[]", while NULL would make
        // the whole expression NULL.
        QCOMPARE(text(*pf, QStringLiteral("SELECT '[' || format || ']' FROM photo_assets")),
                 QStringLiteral("[]"));
    }

    // Orientations run from 1 to 8. The values just outside, 0 and 9, are stored as 1, while 8 and
    // 3 are kept as they are.
    void metadataNormalised_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("captured");
        QTest::addColumn<QString>("stored");
        QTest::newRow("orientation 0") << 0 << true << "1|2024-05-03T10:20:30.003Z";
        QTest::newRow("orientation 9") << 9 << true << "1|2024-05-03T10:20:30.003Z";
        QTest::newRow("orientation 8") << 8 << true << "8|2024-05-03T10:20:30.003Z";
        QTest::newRow("no capture time") << 3 << false << "3|null";
    }
    void metadataNormalised()
    {
        QFETCH(int, orientation);
        QFETCH(bool, captured);
        QFETCH(QString, stored);
        auto pf = project();
        PhotoAsset a = photo(QStringLiteral("1"), QStringLiteral("/x/1.jpg"), 0);
        QVERIFY(pf->insertAssets({a}).ok);
        // The photograph was inserted without metadata, and hasMetadata is still not set.
        // upsertMetadata() writes the row regardless, so choosing which photographs to pass is up
        // to the caller.
        a.metadata.orientation = orientation;
        a.metadata.capturedAt = captured ? at(3, 3) : QDateTime();
        QVERIFY(pf->upsertMetadata({a}).ok);
        // Without coalesce a missing capture time would turn the whole text NULL and hide the
        // orientation.
        QCOMPARE(text(*pf, QStringLiteral("SELECT orientation || '|' || coalesce(captured_at, "
                                          "'null') FROM photo_metadata")),
                 stored);
        // The camera make was never set, and it must be stored as empty text and not as NULL.
        QCOMPARE(text(*pf, QStringLiteral("SELECT camera_make IS NOT NULL FROM photo_metadata")),
                 QStringLiteral("1"));
    }

    void marksAndEditsAreReplaced()
    {
        auto pf = project();
        PhotoAsset a = fullPhoto();
        a.marks.tags = {QStringLiteral("b"), QStringLiteral("c")};
        QVERIFY(pf->insertAssets({a}).ok);

        // The stored tags are b and c. Passing a and b must add a, drop c and keep b without a
        // clash, so the new list replaces the old one and is not merged with it.
        a.marks.tags = {QStringLiteral("a"), QStringLiteral("b")};
        a.marks.colorLabel = QString();
        QVERIFY(pf->upsertMarks({a}).ok);
        QCOMPARE(
            text(*pf,
                 QStringLiteral(
                     "SELECT group_concat(tag) FROM (SELECT tag FROM photo_tags ORDER BY tag)")),
            QStringLiteral("a,b"));
        QCOMPARE(text(*pf, QStringLiteral("SELECT color_label FROM photo_ratings")), QString(""));

        // An empty recipe removes the row from photo_edits, but the history is kept apart from it:
        // the steps at positions 0, 1 and 2 must remain.
        a.recipe.clear();
        QVERIFY(pf->upsertEdits({a}).ok);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM photo_edits")), 0);
        QCOMPARE(text(*pf, QStringLiteral("SELECT group_concat(position) FROM photo_history")),
                 QStringLiteral("0,1,2"));

        // Two of three steps are left and move to positions 0 and 1. Overwriting by position alone
        // would leave the old row at position 2 behind, and the comparison would then find three
        // steps.
        a.history.removeFirst();
        a.recipe = QByteArray("{\"v\":1}");
        QVERIFY(pf->upsertEdits({a}).ok);
        QCOMPARE(pf->readAssets().value->first().history, a.history);
        QCOMPARE(pf->readAssets().value->first().recipe, a.recipe);
        QVERIFY(pf->upsertMarks({}).ok);
        QVERIFY(pf->upsertEdits({}).ok);
    }

    void locationsAndRemoval()
    {
        auto pf = project();
        PhotoAsset a = fullPhoto();
        QVERIFY(pf->insertAssets({a}).ok);
        a.sourcePath = QStringLiteral("/moved/IMG_1.CR2");
        a.relativePath.clear();
        a.fileSize = 7;
        a.fileMtime = at(9, 9);
        // This photograph has no row. updateLocations() must neither fail nor insert one, so the
        // count further down stays at 1.
        PhotoAsset ghost = photo(QStringLiteral("ghost"), QStringLiteral("/x/ghost.jpg"), 0);
        QVERIFY(pf->updateLocations({a, ghost}).ok);
        const PhotoAsset back = pf->readAssets().value->first();
        QCOMPARE(back.sourcePath, a.sourcePath);
        QVERIFY(back.relativePath.isEmpty());
        QCOMPARE(back.fileSize, 7);
        QCOMPARE(back.fileMtime, a.fileMtime);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM photo_assets")), 1);

        // An id that is not in the project is no error and does not keep the next one from being
        // removed.
        QVERIFY(pf->removeAssets({QStringLiteral("nobody"), a.id}).ok);
        // fullPhoto() filled each of these tables, so a count of 0 shows that removing the
        // photograph also removed what depended on it.
        for (const char* table : {"photo_assets", "photo_metadata", "photo_ratings", "photo_tags",
                                  "photo_edits", "photo_history"})
            QCOMPARE(
                count(*pf, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0);
    }

    void binsSkipMissingPhotographs()
    {
        auto pf = project();
        const PhotoAsset a = photo(QStringLiteral("a"), QStringLiteral("/x/a.jpg"), 0);
        QVERIFY(pf->insertAssets({a}).ok);
        // The second member has no row in photo_assets. It is left out and the rest of the bin is
        // stored, so a photograph deleted in the meantime does not block saving.
        const Bin bin{QStringLiteral("b1"),
                      QStringLiteral("Keepers"),
                      {a.id, QStringLiteral("deleted-photo")}};
        const Status s = pf->replaceBins({bin});
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(pf->readBins().value->first().assetIds, QSet<QString>{a.id});

        // A name made of two spaces is refused, and the message quotes it untrimmed. The three
        // spaces before the bracket are the separator after "bin" plus the two of the name.
        const Status blank = pf->replaceBins({Bin{QStringLiteral("b2"), QStringLiteral("  "), {}}});
        QVERIFY(!blank.ok);
        QVERIFY2(blank.message.endsWith(QStringLiteral(" (bin   )")), qPrintable(blank.message));

        // Replacing with an empty list deletes all bins together with their items.
        QVERIFY(pf->replaceBins({}).ok);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM bins")), 0);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM bin_items")), 0);
    }

    void projectRowAndHistoryWrites()
    {
        auto pf = project();
        QVERIFY(pf->setName(QStringLiteral("  Road trip  ")).ok);
        QCOMPARE(pf->readInfo().value->name, QStringLiteral("Road trip"));
        // setName() trims its argument, so three spaces become an empty name, which is refused.
        // The message ends with the statement that failed.
        const Status blank = pf->setName(QStringLiteral("   "));
        QVERIFY(!blank.ok);
        QVERIFY2(blank.message.endsWith(QStringLiteral(" (UPDATE projects SET name = ?)")),
                 qPrintable(blank.message));
        QVERIFY(pf->touchModified(at(7, 7)).ok);
        QCOMPARE(pf->readInfo().value->modifiedAt, at(7, 7));

        // Emptied files and preflight are each stored as "[]" and the null document id as empty
        // text, which joins to "[][]". A NULL in any of the three columns would make the whole
        // text NULL.
        ExportRecord r = exportRecord(QStringLiteral("e"), at(1, 0));
        r.files.clear();
        r.preflight.clear();
        r.documentId = QString();
        QVERIFY(pf->insertExport(r).ok);
        QCOMPARE(text(*pf, QStringLiteral(
                               "SELECT files || preflight || document_id FROM export_history")),
                 QStringLiteral("[][]"));
        // Deleting an export that does not exist counts as success.
        QVERIFY(pf->deleteExport(QStringLiteral("nobody")).ok);
        QVERIFY(pf->deleteExport(QStringLiteral("e")).ok);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM export_history")), 0);

        Album a = document(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("album"));
        a.spreads = {spreadWithPhoto(QStringLiteral("s"), QString())};
        QVERIFY(pf->replaceAlbums({a}).ok);
        // Clearing the albums must take their spreads along; otherwise the second count would find
        // the spread "s".
        QVERIFY(pf->replaceAlbums({}).ok);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM albums")), 0);
        QCOMPARE(count(*pf, QStringLiteral("SELECT count(*) FROM album_spreads")), 0);
        // The limit on dpi is a CHECK in the table, so a value of 29 is refused by the database
        // and the failure reaches the caller in the status message.
        a.dpi = 29;
        QVERIFY(pf->replaceAlbums({a}).message.contains(QStringLiteral("CHECK constraint failed")));
    }

    // Copies

    void backupKeepsIdentity()
    {
        // With default options cloneTo() makes a backup: project id, name and times stay equal,
        // and the photographs' files are not copied.
        auto pf = project();
        PhotoAsset managed = fullPhoto();
        managed.sourcePath =
            QFileInfo(pf->path()).absolutePath() + QStringLiteral("/Trip.assets/IMG_1.CR2");
        QVERIFY(test::writeFile(managed.sourcePath, "raw bytes"));
        QVERIFY(pf->insertAssets({managed}).ok);
        const ProjectInfo info = *pf->readInfo().value;

        // Neither "backups" nor "deep" exists, so cloneTo() has to create both levels.
        const QString target = path(QStringLiteral("backups/deep/Trip backup.brevobook"));
        const Status s = pf->cloneTo(target, {});
        QVERIFY2(s.ok, qPrintable(s.message));
        auto copy = ProjectFile::open(target);
        QVERIFY2(copy.ok(), qPrintable(copy.status.message));
        QCOMPARE(*(*copy.value)->readInfo().value, info);
        // The photographs' files are named from the backup's own folder, which
        // holds none of them.
        QList<PhotoAsset> expected = *pf->readAssets().value;
        for (PhotoAsset& a : expected)
            a.relativePath.clear();
        QCOMPARE(*(*copy.value)->readAssets().value, expected);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("backups/deep/Trip backup.assets"))));
        QVERIFY(tempFiles(path(QStringLiteral("backups/deep"))).isEmpty());
    }

    // Copies a project under a new identity, along with the files of its managed photographs. The
    // target folder is prepared so that one photograph meets a different file of its name and
    // another meets an identical one.
    void duplicateCopiesManagedPhotographs()
    {
        auto pf = project();
        const QString assets = ProjectFile::assetsDirFor(pf->path());
        PhotoAsset managed =
            photo(QStringLiteral("m1"), assets + QStringLiteral("/IMG_0001.JPG"), 0);
        managed.storageMode = StorageMode::Managed;
        QVERIFY(test::writeFile(managed.sourcePath, "first picture"));
        PhotoAsset same = photo(QStringLiteral("m2"), assets + QStringLiteral("/IMG_0002.JPG"), 1);
        same.storageMode = StorageMode::Managed;
        QVERIFY(test::writeFile(same.sourcePath, "second picture"));
        // Lies outside the assets folder and is not managed, so its row must be copied unchanged.
        // No such file is ever written, which also shows that a referenced photograph need not be
        // present.
        const PhotoAsset referenced =
            photo(QStringLiteral("r1"), path(QStringLiteral("elsewhere/r.jpg")), 2);
        QVERIFY(pf->insertAssets({managed, same, referenced}).ok);
        const ProjectInfo info = *pf->readInfo().value;

        // The target folder already holds a different picture under the first
        // photograph's name, and an identical copy of the second.
        const QString target = path(QStringLiteral("dup/Copy.brevobook"));
        const QString targetAssets = path(QStringLiteral("dup/Copy.assets"));
        QVERIFY(test::writeFile(targetAssets + QStringLiteral("/IMG_0001.JPG"),
                                "another camera's picture"));
        QVERIFY(test::writeFile(targetAssets + QStringLiteral("/IMG_0002.JPG"), "second picture"));
        // An existing file at the target is replaced by the copy.
        QVERIFY(test::writeFile(target, "an old file at the target"));

        // The millisecond of slack keeps the check on createdAt from hinging on the last digit of
        // the clock.
        const QDateTime before = nowUtc().addMSecs(-1);
        // The first value asks for a new project id and new times, the second is the name, trimmed
        // before use, and the third asks for the managed files to be copied.
        const Status s = pf->cloneTo(target, {true, QStringLiteral("  Second trip "), true});
        QVERIFY2(s.ok, qPrintable(s.message));

        auto opened = ProjectFile::open(target);
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        ProjectFile& copy = **opened.value;
        const ProjectInfo copied = *copy.readInfo().value;
        QVERIFY(copied.id != info.id);
        QCOMPARE(copied.name, QStringLiteral("Second trip"));
        QVERIFY(copied.createdAt >= before);
        QCOMPARE(copied.modifiedAt, copied.createdAt);
        // One distinct project id, followed by the id itself: all photograph rows were moved to
        // the new project, and none still carries the old id.
        QCOMPARE(
            text(copy, QStringLiteral(
                           "SELECT count(DISTINCT project_id) || project_id FROM photo_assets")),
            QStringLiteral("1") + copied.id);

        const QList<PhotoAsset> rows = *copy.readAssets().value;
        // The name was taken by a different picture, so the copy gets the next free one,
        // IMG_0001-1.JPG, and both stored paths follow it. The picture that was there first keeps
        // its name and contents.
        QCOMPARE(rows.at(0).sourcePath, targetAssets + QStringLiteral("/IMG_0001-1.JPG"));
        QCOMPARE(rows.at(0).relativePath, QStringLiteral("Copy.assets/IMG_0001-1.JPG"));
        QCOMPARE(test::readFile(rows.at(0).sourcePath), QByteArray("first picture"));
        QCOMPARE(test::readFile(targetAssets + QStringLiteral("/IMG_0001.JPG")),
                 QByteArray("another camera's picture"));
        // The file already there has the same contents, so it is used as it is and no numbered
        // second copy appears.
        QCOMPARE(rows.at(1).sourcePath, targetAssets + QStringLiteral("/IMG_0002.JPG"));
        QVERIFY(!QFileInfo::exists(targetAssets + QStringLiteral("/IMG_0002-1.JPG")));
        QCOMPARE(rows.at(2), referenced);

        // The open project is untouched.
        QCOMPARE(*pf->readInfo().value, info);
        QCOMPARE(pf->readAssets().value->first().sourcePath, managed.sourcePath);
        QVERIFY(tempFiles(path(QStringLiteral("dup"))).isEmpty());

        // A blank name keeps the project's name.
        const QString third = path(QStringLiteral("dup/Third.brevobook"));
        QVERIFY(pf->cloneTo(third, {true, QStringLiteral("   "), false}).ok);
        QCOMPARE((*ProjectFile::open(third).value)->readInfo().value->name, info.name);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("dup/Third.assets"))));
    }

    // The stored paths name the folder the project was in before it was moved.
    void copyFindsTheManagedPhotographsOfAMovedProject()
    {
        QString moved;
        {
            auto pf = project();
            PhotoAsset managed =
                photo(QStringLiteral("m1"),
                      ProjectFile::assetsDirFor(pf->path()) + QStringLiteral("/a.jpg"), 0);
            // The relative path starts at the project's folder, so it still leads to the file
            // after the move, while sourcePath does not.
            managed.relativePath = QStringLiteral("Trip.assets/a.jpg");
            managed.storageMode = StorageMode::Managed;
            QVERIFY(test::writeFile(managed.sourcePath, "picture"));
            // photo() sets a made-up size, so the real one is stored here to make the row match
            // the file on disk.
            managed.fileSize = QFileInfo(managed.sourcePath).size();
            QVERIFY(pf->insertAssets({managed}).ok);
            moved = pf->folder() + QStringLiteral("-moved");
            // The folder is renamed while the project is open. Leaving the block then closes it,
            // so the next open() is the only user of the moved file.
            QVERIFY(QDir().rename(pf->folder(), moved));
        }
        auto opened = ProjectFile::open(moved + QStringLiteral("/Trip.brevobook"));
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        const QString target = path(QStringLiteral("moved-copy/Copy.brevobook"));
        const Status s = (*opened.value)->cloneTo(target, {true, QString(), true});
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(test::readFile(path(QStringLiteral("moved-copy/Copy.assets/a.jpg"))),
                 QByteArray("picture"));
    }

    void failedCopyLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("message");
        // Another picture holds the name, and the disk takes no picture this
        // large, so the numbered copy cannot be written.
        const QString longName = QString(251, QLatin1Char('b')) + QStringLiteral(".jpg");
        QTest::newRow("not copied")
            << longName << true
            << QStringLiteral("Could not copy %1 into the new project.").arg(longName);
    }
    void failedCopyLeavesNothingBehind()
    {
        QFETCH(QString, name);
        QFETCH(bool, present);
        QFETCH(QString, message);
        // 4 << 20 is 4194304 bytes, and the limit below is one byte less. The large picture
        // therefore cannot be written, while the copied database still fits.
        constexpr int kTooLarge = 4 << 20; // larger than the copied project itself
        auto pf = project();
        const QString assets = ProjectFile::assetsDirFor(pf->path());
        // This small photograph can be copied without trouble, so a failure on the other one must
        // also take back anything already copied for it.
        PhotoAsset good = photo(QStringLiteral("1"), assets + QStringLiteral("/a.jpg"), 0);
        good.storageMode = StorageMode::Managed;
        QVERIFY(test::writeFile(good.sourcePath, "a"));
        PhotoAsset broken = photo(QStringLiteral("2"), assets + QLatin1Char('/') + name, 1);
        broken.storageMode = StorageMode::Managed;
        // Written before the size limit is set, since under the limit this file could not be
        // created either.
        QVERIFY(!present || test::writeFile(broken.sourcePath, QByteArray(kTooLarge, 'b')));
        QVERIFY(pf->insertAssets({good, broken}).ok);

        const QString folder = path(QStringLiteral("fail-%1").arg(QTest::currentDataTag()));
        if (present)
            QVERIFY(test::writeFile(folder + QStringLiteral("/Copy.assets/") + name, "other"));
        const QStringList before = tree(folder);
        const QString target = folder + QStringLiteral("/Copy.brevobook");
        Status s;
        // The limit covers just the call to cloneTo(). The status is passed out through s, because
        // the callback itself has to return a QString.
        withFileSizeLimitInProcess(kTooLarge - 1, [&] {
            s = pf->cloneTo(target, {true, QString(), true});
            return QString();
        });
        QCOMPARE(s.message, message);
        // The same entries as before means no project file, no copied picture and no temporary
        // file, even in subfolders.
        QCOMPARE(tree(folder), before);

        // An existing file at the target keeps its contents.
        QVERIFY(test::writeFile(target, "keep me"));
        withFileSizeLimitInProcess(kTooLarge - 1, [&] {
            s = pf->cloneTo(target, {true, QString(), true});
            return QString();
        });
        QVERIFY(!s.ok);
        QCOMPARE(test::readFile(target), QByteArray("keep me"));
    }

    // Five ways to name the file that is already open. Writing a copy over it would destroy the
    // open project, so each must be refused before anything is written.
    void copyRefusesTheOpenFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("same path") << "same";
        QTest::newRow("dot-dot spelling") << "dotdot";
        QTest::newRow("linked folder") << "folder-link";
        QTest::newRow("linked file") << "file-link";
        QTest::newRow("hard link") << "hard-link";
    }
    void copyRefusesTheOpenFile()
    {
        QFETCH(QString, how);
        auto pf = project();
        QVERIFY(pf->insertAssets({photo(QStringLiteral("1"), QStringLiteral("/x/1.jpg"), 0)}).ok);
        const QFileInfo open(pf->path());
        const QString folder = open.absolutePath();
        QString target = pf->path();
        if (how == QLatin1String("dotdot")) {
            target = folder + QStringLiteral("/sub/../") + open.fileName();
            // The folder "sub" has to exist, because the system walks through it before it follows
            // the "..".
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        } else if (how == QLatin1String("folder-link")) {
            // The link is placed beside the project folders and numbered with the serial that
            // project() has just raised, so it cannot collide with an earlier one.
            QVERIFY(QFile::link(folder, path(QStringLiteral("link-%1").arg(m_serial))));
            target = path(QStringLiteral("link-%1/").arg(m_serial)) + open.fileName();
        } else if (how == QLatin1String("file-link")) {
            target = folder + QStringLiteral("/alias.brevobook");
            QVERIFY(QFile::link(pf->path(), target));
        } else if (how == QLatin1String("hard-link")) {
            target = folder + QStringLiteral("/hard.brevobook");
            // QFile::link makes symbolic links, so the system call is used for a hard link. Both
            // names are then equally real and no path resolution leads from one to the other; the
            // match can only be found through the identity of the file.
            QVERIFY(::link(QFile::encodeName(pf->path()).constData(),
                           QFile::encodeName(target).constData()) == 0);
        }
        const QByteArray before = test::readFile(pf->path());
        QCOMPARE(pf->cloneTo(target, {true, QString(), true}).message,
                 QStringLiteral("Choose a different location than the open project."));
        QCOMPARE(test::readFile(pf->path()), before);
        QVERIFY(tempFiles(folder).isEmpty());
        // The open project must still answer queries after the refusal.
        QCOMPARE(pf->readAssets().value->size(), 1);
    }

    void copyFailures()
    {
        auto pf = project();
        // A file where the target's folder should be.
        QVERIFY(test::writeFile(path(QStringLiteral("blocker")), "x"));
        // "blocker" is a regular file, so no folder can be created below it.
        const QString blocked = path(QStringLiteral("blocker/sub"));
        QCOMPARE(pf->cloneTo(blocked + QStringLiteral("/C.brevobook"), {}).message,
                 QStringLiteral("Cannot create the folder %1.").arg(blocked));

        // A folder at the target cannot be replaced by the copy.
        const QString folderTarget = path(QStringLiteral("occupied/C.brevobook"));
        // Creating this file turns C.brevobook into a folder that is not empty. The copy is
        // written first and then fails to move into place, so its temporary file has to be cleaned
        // up.
        QVERIFY(test::writeFile(folderTarget + QStringLiteral("/inside.txt"), "x"));
        QCOMPARE(pf->cloneTo(folderTarget, {}).message,
                 QStringLiteral("Could not move the copy into place at %1.").arg(folderTarget));
        QVERIFY(tempFiles(path(QStringLiteral("occupied"))).isEmpty());

        // Inside a transaction of the open file SQLite refuses VACUUM INTO.
        const QString target = path(QStringLiteral("intx/C.brevobook"));
        // The status of the copy is kept in a variable of its own, because the transaction reports
        // the "stop" failure that is returned to end it.
        Status inside;
        QVERIFY(!inTransaction(*pf, [&]() {
                     inside = pf->cloneTo(target, {});
                     return Status::failure(QStringLiteral("stop"));
                 }).ok);
        QVERIFY2(inside.message.startsWith(QStringLiteral("Could not write the copy: ")),
                 qPrintable(inside.message));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(tempFiles(path(QStringLiteral("intx"))).isEmpty());
    }

    // Bad input

    void damagedFilesAreRefused_data()
    {
        // A positive value is the number of bytes to keep, and a negative one divides the file
        // size, so -2 keeps the first half. The SQLite header is 100 bytes long, so the first row
        // keeps nothing but that.
        QTest::addColumn<int>("keep");
        QTest::newRow("header only") << 100;
        QTest::newRow("first page") << 4096;
        QTest::newRow("half") << -2;
    }
    void damagedFilesAreRefused()
    {
        QFETCH(int, keep);
        QString source;
        {
            // The block closes the project before its file is read, so that the bytes come from a
            // finished file.
            auto pf = project();
            QVERIFY(pf->insertAssets({fullPhoto()}).ok);
            source = pf->path();
        }
        const QByteArray whole = test::readFile(source);
        const QString folder = path(QStringLiteral("damaged-%1").arg(QTest::currentDataTag()));
        const QString file = folder + QStringLiteral("/Broken.brevobook");
        const QByteArray cut = whole.left(keep > 0 ? keep : whole.size() / -keep);
        QVERIFY(test::writeFile(file, cut));
        QCOMPARE(ProjectFile::open(file).status.message,
                 QStringLiteral("Broken.brevobook is not a Brevolinta project."));
        // Refusing a file must neither change it nor leave journal or temporary files next to it.
        QCOMPARE(test::readFile(file), cut);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Broken.brevobook")});
    }
};

// The class is declared in a source file and not in a header, so the generated moc code is
// included below, after the declaration it needs.
BREVO_TEST_GUILESS_MAIN(ProjectFileTest)
#include "tst_projectfile.moc"
