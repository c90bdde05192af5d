#pragma once

// x86 vector intrinsics for loops written per instruction set. GCC 12 warns,
// wrongly, about the lanes its own AVX-512 headers leave undefined on purpose.
#if defined(__x86_64__) && !defined(BREVO_ONE_VERSION)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define BREVO_X86_VECTORS 1
#endif
