// Times the photo export of twenty 24-megapixel RAW photographs with a typical
// recipe to full-size JPEG through exportSelection, from the call to the
// job's end, and prints the peak resident memory of the run; next to it, in
// the same run, darktable-cli exporting the same files to full-size JPEG (the
// anchor) when it is installed.
//
//   bench_export [folder to keep the DNGs in] [number of photographs, 20 unless given]
#include "benchrecipe.h"
#include "catalog.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "machineload.h"
#include "photolistmodel.h"
#include "projectsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace brevo;

namespace
{

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Also the period of the tilt in scene(): 7 shares no factor with 20, so the first twenty
// photographs get twenty different tilts. With 21 there would be only three, from 0, 7 and 14.
constexpr int kDefaultPhotos = 20;

// Light, colour and texture that differ from photograph to photograph.
QImage scene(int n)
{
    // Three bytes a pixel in the order red, green, blue, which is why the loop writes at x * 3, +
    // 1 and + 2.
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    // Runs from 0.2 to 0.77 and jumps between neighbours: n = 1 gives 7 / 20 and 0.41, n = 3 gives
    // 21 % 20 = 1 and 0.23. From n = 20 the tilts repeat, but ripple still grows, so the pictures
    // differ.
    const double tilt = 0.2 + 0.6 * ((n * 7) % kDefaultPhotos) / double(kDefaultPhotos);
    const double ripple = 0.02 + 0.004 * n;
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = image.scanLine(y);
        const double v = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth;
            const double r = 0.5 + 0.5 * std::sin(x * ripple) * std::cos(y * ripple * 0.9);
            // The clamp is needed: at the top right with tilt 0.77 the sum is 255 * 1.07 = 273
            // before the ripple, and a double beyond the range of uchar has no defined conversion.
            row[x * 3] = uchar(std::clamp(255 * (tilt * u + 0.3 * (1 - v)) + 25 * r, 0.0, 255.0));
            row[x * 3 + 1] = uchar(std::clamp(255 * (0.25 + 0.45 * v * tilt) + 20 * r, 0.0, 255.0));
            row[x * 3 + 2] = uchar(std::clamp(255 * (0.8 - 0.6 * u * v) + 30 * r, 0.0, 255.0));
        }
    }
    return image;
}

// Exposure rises with n, from 0.10 for the first photograph to 0.48 for the twentieth, so no two
// share a recipe; the curve and the mask are the same for all.
DevelopSettings typicalRecipe(int n)
{
    DevelopSettings recipe = typicalSliders(0.1 + 0.02 * n);
    recipe.curveRgb = ToneCurve({{0, 0}, {0.3, 0.27}, {0.7, 0.76}, {1, 1}});
    recipe.masks = {radialMask(QPointF(0.5, 0.55), 0.3, 0.35, 0.5)};
    return recipe;
}

