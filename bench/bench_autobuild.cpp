// Times automatic album building against a 16.7 ms frame: 1,000 analysed
// photographs built in every style without and with 40 wanted spreads, the
// planner by photographs per spread, a 32-photograph shuffle, and a full run of
// 1,000 thumbnails decoded and analysed on all threads, then built.
// Usage: bench_autobuild [photo folder]
#include "autobuild.h"
#include "machineload.h"
#include "photoanalysis.h"
#include "planner.h"
#include "thumbnailbytes.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrentMap>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace brevo;

namespace
{

constexpr int Photos = 1000;
constexpr double FrameMs = 1000.0 / 60;
constexpr int LargestChunk = 12;
constexpr int ShuffleCount = 32;

// This thread's processor time, which a busy machine stretches far less than
// the time on the clock; the single-threaded figures are given in it.
double msSince(std::chrono::steady_clock::time_point start)
{
    // This reads the steady clock, so it gives elapsed time, unlike the cpuMs() calls in main().
    // fullRun() needs that: its decoding runs on pool threads, whose work the caller's processor
    // clock would miss.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Three days of shooting with pauses; 3:2, 2:3, 1:1 and 16:9; some rated and picked.
QList<LayoutPhoto> shoot(int count)
{
    // Drawn with equal chance for each photograph, so about a quarter are upright.
    static const double aspects[] = {1.5, 2.0 / 3.0, 1.0, 16.0 / 9.0};
    // A fixed seed gives the same shoot on each run, which keeps timings comparable.
    QRandomGenerator random(7);
    QDateTime time(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC);
    QList<LayoutPhoto> photos;
    for (int i = 0; i < count; ++i) {
        LayoutPhoto p;
        p.id = QStringLiteral("photo-%1").arg(i);
        p.aspect = aspects[random.bounded(4)];
        p.captureTime = time;
        p.camera = i % 3 == 0 ? "Camera B" : "Camera A";
        // One roll serves rating and flag without overlap: 0 to 19 are rated, 90 to 95 picked, 96
        // to 99 rejected. A roll of 13 gives 1 + 13 % 5 = 4 stars.
        const quint32 roll = random.bounded(100);
        p.rating = roll < 20 ? 1 + int(roll % 5) : 0;
        p.flag = roll >= 96 ? -1 : (roll >= 90 ? 1 : 0);
        p.analysed = true;
        p.sharpness = random.bounded(400.0);
        p.hash = random.generate64();
        photos.append(p);
        // For 1,000 photographs count / 3 is 333, so the jump of 24 - 8 = 16 hours follows numbers
        // 333, 666 and 999, and the last photograph stands alone after the third. count must be at
        // least 3, or the remainder is taken by zero.
        if ((i + 1) % (count / 3) == 0)
            time = time.addDays(1).addSecs(-8 * 3600);
        else
            time = time.addSecs(random.bounded(12) == 0 ? 3600 : 30 + random.bounded(240));
    }
    return photos;
}

// Sets the page format and leaves the spreads empty. main() uses this one album, unchanged, for
// all styles, so their figures differ by style and not by page.
Album facingPages()
{
    Album album;
    album.pageWidthMm = 254;
    album.pageHeightMm = 254;
    album.spread = true;
    return album;
}

// Decodes and analyses every thumbnail on all threads, then builds.
double fullRun(const QList<QByteArray>& bytes, const QList<LayoutPhoto>& photos, const Album& album,
               const AutoBuildOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    // blockingMapped() returns its results in the order of the input, so facts[i] belongs to
    // bytes[i].
    const QList<analysis::Result> facts = QtConcurrent::blockingMapped(
        bytes, [](const QByteArray& b) { return analysis::analyze(decodeThumbnail(b)); });
    // The copy leaves the caller's list as it was for the next style. Its cost falls inside the
    // measured time.
    QList<LayoutPhoto> analysed = photos;
    // The lists can differ in length. With 200 thumbnails, the first 200 photographs get measured
    // facts and the rest keep the invented ones from shoot().
    for (qsizetype i = 0; i < analysed.size() && i < facts.size(); ++i) {
        analysed[i].analysed = facts[i].valid;
        analysed[i].sharpness = facts[i].sharpness;
        analysed[i].hash = facts[i].hash;
    }
    autobuild::build(analysed, album, options);
    return msSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    const QList<LayoutPhoto> photos = shoot(Photos);
    const Album album = facingPages();
    std::printf("%d photographs on 254 × 254 mm facing pages; frame %.1f ms; load %s; %d threads\n",
                Photos, FrameMs, loadAverage().c_str(),
                QThreadPool::globalInstance()->maxThreadCount());

    std::printf("\nbuild, processor time of the building thread\n%-15s %26s %26s\n", "",
                "style decides", "40 spreads wanted");
    std::printf("%-15s %8s %7s %9s %8s %7s %9s\n", "style", "ms", "spreads", "frames/sp", "ms",
                "spreads", "frames/sp");
    for (const QString& style : layoutstyles::names()) {
        std::printf("%-15s", qPrintable(style));
        // 0 sets no number of spreads and fills the "style decides" half of the row; 40 fills the
        // other half.
        for (const int wanted : {0, 40}) {
            AutoBuildOptions options;
            options.style = style;
            options.spreads = wanted;
            // This clock counts the calling thread alone: waiting costs nothing, and work handed
            // to another thread wouldn't show up here.
            const double start = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            const AutoBuildResult result = autobuild::build(photos, album, options);
            const double ms = cpuMs(CLOCK_THREAD_CPUTIME_ID) - start;
            // At least 1, so that a build without spreads doesn't divide by zero. 500 ms for 50
            // spreads is 10 ms each, printed as 0.600 frames.
            const auto spreads = std::max<qsizetype>(1, result.spreads.size());
            std::printf(" %8.1f %7lld %9.3f", ms, qlonglong(result.spreads.size()),
                        ms / spreads / FrameMs);
        }
        std::printf("\n");
    }

    std::printf("\ncandidates (best 1) in frames of processor time, by photographs on the spread; "
                "shuffle: %d photographs, best 8\n%-15s",
                ShuffleCount, "style");
    for (int n = 1; n <= LargestChunk; ++n)
        std::printf(" %6d", n);
    std::printf(" %8s\n", "shuffle");
    for (const QString& name : layoutstyles::names()) {
        const LayoutStyle style = layoutstyles::named(name);
        // Made anew for each style, so no history passes from one row of the table to the next.
        PlanHistory history;
        history.repeatWeight = 0.6;
        std::printf("%-15s", qPrintable(name));
        for (int n = 1; n <= LargestChunk; ++n) {
            constexpr int Runs = 5;
            const double start = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            // Each run takes the next n photographs, so the average covers five different sets.
            // The largest case ends at 5 × 12 = 60, far inside the 1,000, so no set is cut short.
            for (int run = 0; run < Runs; ++run)
                planner::candidates(photos.mid(run * n, n), album, style, history, run, 1);
            std::printf(" %6.3f", (cpuMs(CLOCK_THREAD_CPUTIME_ID) - start) / Runs / FrameMs);
        }
        const double start = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        // Timed as a single call asking for the best 8, unlike the averaged columns before it, so
        // this figure varies more between runs.
        planner::candidates(photos.mid(0, ShuffleCount), album, style, history, 1, 8);
        std::printf(" %8.2f\n", (cpuMs(CLOCK_THREAD_CPUTIME_ID) - start) / FrameMs);
    }

    const QList<QByteArray> bytes = thumbnailBytes(folder, Photos);
    // Checked this late because the tables above need no files: without photographs they are still
    // printed, and just the full run is given up.
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "No JPEG photographs in %s for the full run\n", qPrintable(folder));
        return 1;
    }
    std::printf("\nfull run, time on the clock: %lld thumbnails of 320 px decoded and analysed, "
                "then built\n",
                qlonglong(bytes.size()));
    // fullRun() decodes and analyses afresh for each style, so a row stands for a whole run and
    // not for the build alone.
    for (const QString& style : layoutstyles::names()) {
        AutoBuildOptions options;
        options.style = style;
        const double ms = fullRun(bytes, photos, album, options);
        std::printf("%-15s %8.1f ms %7.1f frames\n", qPrintable(style), ms, ms / FrameMs);
    }
    std::printf("load %s\n", loadAverage().c_str());
    return 0;
}
