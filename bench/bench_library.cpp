// Times the library page in the real main window on a project of 10,000
// photographs: scrolling the grid at 3,000 px/s with a warm and with an empty
// thumbnail cache, and the frame after each filter and sort change, all
// against a 60 Hz frame. Frames are unthrottled (basic render loop, swap
// interval 0), so an interval is the time the program needed for a frame.
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_library [tile size, 180]
// BREVO_FRAME_PARTS=N adds, per scroll, the GUI thread's processor time a
// frame and the N frames that took it longest, part by part. BREVO_STALLS=MS
// logs each stall of the GUI thread over MS during a scroll, to be matched
// with QSG_RENDER_TIMING's lines.
#include "appcontroller.h"
#include "colorscheme.h"
#include "machineload.h"
#include "mainwindow.h"
#include "paths.h"
#include "photolistmodel.h"
#include "programlook.h"
#include "projectsession.h"
#include "thumbnailcache.h"
#include "windowbench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

using namespace brevo;

namespace
{

constexpr int kPhotos = 10'000;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kScrollPxPerSecond = 3000.0;
constexpr double kScrollSeconds = 10.0;

const QStringList kSubjects = {
    QStringLiteral("ceremony"), QStringLiteral("portrait"), QStringLiteral("party"),
    QStringLiteral("garden"),   QStringLiteral("dinner"),   QStringLiteral("dance"),
    QStringLiteral("church"),   QStringLiteral("beach")};

// A distinct small photograph: a gradient sky and shapes drawn from the
// photograph's own seed.
bool drawPhotograph(const QString& path, int index)
{
    QRandomGenerator random(quint32(index) * 2654435761u + 17u);
    QImage image(360, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor::fromHsv(index * 37 % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 90) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int s = 0; s < 6; ++s) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 160 + random.bounded(90),
                                         80 + random.bounded(170)));
        painter.setPen(Qt::NoPen);
        const QRect box(random.bounded(320), random.bounded(200), 20 + random.bounded(140),
                        20 + random.bounded(100));
        if (s % 2)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.end();
    return image.save(path, "JPEG", 85);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// Every swapped frame of the window, and a way to wait for the next one.
