#pragma once

#include <functional>
#include <thread>

namespace brevo
{

// Called with a half-open range of rows [first, end); it may read anything of
// its inputs but writes only the rows of its own range.
using RowBody = std::function<void(int first, int end)>;

// Runs body over rows 0 … rows − 1: inline below 64 rows, on a machine with
// fewer than 2 hardware threads or when called from a range already running in
// parallel; otherwise each of at most 16 ranges on its own thread, kept between
// calls, and returns when all are done, rethrowing the first failure.
void parallelRows(int rows, const RowBody& body);

// Starts a thread running job; throws std::system_error when none can be started.
using ThreadStarter = std::function<std::thread(std::function<void()> job)>;

// parallelRows with the hardware thread count (0 when unknown) and, optionally,
// the way threads are started given by the caller (then started for this call
// and joined before it returns).
void parallelRows(int rows, const RowBody& body, unsigned hardwareThreads,
                  const ThreadStarter& start = {});

} // namespace brevo
