// Times what a door's decode costs now that it takes its decoder's word over
// the book's, each figure beside its anchor from the same run: an export's
// load of a camera-size progressive JPEG, a HEIC and a lossless tiled DNG,
// whole and at 2048 pixels, against the decode the door made when it took a
// kept verdict's word (Qt's reader and the engine's buffer of its picture
// for the JPEG and the HEIC; for the DNG the load less the walk of its
// tiles, timed on its own).
//   bench_doordecodes [folder of JPEG photographs, with a .heic among them]
#include "dngwriter.h"
#include "fileverdicts.h"
#include "imagebuffer.h"
#include "largephotos.h"
#include "machineload.h"
#include "photoload.h"
#include "rawfile.h"
#include "timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{

constexpr int kRuns = 3;
constexpr int kSide = 2048;

// Qt's reader, and the engine's buffer made of its picture, as a load makes it.
double qtReadMs(const QString& path, int side)
{
    return medianMs(kRuns, [&] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (side > 0) {
            const QSize size = reader.size();
            reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
        }
        const QImage picture = reader.read();
        return !picture.isNull() && ImageBuffer::fromImage(picture).width > 0;
    });
}

double loadMs(const QString& path, int side)
{
    return medianMs(kRuns, [&] { return photo::load(path, side).ok(); });
}

void report(const char* what, int side, double ms, double anchor)
{
    std::printf("%-18s %-6s door %8.1f ms   as before %8.1f ms   ratio %.2fx\n", what,
                side > 0 ? "2048" : "whole", ms, anchor, anchor > 0 ? ms / anchor : 0.0);
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir work;
    const QString from =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    std::printf("load %s\n", loadAverage().c_str());

    const QStringList large = largePhotographs(from, work.path(), 1);
    if (large.isEmpty()) return 1;
    const QImage scene(large.first());
    const QString progressive = work.filePath(QStringLiteral("progressive.jpg"));
    QImageWriter writer(progressive, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    if (!writer.write(scene)) return 1;
    QString heic;
    for (const QFileInfo& file : QDir(from).entryInfoList({QStringLiteral("*.heic")}, QDir::Files))
        heic = file.absoluteFilePath();
    const QString dng = work.filePath(QStringLiteral("camera.dng"));
    test::DngShot shot;
    shot.losslessJpeg = true;
    shot.tileSide = 256;
    if (!test::writeDng(dng, scene.convertToFormat(QImage::Format_RGB888), shot)) return 1;

    // The book knows every file sound: the door's own word is all that is timed.
    photo::keepVerdictsIn({});
    for (const QString& path : {progressive, heic, dng})
        if (!path.isEmpty() && photo::checkFile(path) != photo::FileCheck::Readable) return 1;

    for (const int side : {kSide, 0}) {
        report("progressive JPEG", side, loadMs(progressive, side), qtReadMs(progressive, side));
        if (!heic.isEmpty()) report("HEIC", side, loadMs(heic, side), qtReadMs(heic, side));
        const double door = loadMs(dng, side);
        // The walk alone, as a check with nothing kept makes it.
        const double walk = medianMs(kRuns, [&] {
            photo::keepVerdictsIn({});
            return raw::dataRefusal(dng).isEmpty();
        });
        report("lossless DNG", side, door, door - walk);
    }
    return 0;
}
