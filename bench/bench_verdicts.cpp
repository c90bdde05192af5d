// Times what judging the photographs' files costs where the program asks for
// it, each figure against its anchor from the same run:
// - opening a project whose album places 100 camera-size photographs against
//   the same project with an empty album, each open in a process and a profile
//   of its own, on a first start (nothing known of the files) and on a later
//   one (their verdicts kept): as a start that names the project (window
//   made, project opened, first frame) and from a window already drawn, up
//   to the window's first frame after the open;
// - the album's first showing (as Ctrl+Alt+4 goes there) right after such a
//   project opened on a first start, against the same project with an empty
//   album: up to the window's first frame after it, and the interface
//   thread's longest hold until every verdict it asked for is in;
// - the print dialog's check of that album on a first start, without the
//   window, and of an album placing 600 photographs: how long
//   PrintController::refreshIssues(), which the dialog calls as it opens,
//   holds the interface's thread, how long each batch of findings holds it
//   as they come in, and how long until they are all in;
// - a referenced import of 100 camera-size JPEGs and of 20 camera-size DNGs,
//   verdicts and grid thumbnails included, against the thumbnail cache making
//   the same files' thumbnails alone on a pool of the same size.
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_verdicts [--showing] [folder of JPEG photographs]
// --showing times the album's first showing alone.
// The bench runs itself as the child process of each open: --open, --prime,
// --album and --print, each followed by a profile folder and a project file.
#include "albumcontroller.h"
#include "albumops.h"
#include "appcontroller.h"
#include "backgroundthreads.h"
#include "colorscheme.h"
#include "dngwriter.h"
#include "fileverdicts.h"
#include "importjob.h"
#include "largephotos.h"
#include "machineload.h"
#include "mainwindow.h"
#include "photocopies.h"
#include "photoload.h"
#include "printcontroller.h"
#include "programlook.h"
#include "projectsession.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"
#include "timing.h"
#include "verdictservice.h"
#include "windowbench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace brevo;

