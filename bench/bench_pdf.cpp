// Times writing the print PDF of a 40-page album: 40 sheet pictures (200 × 200 mm
// facing pages, 3 mm bleed and crop marks, 300 dpi: 4937 × 2575 px) saved as JPEG at
// quality 95, read back into pages (sizes from the header, nothing decoded) and
// written by pdfwriter::write, against img2pdf on the same files in the same run.
// First, the peak memory of the print export's "pdf-print" run of 12 x 12 in facing
// pages (7413 x 3813 px sheets with bleed and marks), against one sheet's pixels.
// Usage: bench_pdf [folder of JPEG photographs] [pages] [spreads of the export run]
#include "albumops.h"
#include "detail/pdfwriter.h"
#include "detail/printsheets.h"
#include "machineload.h"
#include "printexport.h"
#include "timing.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>

using namespace brevo;

namespace
{

// Each run times both writers one after the other, so a change in machine load is likely to touch
// both; the report uses the median and the best of these runs.
constexpr int kRuns = 3;

// Every spread holds two frames whose asset ids count up through the album: spread 3 gets "6" and
// "7". The ids are plain numbers so that the picture lookup in writeSheets can turn them back into
// an index. exportPeak starts from the same album and replaces its page size and layers, but keeps
// the resolution and the bleed.
Album sheetAlbum(int pages)
{
    Album album;
    album.pageWidthMm = 200;
    album.pageHeightMm = 200;
    album.dpi = 300;
    album.bleedMm = 3;
    for (int i = 0; i < pages; ++i) {
        AlbumSpread spread = albumops::makeSpread();
        spread.background = QStringLiteral("#f4f1ea");
        // The left frame fills its page and runs 3 mm into the bleed on the three outer sides: x
        // from -3 to 200, y from -3 to 203. The right frame stays inside its page, 15 mm from the
        // sides and 20 mm from top and bottom, so the background shows around it.
        AlbumLayer left = albumops::makeFrame(QRectF(-3, -3, 203, 206));
        left.asset = QString::number(2 * i);
        AlbumLayer right = albumops::makeFrame(QRectF(215, 20, 170, 160));
        right.asset = QString::number(2 * i + 1);
        spread.layers = {left, right};
        album.spreads.append(spread);
    }
    return album;
}

// A photograph from the folder, or a drawn stand-in with gradients and fine detail.
QImage picture(const QList<QImage>& photos, int index)
{
    // The index wraps round, so a folder with few photographs still serves any number of sheets.
    if (!photos.isEmpty()) return photos[index % photos.size()];
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1600, 1200);
    // Each index shifts the hue by 37 degrees, so neighbouring pictures differ: index 10 runs from
    // hue 10 (370 % 360) to hue 130 (490 % 360).
    g.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 60));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    for (int k = 0; k < 400; ++k)
        p.drawLine((k * 97) % 1600, 0, (k * 131) % 1600, 1200);
    return image;
}

// Renders the sheets in parallel, yet returns the paths in sheet order, because blockingMapped
// keeps the order of its input. readPages and passedThrough rely on that order to match a file
// with its page.
QStringList writeSheets(const QString& folder, const QList<QImage>& photos, int pages)
{
    const Album album = sheetAlbum(pages);
    // Can be called from several pool threads at once; that works because picture only reads the
    // shared list and otherwise paints into an image of its own.
    const auto images = [&](const QString& id, int) { return picture(photos, id.toInt()); };
    QList<int> indexes(pages);
    std::iota(indexes.begin(), indexes.end(), 0);
    QThreadPool pool;
    // A sheet takes about 51 MB at four bytes a pixel, so the limit on threads also limits how
    // many rendered sheets are in memory together.
    pool.setMaxThreadCount(3);
    return QtConcurrent::blockingMapped(&pool, indexes, [&](int i) {
        const QString path =
            folder + QStringLiteral("/sheet-%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        // main passes the same two flags to sheetFor; they must agree, or the page boxes would not
        // fit the rendered pictures.
        printexport::renderSheet(album, i, images, true, true).save(path, "JPEG", 95);
        return path;
    });
}

// The print export's page list: file bytes and the picture size from the JPEG header.
QList<PdfPage> readPages(const QStringList& files, const printexport::Sheet& sheet)
{
    QList<PdfPage> pages;
    pages.reserve(files.size());
    for (const QString& path : files) {
        QFile file(path);
        // One file that cannot be opened empties the whole list, so that no PDF is written with a
        // page missing in the middle.
        if (!file.open(QIODevice::ReadOnly)) return {};
        PdfPage page;
        page.jpeg = file.readAll();
        // The buffer points at the page's own bytes without copying them, and QImageReader opens
        // it by itself. It is gone before the next turn of the loop.
        QBuffer buffer(&page.jpeg);
        const QSize size = QImageReader(&buffer, "jpeg").size();
        page.pixelWidth = size.width();
        page.pixelHeight = size.height();
        page.widthMm = sheet.sizeMm.width();
        page.heightMm = sheet.sizeMm.height();
        // Two facing pages of 200 mm, placed where the sheet puts them; the size must follow
        // sheetAlbum if its pages change.
        page.trimBox = QRectF(sheet.trimOrigin, QSizeF(400, 200));
        page.bleedBox = sheet.bleedBox;
        pages.append(page);
    }
    return pages;
}

// The old output is removed before the clock starts, so deleting it is not counted. The time
// covers reading the JPEG files, their headers and writing the PDF, since img2pdf has to read the
// same files too. A failure is printed, but the time is still returned.
double ours(const QStringList& files, const printexport::Sheet& sheet, const QString& out)
{
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    const QList<PdfPage> pages = readPages(files, sheet);
    const Status status = pdfwriter::write(out, pages, QStringLiteral("Bench"));
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!status.ok) std::fprintf(stderr, "%s\n", qPrintable(status.message));
    return ms;
}

