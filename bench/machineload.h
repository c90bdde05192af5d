#pragma once

#include <cstdio>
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