namespace
{

constexpr int kPhotos = 100;
// The print dialog's larger album, of smaller copies: the batches' cost is
// the interface's, whatever the size of the pictures judged.
constexpr int kManyPlaced = 600;
constexpr int kManyWidth = 1600;
constexpr int kDngs = 20;
// Distinct raw pictures among the DNGs: each takes seconds to write.
constexpr int kDngScenes = 4;
constexpr int kPerSpread = 4;
constexpr int kOpenRuns = 5;
constexpr int kPrintRuns = 3;
constexpr int kImportRuns = 3;
constexpr double kOpenGoal = 1.2;
constexpr double kRefreshGoalMs = 50;
constexpr double kBatchGoalMs = 16;
constexpr double kAlbumHoldGoalMs = 50;
constexpr double kImportGoal = 1.3;

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Says on standard error why a run could not go on; 1, the exit code.
int failed(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

// The application, with the time the interface's thread spends on each event
// of a type that reaches one object, as a hold of it.
class BenchApplication : public QGuiApplication
{
  public:
    using QGuiApplication::QGuiApplication;

    // Watches while the value it returns lives, so that nothing is told of
    // the events the program's teardown delivers.
    class Watching
    {
      public:
        explicit Watching(BenchApplication& application) : m_application(application) {}
        ~Watching() { m_application.m_held = {}; }
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;

      private:
        BenchApplication& m_application;
    };

    [[nodiscard]] std::unique_ptr<Watching> watch(QObject* receiver, QEvent::Type type,
                                                  std::function<void(double ms)> held)
    {
        m_watched = receiver;
        m_type = type;
        m_held = std::move(held);
        return std::make_unique<Watching>(*this);
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (receiver != m_watched || event->type() != m_type || !m_held)
            return QGuiApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        m_held(timer.nsecsElapsed() / 1e6);
        return handled;
    }

  private:
    QObject* m_watched = nullptr;
    QEvent::Type m_type = QEvent::None;
    std::function<void(double)> m_held;
};

// ---- The child runs: one start of the program each.

bool started(AppController& app)
{
    if (const Status status = app.initialize(); !status.ok) {
        std::fprintf(stderr, "Could not start: %s\n", qPrintable(status.message));
        return false;
    }
    return true;
}

// The milliseconds from the project's open to the window's first frame after
// it; the files whose data were walked meanwhile, on any thread; and the
// interface thread's processor milliseconds meanwhile, and its milliseconds
// on the findings that came in.
int openRun(BenchApplication& application, const QString& project, bool drawn)
{
    AppController app;
    if (!started(app)) return 1;
    QQmlApplicationEngine engine;
    QQuickWindow* window = showMainWindow(app, engine);
    if (!window) return 1;
    InputToFrame frames(window);
    if (drawn) {
        if (!spinUntil([&] { return frames.swaps() > 0; }, 60'000))
            return failed("The window drew no frame.");
        settle(frames);
    }
    double onFindingsMs = 0;
    const auto watching = application.watch(VerdictService::shared(), QEvent::MetaCall,
                                            [&](double ms) { onFindingsMs += ms; });
    const quint64 walks = photo::dataWalks();
    const double cpuAt = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const qint64 at = frames.nowNs();
    if (!app.openProject(project)) return failed("Could not open the project.");
    if (!spinUntil([&] { return frames.waitAfter(at) >= 0; }, 60'000, 1))
        return failed("The window drew no frame after the open.");
    std::printf("%.3f %llu %.3f %.3f\n", frames.waitAfter(at),
                static_cast<unsigned long long>(photo::dataWalks() - walks),
                cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuAt, onFindingsMs);
    return 0;
}

// The album's first showing right after the project opened, nothing known of
// its files: the milliseconds from going to the album to the window's next
// frame; the interface thread's longest hold from that frame until every
// verdict asked for is in and the window is still, and its processor
// milliseconds from going to the album until then.
int albumRun(const QString& project)
{
    AppController app;
    if (!started(app)) return 1;
    QQmlApplicationEngine engine;
    QQuickWindow* window = showMainWindow(app, engine);
    if (!window) return 1;
    InputToFrame frames(window);
    if (!spinUntil([&] { return frames.swaps() > 0; }, 60'000))
        return failed("The window drew no frame.");
    settle(frames);
    const qint64 opened = frames.nowNs();
    if (!app.openProject(project)) return failed("Could not open the project.");
    if (!spinUntil([&] { return frames.waitAfter(opened) >= 0; }, 60'000, 1))
        return failed("The window drew no frame after the open.");
    GuiStalls stalls;
    const double cpuAt = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const qint64 at = frames.nowNs();
    if (!QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("album"))))
        return failed("The window could not go to the album.");
    if (!spinUntil([&] { return frames.waitAfter(at) >= 0; }, 60'000, 1))
        return failed("The window drew no frame after going to the album.");
    const double shownMs = frames.waitAfter(at);
    // What the verdicts cost the window as they come in, the page once made.
    stalls.start();
    if (!spinUntil([] { return VerdictService::shared()->pending() == 0; }, 600'000, 1))
        return failed("The files were not judged.");
    settle(frames);
    stalls.stop();
    std::printf("%.3f %.3f %.3f\n", shownMs, stalls.longestMs(),
                cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuAt);
    return 0;
}

// Each photograph's grid thumbnail made on a pool of threads; how many failed.
int makeThumbnails(const ThumbnailCache& cache, const QStringList& files, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    // As the import's own pool runs.
    pool.setThreadPriority(QThread::LowPriority);
    QAtomicInt failures = 0;
    for (const QString& file : files)
        pool.start([&cache, &failures, file] {
            if (cache.thumbnail(file, ThumbnailProvider::kGridEdge, {}).isNull())
                failures.fetchAndAddRelaxed(1);
        });
    pool.waitForDone();
    return failures.loadRelaxed();
}

// A start that leaves the profile as a later start finds it: the project
// opened, the files its album places judged, every photograph's grid
// thumbnail made.
int primeRun(const QString& project)
{
    AppController app;
    if (!started(app)) return 1;
    if (!app.openProject(project)) return failed("Could not open the project.");
    if (!spinUntil([] { return VerdictService::shared()->pending() == 0; }, 600'000))
        return failed("The files were not judged.");
    QStringList files;
    for (const PhotoAsset& photo : app.session()->assets())
        files << photo.sourcePath;
    if (makeThumbnails(*app.thumbnailCache(), files, QThread::idealThreadCount()) > 0)
        return failed("Some thumbnails could not be made.");
    const auto known = std::count_if(files.cbegin(), files.cend(), [](const QString& file) {
        return photo::knownCheck(file).has_value();
    });
    std::printf("%lld\n", static_cast<long long>(known));
    return 0;
}

// The print dialog's check as it opens on a first start: the milliseconds of
// refreshIssues(), the files it left to be judged, the batches of findings
// that came in and the longest time one held the interface's thread (every
// controller's handling of it, the print controller's fresh check included),
// the milliseconds until none was left, and the interface thread's longest
// stall meanwhile.
int printRun(BenchApplication& application, const QString& project)
{
    AppController app;
    if (!started(app)) return 1;
    if (!app.openProject(project)) return failed("Could not open the project.");
    PrintController* print = app.print();

    int batches = 0;
    double longestBatchMs = 0;
    const auto watching =
        application.watch(VerdictService::shared(), QEvent::MetaCall, [&](double ms) {
            // A file's answer and the gathered announcement both arrive so; only
            // the announcement makes the controllers look again.
            longestBatchMs = std::max(longestBatchMs, ms);
        });
    const QObject counting;
    QObject::connect(VerdictService::shared(), &VerdictService::judged, &counting,
                     [&] { ++batches; });

    GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    stalls.start();
    print->refreshIssues();
    const double firstMs = clock.nsecsElapsed() / 1e6;
    const int checking = print->checkingFiles();
    if (!spinUntil([&] { return print->checkingFiles() == 0; }, 600'000, 1))
        return failed("The findings did not all come in.");
    const double allInMs = clock.nsecsElapsed() / 1e6;
    stalls.stop();
    std::printf("%.3f %d %d %.3f %.3f %.3f\n", firstMs, checking, batches, longestBatchMs, allInMs,
                stalls.longestMs());
    return 0;
}

// ---- The parent run.

// The last line a child run of this bench wrote, split at spaces; empty when
// it failed.
QStringList childRun(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(900'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "The child run %s failed.\n", qPrintable(arguments.join(u' ')));
        return {};
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    return QString::fromUtf8(lines.last()).split(u' ', Qt::SkipEmptyParts);
}

// A copy of the project file in a folder of its own under folder.
QString projectCopy(const QString& master, const QString& folder)
{
    if (!QDir().mkpath(folder)) return {};
    const QString copy = folder + QStringLiteral("/Bench.brevobook");
    return QFile::copy(master, copy) ? copy : QString();
}

// Spreads of kPerSpread frames, two by two, placing the photographs in turn.
QList<AlbumSpread> placing(const Album& album, const QStringList& ids)
{
    QList<AlbumSpread> spreads;
    const double width = album.pageWidthMm * albumops::pagesAcross(album);
    const double cellW = (width - 20) / 2;
    const double cellH = (album.pageHeightMm - 20) / 2;
    for (int first = 0; first < ids.size(); first += kPerSpread) {
        AlbumSpread spread = albumops::makeSpread();
        for (int i = 0; i < kPerSpread && first + i < ids.size(); ++i) {
            AlbumLayer frame = albumops::makeFrame(
                QRectF(10 + (i % 2) * cellW + 3, 10 + (i / 2) * cellH + 3, cellW - 6, cellH - 6));
            frame.asset = ids.at(first + i);
            spread.layers << frame;
        }
        spreads << spread;
    }
    return spreads;
}

// A project of the photographs whose album places them all, or whose album
// is empty; its path, empty when it could not be made.
QString makeProject(const QString& path, const QList<PhotoAsset>& photos, bool placed)
{
    auto made = ProjectSession::create(path, QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) return {};
    ProjectSession& session = **made.value;
    if (session.addAssets(photos) != photos.size() || !session.ensureAlbum().ok) return {};
    if (placed) {
        QStringList ids;
        for (const PhotoAsset& photo : session.assets())
            ids << photo.id;
        Album album = session.album();
        album.spreads = placing(album, ids);
        if (!session.setAlbum(album, QStringLiteral("Design")).ok) return {};
    }
    return session.save().ok ? path : QString();
}

struct Projects {
    QString placed;
    QString empty;
};

// The opens' figures, the project placing the photographs against the one
// with an empty album, alternating; false when a run failed.
bool timeOpens(const QString& work, const Projects& projects)
{
    // A later start's profile and project for each: left by a start before.
    Projects laterProfiles, laterProjects;
    for (const bool placed : {true, false}) {
        const QString name = placed ? QStringLiteral("placed") : QStringLiteral("empty");
        const QString profile = work + QStringLiteral("/profiles/later-") + name;
        const QString project = projectCopy(placed ? projects.placed : projects.empty,
                                            work + QStringLiteral("/projects/later-") + name);
        const QStringList primed = childRun({QStringLiteral("--prime"), profile, project});
        if (project.isEmpty() || primed.isEmpty()) return false;
        std::printf("later start's profile (%s album): the file checks of %s photographs kept\n",
                    qPrintable(name), qPrintable(primed.value(0)));
        (placed ? laterProfiles.placed : laterProfiles.empty) = profile;
        (placed ? laterProjects.placed : laterProjects.empty) = project;
    }

    std::printf("\nOpening a project of %d photographs, up to the window's first frame after "
                "the open; medians of %d runs, each in a process and a profile of its own; below "
                "each, the files whose data were walked meanwhile on any thread, the interface "
                "thread's processor time and its time on the findings that came in:\n",
                kPhotos, kOpenRuns);
    int fresh = 0;
    for (const bool drawn : {false, true}) {
        for (const bool later : {false, true}) {
            // Per project, empty album first: the time, the walks, the
            // interface thread's processor time and its time on findings.
            std::vector<double> figure[2][4];
            for (int run = 0; run < kOpenRuns; ++run) {
                for (const bool placed : {true, false}) {
                    QString profile, project;
                    if (later) {
                        profile = placed ? laterProfiles.placed : laterProfiles.empty;
                        project = placed ? laterProjects.placed : laterProjects.empty;
                    } else {
                        const QString n = QString::number(++fresh);
                        profile = work + QStringLiteral("/profiles/first-") + n;
                        project = projectCopy(placed ? projects.placed : projects.empty,
                                              work + QStringLiteral("/projects/first-") + n);
                    }
                    const QStringList figures =
                        childRun({QStringLiteral("--open"), profile, project,
                                  drawn ? QStringLiteral("drawn") : QStringLiteral("start")});
                    if (project.isEmpty() || figures.size() < 4) return false;
                    for (int k = 0; k < 4; ++k)
                        figure[placed][k].push_back(figures.at(k).toDouble());
                }
            }
            const double ratio = median(figure[1][0]) / median(figure[0][0]);
            std::printf("  %-21s %-13s album placing %d %7.1f ms, empty album %7.1f ms  ratio "
                        "%.2fx (goal <= %.1fx)  %s\n"
                        "  %35s walked %3.0f and %3.0f files, processor %6.1f and %6.1f ms, on "
                        "findings %6.1f and %6.1f ms\n",
                        drawn ? "from a window drawn," : "a start naming it,",
                        later ? "later start:" : "first start:", kPhotos, median(figure[1][0]),
                        median(figure[0][0]), ratio, kOpenGoal, verdict(ratio <= kOpenGoal), "",
                        median(figure[1][1]), median(figure[0][1]), median(figure[1][2]),
                        median(figure[0][2]), median(figure[1][3]), median(figure[0][3]));
        }
    }
    return true;
}

// The album's first showing on a first start (nothing known of the files)
// and on a later one (their verdicts kept), placing the photographs against
// an empty album, alternating, each in a process and a profile of its own;
// false when a run failed.
bool timeAlbumShowing(const QString& work, const Projects& projects)
{
    Projects laterProfiles, laterProjects;
    for (const bool placed : {true, false}) {
        const QString name = placed ? QStringLiteral("placed") : QStringLiteral("empty");
        const QString profile = work + QStringLiteral("/profiles/album-later-") + name;
        const QString project = projectCopy(placed ? projects.placed : projects.empty,
                                            work + QStringLiteral("/projects/album-later-") + name);
        if (project.isEmpty() || childRun({QStringLiteral("--prime"), profile, project}).isEmpty())
            return false;
        (placed ? laterProfiles.placed : laterProfiles.empty) = profile;
        (placed ? laterProjects.placed : laterProjects.empty) = project;
    }
    std::printf("\nThe album's first showing right after the open, medians of %d runs each in a "
                "process of its own:\n",
                kOpenRuns);
    int fresh = 0;
    for (const bool later : {false, true}) {
        // Per project, empty album first: the time, the longest hold, the processor time.
        std::vector<double> figure[2][3];
        for (int run = 0; run < kOpenRuns; ++run) {
            for (const bool placed : {true, false}) {
                QString profile, project;
                if (later) {
                    profile = placed ? laterProfiles.placed : laterProfiles.empty;
                    project = placed ? laterProjects.placed : laterProjects.empty;
                } else {
                    const QString n = QString::number(++fresh);
                    profile = work + QStringLiteral("/profiles/album-") + n;
                    project = projectCopy(placed ? projects.placed : projects.empty,
                                          work + QStringLiteral("/projects/album-") + n);
                }
                const QStringList figures = childRun({QStringLiteral("--album"), profile, project});
                if (project.isEmpty() || figures.size() < 3) return false;
                for (int k = 0; k < 3; ++k)
                    figure[placed][k].push_back(figures.at(k).toDouble());
            }
        }
        const double ratio = median(figure[1][0]) / median(figure[0][0]);
        const double worstHold = *std::max_element(figure[1][1].begin(), figure[1][1].end());
        std::printf(
            "  %-13s album placing %d %7.1f ms, empty album %7.1f ms up to the next frame  "
            "ratio %.2fx (goal <= %.1fx)  %s\n"
            "  %13s the interface thread's longest hold after that frame until the verdicts "
            "are in: median %.1f ms, worst %.1f ms (goal <= %.0f ms)  %s; empty album median "
            "%.1f ms\n"
            "  %13s its processor time from the showing until then %.1f and %.1f ms\n",
            later ? "later start:" : "first start:", kPhotos, median(figure[1][0]),
            median(figure[0][0]), ratio, kOpenGoal, verdict(ratio <= kOpenGoal), "",
            median(figure[1][1]), worstHold, kAlbumHoldGoalMs,
            verdict(worstHold <= kAlbumHoldGoalMs), median(figure[0][1]), "", median(figure[1][2]),
            median(figure[0][2]));
    }
    return true;
}

// The print dialog's check on a first start, run by run.
bool timePrintDialog(const QString& work, const QString& placed, int count, double batchGoalMs)
{
    const QString tag = QStringLiteral("print-%1-").arg(count);
    std::vector<double> first, longest, allIn, stall;
    int checking = 0, batches = 0;
    for (int run = 0; run < kPrintRuns; ++run) {
        const QString n = QString::number(run);
        const QString project = projectCopy(placed, work + QStringLiteral("/projects/") + tag + n);
        const QStringList figures = childRun(
            {QStringLiteral("--print"), work + QStringLiteral("/profiles/") + tag + n, project});
        if (project.isEmpty() || figures.size() < 6) return false;
        first.push_back(figures.at(0).toDouble());
        checking = std::max(checking, figures.at(1).toInt());
        batches = std::max(batches, figures.at(2).toInt());
        longest.push_back(figures.at(3).toDouble());
        allIn.push_back(figures.at(4).toDouble());
        stall.push_back(figures.at(5).toDouble());
    }
    const double worstFirst = *std::max_element(first.begin(), first.end());
    const double worstBatch = *std::max_element(longest.begin(), longest.end());
    std::printf(
        "\nThe print dialog opening on an album placing %d JPEGs, first start, "
        "%d runs:\n"
        "  refreshIssues() as it opens: median %.2f ms, worst %.2f ms (goal <= %.0f ms)  %s; "
        "it left up to %d files to be judged\n"
        "  each batch of findings on the interface's thread, every controller's look "
        "again included: longest median %.2f ms, worst %.2f ms (goal <= %.0f ms)  %s; "
        "up to %d batches\n"
        "  findings all in after median %.0f ms; the interface thread's longest stall "
        "meanwhile median %.2f ms\n",
        count, kPrintRuns, median(first), worstFirst, kRefreshGoalMs,
        verdict(worstFirst <= kRefreshGoalMs), checking, median(longest), worstBatch, batchGoalMs,
        verdict(worstBatch <= batchGoalMs), batches, median(allIn), median(stall));
    return true;
}

// One side of the import's comparison on fresh copies of the files (new
// inodes, so that no verdict learned before is theirs), with a fresh verdict
// book and thumbnail cache: its seconds, -1 when it failed.
double sideSeconds(const QStringList& sources, const QString& extension, int count,
                   const QString& folder, bool import)
{
    const QString copies = folder + QStringLiteral("/files");
    const QStringList files = copyRoundRobin(sources, copies, count, extension);
    if (files.isEmpty()) return -1;
    // The copies written out, so that neither side pays for the other's writes.
    ::sync();
    photo::keepVerdictsIn(folder + QStringLiteral("/verdicts.txt"));
    const auto cache = std::make_shared<ThumbnailCache>(folder + QStringLiteral("/thumbnails"));
    const int threads = backgroundThreadsFor(QThread::idealThreadCount());
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (import) {
        ImportOptions options;
        options.thumbnails = cache;
        options.thumbnailEdge = ThumbnailProvider::kGridEdge;
        const ImportSummary summary = ImportJob::run({copies}, options, nullptr, {}, {});
        ok = summary.imported == files.size();
    } else {
        ok = makeThumbnails(*cache, files, threads) == 0;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    photo::keepVerdictsIn({});
    QDir(folder).removeRecursively();
    return ok ? seconds : -1;
}

// A referenced import of count copies of the sources against their
// thumbnails alone, alternating sides; false when a run failed.
bool timeImport(const char* what, const QStringList& sources, const QString& extension, int count,
                const QString& work)
{
    std::vector<double> imports, alone;
    for (int run = 0; run < kImportRuns; ++run) {
        for (const bool import : run % 2 ? std::vector{false, true} : std::vector{true, false}) {
            const QString folder =
                work + QStringLiteral("/%1-%2-%3").arg(extension).arg(run).arg(import);
            const double seconds = sideSeconds(sources, extension, count, folder, import);
            if (seconds < 0) return false;
            (import ? imports : alone).push_back(seconds);
        }
    }
    const double best = *std::min_element(imports.begin(), imports.end());
    const double anchor = *std::min_element(alone.begin(), alone.end());
    const double ratio = best / anchor;
    std::printf("  %-26s import %6.2f s (%5.1f files/s), thumbnails alone %6.2f s (%5.1f "
                "files/s)  ratio %.2fx (goal <= %.1fx)  %s\n",
                what, best, count / best, anchor, count / anchor, ratio, kImportGoal,
                verdict(ratio <= kImportGoal));
    return true;
}

// kDngScenes camera-size DNGs, lossless and tiled with a preview, as cameras
// and converters write them, of the pictures; empty when one could not be written.
QStringList cameraDngs(const QStringList& pictures, const QString& folder)
{
    QStringList made;
    if (!QDir().mkpath(folder)) return made;
    for (int i = 0; i < std::min<int>(kDngScenes, pictures.size()); ++i) {
        const QImage scene = QImage(pictures.at(i)).convertToFormat(QImage::Format_RGB888);
        test::DngShot shot;
        shot.asShotNeutral = {0.55, 1.0, 0.7};
        shot.losslessJpeg = true;
        shot.tileSide = 256;
        shot.preview = scene.scaled(1620, 1080, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString path = folder + QStringLiteral("/scene-%1.dng").arg(i);
        if (scene.isNull() || !test::writeDng(path, scene, shot)) return {};
        made << path;
    }
    return made;
}

// A project whose album places kManyPlaced photographs, copies of smaller
// versions of the pictures; its path, empty when it could not be made.
QString manyPlaced(const QStringList& pictures, const QString& work)
{
    QStringList smaller;
    const QString folder = work + QStringLiteral("/many");
    if (!QDir().mkpath(folder)) return {};
    for (int i = 0; i < std::min<int>(kDngScenes, pictures.size()); ++i) {
        const QString path = folder + QStringLiteral("/scene-%1.jpg").arg(i);
        if (!QImage(pictures.at(i))
                 .scaledToWidth(kManyWidth, Qt::SmoothTransformation)
                 .save(path, "JPG", 90))
            return {};
        smaller << path;
    }
    const QString photos = folder + QStringLiteral("/photos");
    if (copyRoundRobin(smaller, photos, kManyPlaced, QStringLiteral("jpg")).isEmpty()) return {};
    QList<PhotoAsset> assets;
    ImportJob::run({photos}, {}, nullptr,
                   [&assets](const QList<PhotoAsset>& batch) { assets << batch; }, {});
    if (assets.size() != kManyPlaced) return {};
    return makeProject(work + QStringLiteral("/projects/many.brevobook"), assets, true);
}

int benchRun(int argc, char** argv)
{
    QTemporaryDir work;
    if (!work.isValid()) return failed("No temporary folder.");
    const bool showingOnly = argc > 1 && QByteArray(argv[1]) == "--showing";
    if (showingOnly) {
        --argc;
        ++argv;
    }
    const QString from =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    std::printf("load %s, %d processor threads\n", loadAverage().c_str(),
                QThread::idealThreadCount());

    QElapsedTimer setup;
    setup.start();
    QDir().mkpath(work.filePath(QStringLiteral("large")));
    const QStringList large =
        largePhotographs(from, work.filePath(QStringLiteral("large")), kPhotos);
    if (large.isEmpty()) return failed("No JPEG photographs (run scripts/fetch-test-photos.sh).");
    const QString photoFolder = work.filePath(QStringLiteral("photos"));
    const QStringList photos = copyRoundRobin(large, photoFolder, kPhotos, QStringLiteral("jpg"));
    if (photos.isEmpty()) return failed("Could not copy the photographs.");
    QList<PhotoAsset> assets;
    ImportJob::run({photoFolder}, {}, nullptr,
                   [&assets](const QList<PhotoAsset>& batch) { assets << batch; }, {});
    if (assets.size() != kPhotos) return failed("Could not import the photographs.");
    QDir().mkpath(work.filePath(QStringLiteral("projects")));
    const Projects projects{
        makeProject(work.filePath(QStringLiteral("projects/placed.brevobook")), assets, true),
        makeProject(work.filePath(QStringLiteral("projects/empty.brevobook")), assets, false)};
    if (projects.placed.isEmpty() || projects.empty.isEmpty())
        return failed("Could not make the projects.");
    std::printf("%d camera-size JPEGs (%d x %d), copies of %lld pictures made from %s, and their "
                "projects in %.1f s\n",
                kPhotos, kLargeWidth, kLargeHeight, static_cast<long long>(large.size()),
                qPrintable(from), setup.elapsed() / 1000.0);

    if (!showingOnly && !timeOpens(work.path(), projects)) return 1;
    if (!timeAlbumShowing(work.path(), projects)) return 1;
    if (showingOnly) return 0;
    if (!timePrintDialog(work.path(), projects.placed, kPhotos, kRefreshGoalMs)) return 1;
    const QString many = manyPlaced(large, work.path());
    if (many.isEmpty()) return failed("Could not make the project of 600 photographs.");
    if (!timePrintDialog(work.path(), many, kManyPlaced, kBatchGoalMs)) return 1;

    setup.restart();
    const QStringList dngs = cameraDngs(large, work.filePath(QStringLiteral("dng")));
    if (dngs.isEmpty()) return failed("Could not write the DNGs.");
    std::printf("\n%lld camera-size DNGs (lossless, tiled, with a preview) written in %.1f s\n",
                static_cast<long long>(dngs.size()), setup.elapsed() / 1000.0);
    std::printf("A referenced import, verdicts and %d px thumbnails included, against the "
                "thumbnails alone on a pool of %d threads; best of %d runs each:\n",
                ThumbnailProvider::kGridEdge, backgroundThreadsFor(QThread::idealThreadCount()),
                kImportRuns);
    if (!timeImport("100 camera-size JPEGs:", large, QStringLiteral("jpg"), kPhotos,
                    work.filePath(QStringLiteral("sides"))))
        return 1;
    if (!timeImport("20 camera-size DNGs:", dngs, QStringLiteral("dng"), kDngs,
                    work.filePath(QStringLiteral("sides"))))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool child =
        mode == "--open" || mode == "--prime" || mode == "--album" || mode == "--print";
    if (child && argc < 4) return failed("A child run names a profile folder and a project.");
    unthrottledFrames();
    BenchApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("bench"));
    // Line by line, so that a profiler can be started when the timing starts.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useProgramLook();
    if (!child) return benchRun(argc, argv);

    ownProfileIn(QString::fromLocal8Bit(argv[2]));
    const QString project = QString::fromLocal8Bit(argv[3]);
    if (mode == "--open")
        return openRun(application, project, argc > 4 && QByteArray(argv[4]) == "drawn");
    if (mode == "--prime") return primeRun(project);
    if (mode == "--album") return albumRun(project);
    return printRun(application, project);
}
