/*
 * Runs the print export and the album designer's export on small synthetic albums in temporary
 * folders, then checks the returned summary, the files on disk and the printed report against each
 * other. The helpers at the top build albums and photographs, start an export and read results
 * back, partly through command-line PDF and TIFF tools. Most tests follow one path: build an
 * album, set the options, call a run function with a cancel flag and a progress callback, then
 * compare. The callback is also how tests step into a running export, to cancel it, remove its
 * folder or replace a photograph. Further tests cover naming, preflight, the sheet pool that
 * paints in parallel and the background job.
 */
#include "albumexport.h"
#include "albumops.h"
#include "detail/printsheets.h"
#include "exportfiles.h"
#include "filesizelimit.h"
#include "foundation.h"
#include "printexport.h"
#include "sheetpool.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRectF>
#include <QSignalSpy>
#include <QSize>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTime>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace brevo;

namespace
{

// The page is tiny and the resolution low so that sheets paint fast; tests that need real print
// sizes raise them. Tests count on the spread being two pages wide by default, 80 mm here.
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
        // The hue advances 40 degrees a spread, so the first nine spreads have different colours
        // (0 to 320) and the tenth starts again at 0. A page can thus be recognised by its
        // background.
        spread.background = QColor::fromHsv(i * 40 % 360, 200, 200).name();
        a.spreads.append(spread);
    }
    return a;
}

// The fixed base name is what the expected names in the tests start with. The folder need not
// exist yet. An empty list of spreads, the default left here, exports the whole album.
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
    // Sorted by name so that the result can be compared with a literal list. Hidden files are left
    // out; allFilesIn is the one to use when leftovers matter.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// What a command-line tool prints; empty when it cannot be run.
QString tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // This is false both when the program never started and when it runs longer than 30 seconds,
    // so either case gives an empty string and the caller's search for expected text fails.
    if (!process.waitForFinished(30000)) return {};
    // Both streams are joined because tools differ in where they print their findings. The exit
    // code is not looked at, so callers judge by the text alone.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The four numbers "pdfinfo -box" gives for a box of the first page, in points.
QList<double> pdfBox(const QString& boxes, const QString& name)
{
    // A box that is not listed leaves the list empty, and a name that matches several lines gives
    // more than four numbers. nearMm refuses both.
    QList<double> values;
    for (const QString& line : boxes.split('\n'))
        if (line.startsWith(name + ':'))
            for (const QString& part : line.section(':', 1).split(' ', Qt::SkipEmptyParts))
                values << part.toDouble();
    return values;
}

// Whether a box in points is the rectangle x0, y0, x1, y1 in millimetres from the
// page's bottom-left corner.
bool nearMm(const QList<double>& got, const QList<double>& mm, double tolerance = 0.02)
{
    // Checked first because the loop reads four entries without looking at the size.
    if (got.size() != 4) return false;
    // The rectangle is in millimetres but the tolerance is in points. For example, 9 mm is 9 * 72
    // / 25.4 = 25.512 points; a printed 25.51 is 0.002 away and passes at 0.02.
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - mm[i] * 72 / 25.4) > tolerance) return false;
    return true;
}

// Everything in a folder, hidden files included.
QStringList allFilesIn(const QString& folder)
{
    // Hidden files count because a temporary file left by a failed write may be one. A folder that
    // no longer exists also gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A frame over each spread holding a photograph of noise, which no encoder can
// shrink, so that each PDF page carries a large picture.
AlbumAssetMap withNoisePhotograph(Album& a, const QString& folder)
{
    // 1200 by 450 has the same 8:3 shape as the 80 by 30 mm spread it is laid over.
    QImage noise(1200, 450, QImage::Format_RGB32);
    // A fixed seed makes the noise, and with it the size of the encoded picture, the same on every
    // run.
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // A linear congruential step that relies on unsigned 32-bit wrap-around. Its low bits
            // repeat after short periods, so the pixel is taken from the bits above the lowest
            // eight.
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    const QString path = QDir(folder).filePath(QStringLiteral("noise.png"));
    noise.save(path);
    for (AlbumSpread& spread : a.spreads) {
        // Twice the page width, since the frame has to span both facing pages.
        AlbumLayer frame = albumops::makeFrame(QRectF(0, 0, a.pageWidthMm * 2, a.pageHeightMm));
        frame.asset = QStringLiteral("noise");
        spread.layers = {frame};
    }
    return {{QStringLiteral("noise"), {path, "noise.png", {}, 0, noise.size()}}};
}

// Runs the print export, or the designer's with "album " before its format, and
// tells "written|errors".
QString exportReport(const Album& a, const AlbumAssetMap& assets, const QString& folder,
                     const QString& format, const printexport::Progress& progress = {},
                     const QString& baseName = QStringLiteral("Summer"))
{
    // Nothing here sets the flag, so a run ends by finishing or failing. Callers that want to
    // interfere do so through the progress callback.
    std::atomic<bool> cancel{false};
    if (!format.startsWith(u"album ")) {
        PrintExportOptions o = options(folder, format);
        o.baseName = baseName;
        const PrintExportSummary s = printexport::run(a, assets, o, cancel, progress);
        // A clean export of two spreads reads "2|"; a failed one reads like "0|Cannot write
        // Summer.pdf: File too large." One string lets a test compare count and errors at once.
        return QString::number(s.written) + '|' + s.errors.join('|');
    }
    AlbumExportOptions o;
    o.folder = folder;
    // Drops the six characters of "album ", so "album jpg" asks the designer's exporter for "jpg".
    o.format = format.mid(6);
    o.baseName = baseName;
    const AlbumExportSummary s = albumexport::run(a, assets, o, cancel, progress);
    return QString::number(s.written) + '|' + s.errors.join('|');
}

// The JPEG of each page of a picture PDF, in page order.
QList<QByteArray> pageJpegs(const QByteArray& pdf)
{
    // The bytes are searched directly instead of parsing the PDF, so this depends on the exporter
    // writing the filter and the length next to each other in exactly this spelling. If that
    // changes, the list comes back empty and the page count check in the caller fails.
    QList<QByteArray> pages;
    const QByteArray key = "/Filter /DCTDecode /Length ";
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at)) {
        at += key.size();
        // The length is the run of digits up to the next space: "/Length 5120 " gives 5120.
        const qsizetype end = pdf.indexOf(' ', at);
        const qsizetype length = pdf.mid(at, end - at).toLongLong();
        // The data begins after "stream" and its line feed, seven bytes in all.
        const qsizetype data = pdf.indexOf("stream\n", end) + 7;
        pages << pdf.mid(data, length);
        // The search resumes behind the picture, so bytes inside a JPEG that happen to look like
        // the key are not taken for another page.
        at = data + length;
    }
    return pages;
}

