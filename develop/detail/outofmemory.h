#pragma once

#include <new>
#include <stdexcept>

// The stages allocate pictures and planes of the picture's size; one that does
// not fit gives no picture rather than an exception in the caller.
namespace brevo::develop
{

// Runs work and tells whether it finished: false when memory ran out, also as
// a std::length_error from asking for more than can be held.
template <typename Work> bool finishedInMemory(Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

} // namespace brevo::develop
