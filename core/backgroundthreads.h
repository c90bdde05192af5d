#pragma once

#include <QByteArray>
#include <QtGlobal>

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

// The niceness background pool threads take: 10, or what BREVO_BACKGROUND_NICE
// names (0 to 19). The tests run the pools at 0, so that beside a loaded
// machine they get a share of it that does not hang on the load.
inline int backgroundNiceness()
{
    static const int niceness = [] {
        bool ok = false;
        const int named = qEnvironmentVariableIntValue("BREVO_BACKGROUND_NICE", &ok);
        return ok && named >= 0 && named <= 19 ? named : 10;
    }();
    return niceness;
}

// Lets the drawing of frames, which waits for its slowest thread, go before
// the calling pool thread on a busy machine: a pool's thread priority means
// nothing to Linux's ordinary scheduler, a niceness does. Once per thread.
inline void yieldToFrames()
{
    static thread_local const bool yielded =
        backgroundNiceness() == 0 ||
        ::setpriority(PRIO_PROCESS, ::gettid(), backgroundNiceness()) == 0;
    (void)yielded;
}

} // namespace brevo
