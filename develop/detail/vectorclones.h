#pragma once

// Marks a loop to be built for AVX2 and for plain x86-64, the one to run
// chosen as the program loads.
#if defined(__x86_64__) && !defined(BREVO_ONE_VERSION)
#define BREVO_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BREVO_AVX2_CLONES
#endif
