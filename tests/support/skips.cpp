/*
 * Remembers in one flag for the whole process that a test was skipped, and works out the run's
 * exit code from it.
 */
#include "skips.h"

#include <QtGlobal>

#include <atomic>
#include <cstdio>

namespace brevo::test
{
namespace
{
std::atomic_bool skipped{false};
}

void noteSkipped()
{
    skipped = true;
}

bool fixturesRequired()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

int runEnd(int failures)
{
    // Failures outrank skips and keep their count as the exit.
    if (failures != 0 || !skipped) return failures;
    std::fprintf(stderr, "Some tests could not run here and were skipped.\n");
    return kSkippedExit;
}
} // namespace brevo::test
