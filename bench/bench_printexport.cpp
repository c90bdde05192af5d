// Print export of a wedding-sized album, each run in a process of its own so
// that its peak memory is its own and it can be held to given cores:
// - "jpg" sheets with bleed and crop marks of 200 x 200 mm facing pages at
//   300 dpi, each spread holding 2-4 full-size 24 MP photographs, against
//   decoding those photographs once and encoding one sheet-sized picture once,
//   and the peak memory against a 3-spread run;
// - "pdf-print" of 12 x 12 in facing pages (7413 x 3813 px sheets with bleed
//   and marks), two 24 MP photographs a spread: on every core against the
//   same export on one core; on two cores against one sheet at a time; its
//   peak memory; and writing the picture PDF against writing its bytes durably.
//
// bench_printexport [photo folder] [spreads]
// (run by itself as: --run <made photographs> <jpg|pdf-print> <spreads> <workers> <cores>;
// --photos <photo folder> <folder> makes the photographs for such runs)

#include "albumops.h"
#include "detail/pdfwriter.h"
#include "detail/printsheets.h"
#include "machineload.h"
#include "photoload.h"
#include "printexport.h"
#include "timing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using namespace brevo;

namespace
{

constexpr QSize kPhoto(6000, 4000); // 24 MP

long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Holds this process to the first n cores it may use (0: all of them).
bool holdToCores(int n)
{
    if (n <= 0) return true;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    return taken == n && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

int coresAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return CPU_COUNT(&allowed);
}

// Four 24 MP JPEGs made from the test photographs (or drawn when there are none).
QStringList makePhotographs(const QString& from, const QString& to)
{
    QStringList sources;
    for (const QFileInfo& info : QDir(from).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name))
        sources << info.absoluteFilePath();
    QStringList made;
    for (int i = 0; i < 4; ++i) {
        QImage picture;
        if (!sources.isEmpty()) picture = QImage(sources.at(i % sources.size()));
        if (picture.isNull()) {
            picture = QImage(600, 400, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 80, 180, 200));
        }
        picture = picture.scaled(kPhoto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString path = to + QStringLiteral("/photo-%1.jpg").arg(i);
        QImageWriter writer(path, "jpg");
        writer.setQuality(92);
        if (!writer.write(picture)) return {};
        made << path;
    }
    return made;
}

QStringList madePhotographs(const QString& folder)
{
    QStringList made;
    for (int i = 0; i < 4; ++i)
        made << folder + QStringLiteral("/photo-%1.jpg").arg(i);
    return made;
}

void addAssets(const QStringList& photos, AlbumAssetMap& assets)
{
    for (int p = 0; p < photos.size(); ++p)
        assets.insert(QStringLiteral("a%1").arg(p),
                      {photos[p], QFileInfo(photos[p]).fileName(), {}, 0, kPhoto});
}

// 200 x 200 mm facing pages; spread i holds 2, 3 or 4 photographs side by side.
Album weddingAlbum(int spreads, const QStringList& photos, AlbumAssetMap& assets)
{
    Album album;
    album.id = QStringLiteral("bench");
    album.name = QStringLiteral("Wedding");
    album.pageWidthMm = album.pageHeightMm = 200;
    album.dpi = 300;
    album.spread = true;
    addAssets(photos, assets);
    for (int s = 0; s < spreads; ++s) {
        AlbumSpread spread = albumops::makeSpread();
        const int count = 2 + s % 3;
        const double width = 400.0 / count;
        for (int f = 0; f < count; ++f) {
            AlbumLayer frame = albumops::makeFrame(QRectF(f * width, 0, width, 200));
            frame.asset = QStringLiteral("a%1").arg((s + f) % photos.size());
            spread.layers.append(frame);
        }
        album.spreads.append(spread);
    }
    return album;
}

// 12 x 12 in facing pages with 3 mm bleed, a photograph over each page and its bleed.
Album largeAlbum(int spreads, const QStringList& photos, AlbumAssetMap& assets)
{
    Album album;
    album.id = QStringLiteral("bench-large");
    album.name = QStringLiteral("Wedding");
    album.pageWidthMm = album.pageHeightMm = 304.8;
    album.dpi = 300;
    album.bleedMm = 3;
    album.spread = true;
    addAssets(photos, assets);
    for (int s = 0; s < spreads; ++s) {
        AlbumSpread spread = albumops::makeSpread();
        AlbumLayer left = albumops::makeFrame(QRectF(-3, -3, 307.8, 310.8));
        left.asset = QStringLiteral("a%1").arg((2 * s) % photos.size());
        AlbumLayer right = albumops::makeFrame(QRectF(304.8, -3, 307.8, 310.8));
        right.asset = QStringLiteral("a%1").arg((2 * s + 1) % photos.size());
        spread.layers = {left, right};
        album.spreads.append(spread);
    }
    return album;
}

