#pragma once

#include "parallel.h"
#include "skips.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <sys/resource.h>
#include <unistd.h>

// The process's address space in bytes, as the kernel counts it against
// RLIMIT_AS; 0 when it cannot be read.
inline rlim_t addressSpace()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The sanitizers' allocators end the process when memory runs out instead of
// throwing std::bad_alloc, so under them a limit cannot be seen to be kept.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BREVO_ALLOCATOR_ENDS_PROCESS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BREVO_ALLOCATOR_ENDS_PROCESS 1
#endif
#endif
#ifdef BREVO_ALLOCATOR_ENDS_PROCESS
inline constexpr bool memoryLimitsObservable = false;
#else
inline constexpr bool memoryLimitsObservable = true;
#endif
#define REQUIRE_MEMORY_LIMITS()                                                                    \
    if (!memoryLimitsObservable)                                                                   \
    BREVO_SKIP("The sanitizer's allocator ends the process when memory runs out.")

#ifdef __GLIBC__
// Threads share one heap from the start: a heap of its own reserves 64 MB of
// addresses for each thread, which a limit counts as memory, so a machine with
// many cores would seem to need far more than one with few.
inline const bool threadsShareOneHeap = mallopt(M_ARENA_MAX, 1) == 1;

// Takes up, while it lives, the room freed inside the heap, which glibc
// keeps mapped: a free block there serves a request of its size without a
// new mapping for a limit to refuse, and adjacent frees merge, so whether
// work fits would hang on what earlier tests freed. Blocks of a megabyte or
// more are taken, each kept only when the heap did not grow for it.
class FreedHeapTaken
{
  public:
    FreedHeapTaken()
    {
        constexpr size_t kSmallest = size_t(1) << 20;
        m_pieces.reserve(1024);
        struct mallinfo2 before = mallinfo2();
        for (size_t size = std::max(before.fordblks, kSmallest);;
             size = std::max(size / 2, kSmallest)) {
            while (m_pieces.size() < m_pieces.capacity()) {
                void* piece = std::malloc(size);
                if (!piece) break;
                const struct mallinfo2 after = mallinfo2();
                // A piece from a new mapping, or from a top the heap grew,
                // is not of the room freed.
                if (after.arena != before.arena || after.hblkhd != before.hblkhd ||
                    after.keepcost != before.keepcost) {
                    std::free(piece);
                    malloc_trim(0);
                    before = mallinfo2();
                    break;
                }
                m_pieces.push_back(piece);
                before = after;
            }
            if (size == kSmallest) break;
        }
    }
    ~FreedHeapTaken()
    {
        for (void* piece : m_pieces)
            std::free(piece);
    }
    FreedHeapTaken(const FreedHeapTaken&) = delete;
    FreedHeapTaken& operator=(const FreedHeapTaken&) = delete;

  private:
    std::vector<void*> m_pieces;
};
#endif

// Runs work with the address space held to a little above what the process
// uses; false when it threw.
template <typename Work> bool finishesInLittleMemory(Work&& work, rlim_t spareMegabytes)
{
    // The render's pool threads are started first: each holds a stack of
    // several megabytes, which would count against the limit on a machine
    // with many cores and not on one with few.
    brevo::parallelRows(1 << 12, [](int, int) {});
    // And Qt's, which its smooth scaling spreads over: a task handed to a
    // thread that cannot be started is lost, and the scaling waits for it
    // for ever.
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore started, finish, finished;
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                started.release();
                finish.acquire();
                finished.release();
            });
        // Not the pool's own waiting, which ends its threads.
        started.acquire(threads);
        finish.release(threads);
        finished.acquire(threads);
    }
#ifdef __GLIBC__
    // The free top of the heap, which glibc keeps up to twice its largest
    // freed block, would serve an allocation that the limit is to refuse.
    malloc_trim(0);
    const FreedHeapTaken taken;
#endif
    rlimit before{};
    if (getrlimit(RLIMIT_AS, &before) != 0) return false;
    const rlim_t used = addressSpace();
    const rlimit tight{used + (spareMegabytes << 20), before.rlim_max};
    if (used == 0 || setrlimit(RLIMIT_AS, &tight) != 0) return false;
    bool thrown = false;
    try {
        work();
    } catch (...) {
        thrown = true;
    }
    setrlimit(RLIMIT_AS, &before);
    return !thrown;
}