// The clock starts before the process does, so the time includes launching the program as well as
// its reading and writing. The wait has no time limit.
double img2pdf(const QString& exe, const QStringList& files, const QString& out)
{
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("-o"), out} + files);
    p.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    return ms;
}

// pdfimages -j must give every page's JPEG back byte for byte.
int passedThrough(const QStringList& files, const QString& pdf, const QString& folder)
{
    // pdfimages numbers its output from 000 and the sheets count from 01, so sheet-01.jpg is
    // compared with out-000.jpg. This holds only while the PDF keeps its pages in the order of the
    // list.
    QProcess p;
    p.start(QStringLiteral("pdfimages"),
            {QStringLiteral("-j"), pdf, folder + QStringLiteral("/out")});
    p.waitForFinished(-1);
    int same = 0;
    for (int i = 0; i < files.size(); ++i) {
        QFile a(files[i]),
            b(folder + QStringLiteral("/out-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        // A picture that was not extracted, or came out in another format and so under another
        // suffix, fails to open and counts as changed.
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
            a.readAll() == b.readAll())
            ++same;
        b.remove();
    }
    return same;
}

// The largest resident size since the last reset, in MB.
double peakResidentMb()
{
    // Linux reports this figure in kB. Skipping the six characters of the label leaves the number,
    // and stod stops at the unit: 2097152 kB gives 2048 MB. Where the line does not exist the
    // result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Lets the peak count again from what is resident now.
void resetPeakResident()
{
    // The temporary stream is closed at the end of the statement, which flushes the value to the
    // kernel before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The print export's picture PDF of 12 x 12 in facing pages, two photographs a
// spread; the photographs carry grain so that pages weigh what real ones do.
void exportPeak(const QList<QImage>& photos, int spreads, const QString& folder)
{
    AlbumAssetMap assets;
    for (int i = 0; i < 4; ++i) {
        QImage photo = picture(photos, i).scaled(3600, 2400);
        for (int y = 0; y < photo.height(); ++y) {
            // Reading a row as QRgb needs 32-bit pixels; both the loaded photographs and the drawn
            // pictures are RGB32, and scaling keeps that.
            auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                // The grain runs from -20 to 19 and is the same for all three channels, so it
                // changes brightness more than colour. Clamping keeps 250 + 19 at 255 instead of
                // wrapping round.
                const int grain = int(QRandomGenerator::global()->bounded(40)) - 20;
                const QRgb c = row[x];
                row[x] =
                    qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                         std::clamp(qBlue(c) + grain, 0, 255));
            }
        }
        const QString path = folder + QStringLiteral("/photo-%1.jpg").arg(i);
        photo.save(path, "JPEG", 95);
        assets.insert(QString::number(i), {path, QFileInfo(path).fileName(), {}, 0, photo.size()});
    }
    Album album = sheetAlbum(spreads);
    // 304.8 mm is 12 inches. Both frames below fill their page and the outer bleed: 307.8 is the
    // page plus 3 mm, 310.8 the page plus 3 mm above and below.
    album.pageWidthMm = album.pageHeightMm = 304.8;
    for (int s = 0; s < spreads; ++s) {
        AlbumLayer left = albumops::makeFrame(QRectF(-3, -3, 307.8, 310.8));
        // The ids cycle through the four photographs saved above: spread 1 uses 2 and 3, spread 2
        // uses 0 and 1 again.
        left.asset = QString::number((2 * s) % 4);
        AlbumLayer right = albumops::makeFrame(QRectF(304.8, -3, 307.8, 310.8));
        right.asset = QString::number((2 * s + 1) % 4);
        album.spreads[s].layers = {left, right};
    }
    PrintExportOptions options;
    options.format = QStringLiteral("pdf-print");
    options.folder = folder + QStringLiteral("/export");
    options.includeBleed = true;
    options.cropMarks = true;
    options.report = false;
    std::atomic<bool> cancel{false};
    // This is the highest size up to now, including the preparation of the photographs, not the
    // current one. It has to be read before the reset, which discards it.
    const double before = peakResidentMb();
    resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    const PrintExportSummary summary = printexport::run(album, assets, options, cancel, {});
    const double peak = peakResidentMb();
    if (!summary.errors.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(summary.errors.join(QLatin1Char('\n'))));
    // Four bytes a pixel: 7413 x 3813 px come to about 113 MB.
    const double sheetMb = 4.0 * summary.pixelSize.width() * summary.pixelSize.height() / 1e6;
    std::printf("pdf-print export: %d spreads of %d x %d px, %.1f MB PDF in %.1f s\n",
                summary.written, summary.pixelSize.width(), summary.pixelSize.height(),
                summary.files.isEmpty() ? 0.0 : summary.files.first().bytes / 1e6,
                timer.elapsed() / 1e3);
    std::printf("peak resident %.0f MB (%.0f MB before the run); one sheet's pixels %.0f MB\n",
                peak, before, sheetMb);
    for (const PrintExportFile& file : summary.files)
        QFile::remove(file.path);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString photoFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // atoi gives 0 for text that is not a number, so such an argument ends up as one page.
    const int pages = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    const int exportSpreads = argc > 3 ? std::max(1, atoi(argv[3])) : 10;
    QTemporaryDir dir;
    QList<QImage> photos;
    if (!photoFolder.isEmpty())
        for (const QFileInfo& f : QDir(photoFolder).entryInfoList({"*.jpg", "*.jpeg"}, QDir::Files))
            photos.append(QImage(f.absoluteFilePath()).convertToFormat(QImage::Format_RGB32));
    // Comes before the search for img2pdf, so the memory figures are printed even where that
    // program is not installed.
    exportPeak(photos, exportSpreads, dir.path());

    const QString exe = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    if (exe.isEmpty()) {
        std::fprintf(stderr, "img2pdf is not installed\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const QStringList files = writeSheets(dir.path(), photos, pages);
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();
    // The pixel size is fixed text. It follows from sheetAlbum, 418 x 218 mm at 300 dpi, and must
    // be changed along with it.
    std::printf("%d sheets of 4937 x 2575 px, %.1f MB of JPEG (%s), made in %.1f s\n", pages,
                bytes / 1e6, photos.isEmpty() ? "drawn pictures" : "photographs",
                timer.elapsed() / 1e3);

    // One spread is enough here, as the sheet's measures are the same for every spread of the
    // album.
    const printexport::Sheet sheet = printexport::sheetFor(sheetAlbum(1), true, true);
    const QString mine = dir.filePath(QStringLiteral("brevo.pdf"));
    const QString theirs = dir.filePath(QStringLiteral("img2pdf.pdf"));
    QList<double> a, b;
    for (int run = 0; run < kRuns; ++run) {
        a.append(ours(files, sheet, mine));
        b.append(img2pdf(exe, files, theirs));
    }
    const double am = median(a), bm = median(b);
    std::printf("pdfwriter::write (read + write): median %.0f ms, best %.0f ms, %.1f MB\n", am,
                percentile(a, 0), QFileInfo(mine).size() / 1e6);
    std::printf("img2pdf:                         median %.0f ms, best %.0f ms, %.1f MB\n", bm,
                percentile(b, 0), QFileInfo(theirs).size() / 1e6);
    std::printf("ratio (ours / img2pdf, medians): %.2fx   goal <= 1.0x\n", am / bm);
    // Checks the PDF of the last run, since each run replaces the one before.
    std::printf("JPEGs passed through unchanged: %d of %d\n",
                passedThrough(files, mine, dir.path()), pages);
    std::printf("load average (1 min): %s\n", loadAverage().c_str());
    return 0;
}
