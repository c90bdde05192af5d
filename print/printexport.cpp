/*
 * Exports an album's chosen spreads as picture files, as a PDF of painted pages or as a PDF of
 * JPEG pages, and sums up the outcome for the caller and a text report. run() refuses what cannot
 * be done before it paints, hands the work to one of three writers, then corrects the findings and
 * writes the report. The writers share one PrintExportSummary: they append files and errors to it
 * and set its cancelled flag. The two that need encoded sheets take them in order from a
 * SheetPool, whose job reads the caller's album, options and images by reference.
 */
#include "printexport.h"

#include "albumexport.h"
#include "detail/newfile.h"
#include "detail/pdfwriter.h"
#include "detail/printsheets.h"
#include "developedimages.h"
#include "exportfiles.h"
#include "filenames.h"
#include "filewrites.h"
#include "foundation.h"
#include "sheetpool.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QLocale>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <memory>

namespace brevo::printexport
{

namespace
{

// The accepted values of options.format. run() refuses others, so its choice of writer can leave
// jpg, tiff and png to the final else.
const QStringList kFormats = {QStringLiteral("jpg"), QStringLiteral("tiff"), QStringLiteral("png"),
                              QStringLiteral("pdf"), QStringLiteral("pdf-print")};

// Reads a written PDF back to record its size and digest, a block at a time.
// A file that cannot be read back is not a finished export: it is removed and the run fails.
bool recordFile(PrintExportSummary& summary, const QString& path, const QSize& pixelSize)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reading can stop early on a device error, so file.error() is asked as well, and a file of
    // zero bytes counts as failed too.
    const bool read = file.open(QIODevice::ReadOnly) && hash.addData(&file);
    if (!read || file.size() == 0 || file.error() != QFileDevice::NoError) {
        // Closed before it is removed, as some platforms refuse to delete an open file.
        file.close();
        QFile::remove(path);
        summary.errors.append(QStringLiteral("Could not write %1.").arg(path));
        return false;
    }
    // The pixel size is the caller's figure for a whole sheet; it is not measured from the PDF.
    summary.files.append(
        {path, pixelSize, file.size(), QString::fromLatin1(hash.result().toHex())});
    return true;
}

// The trim box on the sheet: the bleed box without the bleed, when it is in the file.
QRectF trimBoxOf(const Album& album, const PrintExportOptions& options, const Sheet& sheet)
{
    // With 3 mm of bleed in the file, a bleed box of 306 × 216 mm at (10, 10) gives a trim box of
    // 300 × 210 mm at (13, 13). With the bleed left out, b is 0 and the two boxes coincide.
    const double b = options.includeBleed ? album.bleedMm : 0;
    return sheet.bleedBox.adjusted(b, b, -b, -b);
}

// Paints and encodes the chosen spreads' sheets on a pool, for the writer to take in order.
std::unique_ptr<SheetPool> sheetPool(const Album& album, const AlbumAssetMap& assets,
                                     const PrintExportOptions& options, const QList<int>& spreads,
                                     const QSize& pixelSize, const QString& format,
                                     const albumexport::DevelopedImages& images,
                                     const std::atomic<bool>& cancel)
{
    // The number of painters follows from the workers asked for, the number of spreads and the
    // bytes a sheet takes.
    const int painters =
        SheetPool::paintersFor(options.workers, int(spreads.size()),
                               sheetBytes(album, assets, spreads, pixelSize, album.dpi / 25.4));
    // The job keeps references to album, options, spreads and images, so all four must outlive the
    // pool. The format is copied, because writePicturePdf passes a temporary string.
    return std::make_unique<SheetPool>(
        int(spreads.size()), painters,
        [&album, &options, &spreads, &images, format](int i) {
            const int s = spreads[i];
            SheetPiece piece;
            QImage picture =
                renderSheet(album, s, images.source(s), options.includeBleed, options.cropMarks);
            // A null picture is taken as a lack of memory. The piece goes back blank, with no
            // encoding tried, and the writer turns it into the message of noMemoryForSheet.
            piece.blank = picture.isNull();
            if (piece.blank) return piece;
            piece.size = picture.size();
            // Encoding happens in the job too, so the writer receives finished bytes. Empty bytes
            // mean that it failed, with the reason in piece.error.
            piece.bytes = encodeImage(picture, format, options.quality, album.dpi, &piece.error);
            return piece;
        },
        cancel);
}

QString noMemoryForSheet(int spread)
{
    // Spreads are counted from 0 in the code and from 1 in messages: index 4 reads as Spread 5.
    return QStringLiteral("Spread %1: there was not enough memory to paint the sheet.")
        .arg(spread + 1);
}

// Writes one file for each spread. A spread that cannot be encoded or written adds an error and
// the loop goes on, while a blank sheet or a cancel ends it. Files written before that stay in the
// folder and in summary.files.
void writePictures(const Album& album, const AlbumAssetMap& assets,
                   const PrintExportOptions& options, const QList<int>& spreads,
                   const QString& base, const albumexport::DevelopedImages& images,
                   const std::atomic<bool>& cancel, const Progress& progress,
                   PrintExportSummary& summary)
{
    const int total = int(spreads.size());
    const std::unique_ptr<SheetPool> pool = sheetPool(
        album, assets, options, spreads, summary.pixelSize, options.format, images, cancel);
    for (int i = 0; i < total; ++i) {
        // i is the turn, by which the pool's pieces are taken; s is the spread's index in the
        // album. With spreads 2 and 5 chosen, the second turn has i = 1 and s = 5.
        const int s = spreads[i];
        if (cancel.load()) {
            summary.cancelled = true;
            return;
        }
        const SheetPiece piece = pool->take(i);
        // A sheet that was never made counts as a cancel, not as an error.
        if (!piece.made) {
            summary.cancelled = true;
            return;
        }
        if (piece.blank) {
            summary.errors.append(noMemoryForSheet(s));
            return;
        }
        // Starts as the encoder's message, which stands when there are no bytes to write;
        // writeBytes replaces it when the writing fails.
        QString error = piece.error;
        const QString path = exportfiles::uniquePath(
            options.folder, exportfiles::spreadName(base, s, total), options.format);
        if (!piece.bytes.isEmpty() && writeBytes(path, piece.bytes, &error)) {
            // The size and digest come from the bytes in memory, with no reading back as
            // recordFile does for PDFs. This is reached only once writeBytes has committed the
            // file.
            summary.files.append({path, piece.size, piece.bytes.size(), sha256Hex(piece.bytes)});
            ++summary.written;
        } else {
            summary.errors.append(
                QStringLiteral("Spread %1: %2").arg(QString::number(s + 1), error));
        }
        // Progress counts turns, not successes: a spread that failed moves it on too, so it can
        // reach total while summary.written stays lower.
        if (progress) progress(i + 1, total);
    }
}

// Writes one PDF by painting the spreads straight onto its pages, so no SheetPool and no encoded
// pictures are involved. The file is listed in the summary only when the write succeeded, was not
// cancelled and could be read back.
void writeVector(const Album& album, const PrintExportOptions& options, const QList<int>& spreads,
                 const QString& base, const albumexport::DevelopedImages& images,
                 const std::atomic<bool>& cancel, const Progress& progress,
                 PrintExportSummary& summary)
{
    const QString path = exportfiles::uniquePath(options.folder, base, QStringLiteral("pdf"));
    // Converts millimetres on the sheet to pixels at the album's resolution: 300 dpi gives about
    // 11.81 pixels per millimetre.
    const double pixelsPerMm = album.dpi / 25.4;
    const Sheet sheet = sheetFor(album, options.includeBleed, options.cropMarks);
    const exportfiles::VectorPdfResult result = exportfiles::writeVectorPdf(
        {path, sheet.sizeMm, album.dpi, album.name, trimBoxOf(album, options, sheet),
         sheet.bleedBox},
        spreads,
        [&](QPainter& painter, int spread) {
            paintSheet(painter, album, spread, images.source(spread), options.includeBleed,
                       options.cropMarks, pixelsPerMm);
        },
        cancel, progress);
    // Both values are copied before the status is looked at, so they are set on the error path as
    // well.
    summary.written = result.written;
    summary.cancelled = result.cancelled;
    if (!result.status.ok) {
        summary.errors.append(result.status.message);
        return;
    }
    // recordFile removes a file it cannot read back, so the pages in it no longer count.
    if (!result.cancelled && !recordFile(summary, path, summary.pixelSize)) summary.written = 0;
}

// Writes one PDF with a JPEG of a sheet on each page. Unlike writePictures it stops at the first
// spread that fails, as the stream was begun for total pages and a page cannot be left out.
void writePicturePdf(const Album& album, const AlbumAssetMap& assets,
                     const PrintExportOptions& options, const QList<int>& spreads,
                     const QString& base, const albumexport::DevelopedImages& images,
                     const std::atomic<bool>& cancel, const Progress& progress,
                     PrintExportSummary& summary)
{
    const Sheet sheet = sheetFor(album, options.includeBleed, options.cropMarks);
    const QRectF trimBox = trimBoxOf(album, options, sheet);
    const int total = int(spreads.size());
    const QString path = exportfiles::uniquePath(options.folder, base, QStringLiteral("pdf"));
    // Each page goes to the file as soon as it is its turn, so that the sheets
    // in hand and their JPEGs are all the memory the pages take; the file gets
    // its name only when whole.
    NewFile file(path);
    pdfwriter::Stream pdf(file.device(), total, album.name, QDateTime::currentDateTimeUtc());
    // Takes the file's error text at the moment of the call, so it has to be called right after
    // the step that failed, before another operation can change that text.
    const auto cannotWrite = [&] {
        summary.errors.append(QStringLiteral("Cannot write %1: %2.")
                                  .arg(QFileInfo(path).fileName(), file.errorString()));
    };
    if (!file.open()) cannotWrite();
    // Stays null when the file could not be opened. The loop condition then keeps pool->take from
    // being reached, and stop() is guarded for the same reason.
    std::unique_ptr<SheetPool> pool;
    // The error list doubles as the stop sign in this function. run() returns on its own errors
    // before it calls a writer, so the list is empty on entry and whatever is in it arose here.
    if (summary.errors.isEmpty())
        pool = sheetPool(album, assets, options, spreads, summary.pixelSize, QStringLiteral("jpg"),
                         images, cancel);
    for (int i = 0; i < total && summary.errors.isEmpty(); ++i) {
        const int s = spreads[i];
        if (cancel.load()) {
            summary.cancelled = true;
            break;
        }
        const SheetPiece piece = pool->take(i);
        if (!piece.made) {
            summary.cancelled = true;
            break;
        }
        if (piece.blank) {
            summary.errors.append(noMemoryForSheet(s));
            break;
        }
        // Checked before the page is added, so that a sheet without a JPEG never reaches the
        // stream.
        if (piece.bytes.isEmpty()) {
            summary.errors.append(
                QStringLiteral("Spread %1: %2").arg(QString::number(s + 1), piece.error));
            break;
        }
        // A page takes its picture's size in pixels and the sheet's size in millimetres. The sheet
        // size and both boxes are the same for every page.
        if (!pdf.add({piece.bytes, piece.size.width(), piece.size.height(), sheet.sizeMm.width(),
                      sheet.sizeMm.height(), trimBox, sheet.bleedBox})) {
            cannotWrite();
            break;
        }
        ++summary.written;
        if (progress) progress(i + 1, total);
    }
    // No sheet is painted for a file that will not be.
    if (pool) pool->stop();
    // The order matters: finish() completes the document, and commit() then gives the file its
    // name. After an error or a cancel neither is called, so the file is never committed under
    // path.
    if (summary.errors.isEmpty() && !summary.cancelled && (!pdf.finish() || !file.commit()))
        cannotWrite();
    // Pages count as written only in a file that was.
    if (!summary.errors.isEmpty() || summary.cancelled ||
        !recordFile(summary, path, summary.pixelSize))
        summary.written = 0;
}

// Findings of a spread that read a photograph from a file written anew since
// the checks come from that photograph as it was read, in place of the checks'.
void checkAgainAsRead(QList<PreflightIssue>& issues, const Album& album,
                      const AlbumAssetMap& assets, const PrintProfile& profile,
                      const QList<albumexport::ReadAnew>& read)
{
    // spreads holds each affected spread once, in the order first met. asRead gives each its own
    // copy of the asset map, so that a size read for one spread does not leak into the checks of
    // another.
    QList<int> spreads;
    QHash<int, AlbumAssetMap> asRead;
    for (const albumexport::ReadAnew& r : read) {
        if (!asRead.contains(r.spread)) {
            spreads.append(r.spread);
            asRead.insert(r.spread, assets);
        }
        // Several photographs read anew on one spread all go into that spread's copy, and only
        // their pixel sizes change.
        asRead[r.spread][r.assetId].pixelSize = r.pixelSize;
    }
    for (const int s : std::as_const(spreads)) {
        // anew holds the photographs read anew on this spread, and layers the frames that show
        // them. One photograph may fill several frames, and the findings of all of them are made
        // again.
        QSet<QString> anew, layers;
        for (const albumexport::ReadAnew& r : read)
            if (r.spread == s) anew.insert(r.assetId);
        for (const AlbumLayer& layer : album.spreads[s].layers)
            if (layer.kind == AlbumLayer::Frame && anew.contains(layer.asset))
                layers.insert(layer.id);
        // The spread and the layer must both match, so findings about the spread's other layers,
        // or about no such layer, stay as they were.
        const auto concerned = [&](const PreflightIssue& issue) {
            return issue.spread == s && layers.contains(issue.layer);
        };
        // The checks run over the whole spread, but only the concerned findings are kept; the
        // others are in issues already and would appear twice.
        QList<PreflightIssue> fresh = preflight::run(album, asRead.value(s), profile, {s});
        fresh.removeIf([&](const PreflightIssue& issue) { return !concerned(issue); });
        // The new findings take the place of the first old one, and the remaining old ones drop
        // out. Old findings A, x1, B, x2 with x1 and x2 concerned, and one new finding y, give A,
        // y, B. With no new findings the old ones simply go.
        QList<PreflightIssue> kept;
        bool placed = false;
        for (const PreflightIssue& issue : std::as_const(issues)) {
            if (!concerned(issue)) {
                kept.append(issue);
            } else if (!placed) {
                kept.append(fresh);
                placed = true;
            }
        }
        // Reached when the photograph had no findings before, so there is no old place to take.
        if (!placed) {
            // After the spread's other findings, or at the end.
            qsizetype at = kept.size();
            // Searches from the end for the last finding of this spread. If the kept findings
            // belong to spreads 0, 1, 1, 2 and s is 1, the search stops at i = 2 and the new ones
            // go in at 3, ahead of spread 2. An empty list skips the loop, as i is tested before
            // it is lowered.
            for (qsizetype i = kept.size(); i-- > 0;)
                if (kept.at(i).spread == s) {
                    at = i + 1;
                    break;
                }
            // at moves on with each insertion, which keeps the new findings in their own order.
            for (const PreflightIssue& issue : std::as_const(fresh))
                kept.insert(at++, issue);
        }
        // Stored before the next spread is handled, so each pass builds on the result of the one
        // before.
        issues = kept;
    }
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

QString shortest(double v)
{
    // Gives the fewest digits that still read back as the same number: 3.0 becomes 3 and 2.5 stays
    // 2.5, without padding zeros.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

QString formatLine(const QString& format)
{
    if (format == u"pdf-print")
        return QStringLiteral("PDF, picture pages with TrimBox and BleedBox (not PDF/X)");
    if (format == u"pdf") return QStringLiteral("PDF, vector pages");
    // The picture formats are shown by their own names in capitals, such as TIFF.
    return format.toUpper();
}

} // namespace

// Encodes a picture in memory and returns empty bytes on failure, with the reason in error when
// the caller passed one.
QByteArray encodeImage(const QImage& picture, const QString& format, int quality, int dpi,
                       QString* error)
{
    // The resolution is set on a copy, so the caller's image keeps its own.
    QImage copy = picture;
    // Qt stores resolution in dots per metre: 300 dpi is about 11811.
    copy.setDotsPerMeterX(exportfiles::dotsPerMeter(dpi));
    copy.setDotsPerMeterY(exportfiles::dotsPerMeter(dpi));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Any name other than png or tiff is encoded as JPEG without an error, so callers have to
    // check the format first.
    const QByteArray kind = format == u"png"    ? QByteArrayLiteral("png")
                            : format == u"tiff" ? QByteArrayLiteral("tiff")
                                                : QByteArrayLiteral("jpg");
    QImageWriter writer(&buffer, kind);
    // QImageWriter reads -1 as its default quality; the clamp turns that, like 0, into 1, and
    // anything above 100 into 100.
    if (kind == "jpg") writer.setQuality(std::clamp(quality, 1, 100));
    if (kind == "tiff") writer.setCompression(1); // LZW
    // The buffer may hold part of a picture by now, so empty bytes are returned in its stead.
    if (!writer.write(copy)) {
        if (error) *error = writer.errorString();
        return {};
    }
    return bytes;
}

// Writes all of the bytes or leaves path as it was: QSaveFile works on a temporary file that
// replaces the target only on commit(). If an earlier step fails, the chain stops before the
// commit and the temporary file is discarded.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && writeFully(file, bytes) && flushFully(file) &&
        file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2.")
                     .arg(QFileInfo(path).fileName(), file.errorString());
    return false;
}

// Gives 64 lowercase hex digits, the same form recordFile stores, so digests of pictures and PDFs
// compare alike.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Runs the whole export before it returns and reports failures as sentences in summary.errors.
// Each return before the writers leaves summary.files empty, since nothing has been painted by
// then.
PrintExportSummary run(const Album& album, const AlbumAssetMap& assets,
                       const PrintExportOptions& options, const std::atomic<bool>& cancel,
                       const Progress& progress)
{
    QElapsedTimer timer;
    timer.start();
    PrintExportSummary summary;
    const QList<int> spreads = exportfiles::chosenSpreads(album, options.spreads);
    if (spreads.isEmpty()) {
        summary.errors.append(QStringLiteral("There are no spreads to export."));
        return summary;
    }
    if (!kFormats.contains(options.format)) {
        summary.errors.append(QStringLiteral("Unknown export format “%1”.").arg(options.format));
        return summary;
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(options.folder)) {
        summary.errors.append(QStringLiteral("Cannot create the folder %1.").arg(options.folder));
        return summary;
    }
    // Takes note of each file before the checks read it.
    const albumexport::DevelopedImages developedImages(assets, album, spreads);
    // Findings do not stop the export, not even those of error level; they are only carried along
    // for the caller and the report.
    summary.issues = preflight::run(album, assets, options.profile, spreads);

    const Sheet sheet = sheetFor(album, options.includeBleed, options.cropMarks);
    summary.sheetSizeMm = sheet.sizeMm;
    summary.dpi = album.dpi;
    // A sheet 306 mm wide at 300 dpi comes to about 3614 pixels. For a vector PDF this size is
    // only nominal, used for the memory estimate and the report.
    summary.pixelSize = QSize(millimetersToPixels(sheet.sizeMm.width(), album.dpi),
                              millimetersToPixels(sheet.sizeMm.height(), album.dpi));

    // A sheet the format cannot hold is refused before anything is painted.
    QString refused = options.format.startsWith(u"pdf")
                          ? exportfiles::pageRefusal(sheet.sizeMm, QStringLiteral("A sheet"))
                          : QString();
    // Picture limits do not concern a vector PDF, which holds no picture of the whole sheet. A
    // pdf-print export has to pass both checks, the page's first.
    if (refused.isEmpty() && options.format != u"pdf")
        refused = exportfiles::pictureRefusal(options.format, summary.pixelSize,
                                              QStringLiteral("A sheet"));
    if (!refused.isEmpty()) {
        summary.errors.append(refused);
        return summary;
    }

    // The estimate is 4 bytes a pixel times k: a sheet of 3614 × 2551 px gives about 111 MB for
    // pdf and 295 MB for the others. The factors are widened to 64 bits before they are
    // multiplied, so large sheets do not overflow an int, and std::max keeps a zero or negative
    // side from upsetting the product.
    const quint64 k = options.format == u"pdf" ? 3 : 8;
    const quint64 estimate = quint64(std::max(1, summary.pixelSize.width())) *
                             quint64(std::max(1, summary.pixelSize.height())) * 4 * k;
    refused = memory::refusal(estimate,
                              QStringLiteral("A sheet of %1 × %2 px")
                                  .arg(QString::number(summary.pixelSize.width()),
                                       QString::number(summary.pixelSize.height())),
                              0.6);
    if (!refused.isEmpty()) {
        summary.errors.append(refused);
        return summary;
    }
    const QString base = exportfiles::baseName(options.baseName);

    if (options.format == u"pdf")
        writeVector(album, options, spreads, base, developedImages, cancel, progress, summary);
    else if (options.format == u"pdf-print")
        writePicturePdf(album, assets, options, spreads, base, developedImages, cancel, progress,
                        summary);
    else
        writePictures(album, assets, options, spreads, base, developedImages, cancel, progress,
                      summary);
    // What the report says is what the sheets printed.
    checkAgainAsRead(summary.issues, album, assets, options.profile,
                     developedImages.readAnew(album, spreads));
    // A photograph that passed the checks yet could not be read is an error
    // of the print, as a missing file is.
    for (const albumexport::EmptiedFrame& frame : developedImages.emptied(album, spreads))
        summary.issues.append({PreflightIssue::Error, QStringLiteral("unreadable-file"),
                               frame.spread, frame.layerId,
                               QStringLiteral("Spread %1: %2")
                                   .arg(QString::number(frame.spread + 1),
                                        albumexport::emptiedSentence(frame.fileName))});
    // A vector PDF that could not be written reports no time.
    if (options.format != u"pdf" || summary.errors.isEmpty()) summary.elapsedMs = timer.elapsed();

    // Errors alone do not prevent the report: a picture export in which some spreads failed still
    // gets one for the files it wrote. A PDF that failed lists no file and so gets none.
    if (options.report && !summary.cancelled && !summary.files.isEmpty()) {
        // Cut to fit beside a file whose name took the folder's whole limit.
        const QString path = exportfiles::uniquePath(
            options.folder,
            files::fitName(base, QStringLiteral("-report"),
                           files::nameLimit(options.folder) - 8), // and "-NN.txt"
            QStringLiteral("txt"));
        QString error;
        // A report that cannot be written adds an error but leaves the exported files and their
        // count alone; reportPath is set only on success.
        if (writeBytes(path, reportText(album, options, summary).toUtf8(), &error))
            summary.reportPath = path;
        else
            summary.errors.append(error);
    }
    return summary;
}

QString reportText(const Album& album, const PrintExportOptions& options,
                   const PrintExportSummary& summary)
{
    // The overload below takes the time as an argument, so the same input and time give the same
    // text.
    return reportText(album, options, summary, QDateTime::currentDateTime());
}

QString reportText(const Album& album, const PrintExportOptions& options,
                   const PrintExportSummary& summary, const QDateTime& now)
{
    // Each line is filled in one pass, so that a name holding "%1" stays as it is.
    const auto n = [](auto v) { return QString::number(v); };
    const PrintProfile& profile = options.profile;
    QStringList lines;
    // The page size is shown in inches as well: 300 mm reads 11.81 in. The Spreads line counts
    // against the whole album, not the choice, so 3 spreads exported from an album of 20 read 3 of
    // 20 written.
    lines << QStringLiteral("Brevolinta export report")
          << QStringLiteral("========================")
          << QStringLiteral("Album:        %1").arg(album.name)
          << QStringLiteral("Exported:     %1 by Brevolinta %2")
                 .arg(now.toString(Qt::ISODate), options.appVersion.isEmpty()
                                                     ? QStringLiteral("(unknown version)")
                                                     : options.appVersion)
          << QString()
          << QStringLiteral("Page:         %1 × %2 mm (%3 × %4 in), %5")
                 .arg(twoDecimals(album.pageWidthMm), twoDecimals(album.pageHeightMm),
                      twoDecimals(album.pageWidthMm / 25.4), twoDecimals(album.pageHeightMm / 25.4),
                      album.spread ? QStringLiteral("two pages per spread")
                                   : QStringLiteral("single pages"))
          << QStringLiteral("Resolution:   %1 dpi").arg(n(album.dpi))
          << QStringLiteral("Bleed:        %1 mm   Safe area: %2 mm   Gutter: %3 mm")
                 .arg(shortest(album.bleedMm), shortest(album.safeMm), shortest(album.gutterMm))
          << QStringLiteral("Lab profile:  %1 (warns below %2 dpi, error below %3 dpi)")
                 .arg(profile.name, n(profile.warnDpi), n(profile.minDpi))
          << QString() << QStringLiteral("Format:       %1").arg(formatLine(options.format))
          << QStringLiteral("Bleed in file: %1   Trim marks: %2")
                 .arg(yesNo(options.includeBleed), yesNo(options.cropMarks))
          << QStringLiteral("Sheet:        %1 × %2 mm = %3 × %4 px")
                 .arg(twoDecimals(summary.sheetSizeMm.width()),
                      twoDecimals(summary.sheetSizeMm.height()), n(summary.pixelSize.width()),
                      n(summary.pixelSize.height()))
          << QStringLiteral("Spreads:      %1 of %2 written")
                 .arg(n(summary.written), n(album.spreads.size()))
          << QStringLiteral("Colour:       sRGB, no profile embedded") << QString()
          << QStringLiteral("Files") << QStringLiteral("-----");
    // A PDF has a single line here whatever its number of pages, and its pixel size is that of one
    // sheet.
    for (const PrintExportFile& file : summary.files)
        lines << QStringLiteral("%1  %2 × %3 px  %4 bytes  SHA-256 %5")
                     .arg(QFileInfo(file.path).fileName(), n(file.pixelSize.width()),
                          n(file.pixelSize.height()), n(file.bytes), file.sha256);
    lines << QString()
          << QStringLiteral("Preflight: %1 errors, %2 warnings, %3 notes")
                 .arg(n(preflight::count(summary.issues, PreflightIssue::Error)),
                      n(preflight::count(summary.issues, PreflightIssue::Warning)),
                      n(preflight::count(summary.issues, PreflightIssue::Info)));
    for (const QString& line : preflight::lines(summary.issues))
        lines << QStringLiteral("  ") + line;
    // Notes count as findings too, so this line appears only when all three counts above are zero.
    if (summary.issues.isEmpty()) lines << QStringLiteral("  nothing found");
    lines << QString()
          << QStringLiteral("Preflight reads the layout and the photographs' pixel sizes. It does "
                            "not judge colour, focus, faces or content.");
    // join puts line breaks only between the lines; the added one ends the last.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace brevo::printexport
