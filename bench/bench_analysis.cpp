// Times photo analysis of 320 px thumbnails held in memory against a plain
// decode of the same JPEG bytes, on one thread and on all threads.
// Usage: bench_analysis [photo folder]
#include "photoanalysis.h"
#include "thumbnailbytes.h"
#include "timing.h"

#include <QGuiApplication>
#include <QThreadPool>
#include <QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace brevo;

namespace
{

constexpr int Thumbnails = 1000;
constexpr int Runs = 3;

// Best of a few runs of work over every index, in seconds.
template <typename Work> double best(int count, bool threaded, Work work)
{
    // The indices are laid out once, before the timing, so that both branches walk the same list
    // and its making isn't measured.
    std::vector<int> indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    return bestMs(Runs,
                  [&] {
                      // blockingMap() returns when the last index is done, so the worker threads
                      // can hold work by reference.
                      if (threaded)
                          QtConcurrent::blockingMap(indices, [&work](int i) { work(i); });
                      else
                          std::for_each(indices.begin(), indices.end(), work);
                  }) /
           1e3;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    const QList<QByteArray> bytes = thumbnailBytes(folder, Thumbnails);
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "No JPEG photographs in %s (run scripts/fetch-test-photos.sh)\n",
                     qPrintable(folder));
        return 1;
    }
    // Decoded ahead of the timing, so that the analysis figure holds no decoding.
    QList<QImage> images;
    for (const QByteArray& b : bytes)
        images.append(decodeThumbnail(b));
    const int count = int(images.size());
    std::printf("%d thumbnails of 320 px in memory\n", count);

    // Sized in advance: each index writes its own element, so the threads need no lock and nothing
    // is reallocated under them. Reading the shared lists through at() keeps them from detaching.
    std::vector<analysis::Result> results(count);
    std::vector<QImage> decoded(count);
    for (const bool threaded : {false, true}) {
        const double analysing =
            best(count, threaded, [&](int i) { results[i] = analysis::analyze(images.at(i)); });
        const double decoding =
            best(count, threaded, [&](int i) { decoded[i] = decodeThumbnail(bytes.at(i)); });
        // best() returns seconds for the whole set: 0.05 s over 1,000 thumbnails prints as 50 µs.
        // With all threads this is elapsed time shared out over the photographs, not the length of
        // one call.
        std::printf("%-12s analyze %7.1f µs, decode %7.1f µs per photograph, ratio %.2f\n",
                    threaded ? qPrintable(QStringLiteral("%1 threads")
                                              .arg(QThreadPool::globalInstance()->maxThreadCount()))
                             : "1 thread",
                    analysing / count * 1e6, decoding / count * 1e6, analysing / decoding);
    }
    return 0;
}
