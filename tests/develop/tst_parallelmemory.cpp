#include "parallel.h"
#include "skips.h"

#include <QObject>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>

// Fails one chosen allocation of the calling thread, to meet parallelRows when
// the memory runs out half way through handing out its ranges.
namespace
{
thread_local long failAfter = -1; // allocations left before one fails; -1: never
}

void* operator new(std::size_t size)
{
    if (failAfter == 0) {
        failAfter = -1;
        throw std::bad_alloc();
    }
    if (failAfter > 0) --failAfter;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace brevo;

class TestParallelMemory : public QObject
{
    Q_OBJECT

  private slots:
    // Whichever allocation fails, the call either finishes every row or
    // reports the failure, and in both cases no range is still running on the
    // caller's body once it returns.
    void runsOutOfMemoryWithoutLeavingRangesBehind()
    {
        for (long failing = 0; failing < 60; ++failing) {
            std::atomic<int> inside{0};
            std::atomic<int> done{0};
            std::atomic<bool> started{false};
            const RowBody body = [&](int first, int end) {
                ++inside;
                started = true;
                // Long enough that ranges handed out earlier are still at work.
                volatile int sink = 0;
                for (int i = 0; i < 20000; ++i)
                    sink = i;
                (void)sink;
                done += end - first;
                --inside;
            };
            bool failed = false;
            failAfter = failing;
            try {
                parallelRows(1024, body, 8);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            failAfter = -1;
            QCOMPARE(inside.load(), 0);
            if (!failed) QCOMPARE(done.load(), 1024);
            QVERIFY(started || failed);
        }
    }
};

BREVO_TEST_GUILESS_MAIN(TestParallelMemory)
#include "tst_parallelmemory.moc"