// Spreads of one to three photographs, each spread laid out its own way, and
// a line of text: sheets no two of which are alike.
AlbumAssetMap withPhotographs(Album& a, const QString& folder)
{
    AlbumAssetMap assets;
    for (int p = 0; p < 3; ++p) {
        // The widths are 300, 340 and 380, and the colours below also depend on p, so the three
        // photographs differ in both shape and content.
        QImage picture(300 + 40 * p, 200, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y,
                                 qRgb((x * (p + 1)) % 256, (y * 3 + p * 70) % 256, (x ^ y) % 256));
        const QString id = QStringLiteral("p%1").arg(p);
        const QString path = QDir(folder).filePath(id + QStringLiteral(".png"));
        picture.save(path);
        assets.insert(id, {path, id + QStringLiteral(".png"), {}, 0, picture.size()});
    }
    for (int s = 0; s < a.spreads.size(); ++s) {
        QList<AlbumLayer> layers;
        // One, two or three frames by turns, so spreads 0, 3 and 6 have one each. The offsets and
        // sizes below depend on s to keep those apart too.
        const int count = 1 + s % 3;
        for (int f = 0; f < count; ++f) {
            // Spreads 0 and 3 both show one frame with photograph p0, but the first is at (2, 3)
            // and 24 mm wide, the other at (5, 6) and 21 mm wide.
            AlbumLayer frame =
                albumops::makeFrame(QRectF(2 + f * 26 + s, 3 + s % 4, 24 - s % 5, 20 + f * 2));
            frame.asset = QStringLiteral("p%1").arg((s + f) % 3);
            layers << frame;
        }
        AlbumLayer text = albumops::makeFrame(QRectF(45, 22, 30, 6));
        // The layer starts as a photograph frame and becomes text through its kind. The spread's
        // number in the text alone already makes each sheet different.
        text.kind = AlbumLayer::Text;
        text.text = QStringLiteral("Spread %1").arg(s + 1);
        text.fontSize = 8;
        layers << text;
        a.spreads[s].layers = layers;
    }
    return assets;
}

