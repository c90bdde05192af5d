#pragma once

namespace brevo::test
{
// How long a test waits for work it set going: a pool's task, a window's
// first frames. A busy machine, or an instrumented build, takes many times Qt
// Test's 5 s over what an idle one does at once; a wait still ends as soon as
// its condition holds.
inline constexpr int kWaitMs = 60000;
} // namespace brevo::test