// The largest resident size since the last reset, in MiB.
double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The kernel gives the figure in kB after the label: "VmHWM: 204800 kB" loses its
    // six-character label, keeps 204800 and returns 200. A result of 0 means that nothing could be
    // read.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Lets the peak count again from what is resident now.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the kernel's peak back to the current resident size. Where the file can't be
    // opened, the peak goes on counting from the start of the process.
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Declared before the catalog and the session whose files it holds, so the folder is removed
    // only after they are destroyed.
    QTemporaryDir temporary;
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    // Fewer photographs give a quick reading on a busy machine.
    const int count = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 100) : kDefaultPhotos;
    QDir().mkpath(folder.path());

    QStringList dngs;
    for (int n = 0; n < count; ++n) {
        const QString path =
            folder.filePath(QStringLiteral("photo-%1.dng").arg(n + 1, 2, 10, QLatin1Char('0')));
        // Photographs already in a given folder are used again. scene(n) depends on n alone, so
        // they also fit a run with another count.
        if (!QFileInfo::exists(path) && !test::writeDng(path, scene(n))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        dngs << path;
    }

    CatalogStore catalog;
    if (!catalog.open(temporary.filePath(QStringLiteral("catalog"))).ok) return 1;
    auto made = ProjectSession::create(temporary.filePath(QStringLiteral("bench.brevobook")),
                                       QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) {
        std::fprintf(stderr, "cannot create the project: %s\n", qPrintable(made.status.message));
        return 1;
    }
    ProjectSession& session = **made.value;
    QList<PhotoAsset> photos;
    for (const QString& path : dngs) {
        PhotoAsset photo;
        photo.sourcePath = path;
        photo.fileName = QFileInfo(path).fileName();
        photo.format = QStringLiteral("dng");
        photo.kind = PhotoKind::Raw;
        photo.importedAt = nowUtc();
        photo.fileMtime = nowUtc();
        photos << photo;
    }
    session.addAssets(photos);
    QHash<QString, QByteArray> recipes;
    // The ids are read back from the session, and n follows its order of assets.
    for (int n = 0; n < session.assets().size(); ++n)
        recipes.insert(session.assets().at(n).id, typicalRecipe(n).toBytes());
    session.setEdits(recipes, QStringLiteral("Look"));

    PhotoListModel list;
    list.setSession(&session);
    list.selectAll();
    EditorController editor;
    editor.setContext(&session, &list, &catalog);

    const QString ours = temporary.filePath(QStringLiteral("ours"));
    // Made before the export starts, so that the job's end can't go unrecorded; wait() below then
    // runs the event loop for up to an hour.
    QSignalSpy finished(&editor.photoExport()->exportJob(), &PhotoExportJob::finished);
    // After the preparation, so that the 72 MB scenes written above don't set the peak.
    resetPeakResident();
    QElapsedTimer clock;
    clock.start();
    editor.photoExport()->exportSelection(ours, QStringLiteral("jpg"));
    if (!finished.wait(3600 * 1000)) return 1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double peak = peakResidentMiB();
    const auto summary = finished.first().first().value<ExportSummary>();
    // A run that exported fewer photographs would look faster than it is, so it prints no timing.
    if (summary.exported != count) {
        std::fprintf(stderr, "%d exported: %s\n", summary.exported,
                     qPrintable(summary.errors.value(0)));
        return 1;
    }
    std::printf("load %s\n", loadAverage().c_str());
    std::printf("brevolinta   %2d photographs  %7.2f s  %5.2f s each  peak resident %.0f MiB\n",
                count, seconds, seconds / count, peak);

    const QString darktable = QStandardPaths::findExecutable(QStringLiteral("darktable-cli"));
    // Still a success: the export's own figures are already printed, only the ratio is left out.
    if (darktable.isEmpty()) {
        std::printf("darktable-cli  not installed: no anchor\n");
        return 0;
    }
    const QString theirs = temporary.filePath(QStringLiteral("darktable"));
    QDir().mkpath(theirs);
    clock.restart();
    for (const QString& dng : dngs) {
        QProcess cli;
        // One process a photograph, so each one's start-up counts in the time. What follows --core
        // goes to darktable itself: a configuration folder of its own keeps the user's settings
        // and library out of the run. No recipe is passed.
        cli.start(darktable,
                  {dng, QDir(theirs).filePath(QFileInfo(dng).completeBaseName() + ".jpg"),
                   QStringLiteral("--core"), QStringLiteral("--configdir"),
                   temporary.filePath(QStringLiteral("darktable-config"))});
        // Also fails when the program did not start or took over ten minutes; the exit code is
        // looked at only once it has finished.
        if (!cli.waitForFinished(600 * 1000) || cli.exitCode() != 0) {
            std::fprintf(stderr, "darktable-cli failed on %s\n", qPrintable(dng));
            return 1;
        }
    }
    const double anchor = double(clock.nsecsElapsed()) / 1e9;
    std::printf("darktable-cli %2d photographs  %7.2f s  %5.2f s each\n", count, anchor,
                anchor / count);
    // Below 1 the export here is the faster: 100 s against 250 s prints 0.40. The goal is only
    // printed and doesn't change the exit code.
    std::printf("ratio %.2f (goal at most 0.5)\n", seconds / anchor);
    return 0;
}
