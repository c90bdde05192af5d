// Times the full-size decode of a 24-megapixel DNG against LibRaw's own
// dcraw_emu on the same file with the same options, and prints the ratio.
#include "dngwriter.h"
#include "foundation.h"
#include "rawfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libraw.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

using namespace brevo;

namespace
{

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRuns = 5;

// Gradients, tiles and noise, so that demosaicing has real work everywhere.
QImage scene()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    quint32 seed = 2166136261u;
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const bool tile = ((x / 150) + (y / 150)) % 2 == 0;
            row[x * 3] = uchar(std::clamp(x * 200 / kWidth + (tile ? 40 : 0) + noise, 0, 255));
            row[x * 3 + 1] = uchar(std::clamp(y * 180 / kHeight + 30 + noise, 0, 255));
            row[x * 3 + 2] =
                uchar(std::clamp((kWidth - x) * 150 / kWidth + (tile ? 0 : 60) + noise, 0, 255));
        }
    }
    return image;
}

// Milliseconds of one run; negative when it failed.
template <typename F> double timed(F&& run)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = run();
    return ok ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    memory::restartWithHugePages(argv);
    QCoreApplication app(argc, argv);
    const QString emu = QStandardPaths::findExecutable(QStringLiteral("dcraw_emu"));
    if (emu.isEmpty()) {
        std::fprintf(stderr, "dcraw_emu not found (Debian package libraw-bin)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.dng"));
    test::DngShot shot;
    shot.asShotNeutral = {0.55, 1.0, 0.7};
    if (!dir.isValid() || !test::writeDng(path, scene(), shot)) {
        std::fprintf(stderr, "cannot write the DNG\n");
        return 1;
    }

    // The same parameters: linear 16-bit (-4: gamma 1 1, no brightening), camera
    // white balance, sRGB, clipped highlights, no maximum adjustment.
    const QStringList args{QStringLiteral("-4"),
                           QStringLiteral("-w"),
                           QStringLiteral("-o"),
                           QStringLiteral("1"),
                           QStringLiteral("-H"),
                           QStringLiteral("0"),
                           QStringLiteral("-c"),
                           QStringLiteral("0"),
                           QStringLiteral("-Z"),
                           QStringLiteral("-"),
                           path};
    const auto emuRun = [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(emu, args);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    // LibRaw's share of a decode: the same settings, without making the picture.
    const auto libRawRun = [&] {
        const auto processor = std::make_unique<LibRaw>(0);
        raw::setDecodeParameters(*processor, false);
        return processor->open_file(QFile::encodeName(path).constData()) == LIBRAW_SUCCESS &&
               processor->unpack() == LIBRAW_SUCCESS &&
               processor->dcraw_process() == LIBRAW_SUCCESS;
    };
    // Alternating runs, best of each, so that a busy moment hurts all alike.
    double ours = std::numeric_limits<double>::max();
    double theirs = std::numeric_limits<double>::max();
    double libraw = std::numeric_limits<double>::max();
    for (int i = 0; i < kRuns; ++i) {
        const double a = timed([&] { return raw::decode(path, false).ok(); });
        const double b = timed(emuRun);
        const double c = timed(libRawRun);
        if (a < 0 || b < 0 || c < 0) {
            ours = theirs = -1;
            break;
        }
        ours = std::min(ours, a);
        theirs = std::min(theirs, b);
        libraw = std::min(libraw, c);
    }
    if (ours < 0 || theirs < 0) {
        std::fprintf(stderr, "a decode failed\n");
        return 1;
    }
    std::printf(
        "24 MP DNG, best of %d: raw::decode %.0f ms, dcraw_emu %.0f ms, ratio %.3f (goal <= 1.1)\n",
        kRuns, ours, theirs, ours / theirs);
    std::printf("LibRaw's open, unpack and processing alone, in this process: %.0f ms\n", libraw);
    return 0;
}
