#pragma once

#include <QTest>

namespace brevo::test
{
// The exit of a run in which nothing failed but a test could not run here:
// every test's SKIP_RETURN_CODE (tests/CMakeLists.txt), so that CTest reports
// the run as skipped. Qt Test's own QSKIP ends the run with 0, which CTest
// counts as passed.
inline constexpr int kSkippedExit = BREVO_SKIPPED_EXIT;

// Notes that a test of this run could not run here.
void noteSkipped();
// True under CI (CI set), where every fixture must be there: a test whose
// fixture is missing fails instead of skipping.
bool fixturesRequired();
// The run's exit: Qt Test's failures, or kSkippedExit when a test was
// skipped and none failed.
int runEnd(int failures);
} // namespace brevo::test

// Leaves a test that cannot run here (a tool missing, a facility absent) as
// skipped, in a way CTest sees.
#define BREVO_SKIP(why)                                                                            \
    do {                                                                                           \
        ::brevo::test::noteSkipped();                                                              \
        QSKIP(why);                                                                                \
    } while (false)

// Leaves a test whose fixture is missing (why, a literal): skipped, or
// failed under CI.
#define BREVO_SKIP_MISSING_FIXTURE(why)                                                            \
    do {                                                                                           \
        if (::brevo::test::fixturesRequired())                                                     \
            QFAIL("under CI every fixture must be there, and this one is missing: " why);          \
        BREVO_SKIP(why);                                                                           \
    } while (false)

// QTEST_MAIN and QTEST_GUILESS_MAIN, ending as runEnd says.
#define BREVO_TEST_MAIN_WITH(TestObject, ...)                                                      \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return ::brevo::test::runEnd(QTest::qExec(&tc, argc, argv));                               \
    }
#define BREVO_TEST_MAIN(TestObject) BREVO_TEST_MAIN_WITH(TestObject, QTEST_MAIN_SETUP())
#define BREVO_TEST_GUILESS_MAIN(TestObject)                                                        \
    BREVO_TEST_MAIN_WITH(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
