// Renders a photograph file (JPEG, PNG, TIFF, DNG or another RAW) with a stored
// recipe to a PNG or JPEG, so that a person can look at what the engine makes
// of real photographs.
//
//   render_photo <photo> <recipe.json or -> <output.png|.jpg> [largest side]
#include "developsettings.h"
#include "photoload.h"
#include "render.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace brevo;

// The arguments are checked first, then the recipe is read, and only then is the photograph
// loaded, rendered and written, so a bad recipe is reported before any slow work. Each stage needs
// the one before it and ends the program on failure, with 2 for wrong usage and 1 for a file that
// cannot be used.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts, so four means the three required arguments and five adds the
    // largest side.
    if (args.size() < 4 || args.size() > 5) {
        std::fprintf(
            stderr,
            "usage: render_photo <photo> <recipe.json or -> <output.png|.jpg> [largest side]\n");
        return 2;
    }
    // Starts true because toInt sets it only when a side was given.
    bool sideOk = true;
    const int largestSide = args.size() == 5 ? args[4].toInt(&sideOk) : 0;
    if (!sideOk || largestSide < 0) {
        std::fprintf(stderr,
                     "the largest side must be a whole number of pixels, 0 for full size\n");
        return 2;
    }

    // With "-" the recipe stays as constructed.
    DevelopSettings recipe;
    if (args[2] != QLatin1String("-")) {
        QFile file(args[2]);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the recipe %s\n", qPrintable(args[2]));
            return 1;
        }
        bool ok = false;
        recipe = DevelopSettings::fromBytes(file.readAll(), &ok);
        if (!ok) {
            std::fprintf(stderr, "%s is not a recipe of format version 1\n", qPrintable(args[2]));
            return 1;
        }
    }

    QElapsedTimer timer;
    timer.start();
    const Result<ImageBuffer> photo = photo::load(args[1], 0);
    if (!photo.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(photo.status.message));
        return 1;
    }
    // Restarting returns the time so far and begins the next stage at zero, so the three figures
    // do not overlap.
    const qint64 loaded = timer.restart();
    const ImageBuffer out = develop::render(*photo.value, recipe, largestSide);
    const qint64 rendered = timer.restart();
    // With no format named, Qt picks it from the file's suffix. The conversion to an image counts
    // towards the write time.
    if (!out.toImage(false).save(args[3], nullptr, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    std::printf("%d x %d -> %d x %d: load %lld ms, render %lld ms, write %lld ms\n",
                photo.value->width, photo.value->height, out.width, out.height, loaded, rendered,
                timer.elapsed());
    return 0;
}
