#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

// The value share (0 to 1) of the way from the smallest to the largest, the
// nearest one there is; 0 for none.
template <typename Values> double percentile(Values values, double share)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t last = std::size_t(values.size()) - 1;
    return values[std::min(last, std::size_t(share * double(last) + 0.5))];
}

// The middle value; of an even count, the upper of the two middle ones.
template <typename Values> double median(Values values)
{
    return percentile(std::move(values), 0.5);
}

namespace timing
{
// Calls f with the run's index where it takes one; false where it says it failed.
template <typename F> bool call(F& f, int run)
{
    if constexpr (std::is_invocable_v<F&, int>) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, int>, bool>) return f(run);
        else f(run);
    } else {
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, bool>) return f();
        else f();
    }
    return true;
}
} // namespace timing

// The milliseconds of each of runs calls of run, each after a call of prepare
// that is not timed (both given the run's index where they take one); none
// when a run gives false, as a run that fails does.
template <typename Prepare, typename Run>
std::vector<double> timesMs(int runs, Prepare&& prepare, Run&& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        timing::call(prepare, i);
        QElapsedTimer timer;
        timer.start();
        if (!timing::call(run, i)) return {};
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

template <typename Run> std::vector<double> timesMs(int runs, Run&& run)
{
    return timesMs(runs, [](int) {}, run);
}

// The median and the best of runs timed as timesMs() times them; -1 when a run failed.
template <typename... Work> double medianMs(int runs, Work&&... work)
{
    const std::vector<double> times = timesMs(runs, work...);
    return times.empty() ? -1 : median(times);
}

template <typename... Work> double bestMs(int runs, Work&&... work)
{
    const std::vector<double> times = timesMs(runs, work...);
    return times.empty() ? -1 : *std::min_element(times.begin(), times.end());
}
