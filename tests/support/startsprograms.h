#pragma once

#include "skips.h"

#include <QTest>

// ThreadSanitizer's runtime (clang 14) stops the process when Qt starts a
// program: its clone interceptor cannot follow the way QProcess forks. Under
// it a test checks what it made in-process and skips the outside tool.
#if defined(__SANITIZE_THREAD__)
#define BREVO_PROGRAMS_CANNOT_START 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BREVO_PROGRAMS_CANNOT_START 1
#endif
#endif
#ifdef BREVO_PROGRAMS_CANNOT_START
inline constexpr bool programsCanStart = false;
#else
inline constexpr bool programsCanStart = true;
#endif
#define REQUIRE_STARTING_PROGRAMS()                                                                \
    if (!programsCanStart)                                                                         \
    BREVO_SKIP("ThreadSanitizer's runtime ends the process when a program is started.")