// Sets the cancel flag once the given number of spreads is done.
printexport::Progress cancelAfter(std::atomic<bool>& cancel, int spreads)
{
    // The flag is captured by reference and has to outlive the returned callback. It is set when
    // the count equals the number exactly, so the export must report that very count.
    return [&cancel, spreads](int done, int) {
        if (done == spreads) cancel.store(true);
    };
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each row gets its own temporary folder, so the rows do not see each
// other's files.
class TstPrintExport : public QObject
{
    Q_OBJECT

    // Where the writes keep their notes.
    brevo::test::AppFoldersInTemporary m_appFolders;

  private slots:
    // Qt Test calls this after every test function and row, failed ones included. Without it the 4
    // GiB set in refusesASheetBeyondMemory would still apply to the tests that follow.
    void cleanup() { memory::setPhysicalOverride(0); }

    void picturesCarryDigestsAndNeverOverwrite()
    {
        QTemporaryDir dir;
        // The same album is exported twice into one folder: the first run checks the digests and
        // the report, the second that taken names are stepped around.
        const Album a = album(3);
        std::atomic<bool> cancel{false};
        const PrintExportSummary first =
            printexport::run(a, {}, options(dir.path(), QStringLiteral("jpg")), cancel, {});
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join('\n')));
        QCOMPARE(filesIn(dir.path()),
                 QStringList({"Summer-report.txt", "Summer-spread-01.jpg", "Summer-spread-02.jpg",
                              "Summer-spread-03.jpg"}));
        // The report is in the folder but is not counted; this is the number of spreads.
        QCOMPARE(first.written, 3);
        const QString report = QString::fromUtf8(test::readFile(first.reportPath));
        for (const PrintExportFile& file : first.files) {
            // The digest is computed again from the bytes on disk, so the summary and the report
            // are held to the file as it was really written, not to the data before writing.
            const QString digest = QString::fromLatin1(
                QCryptographicHash::hash(test::readFile(file.path), QCryptographicHash::Sha256)
                    .toHex());
            QCOMPARE(file.sha256, digest);
            QVERIFY(report.contains(QFileInfo(file.path).fileName() + "  " +
                                    QString::number(file.pixelSize.width())));
            // The line feed belongs to the check: the digest has to be the last thing on its line.
            QVERIFY(report.contains("SHA-256 " + digest + "\n"));
            QCOMPARE(file.bytes, QFileInfo(file.path).size());
        }

        const PrintExportSummary second =
            printexport::run(a, {}, options(dir.path(), QStringLiteral("jpg")), cancel, {});
        QVERIFY(second.errors.isEmpty());
        // The number that avoids a clash goes behind the spread number and before the extension.
        // The report gets its own in the same way.
        QCOMPARE(QFileInfo(second.files.first().path).fileName(),
                 QStringLiteral("Summer-spread-01-1.jpg"));
        QCOMPARE(QFileInfo(second.reportPath).fileName(), QStringLiteral("Summer-report-1.txt"));
    }

    void spreadNamesKeepTheBaseAsWritten_data()
    {
        QTest::addColumn<QString>("base");
        // The index counts from zero and the number in the name from one.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("exported");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Summer" << 0 << 3 << "Summer-spread-01";
        // The number is padded to the digits the export needs: with 120 spreads, index 6 becomes
        // 007, while with 3 spreads index 0 becomes 01.
        QTest::newRow("hundred") << "Summer" << 6 << 120 << "Summer-spread-007";
        // A name may hold what looks like a QString placeholder. Filling in the base and the
        // number with chained arg calls would replace these marks.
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
        // Formats are matched by case, so "JPG" is refused although "jpg" is valid.
        QTest::newRow("capitals") << "JPG" << QList<int>{} << "Unknown export format “JPG”.";
        QTest::newRow("other") << "gif" << QList<int>{} << "Unknown export format “gif”.";
        // The album has spreads 0 to 2, so neither -1 nor 7 exists. A list with no valid entry is
        // an error; it does not fall back to the whole album as an empty list does.
        QTest::newRow("no valid spread")
            << "jpg" << QList<int>{-1, 7} << "There are no spreads to export.";
    }

    void refusesBeforeCreatingAnything()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, spreads);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The folder is named but not made. That it still does not exist at the end shows that the
        // options are checked before anything touches the disk.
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
        // An A0 sheet as a single page: 841 / 25.4 * 300 = 9933 px and 1189 / 25.4 * 300 = 14043
        // px, the figures the error has to name. With facing pages the width would double.
        a.pageWidthMm = 841;
        a.pageHeightMm = 1189;
        a.spread = false;
        a.dpi = 300;
        // A pretended 4 GiB makes the outcome the same on every machine. The cast is needed
        // because 4 << 30 does not fit a 32-bit int.
        memory::setPhysicalOverride(quint64(4) << 30);
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary =
            printexport::run(a, {}, options(dir.path(), QStringLiteral("png")), cancel, {});
        QCOMPARE(summary.errors.size(), 1);
        QVERIFY(summary.errors.first().contains(QStringLiteral("A sheet of 9933 × 14043 px")));
        // The refusal comes before the first file, and no report is written either.
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void tiffIsLzw()
    {
        QTemporaryDir dir;
        std::atomic<bool> cancel{false};
        const PrintExportSummary summary =
            printexport::run(album(1), {}, options(dir.path(), QStringLiteral("tiff")), cancel, {});
        QVERIFY(summary.errors.isEmpty());
        // Placed after the checks on the export itself, so those run whatever this decides about
        // starting tools.
        REQUIRE_STARTING_PROGRAMS();
        const QString info = tool(QStringLiteral("tiffinfo"), {summary.files.first().path});
        // The compression is read from the file by an outside tool, since decoding the picture
        // again would not show which scheme was used.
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
        // Marks are on in both rows. The margin around the trim is 9 mm with and without bleed, so
        // the trim box is the same in both.
        o.cropMarks = true;
        std::atomic<bool> cancel{false};
        const Album a = album(2);
        const PrintExportSummary summary = printexport::run(a, {}, o, cancel, {});
        QVERIFY(summary.errors.isEmpty());
        // This format puts both spreads into one file, unlike the picture formats with a file for
        // each.
        QCOMPARE(summary.files.size(), 1);
        const QString path = summary.files.first().path;
        REQUIRE_STARTING_PROGRAMS();
        // qpdf prints this phrase when it finds nothing wrong. If the tool did not run, the text
        // is empty and the check fails.
        QVERIFY(tool(QStringLiteral("qpdf"), {"--check", path}).contains("No syntax or stream"));
        const QString boxes = tool(QStringLiteral("pdfinfo"), {"-box", path});
        // From the sheet's bottom-left corner: a marks margin of 9 mm, a bleed of 3 mm.
        const double m = 3 + 1 + 4 + 1;
        const double b = bleed ? 3 : 0;
        // The trim is 80 by 30 mm, so the expected box is (9, 9, 89, 39).
        QVERIFY2(nearMm(pdfBox(boxes, "TrimBox"), {m, m, m + 80, m + 30}), qPrintable(boxes));
        // With bleed the box grows 3 mm on each side to (6, 6, 92, 42); without it b is 0 and the
        // box equals the trim box.
        QVERIFY2(nearMm(pdfBox(boxes, "BleedBox"), {m - b, m - b, m + 80 + b, m + 30 + b}),
                 qPrintable(boxes));
    }

    // The vector PDF's page is the sheet to a tenth of a point, not the nearest
    // standard size or whole point, with the boxes a print shop reads.
    void vectorPdfPageIsTheSheet_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addColumn<bool>("facing");
        QTest::addColumn<bool>("bleed");
        QTest::addColumn<bool>("marks");
        // 203.2 mm is exactly 8 inches or 576 points. The A sizes in the next rows are not whole
        // points (74 mm is 209.76), so they show any rounding of the page.
        QTest::newRow("8x8 page with marks")
            << "pdf" << QSizeF(203.2, 203.2) << false << true << true;
        QTest::newRow("A7") << "pdf" << QSizeF(74, 105) << false << false << false;
        QTest::newRow("A6 with bleed") << "pdf" << QSizeF(105, 148) << false << true << false;
        QTest::newRow("facing with marks") << "pdf" << QSizeF(40, 30) << true << false << true;
        // The designer's exporter has to keep to the same geometry. Its options are given no marks
        // here, so its rows leave them off.
        QTest::newRow("album, A7") << "album pdf" << QSizeF(74, 105) << false << false << false;
        QTest::newRow("album, facing with bleed")
            << "album pdf" << QSizeF(40, 30) << true << true << false;
    }

    void vectorPdfPageIsTheSheet()
    {
        QFETCH(QString, format);
        QFETCH(QSizeF, pageMm);
        QFETCH(bool, facing);
        QFETCH(bool, bleed);
        QFETCH(bool, marks);
        QTemporaryDir dir;
        Album a = album(2);
        a.pageWidthMm = pageMm.width();
        a.pageHeightMm = pageMm.height();
        a.spread = facing;
        a.bleedMm = 3;
        a.dpi = 300;
        std::atomic<bool> cancel{false};
        QString path;
        if (format == u"pdf") {
            PrintExportOptions o = options(dir.path(), format);
            o.includeBleed = bleed;
            o.cropMarks = marks;
            const PrintExportSummary s = printexport::run(a, {}, o, cancel, {});
            QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join('\n')));
            // The print summary lists records with a path, the designer's plain paths. value(0)
            // gives an empty entry for an empty list instead of reading past its end.
            path = s.files.value(0).path;
        } else {
            AlbumExportOptions o;
            o.folder = dir.path();
            o.format = QStringLiteral("pdf");
            o.includeBleed = bleed;
            const AlbumExportSummary s = albumexport::run(a, {}, o, cancel, {});
            QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join('\n')));
            path = s.files.value(0);
        }
        // The sheet from its bottom-left corner, in mm.
        const printexport::Sheet sheet = printexport::sheetFor(a, bleed, marks && format == u"pdf");
        // The sheet measures from its top-left corner and PDF boxes from the bottom-left, so each
        // y is turned round as h - y. A trim 30 mm high starting at 9 mm on a sheet of 48 mm runs
        // from 48 - 9 - 30 = 9 to 48 - 9 = 39.
        const double h = sheet.sizeMm.height();
        const QPointF trim = sheet.trimOrigin;
        const QSizeF trimSize(a.pageWidthMm * (facing ? 2 : 1), a.pageHeightMm);
        const QRectF bleedBox = sheet.bleedBox;
        REQUIRE_STARTING_PROGRAMS();
        // A tool that is not installed skips the test by name, where an empty output would
        // otherwise look like a broken PDF.
        for (const char* program : {"qpdf", "pdfinfo"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                BREVO_SKIP(qPrintable(QStringLiteral("%1 is not installed").arg(program)));
        QVERIFY(tool(QStringLiteral("qpdf"), {"--check", path}).contains("No syntax or stream"));
        // The second page is checked as well, so page size and boxes must not be set for the first
        // page alone.
        for (const QString& page : {QStringLiteral("1"), QStringLiteral("2")}) {
            const QString boxes =
                tool(QStringLiteral("pdfinfo"), {"-box", "-f", page, "-l", page, path});
            // With a page range pdfinfo starts its lines with the page number right-aligned in
            // four columns, as in "Page    1 TrimBox:". The padding has to match, because pdfBox
            // compares the start of the line.
            const QString prefix = QStringLiteral("Page %1 ").arg(page, 4);
            const auto box = [&](const QString& name) { return pdfBox(boxes, prefix + name); };
            QVERIFY2(nearMm(box("MediaBox"), {0, 0, sheet.sizeMm.width(), h}, 0.1),
                     qPrintable(boxes));
            QVERIFY2(nearMm(box("CropBox"), {0, 0, sheet.sizeMm.width(), h}, 0.1),
                     qPrintable(boxes));
            QVERIFY2(nearMm(box("TrimBox"), {trim.x(), h - trim.y() - trimSize.height(),
                                             trim.x() + trimSize.width(), h - trim.y()}),
                     qPrintable(boxes));
            QVERIFY2(nearMm(box("BleedBox"), {bleedBox.left(), h - bleedBox.bottom(),
                                              bleedBox.right(), h - bleedBox.top()}),
                     qPrintable(boxes));
        }
        // The drawing fills the page to its edges: the spread's colour in the corners.
        if (!marks) {
            // The name has no extension: with -singlefile pdftoppm adds ".png" itself and no page
            // number.
            const QString png = dir.filePath(QStringLiteral("page"));
            // Four pixels a point, so that a drawing off by less than a point shows.
            tool(QStringLiteral("pdftoppm"),
                 {"-r", "288", "-f", "1", "-l", "1", "-singlefile", "-png", path, png});
            const QImage picture(png + QStringLiteral(".png"));
            QVERIFY(!picture.isNull());
            const QColor expected(a.spreads[0].background);
            // The last whole pixels: the picture's last row and column may lie partly off the page.
            const QPoint last(int(sheet.sizeMm.width() / 25.4 * 288) - 1,
                              int(sheet.sizeMm.height() / 25.4 * 288) - 1);
            // For A7 the width is 74 / 25.4 * 288 = 839.06 pixels, so the last whole column is
            // 838; the height of 1190.55 gives row 1189.
            for (const QPoint corner : {QPoint(0, 0), last}) {
                const QColor got = picture.pixelColor(corner);
                // The three channel differences are summed, and less than 12 leaves room for
                // rounding in the colour conversion. Bare white paper would be off by several
                // hundred from this red.
                QVERIFY2(std::abs(got.red() - expected.red()) +
                                 std::abs(got.green() - expected.green()) +
                                 std::abs(got.blue() - expected.blue()) <
                             12,
                         qPrintable(got.name() + " at " + QString::number(corner.y())));
            }
        }
    }

    void cancelKeepsWhatTheFormatAllows_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("written");
        // A PDF is one file for the whole album, so a cancel leaves none of it and counts no
        // spread. Separate pictures that are done stay.
        QTest::newRow("pdf") << "pdf" << QStringList{} << 0;
        QTest::newRow("pdf-print") << "pdf-print" << QStringList{} << 0;
        QTest::newRow("jpg") << "jpg" << QStringList{"Summer-spread-01.jpg", "Summer-spread-02.jpg"}
                             << 2;
    }

    void cancelKeepsWhatTheFormatAllows()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, files);
        QFETCH(int, written);
        QTemporaryDir dir;
        std::atomic<bool> cancel{false};
        // The flag goes up from the progress callback at two of five spreads. The test needs
        // exactly two pictures afterwards, so a sheet painted ahead must not be written once the
        // cancel is seen.
        const PrintExportSummary summary = printexport::run(
            album(5), {}, options(dir.path(), format), cancel, cancelAfter(cancel, 2));
        QVERIFY(summary.cancelled);
        QCOMPARE(summary.written, written);
        QCOMPARE(filesIn(dir.path()), files);
        // A cancelled run writes no report, even where pictures were kept.
        QVERIFY(summary.reportPath.isEmpty());
    }

    // With separate pictures one failure does not end the run: the other two spreads and the
    // report are still written.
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
        // Errors number spreads from one, so this is index 1. The system's own reason follows the
        // last colon and is left open, as its wording may vary.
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
        // 2000 bytes is less than these three pages need, so the write is cut short by the system
        // rather than by the exporter.
        const QString report =
            withFileSizeLimit(2000, [&] { return exportReport(album(3), {}, folder, format); });
        QCOMPARE(report, QStringLiteral("0|Could not write %1: File too large.")
                             .arg(dir.filePath("Summer.pdf")));
        // Neither a partial PDF nor a hidden temporary file may stay behind.
        QVERIFY(allFilesIn(folder).isEmpty());
    }

    // A PDF the disk does not take whole, or whose folder goes while it is made,
    // fails with the system's reason, counts no page and leaves nothing behind.
    // Qt's PDF engine stops at the first short write without a word; a limit
    // inside a page's picture gives one.
    void aPdfNotWrittenWholeCountsNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        for (const char* format : {"pdf", "album pdf", "pdf-print"}) {
            // The picture PDF names the file alone, the two vector exports the full path. The
            // temporary folder is not known while rows are built, so "<folder>" holds its place
            // until the test runs.
            const QString error = QString::fromLatin1(format) == u"pdf-print"
                                      ? "Cannot write Summer.pdf: %1."
                                      : "Could not write <folder>/Summer.pdf: %1.";
            QTest::addRow("%s, disk full in a picture", format)
                << format << "limit" << error.arg("File too large");
            QTest::addRow("%s, folder removed", format)
                << format << "folder" << error.arg("No such file or directory");
        }
    }

    void aPdfNotWrittenWholeCountsNothing()
    {
        QFETCH(QString, format);
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The export goes into a folder of its own inside the temporary one, so that removing it
        // does not take away the photograph, which lies beside it.
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        Album a = album(3);
        // At 300 dpi the noise takes up enough of each page for the size limit to fall inside
        // picture data.
        a.dpi = 300;
        const AlbumAssetMap assets = withNoisePhotograph(a, dir.path());
        QString report;
        if (failure == u"limit") {
            report = withFileSizeLimitInProcess(
                200000, [&] { return exportReport(a, assets, folder, format); });
        } else {
            // The folder goes after the first of three spreads, while the PDF is still being made.
            const auto removeFolder = [&](int done, int) {
                if (done == 1) QDir(folder).removeRecursively();
            };
            report = exportReport(a, assets, folder, format, removeFolder);
        }
        // replace works in place, hence the copy. The text for the picture PDF holds no folder and
        // passes through unchanged.
        QCOMPARE(report, "0|" + QString(error).replace("<folder>", folder));
        QVERIFY(allFilesIn(folder).isEmpty());
    }

    // A control character in the name, a NUL above all, would cut the name the
    // system sees and send every file to the same existing one.
    void namesLoseControlCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        // The NUL is appended as a QChar because a plain C string would end there. It turns into
        // one dash and the text behind it stays.
        QTest::newRow("NUL") << QStringLiteral("keep.txt") + QChar(0) + "x"
                             << "keep.txt-x";
        QTest::newRow("line break") << "Summer\n2024"
                                    << "Summer-2024";
        // Just the control characters are replaced, one dash for each; the printable "[1m" between
        // them stays.
        QTest::newRow("escape and delete") << "a\x1b[1m\x7f"
                                           << "a-[1m-";
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << "a-b";
        // The result is a dash and not an empty name.
        QTest::newRow("only a NUL") << QString(QChar(0)) << "-";
        // Blanks and tabs at the ends are cut off before control characters are replaced; the
        // other way round this would give "-Trip-".
        QTest::newRow("blank ends") << " \tTrip\t "
                                    << "Trip";
    }

    void namesLoseControlCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        // Both ways to a base name, from the album's name and from a given one, have to clean it
        // alike.
        QCOMPARE(exportfiles::fromAlbumName(name), base);
        QCOMPARE(exportfiles::baseName(name), base);
    }

    void anExportNeverWritesIntoAnotherFile_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* format : {"album jpg", "album pdf", "jpg", "pdf", "pdf-print"})
            QTest::newRow(format) << format;
    }

    void anExportNeverWritesIntoAnotherFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString keep = dir.filePath(QStringLiteral("keep.txt"));
        QFile file(keep);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        // Handed to the system as a C string, this name would end at the NUL and mean the existing
        // keep.txt.
        const QString name = QStringLiteral("keep.txt") + QChar(0);
        QCOMPARE(exportReport(album(2), {}, dir.path(), format, {}, name), QStringLiteral("2|"));
        QCOMPARE(test::readFile(keep), QByteArray("keep"));
        // The dash that stands for the NUL has to show in each new name, which proves that the
        // name was cleaned and not cut.
        for (const QString& made : allFilesIn(dir.path()))
            QVERIFY2(made == u"keep.txt" || made.startsWith(u"keep.txt-"), qPrintable(made));
    }

    void report_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("findings");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("Brevolinta export report\n"
                                            "========================\n");
        // One arg call fills both places marked %1 with the same digest. The sheet is two 200 mm
        // pages with 3 mm bleed on every side: 406 by 206 mm, or 406 / 25.4 * 300 = 4795 by 2433
        // px.
        const QString middle =
            QStringLiteral(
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
        // The placeholder in the first finding has to come out as written. The count words stay
        // plural, as in "1 errors".
        QTest::newRow("version and findings") << "Wedding"
                                              << "0.2.16" << true
                                              << head +
                                                     "Album:        Wedding\nExported:     "
                                                     "2026-03-04T05:06:07 by Brevolinta 0.2.16\n" +
                                                     middle +
                                                     "Preflight: 1 errors, 1 warnings, 0 notes\n"
                                                     "  [error] Spread 1: a 50%1 mistake.\n"
                                                     "  [warning] Spread 2: careful.\n" +
                                                     tail;
        // The album's name holds %2 and %1, which filling in later values must not touch. An empty
        // version is spelled out as unknown.
        QTest::newRow("neither, and a name holding a placeholder")
            << "50%2 off %1"
            << "" << false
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
        // Bleed, safe area and gutter are not set, so the expected 3, 6 and 10 mm are the album's
        // defaults; so are the profile's 240 and 150 dpi limits. Changing those defaults changes
        // the expected text.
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
        // These files do not exist. The report is made from the summary alone and shows the file
        // name without its folder.
        s.files = {{"/x/A-spread-01.jpg", s.pixelSize, 1234, QString(64, 'a')},
                   {"/x/A-spread-02.jpg", s.pixelSize, 99, QString(64, 'a')}};
        if (findings)
            s.issues = {{PreflightIssue::Error, "c", 0, {}, "Spread 1: a 50%1 mistake."},
                        {PreflightIssue::Warning, "c", 1, {}, "Spread 2: careful."}};
        // The time is passed in, so the text is the same on every run.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        QCOMPARE(printexport::reportText(a, o, s, when), expected);
    }

    void developedLoadsLargeEnoughForTheCrop_data()
    {
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>("edge");
        QTest::addColumn<int>("load");
        // The edge is the size wanted after cropping, so the photograph is loaded larger by the
        // crop's share: 1000 / 0.5 = 2000 for half.
        QTest::newRow("uncropped") << QRectF(0, 0, 1, 1) << 1000 << 1000;
        QTest::newRow("half") << QRectF(0.25, 0.25, 0.5, 0.5) << 1000 << 2000;
        // 1000 / 0.05 would be 20000, but the load stops at 10000, which keeps a very small crop
        // from asking for an enormous picture.
        QTest::newRow("five percent") << QRectF(0, 0, 0.05, 0.05) << 1000 << 10000;
        // An edge of 0 means full size and stays 0 whatever the crop.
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
        // This row has both a recipe that is not JSON and a path that leads nowhere; the result
        // must be a null picture, not a failure.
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
        // The limit of 60 equals the longer side, so nothing is scaled and the sizes show the turn
        // alone: 90 degrees swaps the sides, a full 360 leaves them.
        QCOMPARE(albumexport::developed(ref, 60).size(), QSize(40, 60));
        ref.rotation = 360;
        QCOMPARE(albumexport::developed(ref, 60).size(), QSize(60, 40));
    }

    void albumPreflight()
    {
        Album a = album(4);
        a.dpi = 300;
        // The frame is one inch square, so a photograph's pixels across are its dpi: 120 px prints
        // at 120 dpi, enlarged 300 / 120 = 250%.
        AlbumLayer low = albumops::makeFrame(QRectF(0, 0, 25.4, 25.4));
        low.asset = QStringLiteral("low");
        AlbumLayer fair = low;
        fair.asset = QStringLiteral("fair");
        AlbumLayer gone = low;
        gone.asset = QStringLiteral("gone");
        a.spreads[0].layers = {low, fair, gone, albumops::makeText(QRectF(0, 0, 9, 9), "t")};
        AlbumLayer empty = albumops::makeFrame(QRectF(0, 0, 9, 9));
        // Frames without an asset are the empty ones. One on spread 3 and three on spread 4 bring
        // out both the singular and the plural wording.
        a.spreads[3].layers = {empty, empty, empty};
        a.spreads[2].layers = {empty};
        QTemporaryDir dir;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(dir.filePath("p.jpg")));
        const QString unreadable = test::writeUnreadablePhoto(dir.path(), "text");
        AlbumLayer text = low;
        text.asset = QStringLiteral("text");
        a.spreads[1].layers = {text};
        AlbumAssetMap assets;
        // The file itself is 8 by 8 pixels. That 120 dpi is reported shows this check reckoning
        // with the size recorded in the map.
        assets.insert("low", {dir.filePath("p.jpg"), "low.jpg", {}, 0, QSize(120, 120)});
        // 150 dpi draws no warning, so just the 120 dpi photograph beside it is named.
        assets.insert("fair", {dir.filePath("p.jpg"), "fair.jpg", {}, 0, QSize(150, 150)});
        // An empty path counts as a missing file, while the existing but undecodable file in the
        // next line gets the "cannot be read" wording.
        assets.insert("gone", {"", "gone.jpg", {}, 0, QSize(900, 900)});
        assets.insert("text", {unreadable, "text.jpg", {}, 0, QSize(900, 900)});
        // Findings follow the order of the spreads and, within one, of the layers, although the
        // spreads were filled in another order above. The text layer on spread 1 adds nothing.
        QCOMPARE(
            albumexport::preflight(a, assets, {}),
            QStringList({"Spread 1: low.jpg prints at only 120 dpi (enlarged 250%).",
                         "Spread 1: the file for gone.jpg is missing; its frame will print empty.",
                         "Spread 2: the file for text.jpg cannot be read; its frame will print "
                         "empty.",
                         "Spread 3 has an empty frame.", "Spread 4 has 3 empty frames."}));
    }

    // Every export names a frame its photograph could not fill, and print
    // preflight finds it first: a PNG whose chunks are whole but whose data
    // does not inflate among them.
    void unreadablePhotographsAreReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("exporter");
        QTest::addColumn<QString>("format");
        // Eight kinds of damage, each through three print and two album formats, make 40 rows.
        for (const char* kind :
             {"empty", "cut", "cut-data", "zeroed-data", "text", "folder", "cut-png", "bad-png"}) {
            for (const char* format : {"jpg", "pdf", "pdf-print"})
                QTest::addRow("%s, print %s", kind, format) << kind << "print" << format;
            for (const char* format : {"jpg", "pdf"})
                QTest::addRow("%s, album %s", kind, format) << kind << "album" << format;
        }
    }

    void unreadablePhotographsAreReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, exporter);
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = test::writeUnreadablePhoto(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        const QString name = QFileInfo(path).fileName();
        Album a = album(1);
        AlbumLayer layer = albumops::makeFrame(QRectF(5, 5, 30, 20));
        layer.asset = QStringLiteral("p");
        a.spreads[0].layers = {layer};
        // The recorded size is left invalid, so no pixel size from the library can stand in for
        // reading the file.
        const AlbumAssetMap assets{{"p", {path, name, {}, 0, QSize()}}};
        const QString empty =
            QStringLiteral("Spread 1: the file for %1 cannot be read; its frame will print empty.");
        const QString out = dir.filePath("out");
        std::atomic<bool> cancel{false};
        if (exporter == u"album") {
            AlbumExportOptions o;
            o.folder = out;
            o.format = format;
            const AlbumExportSummary summary = albumexport::run(a, assets, o, cancel, {});
            // A photograph that cannot be read does not fail the export. The sheet is written with
            // the frame empty, and the designer's summary carries the message as a warning.
            QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
            QCOMPARE(summary.written, 1);
            QCOMPARE(summary.warnings, QStringList{empty.arg(name)});
            return;
        }
        const PrintExportSummary summary =
            printexport::run(a, assets, options(out, format), cancel, {});
        QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
        QCOMPARE(summary.written, 1);
        QCOMPARE(preflight::count(summary.issues, PreflightIssue::Error), 1);
        // The count just checked makes sure that an error is found, so the iterator can be used
        // without comparing it with the end.
        const auto error = std::find_if(
            summary.issues.cbegin(), summary.issues.cend(),
            [](const PreflightIssue& issue) { return issue.severity == PreflightIssue::Error; });
        QCOMPARE(error->code, QStringLiteral("unreadable-file"));
        QCOMPARE(error->layer, layer.id);
        QCOMPARE(error->message, empty.arg(name));
        QVERIFY(test::readFile(summary.reportPath).contains(empty.arg(name).toUtf8()));
        // Preflight run on its own, without an export, has to find the same single error.
        const QList<PreflightIssue> checked =
            preflight::run(a, assets, print::defaultProfile(), {});
        QCOMPARE(preflight::count(checked, PreflightIssue::Error), 1);
    }

    // A photograph written anew while the export runs is printed as it is
    // then: what the findings, the report and so the history say is what the
    // sheets took, not what the checks saw before.
    void aFileWrittenAnewDuringTheRunIsReportedAsPrinted_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("smaller");
        for (const char* format : {"pdf", "pdf-print", "jpg", "album pdf", "album jpg"})
            for (const bool smaller : {true, false})
                QTest::addRow("%s, %s picture", format, smaller ? "smaller" : "larger")
                    << QString::fromLatin1(format) << smaller;
    }
    void aFileWrittenAnewDuringTheRunIsReportedAsPrinted()
    {
        QFETCH(QString, format);
        QFETCH(bool, smaller);
        QTemporaryDir dir;
        // Both sizes are about 3:2 like the frame, so the resolution changes between runs while
        // the crop hardly does.
        const QSize before = smaller ? QSize(600, 400) : QSize(100, 66);
        const QSize after = smaller ? QSize(100, 66) : QSize(600, 400);
        const auto picture = [](QSize size) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            return image;
        };
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(picture(before).save(path));
        // A 30 × 20 mm frame at 300 dpi: 600 px wide is 508 dpi, 100 px is 85.
        Album a = album(3);
        a.dpi = 300;
        AlbumLayer layer = albumops::makeFrame(QRectF(5, 5, 30, 20));
        layer.asset = QStringLiteral("p");
        // The photograph is on the second spread alone, which leaves the whole first sheet as time
        // to replace it.
        a.spreads[1].layers = {layer};
        // The recorded size stays that of the first file, so after the replacement it is out of
        // date.
        const AlbumAssetMap assets{{"p", {path, "p.png", {}, 0, before}}};
        // Put in its place, as a sync tool does, once the first sheet is done
        // and before the sheet that shows it is painted: one sheet at a time,
        // as sheets painted together may have begun it already.
        bool replaced = false;
        // The new picture is saved under another name and renamed over the old one, so a reader
        // meets one whole file or the other. The system's rename is used because QFile::rename
        // refuses a name that exists. The outcome is kept in a variable, as a failed QVERIFY in
        // here would leave the callback and not the test.
        const printexport::Progress replace = [&](int done, int) {
            if (done != 1) return;
            const QString anew = dir.filePath(QStringLiteral("p.anew.png"));
            replaced =
                picture(after).save(anew) && ::rename(QFile::encodeName(anew).constData(),
                                                      QFile::encodeName(path).constData()) == 0;
        };
        std::atomic<bool> cancel{false};
        const QString out = dir.filePath(QStringLiteral("out"));
        if (format.startsWith(u"album ")) {
            AlbumExportOptions o;
            o.folder = out;
            o.format = format.mid(6);
            o.workers = 1;
            const AlbumExportSummary summary = albumexport::run(a, assets, o, cancel, replace);
            QVERIFY(replaced);
            QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
            QCOMPARE(summary.written, 3);
            QCOMPARE(
                summary.warnings.filter(QStringLiteral("Spread 2: p.png prints at only ")).size(),
                smaller ? 1 : 0);
            return;
        }
        PrintExportOptions o = options(out, format);
        o.workers = 1;
        const PrintExportSummary summary = printexport::run(a, assets, o, cancel, replace);
        QVERIFY(replaced);
        QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
        QCOMPARE(summary.written, 3);

        // Filtered by code, spread and layer, so that other findings cannot stand in for the one
        // expected.
        QStringList lowDpi;
        for (const PreflightIssue& issue : summary.issues)
            if (issue.code == u"low-dpi" && issue.spread == 1 && issue.layer == layer.id)
                lowDpi << issue.message;
        QCOMPARE(lowDpi.size(), smaller ? 1 : 0);
        const QByteArray report = test::readFile(summary.reportPath);
        QCOMPARE(report.contains("Spread 2: p.png prints at only "), smaller);
        // At about 85 dpi the new picture is below the error limit, at 508 dpi it is well above.
        // The old file would have given the opposite result in each row.
        QCOMPARE(report.contains(smaller ? "Preflight: 1 errors" : "Preflight: 0 errors"), true);
        // The message is compared up to the first digit, so 84 and 85 both fit the exact 84.67
        // dpi.
        if (smaller)
            QVERIFY2(lowDpi.first().startsWith(QStringLiteral("Spread 2: p.png prints at only 8")),
                     qPrintable(lowDpi.first()));
    }

    // Sheets painted several at once come out as the one-thread export's,
    // picture for picture and in the order the spreads were chosen.
    void sheetsPaintedAtOnceAreTheOneThreadSheets_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* format : {"jpg", "png", "tiff", "pdf-print", "album jpg"})
            QTest::newRow(format) << QString::fromLatin1(format);
    }
    void sheetsPaintedAtOnceAreTheOneThreadSheets()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        Album a = album(9);
        const AlbumAssetMap assets = withPhotographs(a, dir.path());
        // All nine spreads in a mixed order, so a result sorted by spread number would not match
        // the order chosen.
        const QList<int> chosen{4, 0, 8, 2, 7, 1, 5, 3, 6};
        std::atomic<bool> cancel{false};
        // The pictures of each run, in the order written, and the files' names.
        const auto exported = [&](int workers, QStringList& names) {
            // A folder for each number of workers; in a shared one the second run would get
            // numbered names and the names could not be compared.
            const QString out = dir.filePath(QStringLiteral("out-%1").arg(workers));
            QStringList files;
            if (format.startsWith(u"album ")) {
                AlbumExportOptions o;
                o.folder = out;
                o.format = format.mid(6);
                o.spreads = chosen;
                o.workers = workers;
                const AlbumExportSummary summary = albumexport::run(a, assets, o, cancel, {});
                if (!summary.errors.isEmpty()) qWarning() << summary.errors;
                files = summary.files;
            } else {
                PrintExportOptions o = options(out, format);
                o.spreads = chosen;
                o.workers = workers;
                o.includeBleed = true;
                o.cropMarks = true;
                const PrintExportSummary summary = printexport::run(a, assets, o, cancel, {});
                if (!summary.errors.isEmpty()) qWarning() << summary.errors;
                for (const PrintExportFile& file : summary.files)
                    files << file.path;
            }
            QList<QByteArray> pictures;
            for (const QString& path : std::as_const(files)) {
                names << QFileInfo(path).fileName();
                const QByteArray bytes = test::readFile(path);
                // All pages are in one PDF, so it is taken apart into its pictures to compare
                // sheet by sheet and to give the nine entries checked below.
                if (format == u"pdf-print")
                    pictures << pageJpegs(bytes);
                else
                    pictures << bytes;
            }
            return pictures;
        };
        QStringList oneNames, manyNames;
        const QList<QByteArray> one = exported(1, oneNames);
        const QList<QByteArray> many = exported(4, manyNames);
        QCOMPARE(one.size(), qsizetype(chosen.size()));
        // Equal names in equal order come first, then the bytes, so a swap and a painting
        // difference show up as different failures.
        QCOMPARE(manyNames, oneNames);
        for (qsizetype i = 0; i < one.size(); ++i) {
            QVERIFY2(!one[i].isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(many[i] == one[i], qPrintable(QStringLiteral("picture %1").arg(i)));
        }
        // No two sheets alike: a sheet written in another one's place shows.
        for (qsizetype i = 1; i < one.size(); ++i)
            QVERIFY(one[i] != one[i - 1]);
    }

    // The pool paints as many sheets at once as it is given, hands them over in
    // order however they finish, and begins no more than twice that many ahead
    // of the writer.
    void aSheetPoolPaintsAtOnceAndHandsOverInOrder_data()
    {
        QTest::addColumn<int>("painters");
        QTest::addColumn<int>("sheets");
        QTest::newRow("one painter") << 1 << 5;
        QTest::newRow("three painters") << 3 << 10;
        // With fewer sheets than painters, two is the most that can ever be inside together.
        QTest::newRow("more painters than sheets") << 4 << 2;
    }
    void aSheetPoolPaintsAtOnceAndHandsOverInOrder()
    {
        QFETCH(int, painters);
        QFETCH(int, sheets);
        std::mutex mutex;
        std::condition_variable changed;
        // All five are guarded by the mutex: painters inside now, the most seen at once, sheets
        // begun, sheets taken, and the greatest lead of begun over taken.
        int inside = 0, most = 0, begun = 0, taken = 0, aheadMost = 0;
        const std::atomic<bool> cancel{false};
        const int together = std::min(painters, sheets);
        // The pool is declared after the mutex and the counters, so it is destroyed before them;
        // its painting function refers to them.
        SheetPool pool(
            sheets, painters,
            [&](int i) {
                // Held for the whole function apart from the wait, which releases it and so lets
                // the other painters in.
                std::unique_lock lock(mutex);
                ++begun;
                aheadMost = std::max(aheadMost, begun - taken);
                most = std::max(most, ++inside);
                // Wakes the painters already waiting so that they look at the new maximum. With
                // three painters, sheets 0 and 1 sleep until sheet 2 arrives, while sheet 3 and
                // later ones pass straight through.
                changed.notify_all();
                // The first sheets wait until all that may paint together do,
                // and later sheets finish before earlier ones.
                changed.wait_for(lock, std::chrono::milliseconds(test::kWaitMs),
                                 [&] { return i >= together || most >= together; });
                --inside;
                SheetPiece piece;
                // The sheet's own number serves as its content, so a sheet handed over in the
                // wrong place is noticed.
                piece.bytes = QByteArray::number(i);
                return piece;
            },
            cancel);
        for (int i = 0; i < sheets; ++i) {
            const SheetPiece piece = pool.take(i);
            QVERIFY(piece.made);
            QCOMPARE(piece.bytes, QByteArray::number(i));
            // The painters read this count to work out the lead, so it changes under the same
            // lock.
            const std::lock_guard lock(mutex);
            ++taken;
        }
        // Equality checks both ways: fewer means the sheets were not painted together or the wait
        // ran out, more means the pool went past its limit.
        QCOMPARE(most, together);
        QVERIFY2(aheadMost <= 2 * painters, qPrintable(QString::number(aheadMost)));
    }

    // A sheet is painted only where its memory fits beside the others'; a
    // cancel leaves the sheets not yet begun unpainted.
    void aSheetPoolKeepsToMemoryAndCancel()
    {
        const quint64 budget = SheetPool::budget();
        // The arguments are the painters asked for, the sheets, and the memory one sheet needs. A
        // sheet that takes the whole budget is painted alone.
        QCOMPARE(SheetPool::paintersFor(8, 30, budget), 1);
        // Three sheets of a third each fit, so three of the eight painters asked for are granted.
        QCOMPARE(SheetPool::paintersFor(8, 30, budget / 3), 3);
        QCOMPARE(SheetPool::paintersFor(8, 2, 1), 2);
        // Zero leaves the number to the pool: one painter for each thread the machine suggests, at
        // least one and no more than there are sheets.
        QCOMPARE(SheetPool::paintersFor(0, 30, 1),
                 std::min(30, std::max(1, QThread::idealThreadCount())));
        // A sheet of four times the budget still gets one painter, so the number never drops to
        // zero here and the export can go on.
        QCOMPARE(SheetPool::paintersFor(3, 30, budget * 4), 1);

        std::atomic<bool> cancel{false};
        // Atomic because painters on different threads count here with no lock.
        std::atomic<int> made{0};
        SheetPool pool(
            20, 2,
            [&](int) {
                ++made;
                // The cancel comes from inside the first sheet painted, at a moment when the
                // second painter may have begun its own.
                cancel.store(true);
                return SheetPiece{};
            },
            cancel);
        int handed = 0;
        // Each of the 20 sheets is asked for, as take has to return after a cancel too, with made
        // false for a sheet that was not painted.
        for (int i = 0; i < 20; ++i) {
            const bool wasMade = pool.take(i).made;
            handed += wasMade ? 1 : 0;
            // Only the two sheets painted together may have begun before the cancel.
            QVERIFY2(!wasMade || i < 2, qPrintable(QString::number(i)));
        }
        QVERIFY(handed >= 1);
        // Every sheet that was painted is also handed over, even when the cancel came while it was
        // in work.
        QCOMPARE(made.load(), handed);
    }

    void jobStartsOnceAndWaitsWhenDeleted()
    {
        QTemporaryDir dir;
        AlbumExportOptions o;
        o.folder = dir.path();
        // Created with new because the test itself deletes it further down, in the middle of a
        // run.
        auto* job = new AlbumExportJob;
        QSignalSpy finished(job, &AlbumExportJob::finished);
        job->start(album(3), {}, o);
        // A second start while the first runs is ignored; a second export into the folder would
        // leave six files and not three.
        job->start(album(3), {}, o);
        QVERIFY(finished.wait(test::kWaitMs));
        QCOMPARE(finished.first().first().value<AlbumExportSummary>().written, 3);
        QCOMPARE(filesIn(dir.path()).size(), 3);
        QVERIFY(!job->running());

        // Deleted while running: the spread in hand is finished, the rest is not begun.
        QTemporaryDir second;
        o.folder = second.path();
        QSignalSpy progress(job, &AlbumExportJob::progress);
        // Forty spreads of about 4724 by 2362 pixels make the run long enough to be still going
        // when the job is deleted.
        Album large = album(40);
        large.pageWidthMm = 200;
        large.pageHeightMm = 200;
        large.dpi = 300;
        job->start(large, {}, o);
        // Waits for the first sign of progress, so that the deletion falls after at least one
        // finished spread and within the run.
        QVERIFY(progress.wait(test::kWaitMs));
        delete job;
        // The folder is listed right after the deletion, which works because the destructor
        // returns only when the worker has stopped writing.
        const QStringList files = filesIn(second.path());
        QVERIFY(!files.isEmpty() && files.size() < 40);
        // Each file has to open as a picture, so none was cut off in the middle.
        for (const QString& name : files)
            QVERIFY2(!QImage(second.filePath(name)).isNull(), qPrintable(name));
    }
};

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included after it, as the next line does.
BREVO_TEST_MAIN(TstPrintExport)
#include "tst_printexport.moc"
