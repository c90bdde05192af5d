#include "parallel.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace brevo
{

void parallelRows(int rows, const RowBody& body)
{
    parallelRows(rows, body, std::thread::hardware_concurrency());
}

void parallelRows(int rows, const RowBody& body, unsigned hardwareThreads,
                  const ThreadStarter& start)
{
    if (rows < 64 || hardwareThreads < 2) {
        body(0, rows);
        return;
    }
    const int threads = static_cast<int>(std::min(hardwareThreads, 16u));
    const int chunk = (rows + threads - 1) / threads;

    // Joins whatever was started, also when an inline range throws, so that
    // no thread is ever destroyed while still joinable.
    struct Joiner {
        std::vector<std::thread> threads;
        ~Joiner()
        {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } started;
    started.threads.reserve(static_cast<size_t>(threads));

    int first = 0;
    for (; first < rows; first += chunk) {
        const int end = std::min(first + chunk, rows);
        std::function<void()> job = [body, first, end] { body(first, end); };
        try {
            started.threads.push_back(start ? start(std::move(job)) : std::thread(std::move(job)));
        } catch (const std::system_error&) {
            break; // the system refuses more threads: the rest runs here
        }
    }
    for (; first < rows; first += chunk)
        body(first, std::min(first + chunk, rows));
}

} // namespace brevo
