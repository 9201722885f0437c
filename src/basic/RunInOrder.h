#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Basic {

/// Threads of a parallel stage: 0 = one per hardware thread.
size_t ThreadCount(int threads);

/// The shape of one RunInOrder.
struct SOrderedRun {
    size_t count = 0;   ///< items 0 .. count - 1
    size_t threads = 0; ///< worker threads, never more than count; 0 = one per hardware thread
    /// The total cost of the items worked on at the same time; an item alone may exceed it.
    int64_t budget = 0;
};

namespace Detail {

/// The worker threads run will use; 1 or less: the calling thread does the work.
size_t WorkerCount(const SOrderedRun& run);

/// RunInOrder of two workers or more, apart from the type of its results: work(i) keeps the
/// result of item i, take(i) hands it on.
void RunInOrder(const SOrderedRun& run, const std::function<int64_t(size_t)>& cost,
                const std::function<void(size_t)>& work, const std::function<void(size_t)>& take);

} // namespace Detail

/// Runs work(i) -> T for every item on worker threads, and take(i, T&&) for each on the
/// calling thread in the order of i, whatever order the workers finish in; so whatever take
/// does (log lines, counters, appending results) comes out as in a one-thread run.
///
/// Workers take the items in order. An item with a cost(i) above 0 waits before its work until
/// its cost fits beside the costs of the items in work (or none is in work), items of lower
/// index first; so what big items take while they are worked on stays within run.budget
/// (results waiting to be taken are not counted). cost(i) is asked on the worker, and only
/// when items run side by side (never with one thread).
///
/// An exception from cost(i) or work(i) reaches the caller once every earlier item was taken;
/// no later item is taken, and no item after it is started any more. An exception from take
/// ends the run the same way. Either way the workers have finished when RunInOrder returns.
/// When no worker thread can be started, the calling thread does all the work itself.
template <typename Cost, typename Work, typename Take>
void RunInOrder(const SOrderedRun& run, Cost&& cost, Work&& work, Take&& take) {
    if (Detail::WorkerCount(run) <= 1) {
        for (size_t i = 0; i < run.count; ++i) {
            take(i, work(i));
        }
        return;
    }
    using Result = std::invoke_result_t<Work&, size_t>;
    std::vector<std::optional<Result>> results(run.count);
    Detail::RunInOrder(
        run, cost, [&](size_t i) { results[i].emplace(work(i)); },
        [&](size_t i) {
            Result result = std::move(*results[i]);
            results[i].reset();
            take(i, std::move(result));
        });
}

} // namespace Basic
