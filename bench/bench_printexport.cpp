// Print export of a wedding-sized album: "jpg" sheets with bleed and crop marks
// of 200 x 200 mm facing pages at 300 dpi, each spread holding 2-4 full-size
// 24 MP photographs, against decoding those photographs once and encoding one
// sheet-sized picture once, and the peak memory against a 3-spread run.
//
// bench_printexport [photo folder] [spreads]   (a spread count alone: one run, for the parent)

#include "albumops.h"
#include "detail/printsheets.h"
#include "machineload.h"
#include "photoload.h"
#include "printexport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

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

// 200 x 200 mm facing pages; spread i holds 2, 3 or 4 photographs side by side.
Album weddingAlbum(int spreads, const QStringList& photos, AlbumAssetMap& assets)
{
    Album album;
    album.id = QStringLiteral("bench");
    album.name = QStringLiteral("Wedding");
    album.pageWidthMm = album.pageHeightMm = 200;
    album.dpi = 300;
    album.spread = true;
    for (int p = 0; p < photos.size(); ++p)
        assets.insert(QStringLiteral("a%1").arg(p),
                      {photos[p], QFileInfo(photos[p]).fileName(), {}, 0, kPhoto});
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

int photosIn(const Album& album)
{
    int n = 0;
    for (const AlbumSpread& spread : album.spreads)
        n += int(spread.layers.size());
    return n;
}

struct Run {
    double msPerSpread = 0;
    long peak = 0;
    int written = 0;
};

Run exportRun(int spreads, const QStringList& photos, const QString& folder)
{
    AlbumAssetMap assets;
    const Album album = weddingAlbum(spreads, photos, assets);
    PrintExportOptions options;
    options.folder = folder;
    options.format = QStringLiteral("jpg");
    options.includeBleed = true;
    options.cropMarks = true;
    std::atomic<bool> cancel{false};
    QElapsedTimer timer;
    timer.start();
    const PrintExportSummary summary = printexport::run(album, assets, options, cancel, {});
    Run run;
    run.msPerSpread = double(timer.elapsed()) / spreads;
    run.written = summary.written;
    run.peak = peakKb();
    if (!summary.errors.isEmpty())
        std::fprintf(stderr, "export failed: %s\n", qPrintable(summary.errors.join("; ")));
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // fonts for the sheets' text
    const QString from = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    const QStringList photos = makePhotographs(from, dir.path());
    if (photos.isEmpty()) return 1;

    if (argc > 2) { // one run, for the parent's memory comparison
        const Run run = exportRun(QString::fromLocal8Bit(argv[2]).toInt(), photos,
                                  dir.filePath(QStringLiteral("out")));
        std::printf("%ld\n", run.peak);
        return run.written > 0 ? 0 : 1;
    }

    QProcess small;
    small.start(QCoreApplication::applicationFilePath(), {from, QStringLiteral("3")});
    small.waitForFinished(-1);
    const long smallPeak = QString::fromLatin1(small.readAllStandardOutput()).trimmed().toLong();

    const int spreads = 30;
    const Run run = exportRun(spreads, photos, dir.filePath(QStringLiteral("out")));

    // The same run's reference: each photograph decoded once at full size, one sheet encoded once.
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
    const QByteArray encoded = printexport::encodeImage(sheet, QStringLiteral("jpg"), 95, 300, &error);
    const double encodeMs = double(timer.elapsed());
    const double perSpreadPhotos = double(photosIn(album)) / spreads;
    const double reference = decodeMs * perSpreadPhotos + encodeMs;

    std::printf("load %s; %d spreads of %d x %d px sheets, %.1f photographs each\n",
                loadAverage().c_str(), run.written, sheet.width(), sheet.height(), perSpreadPhotos);
    std::printf("export            %8.0f ms per spread\n", run.msPerSpread);
    std::printf("reference         %8.0f ms per spread (decode %.0f ms x %.1f + encode %.0f ms)\n",
                reference, decodeMs, perSpreadPhotos, encodeMs);
    std::printf("ratio             %8.2f (goal <= 2)\n", run.msPerSpread / reference);
    std::printf("peak memory       %8ld MB (30 spreads) vs %ld MB (3 spreads): %.2f (goal <= 1.2)\n",
                run.peak / 1024, smallPeak / 1024, smallPeak > 0 ? double(run.peak) / smallPeak : 0.0);
    return encoded.isEmpty() ? 1 : 0;
}
