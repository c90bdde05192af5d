#pragma once

#include <fstream>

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

// Runs work with the address space held to a little above what the process
// uses; false when it threw.
template <typename Work> bool finishesInLittleMemory(Work&& work, rlim_t spareMegabytes)
{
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
