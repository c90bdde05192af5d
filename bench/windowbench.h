#pragma once

// What the benchmarks that drive a window share: unthrottled frames, a profile
// of the run's own, running the event loop until something holds,
// percentiles, and the wait from each input event to the next frame the
// window swaps.

#include "machineload.h"
#include "paths.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQuickWindow>
#include <QString>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

// Frames drawn as soon as asked for, so that a frame's interval is the time
// the program needed for it: the basic render loop (unless QSG_RENDER_LOOP
// names another) on OpenGL with no wait for the display. Call before the
// application object is made.
inline void unthrottledFrames()
{
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    // The platform waits 5 ms before it answers a window's request for a
    // frame unless told otherwise: a pacing like the swap interval's, no work
    // of the program's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

// A profile of the run's own in the folder work, so that it neither reads nor
// fills the user's; one run may leave it for a later one to start in.
inline void ownProfileIn(const QString& work)
{
    // The graphics driver keeps its compiled shaders under the cache folder;
    // they are the system's, not the program's, and stay where the user's
    // runs find them, so the first frames do not wait for the driver to
    // compile what every earlier run compiled.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR")) {
        const QByteArray cache = qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")
                                     ? qgetenv("HOME") + "/.cache"
                                     : qgetenv("XDG_CACHE_HOME");
        // The driver adds its own folder under the one it is given.
        qputenv("MESA_SHADER_CACHE_DIR", cache);
    }
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(work + QStringLiteral("/home")));
    brevo::paths::setRootOverride(work + QStringLiteral("/root"));
}

// A profile of the run's own in work; false when work could not be made.
inline bool ownProfile(const QTemporaryDir& work)
{
    if (!work.isValid()) return false;
    ownProfileIn(work.path());
    return true;
}

// Runs the event loop until done() holds, asking it every checkMs, or the
// time runs out.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs, int checkMs = 5)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the wait below at least every checkMs: between events the thread
    // sleeps, as the program's own event loop does, rather than spinning.
    QTimer wake;
    wake.start(checkMs);
    qint64 checked = -checkMs;
    while (true) {
        if (clock.elapsed() - checked >= checkMs) {
            if (done()) return true;
            checked = clock.elapsed();
        }
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// The GUI thread's longest stall while it runs: a 1 ms timer's lateness, and
// the thread's own processor time in that stall, which other processes'
// turns on the processor do not lengthen. With logOverMs above 0, each stall
// longer than that goes to Qt's log, whose time lines it up with the render
// loop's lines.
class GuiStalls
{
  public:
    explicit GuiStalls(double logOverMs = 0) : m_logOverMs(logOverMs)
    {
        m_clock.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
    }

    // From now, so that work done at once, before the first tick, counts.
    void start()
    {
        m_longestMs = m_longestOwnMs = 0;
        m_lastNs = m_clock.nsecsElapsed();
        m_lastCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        m_tick.start();
    }
    void stop() { m_tick.stop(); }
    void logOver(double ms) { m_logOverMs = ms; }

    double longestMs() const { return m_longestMs; }
    double longestOwnMs() const { return m_longestOwnMs; }

  private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double stall = (now - m_lastNs) / 1e6 - 1.0;
        m_longestMs = std::max(m_longestMs, stall);
        m_longestOwnMs = std::max(m_longestOwnMs, cpu - m_lastCpuMs);
        if (m_logOverMs > 0 && stall > m_logOverMs)
            qInfo("stall %.1f ms ending now, own work %.1f ms", stall, cpu - m_lastCpuMs);
        m_lastNs = now;
        m_lastCpuMs = cpu;
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    double m_logOverMs = 0;
    qint64 m_lastNs = 0;
    double m_lastCpuMs = 0;
    double m_longestMs = 0;
    double m_longestOwnMs = 0;
};

// The moment of every frame a window swaps, from whichever thread renders it,
// and of every input event sent; per event, the wait for the next frame.
class InputToFrame
{
  public:
    struct Figures {
        int events = 0;
        int frames = 0;
        double overShare = 0; // of the waits longer than the budget
        double medianMs = 0;
        double p95Ms = 0;
        double worstMs = 0;
    };

    explicit InputToFrame(QQuickWindow* window)
    {
        m_clock.start();
        m_connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const std::lock_guard hold(m_lock);
                m_swaps.push_back(m_clock.nsecsElapsed());
            },
            Qt::DirectConnection);
    }
    ~InputToFrame() { QObject::disconnect(m_connection); }
    InputToFrame(const InputToFrame&) = delete;
    InputToFrame& operator=(const InputToFrame&) = delete;

    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    int swaps() const
    {
        const std::lock_guard hold(m_lock);
        return int(m_swaps.size());
    }

    // Forgets what was recorded so far.
    void clear()
    {
        const std::lock_guard hold(m_lock);
        m_swaps.clear();
        m_events.clear();
    }

    // Marks an input event as sent now; call just before sending it.
    void event() { m_events.push_back(nowNs()); }

    // Milliseconds from the moment at to the first frame swapped after it; -1 without one.
    double waitAfter(qint64 at) const
    {
        const std::lock_guard hold(m_lock);
        const auto next = std::lower_bound(m_swaps.begin(), m_swaps.end(), at);
        return next == m_swaps.end() ? -1 : (*next - at) / 1e6;
    }

    Figures figures(double budgetMs) const
    {
        std::vector<double> waits;
        for (qint64 at : m_events)
            if (const double w = waitAfter(at); w >= 0) waits.push_back(w);
        Figures f;
        f.events = int(m_events.size());
        f.frames = swaps();
        if (waits.empty()) return f;
        f.overShare = double(std::count_if(waits.begin(), waits.end(),
                                           [budgetMs](double w) { return w > budgetMs; })) /
                      double(waits.size());
        f.medianMs = percentile(waits, 0.5);
        f.p95Ms = percentile(waits, 0.95);
        f.worstMs = *std::max_element(waits.begin(), waits.end());
        return f;
    }

  private:
    QElapsedTimer m_clock;
    QMetaObject::Connection m_connection;
    mutable std::mutex m_lock;
    std::vector<qint64> m_swaps;
    std::vector<qint64> m_events;
};

// Waits until the window has swapped no frame for quietMs, or the time runs out.
inline void settle(const InputToFrame& frames, int quietMs = 300, int timeoutMs = 20'000)
{
    int seen = -1;
    qint64 since = 0;
    spinUntil(
        [&] {
            const int now = frames.swaps();
            if (now != seen) {
                seen = now;
                since = frames.nowNs();
            }
            return (frames.nowNs() - since) / 1'000'000 >= quietMs;
        },
        timeoutMs, 20);
}

// One line of figures against a 60 Hz frame and the goals of at most
// maxOverShare of the waits over it and the 95th percentile within p95Share of it.
inline bool printWaits(const char* what, const InputToFrame::Figures& f, double maxOverShare = 0.02,
                       double p95Share = 0.75)
{
    constexpr double kFrameMs = 1000.0 / 60.0;
    const bool met = f.frames > 0 && f.overShare <= maxOverShare && f.p95Ms <= p95Share * kFrameMs;
    std::printf("%s: %d moves, %d frames: over 16.7 ms %.1f %% (goal <= %.0f %%), median %.2f ms, "
                "95th percentile %.2f ms (goal <= %.2f ms), worst %.2f ms  %s\n",
                what, f.events, f.frames, f.overShare * 100, maxOverShare * 100, f.medianMs,
                f.p95Ms, p95Share * kFrameMs, f.worstMs, met ? "met" : "MISSED");
    return met;
}
