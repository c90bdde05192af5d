// Times relinking 120 photographs whose folder was moved, from the folder
// they are in now: how long the interface's thread is held, as the longest
// lateness of a 1 ms timer from the call until the relink ends, next to the
// same search and checks made on the calling thread, as the relink once made
// them while the window waited.
// Usage: bench_relink [folder of JPEG photographs]
#include "appcontroller.h"
#include "colorscheme.h"
#include "importjob.h"
#include "mainwindow.h"
#include "photocopies.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "windowbench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{
constexpr int kPhotos = 120;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QTemporaryDir work;
    if (!ownProfile(work)) return 1;
    const QString folder = work.filePath(QStringLiteral("photos"));
    if (benchPhotographs(argc, argv, folder, kPhotos).isEmpty()) return 1;

    AppController app;
    if (!startWithImported(app, folder, kPhotos)) return 1;
    const QString moved = work.filePath(QStringLiteral("moved"));
    if (!QDir().rename(folder, moved)) return 1;
    app.refreshMissing();
    const QList<PhotoAsset> missing = app.session()->missingAssets();
    const QSet<QString> taken = app.session()->sourcePaths();

    GuiStalls stalls;
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    if (!app.relinkFromFolder(moved)) return 1;
    const double callMs = clock.nsecsElapsed() / 1e6;
    if (!spinUntil([&] { return !app.relinking(); }, 600'000)) return 1;
    const double totalMs = clock.nsecsElapsed() / 1e6;
    stalls.stop();

    // The anchor, on the same files, now as warm in the cache as they were
    // for the relink: the search and the checks on this thread.
    clock.restart();
    const QHash<QString, QString> proposals =
        ProjectSession::matchRelinkCandidates(missing, taken, moved);
    int checked = 0;
    for (const QString& path : proposals)
        checked += ImportJob::check(path).ok() ? 1 : 0;
    const double anchorMs = clock.nsecsElapsed() / 1e6;

    std::printf("load %s\n", loadAverage().c_str());
    std::printf("on this thread     %8.1f ms held (%d of %lld found files taken)\n", anchorMs,
                checked, qlonglong(proposals.size()));
    std::printf("relinkFromFolder   %8.1f ms held at most, the call %.1f ms; %.1f ms to its end, "
                "%d still missing\n",
                stalls.longestMs(), callMs, totalMs, app.photos()->missingCount());
    return 0;
}