int photosIn(const Album& album)
{
    int n = 0;
    for (const AlbumSpread& spread : album.spreads)
        n += int(spread.layers.size());
    return n;
}

// The JPEG of each page of a picture PDF, with the size its header gives.
QList<PdfPage> pagesOf(const QByteArray& pdf, const printexport::Sheet& sheet, const QRectF& trim)
{
    QList<PdfPage> pages;
    const QByteArray key = "/Filter /DCTDecode /Length ";
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at)) {
        at += key.size();
        const qsizetype end = pdf.indexOf(' ', at);
        const qsizetype length = pdf.mid(at, end - at).toLongLong();
        const qsizetype data = pdf.indexOf("stream\n", end) + 7;
        PdfPage page;
        page.jpeg = pdf.mid(data, length);
        QBuffer buffer(&page.jpeg);
        const QSize size = QImageReader(&buffer, "jpeg").size();
        page.pixelWidth = size.width();
        page.pixelHeight = size.height();
        page.widthMm = sheet.sizeMm.width();
        page.heightMm = sheet.sizeMm.height();
        page.trimBox = trim;
        page.bleedBox = sheet.bleedBox;
        pages << page;
        at = data + length;
    }
    return pages;
}

// Writing bytes as the export's files are: under a new name, synced, then named, the
// folder synced.
double durableWriteMs(const QString& path, const QByteArray& bytes)
{
    QElapsedTimer timer;
    timer.start();
    const QString temporary = path + QStringLiteral(".part");
    const int fd =
        ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return -1;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(path).constData()) != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

// One export in this process; prints "ms peakKb written [pdfMs durableMs]".
int runOnce(const QString& photoFolder, const QString& format, int spreads, int workers, int cores)
{
    if (!holdToCores(cores)) {
        std::fprintf(stderr, "cannot hold to %d cores\n", cores);
        return 1;
    }
    const QStringList photos = madePhotographs(photoFolder);
    AlbumAssetMap assets;
    const bool large = format == u"pdf-print";
    const Album album =
        large ? largeAlbum(spreads, photos, assets) : weddingAlbum(spreads, photos, assets);
    QTemporaryDir out;
    PrintExportOptions options;
    options.folder = out.path();
    options.format = format;
    options.includeBleed = true;
    options.cropMarks = true;
    options.report = false;
    options.workers = workers;
    std::atomic<bool> cancel{false};
    QElapsedTimer timer;
    timer.start();
    const PrintExportSummary summary = printexport::run(album, assets, options, cancel, {});
    const double ms = timer.nsecsElapsed() / 1e6;
    const long peak = peakKb();
    if (!summary.errors.isEmpty()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(summary.errors.join("; ")));
        return 1;
    }
    std::printf("%.0f %ld %d", ms, peak, summary.written);
    if (large && !summary.files.isEmpty()) {
        // The picture PDF of the pages the export made, against their bytes written durably.
        QFile file(summary.files.first().path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const printexport::Sheet sheet = printexport::sheetFor(album, true, true);
        const QRectF trim = sheet.bleedBox.adjusted(3, 3, -3, -3);
        const QList<PdfPage> pages = pagesOf(bytes, sheet, trim);
        // Alternating, five of each; the medians, so that a stall of the disk in one is not the
        // figure.
        std::vector<double> pdfMs, durableMs;
        for (int k = 0; k < 5; ++k) {
            const QString again = out.filePath(QStringLiteral("again-%1.pdf").arg(k));
            QElapsedTimer pdfTimer;
            pdfTimer.start();
            const Status written = pdfwriter::write(again, pages, album.name);
            pdfMs.push_back(written.ok ? pdfTimer.nsecsElapsed() / 1e6 : -1.0);
            QFile::remove(again);
            const QString plain = out.filePath(QStringLiteral("bytes-%1.pdf").arg(k));
            durableMs.push_back(durableWriteMs(plain, bytes));
            QFile::remove(plain);
        }
        std::printf(" %.0f %.0f", median(pdfMs), median(durableMs));
    }
    std::printf("\n");
    return 0;
}

struct Run {
    double ms = 0;
    long peakKb = 0;
    int written = 0;
    double pdfMs = -1, durableMs = -1;
    bool ok = false;
};

