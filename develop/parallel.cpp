#include "parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace brevo
{

namespace
{

// The ranges of one call that run on pool threads: the caller waits until the
// last one is done and then rethrows the first failure.
struct Batch {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    std::exception_ptr failure;

    void finish(std::exception_ptr e)
    {
        const std::lock_guard lock(mutex);
        if (e && !failure) failure = e;
        --running;
        done.notify_all();
    }
};

thread_local bool onPoolThread = false;

// Threads kept between calls: starting and joining a dozen threads for every
// stage of a render costs more than a small stage itself.
class Pool
{
  public:
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> job;
        std::thread thread;
    };

    // An idle thread, or a fresh one; null when the system refuses one.
    Worker* take()
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            Worker* w = idle_.back();
            idle_.pop_back();
            return w;
        }
        if (workers_.size() >= kMaxWorkers) return nullptr;
        // Room first: a started thread must never be dropped by a failed push.
        workers_.reserve(workers_.size() + 1);
        idle_.reserve(workers_.size() + 1);
        auto w = std::make_unique<Worker>();
        try {
            w->thread = std::thread([raw = w.get()] { loop(*raw); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        workers_.push_back(std::move(w));
        return workers_.back().get();
    }

    static void give(Worker& w, std::function<void()> job)
    {
        {
            const std::lock_guard lock(w.mutex);
            w.job = std::move(job);
        }
        w.wake.notify_one();
    }

    void release(Worker& w)
    {
        const std::lock_guard lock(mutex_);
        idle_.push_back(&w);
    }

  private:
    // Concurrent callers (a preview and an export) each take their own threads.
    static constexpr size_t kMaxWorkers = 64;

    static void loop(Worker& w)
    {
        onPoolThread = true;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(w.mutex);
                w.wake.wait(lock, [&w] { return static_cast<bool>(w.job); });
                job = std::move(w.job);
                w.job = nullptr;
            }
            job();
        }
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
};

// Never destroyed: its threads wait for work until the process ends.
Pool& pool()
{
    static Pool* const instance = new Pool;
    return *instance;
}

} // namespace

void parallelRows(int rows, const RowBody& body)
{
    parallelRows(rows, body, std::thread::hardware_concurrency());
}

void parallelRows(int rows, const RowBody& body, unsigned hardwareThreads,
                  const ThreadStarter& start)
{
    // A range already running on a pool thread does its inner work itself, so
    // that no pool thread ever waits on the pool.
    if (rows < 64 || hardwareThreads < 2 || onPoolThread) {
        body(0, rows);
        return;
    }
    const int threads = static_cast<int>(std::min(hardwareThreads, 16u));
    const int chunk = (rows + threads - 1) / threads;
    int first = 0;

    if (start) {
        // Joins whatever was started, also when an inline range throws, so
        // that no thread is ever destroyed while still joinable.
        struct Joiner {
            std::vector<std::thread> threads;
            ~Joiner()
            {
                for (std::thread& t : threads)
                    if (t.joinable()) t.join();
            }
        } started;
        started.threads.reserve(static_cast<size_t>(threads));
        for (; first < rows; first += chunk) {
            const int end = std::min(first + chunk, rows);
            try {
                started.threads.push_back(start([&body, first, end] { body(first, end); }));
            } catch (const std::system_error&) {
                break; // the system refuses more threads: the rest runs here
            }
        }
        for (; first < rows; first += chunk)
            body(first, std::min(first + chunk, rows));
        return;
    }

    Batch batch;
    Pool& threadsKept = pool();
    std::vector<Pool::Worker*> taken;
    taken.reserve(static_cast<size_t>(threads));
    std::exception_ptr inlineFailure;
    for (; first < rows; first += chunk) {
        const int end = std::min(first + chunk, rows);
        // Everything that may fail comes before the range counts as running:
        // ranges already handed out use this frame until the wait below.
        std::function<void()> job;
        Pool::Worker* w = nullptr;
        try {
            job = [&body, &batch, first, end] {
                std::exception_ptr failure;
                try {
                    body(first, end);
                } catch (...) {
                    failure = std::current_exception();
                }
                batch.finish(failure);
            };
            w = threadsKept.take();
        } catch (const std::exception&) {
            w = nullptr;
        }
        if (!w) break; // no more threads or memory: the rest runs here
        {
            const std::lock_guard lock(batch.mutex);
            ++batch.running;
        }
        taken.push_back(w);
        Pool::give(*w, std::move(job));
    }
    try {
        for (; first < rows; first += chunk)
            body(first, std::min(first + chunk, rows));
    } catch (...) {
        inlineFailure = std::current_exception();
    }
    {
        std::unique_lock lock(batch.mutex);
        batch.done.wait(lock, [&batch] { return batch.running == 0; });
    }
    // Only now, so that every range of a call has a thread of its own.
    for (Pool::Worker* w : taken)
        threadsKept.release(*w);
    if (inlineFailure) std::rethrow_exception(inlineFailure);
    if (batch.failure) std::rethrow_exception(batch.failure);
}

} // namespace brevo
