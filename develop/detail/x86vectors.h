#pragma once

// x86 vector intrinsics for loops written per instruction set. GCC 12 warns,
// wrongly, about the lanes its own AVX-512 headers leave undefined on purpose.
#if defined(__x86_64__) && !defined(BREVO_ONE_VERSION)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define BREVO_X86_VECTORS 1

namespace brevo
{

// What the processor running us offers, asked once.
inline bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

inline bool hasAvx2Fma()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

inline bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

} // namespace brevo

// Marks a loop to be built for AVX-512, AVX2 and plain x86-64, the one to run
// chosen as the program loads.
#define BREVO_AVX512_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define BREVO_AVX512_CLONES
#endif