Run child(const QString& photoFolder, const QString& format, int spreads, int workers, int cores)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--run"), photoFolder, format, QString::number(spreads),
                   QString::number(workers), QString::number(cores)});
    process.waitForFinished(-1);
    const QStringList parts =
        QString::fromLatin1(process.readAllStandardOutput()).simplified().split(' ');
    Run run;
    if (process.exitCode() != 0 || parts.size() < 3) return run;
    run.ms = parts[0].toDouble();
    run.peakKb = parts[1].toLong();
    run.written = parts[2].toInt();
    if (parts.size() >= 5) {
        run.pdfMs = parts[3].toDouble();
        run.durableMs = parts[4].toDouble();
    }
    run.ok = true;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // fonts for the sheets' text
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == u"--run")
        return runOnce(args[2], args[3], args[4].toInt(), args[5].toInt(), args[6].toInt());
    if (args.size() == 4 && args[1] == u"--photos") // for timing runs by hand
        return makePhotographs(args[2], args[3]).isEmpty() ? 1 : 0;

    const QString from = args.size() > 1 ? args[1] : QString();
    const int spreads = args.size() > 2 ? std::max(1, args[2].toInt()) : 30;
    QTemporaryDir dir;
    const QStringList photos = makePhotographs(from, dir.path());
    if (photos.isEmpty()) return 1;
    const int cores = coresAllowed();
    std::printf("load %s at the start; %d cores\n", loadAverage().c_str(), cores);

    // Picture sheets: against decoding the photographs and encoding a sheet.
    const Run small = child(dir.path(), QStringLiteral("jpg"), 3, 0, 0);
    const Run jpg = child(dir.path(), QStringLiteral("jpg"), spreads, 0, 0);
    AlbumAssetMap assets;
    const Album album = weddingAlbum(spreads, photos, assets);
    QElapsedTimer timer;
    timer.start();
    for (const QString& photo : photos)
        photo::load(photo, 0);
    const double decodeMs = double(timer.elapsed()) / photos.size();
    const QImage sheet = printexport::renderSheet(album, 0, {}, true, true);
    timer.restart();
    QString error;
    const QByteArray encoded =
        printexport::encodeImage(sheet, QStringLiteral("jpg"), 95, 300, &error);
    const double encodeMs = double(timer.elapsed());
    const double perSpreadPhotos = double(photosIn(album)) / spreads;
    const double reference = decodeMs * perSpreadPhotos + encodeMs;
    const double jpgPerSpread = jpg.ms / spreads;
    std::printf("jpg: %d spreads of %d x %d px sheets, %.1f photographs each, load %s\n",
                jpg.written, sheet.width(), sheet.height(), perSpreadPhotos, loadAverage().c_str());
    std::printf("  export            %8.0f ms per spread on %d cores\n", jpgPerSpread, cores);
    std::printf("  reference         %8.0f ms per spread on one core (decode %.0f ms x %.1f + "
                "encode %.0f ms)\n",
                reference, decodeMs, perSpreadPhotos, encodeMs);
    std::printf("  ratio             %8.2f\n", jpgPerSpread / reference);
    std::printf("  peak memory       %8ld MB (%d spreads) vs %ld MB (3 spreads)\n",
                jpg.peakKb / 1024, spreads, small.peakKb / 1024);

    // Picture PDF: every core against one, two cores against one sheet at a time.
    const QString pdf = QStringLiteral("pdf-print");
    const Run all = child(dir.path(), pdf, spreads, 0, 0);
    const std::string allLoad = loadAverage();
    const Run one = child(dir.path(), pdf, spreads, 0, 1);
    const std::string oneLoad = loadAverage();
    const Run two = child(dir.path(), pdf, spreads, 0, 2);
    const Run twoSingly = child(dir.path(), pdf, spreads, 1, 2);
    const std::string twoLoad = loadAverage();
    if (!all.ok || !one.ok || !two.ok || !twoSingly.ok) {
        std::fprintf(stderr, "a pdf-print run failed\n");
        return 1;
    }
    const double goal = 0.6 * std::min(cores, spreads);
    std::printf("pdf-print: %d spreads of 7413 x 3813 px sheets, two 24 MP photographs each\n",
                all.written);
    std::printf("  %2d cores         %8.0f ms, peak %ld MB (goal <= 1536 MB), load %s\n", cores,
                all.ms, all.peakKb / 1024, allLoad.c_str());
    std::printf("   1 core          %8.0f ms, peak %ld MB, load %s\n", one.ms, one.peakKb / 1024,
                oneLoad.c_str());
    std::printf("  gain             %8.2f x  (goal >= %.1f = 0.6 x %d)\n", one.ms / all.ms, goal,
                std::min(cores, spreads));
    std::printf("   2 cores         %8.0f ms, one sheet at a time %.0f ms: %.2f x (goal <= 1.00), "
                "load %s\n",
                two.ms, twoSingly.ms, two.ms / twoSingly.ms, twoLoad.c_str());
    std::printf("  picture PDF      %8.0f ms, its bytes written durably %.0f ms (medians of 5): "
                "%.2f x (goal <= 1.10)\n",
                all.pdfMs, all.durableMs, all.durableMs > 0 ? all.pdfMs / all.durableMs : 0.0);
    return encoded.isEmpty() ? 1 : 0;
}
