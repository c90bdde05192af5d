#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace brevo
{

// Threads for a pool of background work that runs beside the drawing of
// frames: all but two of the processor's, and at least two.
inline int backgroundThreadsFor(int processorThreads)
{
    return processorThreads < 5 ? 2 : processorThreads - 2;
}

// Lets the drawing of frames, which waits for its slowest thread, go before
// the calling pool thread on a busy machine: a pool's thread priority means
// nothing to Linux's ordinary scheduler, a niceness does. Once per thread.
inline void yieldToFrames()
{
    static thread_local const bool yielded = ::setpriority(PRIO_PROCESS, ::gettid(), 10) == 0;
    (void)yielded;
}

} // namespace brevo
