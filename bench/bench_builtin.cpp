// Times the first call of the built-in template library (it falls in start-up
// or a first visit of the template browser) and what layout matching does on
// each drop: resolving and applying, with shape matching, every built-in spread
// template of eight photographs to one spread of eight, against one 16.7 ms
// frame of a 60 Hz display.
#include "albumops.h"
#include "builtintemplates.h"
#include "machineload.h"
#include "templates.h"

#include <QElapsedTimer>

#include <cstdio>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace brevo;

namespace
{
// CPU time and minor page faults of this thread: on a busy or virtual machine the
// first call's wall time is mostly waiting and faulting in fresh memory.
struct Usage {
    double cpuMs;
    long faults;
};

Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3,
            u.ru_minflt};
}

// What one minor page fault costs here, to tell the machine's share of the first call.
double faultMicroseconds()
{
    constexpr int kPages = 256;
    const long page = sysconf(_SC_PAGESIZE);
    void* memory = mmap(nullptr, size_t(kPages * page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPages; ++i)
        static_cast<volatile char*>(memory)[i * page] = 1;
    const double us = timer.nsecsElapsed() / 1e3 / kPages;
    munmap(memory, size_t(kPages * page));
    return us;
}
} // namespace

int main()
{
    const double frame = 1000.0 / 60;
    QElapsedTimer timer;
    const Usage before = usage();
    timer.start();
    const QList<AlbumTemplate>& library = templates::builtin();
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const Usage after = usage();
    std::printf("first builtin() call, %lld templates: %.2f ms = %.2f frames (goal <= 2)%s; "
                "cpu %.2f ms, %ld page faults at %.1f us each; load %s\n",
                static_cast<long long>(library.size()), firstMs, firstMs / frame,
                firstMs / frame <= 2 ? "" : " MISSED", after.cpuMs - before.cpuMs,
                after.faults - before.faults, faultMicroseconds(), loadAverage().c_str());

    QList<AlbumTemplate> eights;
    for (const AlbumTemplate& t : library)
        if (t.spread && t.photoCount() == 8) eights.append(t);
    const Album album = templates::referenceAlbum(true);
    AlbumSpread spread = albumops::makeSpread();
    QHash<QString, double> aspects;
    for (int i = 0; i < 8; ++i) {
        AlbumLayer frame = albumops::makeFrame(QRectF(10 * i, 0, 10, 10));
        frame.asset = QStringLiteral("photo%1").arg(i);
        spread.layers.append(frame);
        aspects.insert(frame.asset, i % 3 == 0 ? 1.5 : i % 3 == 1 ? 0.667 : 1.0);
    }
    TemplateOptions options;
    options.matchShapes = true;

    const int rounds = 50;
    int placed = 0;
    timer.restart();
    for (int round = 0; round < rounds; ++round)
        for (const AlbumTemplate& t : eights) {
            if (!templates::resolve(t, album, options).ok()) continue;
            const Result<AppliedSpread> applied =
                templates::apply(t, album, spread, options, aspects);
            placed += applied.ok() ? applied.value->placed : 0;
        }
    const double ms = timer.nsecsElapsed() / 1e6 / rounds;
    std::printf("resolve + apply with matching, %lld spread templates of 8 photographs onto one "
                "8-photograph spread: %.2f ms per drop = %.2f frames (goal <= 2)%s; placed %d "
                "per template; load %s\n",
                static_cast<long long>(eights.size()), ms, ms / frame,
                ms / frame <= 2 ? "" : " MISSED",
                eights.isEmpty() ? 0 : int(placed / rounds / eights.size()), loadAverage().c_str());
    return 0;
}
