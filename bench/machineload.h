#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// The machine's one-minute load, so that figures taken on a busy machine can
// be told apart; empty where the system does not say.
inline std::string loadAverage()
{
    std::string text;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f)) text = line;
        std::fclose(f);
    }
    return text.substr(0, text.find(' '));
}

// Processor time in ms, by default the process's over all its threads: a
// figure the machine's other work inflates far less than the clock's.
inline double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