class FrameClock
{
  public:
    explicit FrameClock(QQuickWindow* window) : m_window(window)
    {
        m_clock.start();
        // The swap's time is read where it happens: the render thread's
        // signal reaches this thread only after work posted during the frame.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] { m_swappedNs.store(m_clock.nsecsElapsed()); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                m_lastSwapNs = m_swappedNs.load();
                ++m_swaps;
                if (m_onSwap) m_onSwap(m_lastSwapNs);
            },
            Qt::QueuedConnection);
    }

    qint64 now() const { return m_clock.nsecsElapsed(); }
    qint64 lastSwapNs() const { return m_lastSwapNs; }
    int swaps() const { return m_swaps; }
    void onSwap(std::function<void(qint64)> call) { m_onSwap = std::move(call); }

    // Waits until no frame has been swapped for quietMs, so a change is timed
    // from an idle window.
    void settle(int quietMs = 300, int timeoutMs = 20'000)
    {
        QTimer quiet;
        quiet.setSingleShot(true);
        quiet.start(quietMs);
        waitInLoop(timeoutMs, &quiet, [&] {
            quiet.start(quietMs);
            return false;
        });
    }

    // Sleeps in the event loop, as the program does between events, until a
    // swap for which ends() holds, the timer quiet fires or the time runs
    // out. A loop that spun instead would take a processor from the graphics
    // driver's threads while they draw the frame being timed.
    void waitInLoop(int timeoutMs, QTimer* quiet, const std::function<bool()>& ends)
    {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (quiet) QObject::connect(quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        m_onSwap = [&](qint64) {
            if (ends()) loop.quit();
        };
        loop.exec();
        m_onSwap = {};
    }

    // From a change to the next swapped frame: the milliseconds (-1 without
    // a frame), the part the write itself held the GUI thread, and the
    // processor time of the write, of the GUI thread up to the frame and of
    // all threads up to it, which other work on the machine disturbs less.
    struct Change {
        double ms = -1;
        double writeMs = 0;
        double writeCpuMs = 0;
        double guiCpuMs = 0;
        double allCpuMs = 0;
    };
    Change timeToFrame(const QString& what, const std::function<void()>& change)
    {
        settle();
        // A mark for the log of a run with QSG_RENDER_TIMING.
        qInfo("the change starts: %s", qPrintable(what));
        Change c;
        const int before = m_swaps;
        const qint64 start = now();
        const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double allStart = cpuMs();
        change();
        c.writeCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        c.writeMs = (now() - start) / 1e6;
        m_window->update();
        waitInLoop(10'000, nullptr, [] { return true; });
        if (m_swaps == before) return c;
        c.guiCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        c.allCpuMs = cpuMs() - allStart;
        c.ms = (m_lastSwapNs - start) / 1e6;
        return c;
    }

  private:
    QQuickWindow* m_window;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_swappedNs = 0;
    qint64 m_lastSwapNs = 0;
    int m_swaps = 0;
    std::function<void(qint64)> m_onSwap;
};

// Where one frame of a scroll went on the GUI thread, from the previous swap:
// what ran before the frame (events, animations, the grid's polish), placing
// the grid (making and reusing tiles), the scene's synchronisation, its
// rendering and the swap; the clock's ms and the GUI thread's processor ms of
// each. Under the basic render loop only.
struct FrameParts {
    enum { Before, Place, Sync, Render, Swap, Count };
    double atSeconds = 0;
    double ms[Count] = {};
    double cpuMs[Count] = {};
    double total() const { return std::accumulate(std::begin(ms), std::end(ms), 0.0); }
};

// BREVO_FRAME_PARTS=N asks for the N slowest frames' parts, under the basic
// loop, where the GUI thread does all of a frame.
bool framePartsAsked()
{
    return qEnvironmentVariableIntValue("BREVO_FRAME_PARTS") > 0 &&
           qEnvironmentVariable("QSG_RENDER_LOOP") == QLatin1String("basic");
}

struct ScrollFigures {
    std::vector<FrameParts> parts;
    int frames = 0;
    double cpuPerFrameMs = 0;
    double p95Ms = 0;
    double worstMs = 0;
    double stallMs = 0;
    double worstAtSeconds = 0;
    int overBudget = 0;
};

// Scrolls the grid from fromY at a constant speed, placing it from the clock
// before every frame, and asks for the next frame as soon as one is swapped.
ScrollFigures scroll(QQuickWindow* window, QQuickItem* grid, FrameClock& frames, double fromY,
                     double pxPerSecond = kScrollPxPerSecond, double forSeconds = kScrollSeconds)
{
    grid->setProperty("contentY", fromY);
    frames.settle();

    std::vector<double> intervals;
    ScrollFigures f;
    qint64 start = 0, previous = 0;
    bool running = true;
    QEventLoop loop;
    FrameParts part;
    qint64 mark = 0;
    double cpuMark = 0;
    // Only when asked for: the clock reads would weigh on every frame, and
    // under the threaded loop sync and render run on another thread.
    const bool parts = framePartsAsked();
    const auto since = [&](int phase) {
        if (!parts) return;
        const qint64 now = frames.now();
        const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        part.ms[phase] = (now - mark) / 1e6;
        part.cpuMs[phase] = cpu - cpuMark;
        mark = now;
        cpuMark = cpu;
    };
    const auto placing = QObject::connect(window, &QQuickWindow::afterAnimating, grid, [&] {
        if (!running) return;
        since(FrameParts::Before);
        const double seconds = (frames.now() - start) / 1e9;
        grid->setProperty("contentY", fromY + pxPerSecond * seconds);
        since(FrameParts::Place);
    });
    QList<QMetaObject::Connection> timing;
    if (parts)
        timing = {QObject::connect(window, &QQuickWindow::afterSynchronizing, grid,
                                   [&] { since(FrameParts::Sync); }, Qt::DirectConnection),
                  QObject::connect(window, &QQuickWindow::afterRendering, grid,
                                   [&] { since(FrameParts::Render); }, Qt::DirectConnection)};
    frames.onSwap([&](qint64 now) {
        if (!running) return;
        intervals.push_back((now - previous) / 1e6);
        if (parts) {
            since(FrameParts::Swap);
            part.atSeconds = (previous - start) / 1e9;
            f.parts.push_back(part);
            part = {};
        }
        previous = now;
        if ((now - start) / 1e9 >= forSeconds) {
            running = false;
            loop.quit();
        } else {
            window->update();
        }
    });

    // A 1 ms timer's lateness is the longest time the GUI thread could not
    // answer.
    GuiStalls stalls(qEnvironmentVariableIntValue("BREVO_STALLS"));

    // A mark in the log, so the run's log lines can be placed in the scroll.
    if (parts) qInfo("the scroll starts");
    start = previous = mark = frames.now();
    cpuMark = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double cpuStart = cpuMs();
    stalls.start();
    window->update();
    loop.exec();
    stalls.stop();
    const double spentMs = cpuMs() - cpuStart;
    QObject::disconnect(placing);
    for (const auto& connection : timing)
        QObject::disconnect(connection);
    frames.onSwap({});

    // The first interval includes the wait for the first frame to be asked.
    if (!intervals.empty()) intervals.erase(intervals.begin());
    if (!f.parts.empty()) f.parts.erase(f.parts.begin());
    f.frames = int(intervals.size());
    f.cpuPerFrameMs = spentMs / std::max<size_t>(1, intervals.size() + 1);
    f.p95Ms = percentile(intervals, 0.95);
    const auto worst = std::max_element(intervals.begin(), intervals.end());
    f.worstMs = intervals.empty() ? 0 : *worst;
    f.worstAtSeconds = std::accumulate(intervals.begin(), worst, 0.0) / 1000.0;
    f.overBudget = int(std::count_if(intervals.begin(), intervals.end(),
                                     [](double ms) { return ms > kFrameMs; }));
    f.stallMs = stalls.longestMs();
    return f;
}

void printScroll(const char* what, const ScrollFigures& f)
{
    std::printf("%-28s %5d frames  95th %6.2f ms (%.2f frame)  worst %6.2f ms (%.2f frame)  "
                "longest stall %6.2f ms (%.2f frame)\n%-28s %5d frames over the budget, the worst %.2f s in; "
                "processor time %.2f ms a frame\n",
                what, f.frames, f.p95Ms, f.p95Ms / kFrameMs, f.worstMs, f.worstMs / kFrameMs,
                f.stallMs, f.stallMs / kFrameMs, "", f.overBudget, f.worstAtSeconds, f.cpuPerFrameMs);
    // The slowest frames' parts, when asked for.
    if (!framePartsAsked()) return;
    // Slowest by the GUI thread's processor time, which other work on the
    // machine disturbs less than the clock.
    const auto cpu = [](const FrameParts& p) {
        return std::accumulate(std::begin(p.cpuMs), std::end(p.cpuMs), 0.0);
    };
    std::vector<double> guiCpu;
    for (const FrameParts& p : f.parts)
        guiCpu.push_back(cpu(p));
    std::printf("  the GUI thread's processor time a frame: median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                percentile(guiCpu, 0.5), percentile(guiCpu, 0.95),
                guiCpu.empty() ? 0.0 : *std::max_element(guiCpu.begin(), guiCpu.end()));
    std::vector<FrameParts> slowest = f.parts;
    const size_t shown = std::min<size_t>(slowest.size(), qEnvironmentVariableIntValue("BREVO_FRAME_PARTS"));
    std::partial_sort(slowest.begin(), slowest.begin() + shown, slowest.end(),
                      [&](const FrameParts& a, const FrameParts& b) { return cpu(a) > cpu(b); });
    for (size_t i = 0; i < shown; ++i) {
        const FrameParts& p = slowest[i];
        std::printf("  %5.2f s: %6.2f ms (processor %5.2f)", p.atSeconds, p.total(), cpu(p));
        const char* names[] = {"before", "place", "sync", "render", "swap"};
        for (int k = 0; k < FrameParts::Count; ++k)
            std::printf(" %s %.2f/%.2f", names[k], p.ms[k], p.cpuMs[k]);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    unthrottledFrames();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("bench"));
    useProgramLook();

    QTemporaryDir work;
    if (!ownProfile(work)) return 1;

    QElapsedTimer setup;
    setup.start();
    const QString folder = work.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < kPhotos; ++i)
        files << QStringLiteral("%1/%2_%3.jpg")
                     .arg(folder, kSubjects.at(i % kSubjects.size()))
                     .arg((i * 7919) % kPhotos, 5, 10, QLatin1Char('0'));
    std::vector<int> indices(kPhotos);
    std::iota(indices.begin(), indices.end(), 0);
    std::atomic<int> failed = 0;
    QtConcurrent::blockingMap(indices, [&](int i) {
        if (!drawPhotograph(files.at(i), i)) ++failed;
    });
    if (failed > 0) {
        std::fprintf(stderr, "Could not write %d photographs.\n", failed.load());
        return 1;
    }
    std::printf("drew %d photographs in %.1f s\n", kPhotos, setup.elapsed() / 1000.0);

    AppController app;
    setup.restart();
    if (!startWithImported(app, folder, kPhotos)) return 1;
    std::printf("imported them in %.1f s\n", setup.elapsed() / 1000.0);

    // Marks as a shoot gets them: stars, picks and rejects, labels, turns.
    const QStringList labels = {QString(),           QStringLiteral("red"),
                                QStringLiteral("yellow"), QString(),
                                QStringLiteral("green"), QStringLiteral("blue"),
                                QString(),           QStringLiteral("purple")};
    QHash<QString, PhotoMarks> marks;
    const QList<PhotoAsset>& assets = app.session()->assets();
    for (int i = 0; i < assets.size(); ++i) {
        PhotoMarks m = assets.at(i).marks;
        m.stars = (i * 7) % 6;
        m.flag = i % 5 == 0 ? 1 : i % 11 == 0 ? -1 : 0;
        m.colorLabel = labels.at((i * 3) % labels.size());
        m.rotation = i % 13 == 0 ? 90 : 0;
        marks.insert(assets.at(i).id, m);
    }
    app.session()->applyMarks(marks);
    // Saved now, so the autosave does not fall inside a measurement; what it
    // costs is its own figure, since it runs on the GUI thread.
    setup.restart();
    if (const Status saved = app.session()->save(); !saved.ok) {
        std::fprintf(stderr, "Could not save: %s\n", qPrintable(saved.message));
        return 1;
    }
    const double saveMs = setup.nsecsElapsed() / 1e6;

    // The autosave: every mark changed again and written in the background;
    // the GUI thread holds only the taking of the changes, and a 1 ms timer's
    // lateness while the worker writes shows any other stall.
    for (auto it = marks.begin(); it != marks.end(); ++it)
        it->stars = (it->stars + 1) % 6;
    app.session()->applyMarks(marks);
    setup.restart();
    app.session()->saveInBackground();
    const double takeMs = setup.nsecsElapsed() / 1e6;
    GuiStalls autosaveStalls;
    autosaveStalls.start();
    spinUntil([&] { return !app.session()->saving(); }, 60'000);
    autosaveStalls.stop();
    const double autosaveStallMs = autosaveStalls.longestMs();
    const double autosaveMs = setup.nsecsElapsed() / 1e6;
    if (app.session()->state() != ProjectSession::SaveState::Saved) {
        std::fprintf(stderr, "The background save failed: %s\n",
                     qPrintable(app.session()->stateMessage()));
        return 1;
    }

    QQmlApplicationEngine engine;
    QQuickWindow* window = showMainWindow(app, engine);
    if (!window) return 1;
    QString renderer;
    QObject::connect(
        window, &QQuickWindow::beforeRendering, window,
        [&renderer] {
            if (!renderer.isEmpty()) return;
            if (QOpenGLContext* gl = QOpenGLContext::currentContext())
                renderer = QString::fromLatin1(reinterpret_cast<const char*>(
                    gl->functions()->glGetString(GL_RENDERER)));
        },
        Qt::DirectConnection);
    FrameClock frames(window);
    QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("library")));
    auto* page = window->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
    auto* grid = window->findChild<QQuickItem*>(QStringLiteral("photoGrid"));
    if (!page || !grid || !spinUntil([&] { return frames.swaps() > 0; }, 20'000)) {
        std::fprintf(stderr, "The library page did not show.\n");
        return 1;
    }
    const int tileSize = argc > 1 ? std::clamp(std::atoi(argv[1]), 110, 340) : 180;
    page->setProperty("tileSize", tileSize);
    frames.settle();
    PhotoListModel* photos = app.photos();

    std::printf("\nlibrary page, %d photographs, window %dx%d, tile %d, %d columns, "
                "renderer %s, load %s\n",
                photos->count(), window->width(), window->height(), tileSize,
                grid->property("columns").toInt(), qPrintable(renderer), loadAverage().c_str());
    std::printf("frame budget %.1f ms; scroll %.0f px/s for %.0f s\n", kFrameMs,
                kScrollPxPerSecond, kScrollSeconds);
    std::printf("saving the marks of %d photographs on the GUI thread: %.1f ms (%.2f frame)\n",
                kPhotos, saveMs, saveMs / kFrameMs);
    std::printf("the autosave of them in the background: %.1f ms in all; the GUI thread "
                "held %.2f ms (%.2f frame) to start it, its longest stall %.2f ms (%.2f frame)\n\n",
                autosaveMs, takeMs, takeMs / kFrameMs, autosaveStallMs, autosaveStallMs / kFrameMs);

    // What a frame costs when nothing moves: the drawing of the window alone.
    printScroll("still window (baseline)", scroll(window, grid, frames, 0, 0, 2));

    // Empty cache first, so no picture of the range is in the disk cache or
    // in the engine's picture cache.
    app.thumbnailCache()->clear();
    const ScrollFigures cold = scroll(window, grid, frames, 0);
    printScroll("scroll, empty cache", cold);

    // Every thumbnail made beforehand; the range is one the window has not
    // shown, so the pictures come from the disk cache.
    setup.restart();
    const auto cache = app.thumbnailCache();
    QStringList paths;
    for (const PhotoAsset& photo : app.session()->assets())
        paths << app.session()->resolvePath(photo);
    QtConcurrent::blockingMap(paths, [&cache](const QString& path) {
        cache->thumbnail(path, 320, QByteArray());
    });
    std::printf("(thumbnail cache filled in %.1f s)\n", setup.elapsed() / 1000.0);
    const double warmFrom = kScrollPxPerSecond * kScrollSeconds + 2000;
    const ScrollFigures warm = scroll(window, grid, frames, warmFrom);
    printScroll("scroll, warm cache", warm);

    // Filter and sort changes, from the write to the next swapped frame.
    grid->setProperty("contentY", 0);
    std::printf("\n");
    double worstChange = 0;
    const auto change = [&](const QString& what, const std::function<void()>& write) {
        const FrameClock::Change c = frames.timeToFrame(what, write);
        worstChange = std::max(worstChange, c.ms < 0 ? 1e9 : c.ms);
        // The model's own share: filtering and sorting the rows again.
        QElapsedTimer rows;
        rows.start();
        const qsizetype shown = photos->computeRows().size();
        const double rowsMs = rows.nsecsElapsed() / 1e6;
        std::printf("%-28s %7.2f ms (%.2f frame)  the write %6.2f ms (processor %5.2f ms), its "
                    "rows %6.2f ms  %5d of %d shown; processor to the frame %5.2f ms GUI, "
                    "%6.2f ms all\n",
                    qPrintable(what), c.ms, c.ms / kFrameMs, c.writeMs, c.writeCpuMs, rowsMs,
                    int(shown), photos->totalCount(), c.guiCpuMs, c.allCpuMs);
    };
    QString typed;
    for (const QChar letter : QStringLiteral("party")) {
        typed += letter;
        change(QStringLiteral("search \"%1\"").arg(typed), [&] { photos->setFilterText(typed); });
    }
    change(QStringLiteral("clear"), [&] { photos->clearFilters(); });
    change(QStringLiteral("3 stars"), [&] { photos->setMinStars(3); });
    change(QStringLiteral("+ label red"), [&] { photos->setLabelFilter(QStringLiteral("red")); });
    change(QStringLiteral("+ pick"), [&] { photos->setFlagFilter(QStringLiteral("pick")); });
    change(QStringLiteral("clear"), [&] { photos->clearFilters(); });
    for (const char* key : {"name", "captured", "rating", "label", "camera", "manual"}) {
        change(QStringLiteral("sort by %1").arg(QLatin1String(key)),
               [&] { photos->setSortKey(QLatin1String(key)); });
        change(QStringLiteral("sort by %1, reversed").arg(QLatin1String(key)),
               [&] { photos->setSortDescending(!photos->sortDescending()); });
    }

    // Back from another program, every file is looked at for a change, off
    // the interface's thread; only the files found changed are read in on it.
    std::printf("\n");
    const FrameClock::Change back =
        frames.timeToFrame(QStringLiteral("back from another program"), [&] {
            QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                      Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        });
    std::printf("back from another program, %d files: %.2f ms (%.2f frame), the interface's "
                "part %.2f ms (processor %.2f ms)\n",
                kPhotos, back.ms, back.ms / kFrameMs, back.writeMs, back.writeCpuMs);
    const FrameClock::Change reading =
        frames.timeToFrame(QStringLiteral("every file read in"), [&] { app.refreshMissing(); });
    std::printf("every file read in at once on the interface's thread, what the look spares: "
                "%.1f ms (%.2f frame), processor %.1f ms\n",
                reading.ms, reading.ms / kFrameMs, reading.writeCpuMs);

    std::printf("\nload at the end %s\n", loadAverage().c_str());
    std::printf("warm: 95th <= 0.6 frame %s, worst < 1.0 frame %s\n",
                verdict(warm.p95Ms <= 0.6 * kFrameMs), verdict(warm.worstMs < kFrameMs));
    std::printf("cold: 95th <= 0.8 frame %s, stall < 1.0 frame %s\n",
                verdict(cold.p95Ms <= 0.8 * kFrameMs), verdict(cold.stallMs < kFrameMs));
    std::printf("filter and sort changes < 1.0 frame %s\n", verdict(worstChange < kFrameMs));
    std::printf("back from another program < 1.0 frame %s\n",
                verdict(back.ms >= 0 && back.ms < kFrameMs));
    return 0;
}
