#pragma once

namespace brevo::memory
{

// Hands the memory freed after large work (an export, a photograph left)
// back to the system: the allocator keeps freed heap otherwise, and a day of
// camera-size photographs stays resident long after it is done. Costs a few
// milliseconds on a large heap: called from workers, or once work has ended.
void giveBack();

} // namespace brevo::memory
