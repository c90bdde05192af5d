#include "albumexport.h"
#include "albumops.h"
#include "exportfiles.h"
#include "filesizelimit.h"
#include "foundation.h"
#include "printexport.h"
#include "startsprograms.h"
#include "testsupport.h"

#include <QtTest>

using namespace brevo;

namespace
{

Album album(int spreads, const QString& name = QStringLiteral("Summer"))
{
    Album a;
    a.id = QStringLiteral("album-1");
    a.name = name;
    a.pageWidthMm = 40;
    a.pageHeightMm = 30;
    a.dpi = 72;
    for (int i = 0; i < spreads; ++i) {
        AlbumSpread spread = albumops::makeSpread();
        spread.background = QColor::fromHsv(i * 40 % 360, 200, 200).name();
        a.spreads.append(spread);
    }
    return a;
}

PrintExportOptions options(const QString& folder, const QString& format)
{
    PrintExportOptions o;
    o.folder = folder;
    o.format = format;
    o.baseName = QStringLiteral("Summer");
    return o;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// What a command-line tool prints; empty when it cannot be run.
QString tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Sets the cancel flag once the given number of spreads is done.
printexport::Progress cancelAfter(std::atomic<bool>& cancel, int spreads)
{
    return [&cancel, spreads](int done, int) {
        if (done == spreads) cancel.store(true);
    };
}

} // namespace

class TstPrintExport : public QObject
{
    Q_OBJECT

  private slots:
    void cleanup() { memory::setPhysicalOverride(0); }

    void picturesCarryDigestsAndNeverOverwrite()
    {
        QTemporaryDir dir;
        const Album a = album(3);
        std::atomic<bool> cancel{false};
        const PrintExportSummary first =
            printexport::run(a, {}, options(dir.path(), QStringLiteral("jpg")), cancel, {});
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join('\n')));
        QCOMPARE(filesIn(dir.path()),
                 QStringList({"Summer-report.txt", "Summer-spread-01.jpg", "Summer-spread-02.jpg",
                              "Summer-spread-03.jpg"}));
        QCOMPARE(first.written, 3);
        const QString report = QString::fromUtf8(test::readFile(first.reportPath));
        for (const PrintExportFile& file : first.files) {
            const QString digest = QString::fromLatin1(
                QCryptographicHash::hash(test::readFile(file.path), QCryptographicHash::Sha256)
                    .toHex());
            QCOMPARE(file.sha256, digest);
            QVERIFY(report.contains(QFileInfo(file.path).fileName() + "  " +
                                    QString::number(file.pixelSize.width())));
            QVERIFY(report.contains("SHA-256 " + digest + "\n"));
            QCOMPARE(file.bytes, QFileInfo(file.path).size());
        }

