#pragma once

// Marks a hand-off between threads that a lock ThreadSanitizer cannot see
// orders (one inside Qt, which is not built with it): what one thread wrote
// before release(at) happens before what another reads after acquire(at).
// Nothing in other builds.

#if defined(__SANITIZE_THREAD__)
#define BREVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BREVO_THREAD_SANITIZER 1
#endif
#endif

#ifdef BREVO_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace brevo::handoff
{

inline void acquire([[maybe_unused]] const void* at)
{
#ifdef BREVO_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(at));
#endif
}

inline void release([[maybe_unused]] const void* at)
{
#ifdef BREVO_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(at));
#endif
}

} // namespace brevo::handoff