        const PrintExportSummary second =
            printexport::run(a, {}, options(dir.path(), QStringLiteral("jpg")), cancel, {});
        QVERIFY(second.errors.isEmpty());
        QCOMPARE(QFileInfo(second.files.first().path).fileName(),
                 QStringLiteral("Summer-spread-01-1.jpg"));
        QCOMPARE(QFileInfo(second.reportPath).fileName(), QStringLiteral("Summer-report-1.txt"));
    }

    void spreadNamesKeepTheBaseAsWritten_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("exported");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Summer" << 0 << 3 << "Summer-spread-01";
        QTest::newRow("hundred") << "Summer" << 6 << 120 << "Summer-spread-007";
        QTest::newRow("percent") << "Trip %2 %1" << 1 << 3 << "Trip %2 %1-spread-02";
    }

    void spreadNamesKeepTheBaseAsWritten()
    {
        QFETCH(QString, base);
        QFETCH(int, index);
        QFETCH(int, exported);
        QFETCH(QString, name);
        QCOMPARE(exportfiles::spreadName(base, index, exported), name);
    }

    void refusesBeforeCreatingAnything_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("spreads");
        QTest::addColumn<QString>("error");
        QTest::newRow("capitals") << "JPG" << QList<int>{} << "Unknown export format “JPG”.";
        QTest::newRow("other") << "gif" << QList<int>{} << "Unknown export format “gif”.";
        QTest::newRow("no valid spread")
            << "jpg" << QList<int>{-1, 7} << "There are no spreads to export.";
    }

    void refusesBeforeCreatingAnything()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, spreads);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("out"));
        PrintExportOptions o = options(folder, format);
        o.spreads = spreads;
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary = printexport::run(album(3), {}, o, cancel, {});
        QCOMPARE(summary.errors, QStringList{error});
        QVERIFY(!QFileInfo::exists(folder));
    }

    void refusesASheetBeyondMemory()
    {
        QTemporaryDir dir;
        Album a = album(1);
        a.pageWidthMm = 841;
        a.pageHeightMm = 1189;
        a.spread = false;
        a.dpi = 300;
        memory::setPhysicalOverride(quint64(4) << 30);
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary =
            printexport::run(a, {}, options(dir.path(), QStringLiteral("png")), cancel, {});
        QCOMPARE(summary.errors.size(), 1);
        QVERIFY(summary.errors.first().contains(QStringLiteral("A sheet of 9933 × 14043 px")));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void tiffIsLzw()
    {
        QTemporaryDir dir;
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary =
            printexport::run(album(1), {}, options(dir.path(), QStringLiteral("tiff")), cancel, {});
        QVERIFY(summary.errors.isEmpty());
        REQUIRE_STARTING_PROGRAMS();
        const QString info = tool(QStringLiteral("tiffinfo"), {summary.files.first().path});
        QVERIFY2(info.contains(QStringLiteral("Compression Scheme: LZW")), qPrintable(info));
    }

    void picturePdfHasTheSheetBoxes_data()
    {
        QTest::addColumn<bool>("bleed");
        QTest::newRow("bleed") << true;
        QTest::newRow("no bleed") << false;
    }

    void picturePdfHasTheSheetBoxes()
    {
        QFETCH(bool, bleed);
        QTemporaryDir dir;
        PrintExportOptions o = options(dir.path(), QStringLiteral("pdf-print"));
        o.includeBleed = bleed;
        o.cropMarks = true;
        std::atomic<bool> cancel{false};
        const Album a = album(2);
        const PrintExportSummary summary = printexport::run(a, {}, o, cancel, {});
        QVERIFY(summary.errors.isEmpty());
        QCOMPARE(summary.files.size(), 1);
        const QString path = summary.files.first().path;
        REQUIRE_STARTING_PROGRAMS();
        QVERIFY(tool(QStringLiteral("qpdf"), {"--check", path}).contains("No syntax or stream"));
        const QString boxes = tool(QStringLiteral("pdfinfo"), {"-box", path});
        // The four numbers pdfinfo gives for a box, in points.
        const auto box = [&](const QString& name) {
            QList<double> values;
            for (const QString& line : boxes.split('\n'))
                if (line.startsWith(name + ':'))
                    for (const QString& part : line.section(':', 1).split(' ', Qt::SkipEmptyParts))
                        values << part.toDouble();
            return values;
        };
        const auto near = [](const QList<double>& got, const QList<double>& mm) {
            if (got.size() != 4) return false;
            for (int i = 0; i < 4; ++i)
                if (std::abs(got[i] - mm[i] * 72 / 25.4) > 0.02) return false;
            return true;
        };
        // From the sheet's bottom-left corner: a marks margin of 9 mm, a bleed of 3 mm.
        const double m = 3 + 1 + 4 + 1;
        const double b = bleed ? 3 : 0;
        QVERIFY2(near(box("TrimBox"), {m, m, m + 80, m + 30}), qPrintable(boxes));
        QVERIFY2(near(box("BleedBox"), {m - b, m - b, m + 80 + b, m + 30 + b}), qPrintable(boxes));
    }

    void cancelKeepsWhatTheFormatAllows_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("written");
        QTest::newRow("pdf") << "pdf" << QStringList{} << 0;
        QTest::newRow("pdf-print") << "pdf-print" << QStringList{} << 0;
        QTest::newRow("jpg") << "jpg"
                             << QStringList{"Summer-spread-01.jpg", "Summer-spread-02.jpg"} << 2;
    }

    void cancelKeepsWhatTheFormatAllows()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, files);
        QFETCH(int, written);
        QTemporaryDir dir;
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary = printexport::run(
            album(5), {}, options(dir.path(), format), cancel, cancelAfter(cancel, 2));
        QVERIFY(summary.cancelled);
        QCOMPARE(summary.written, written);
        QCOMPARE(filesIn(dir.path()), files);
        QVERIFY(summary.reportPath.isEmpty());
    }

    void anUnwritableSpreadLeavesTheRest()
    {
        QTemporaryDir dir;
        // A dangling link takes the second name: the save file cannot write through it.
        QVERIFY(QFile::link(dir.filePath("nowhere/x.jpg"), dir.filePath("Summer-spread-02.jpg")));
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary =
            printexport::run(album(3), {}, options(dir.path(), QStringLiteral("jpg")), cancel, {});
        QCOMPARE(summary.written, 2);
        QCOMPARE(summary.errors.size(), 1);
        QVERIFY2(summary.errors.first().startsWith("Spread 2: Cannot write Summer-spread-02.jpg: "),
                 qPrintable(summary.errors.first()));
        QVERIFY(QFileInfo::exists(dir.filePath("Summer-spread-03.jpg")));
        QVERIFY(QFileInfo::exists(summary.reportPath));
    }

    void aVectorPdfThatFailsToWriteIsNotWritten_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("print") << "pdf";
        QTest::newRow("album") << "album pdf";
    }

    void aVectorPdfThatFailsToWriteIsNotWritten()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString report = withFileSizeLimit(2000, [&] {
            std::atomic<bool> cancel{false};
            QStringList errors;
            int written = 0;
            if (format == u"pdf") {
                const PrintExportSummary s =
                    printexport::run(album(3), {}, options(folder, format), cancel, {});
                errors = s.errors;
                written = s.written;
            } else {
                AlbumExportOptions o;
                o.folder = folder;
                o.format = QStringLiteral("pdf");
                o.baseName = QStringLiteral("Summer");
                const AlbumExportSummary s = albumexport::run(album(3), {}, o, cancel, {});
                errors = s.errors;
                written = s.written;
            }
            return QString::number(written) + '|' + errors.join('|');
        });
        QCOMPARE(report, QStringLiteral("0|Could not write %1.").arg(dir.filePath("Summer.pdf")));
        QVERIFY(filesIn(folder).isEmpty());
    }

    void report_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("findings");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral(
            "Brevolinta export report\n"
            "========================\n");
        const QString middle = QStringLiteral(
            "\n"
            "Page:         200.00 × 200.00 mm (7.87 × 7.87 in), two pages per spread\n"
            "Resolution:   300 dpi\n"
            "Bleed:        3 mm   Safe area: 6 mm   Gutter: 10 mm\n"
            "Lab profile:  Standard print (warns below 240 dpi, error below 150 dpi)\n"
            "\n"
            "Format:       JPG\n"
            "Bleed in file: yes   Trim marks: no\n"
            "Sheet:        406.00 × 206.00 mm = 4795 × 2433 px\n"
            "Spreads:      2 of 12 written\n"
            "Colour:       sRGB, no profile embedded\n"
            "\n"
            "Files\n"
            "-----\n"
            "A-spread-01.jpg  4795 × 2433 px  1234 bytes  SHA-256 %1\n"
            "A-spread-02.jpg  4795 × 2433 px  99 bytes  SHA-256 %1\n"
            "\n")
                                   .arg(QString(64, 'a'));
        const QString tail = QStringLiteral(
            "\n"
            "Preflight reads the layout and the photographs' pixel sizes. It does not judge "
            "colour, focus, faces or content.\n");
        QTest::newRow("version and findings")
            << "Wedding" << "0.2.16" << true
            << head + "Album:        Wedding\nExported:     2026-03-04T05:06:07 by Brevolinta 0.2.16\n" +
                   middle +
                   "Preflight: 1 errors, 1 warnings, 0 notes\n"
                   "  [error] Spread 1: a 50%1 mistake.\n"
                   "  [warning] Spread 2: careful.\n" +
                   tail;
        QTest::newRow("neither, and a name holding a placeholder")
            << "50%2 off %1" << "" << false
            << head +
                   "Album:        50%2 off %1\nExported:     2026-03-04T05:06:07 by Brevolinta "
                   "(unknown version)\n" +
                   middle + "Preflight: 0 errors, 0 warnings, 0 notes\n  nothing found\n" + tail;
    }

    void report()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(bool, findings);
        QFETCH(QString, expected);
        Album a;
        a.name = name;
        a.pageWidthMm = 200;
        a.pageHeightMm = 200;
        for (int i = 0; i < 12; ++i)
            a.spreads.append(albumops::makeSpread());
        PrintExportOptions o;
        o.includeBleed = true;
        o.appVersion = version;
        o.profile.name = QStringLiteral("Standard print");
        PrintExportSummary s;
        s.written = 2;
        s.sheetSizeMm = QSizeF(406, 206);
        s.pixelSize = QSize(4795, 2433);
        s.dpi = 300;
        s.files = {{"/x/A-spread-01.jpg", s.pixelSize, 1234, QString(64, 'a')},
                   {"/x/A-spread-02.jpg", s.pixelSize, 99, QString(64, 'a')}};
        if (findings)
            s.issues = {{PreflightIssue::Error, "c", 0, {}, "Spread 1: a 50%1 mistake."},
                        {PreflightIssue::Warning, "c", 1, {}, "Spread 2: careful."}};
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        QCOMPARE(printexport::reportText(a, o, s, when), expected);
    }

    void developedLoadsLargeEnoughForTheCrop_data()
    {
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>("edge");
        QTest::addColumn<int>("load");
        QTest::newRow("uncropped") << QRectF(0, 0, 1, 1) << 1000 << 1000;
        QTest::newRow("half") << QRectF(0.25, 0.25, 0.5, 0.5) << 1000 << 2000;
        QTest::newRow("five percent") << QRectF(0, 0, 0.05, 0.05) << 1000 << 10000;
        QTest::newRow("full size") << QRectF(0, 0, 0.5, 0.5) << 0 << 0;
    }

    void developedLoadsLargeEnoughForTheCrop()
    {
        QFETCH(QRectF, crop);
        QFETCH(int, edge);
        QFETCH(int, load);
        DevelopSettings recipe;
        recipe.crop.rect = crop;
        QCOMPARE(albumexport::loadSize(recipe, edge), load);
    }

    void developedIsNullWithoutAPhotograph_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("edits");
        QTest::newRow("no path") << "" << QByteArray();
        QTest::newRow("bad recipe") << "/no/such/photo.jpg" << QByteArray("{not json");
    }

    void developedIsNullWithoutAPhotograph()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, edits);
        AlbumAssetRef ref;
        ref.path = path;
        ref.edits = edits;
        QVERIFY(albumexport::developed(ref, 100).isNull());
    }

    void developedTurnsByTheUserRotation()
    {
        QTemporaryDir dir;
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        AlbumAssetRef ref;
        ref.path = dir.filePath("p.png");
        QVERIFY(picture.save(ref.path));
        ref.rotation = 90;
        QCOMPARE(albumexport::developed(ref, 60).size(), QSize(40, 60));
        ref.rotation = 360;
        QCOMPARE(albumexport::developed(ref, 60).size(), QSize(60, 40));
    }

    void albumPreflight()
    {
        Album a = album(4);
        a.dpi = 300;
        AlbumLayer low = albumops::makeFrame(QRectF(0, 0, 25.4, 25.4));
        low.asset = QStringLiteral("low");
        AlbumLayer fair = low;
        fair.asset = QStringLiteral("fair");
        AlbumLayer gone = low;
        gone.asset = QStringLiteral("gone");
        a.spreads[0].layers = {low, fair, gone, albumops::makeText(QRectF(0, 0, 9, 9), "t")};
        AlbumLayer empty = albumops::makeFrame(QRectF(0, 0, 9, 9));
        a.spreads[3].layers = {empty, empty, empty};
        a.spreads[2].layers = {empty};
        AlbumAssetMap assets;
        assets.insert("low", {"/p/low.jpg", "low.jpg", {}, 0, QSize(120, 120)});
        assets.insert("fair", {"/p/fair.jpg", "fair.jpg", {}, 0, QSize(150, 150)});
        assets.insert("gone", {"", "gone.jpg", {}, 0, QSize(900, 900)});
        QCOMPARE(albumexport::preflight(a, assets, {}),
                 QStringList({"Spread 1: low.jpg prints at only 120 dpi (enlarged 250%).",
                              "Spread 1: the file for gone.jpg is missing; its frame will print empty.",
                              "Spread 3 has an empty frame.", "Spread 4 has 3 empty frames."}));
    }

    void jobStartsOnceAndWaitsWhenDeleted()
    {
        QTemporaryDir dir;
        AlbumExportOptions o;
        o.folder = dir.path();
        auto* job = new AlbumExportJob;
        QSignalSpy finished(job, &AlbumExportJob::finished);
        job->start(album(3), {}, o);
        job->start(album(3), {}, o);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().value<AlbumExportSummary>().written, 3);
        QCOMPARE(filesIn(dir.path()).size(), 3);
        QVERIFY(!job->running());

        // Deleted while running: the spread in hand is finished, the rest is not begun.
        QTemporaryDir second;
        o.folder = second.path();
        QSignalSpy progress(job, &AlbumExportJob::progress);
        Album large = album(40);
        large.pageWidthMm = 200;
        large.pageHeightMm = 200;
        large.dpi = 300;
        job->start(large, {}, o);
        QVERIFY(progress.wait(30000));
        delete job;
        const QStringList files = filesIn(second.path());
        QVERIFY(!files.isEmpty() && files.size() < 40);
        for (const QString& name : files)
            QVERIFY2(!QImage(second.filePath(name)).isNull(), qPrintable(name));
    }
};

QTEST_MAIN(TstPrintExport)
#include "tst_printexport.moc"
