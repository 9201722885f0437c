/*
 * Checks that Basic::RunInOrder hands results to the take callback in index order on the calling
 * thread, however many workers produce them. Each test passes a cost, a work and a take callback,
 * which record what they see in locals of the test. Work may run on several threads at once, so
 * what it shares sits behind a mutex; the list of taken items has none, because takes belong to
 * the caller alone. Sleeps derived from an item's index let later items finish before earlier
 * ones. The tests also cover exceptions, the default thread count and threads that cannot start.
 */
#include "basic/RunInOrder.h"

#include "support/ThreadStartLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Basic::RunInOrder;
using Basic::SOrderedRun;
using namespace std::chrono_literals;

/// Item i's result, different from its neighbours'.
uint64_t ResultOf(size_t i) {
    // Item 0 gives 7 and item 1 gives 2654435768, so neither a zero nor a neighbour's result
    // passes for the right one.
    return i * 2654435761u + 7;
}

/// 0, 1, ..., count - 1.
std::vector<size_t> Indices(size_t count) {
    // A count of 0 gives an empty list, the expectation for a run without items or one that fails
    // at item 0.
    std::vector<size_t> indices(count);
    std::iota(indices.begin(), indices.end(), size_t{0});
    return indices;
}

/// A random time of work (up to 200 us) and a random cost (0 for every fourth item), the same
/// for an item in every run.
struct SItem {
    std::chrono::microseconds time;
    int64_t cost;
};

// Seeding with the index lets the cost and the work callback compute the same cost separately,
// with no state shared between threads.
SItem ItemOf(size_t i, int64_t maxCost) {
    std::mt19937 random(static_cast<unsigned>(i));
    const auto time = std::chrono::microseconds(random() % 200);
    // Costs run from 1 to maxCost, which must be above zero because it is the divisor. Items 3, 7,
    // 11 and so on cost nothing.
    const int64_t cost = i % 4 == 3 ? 0 : 1 + static_cast<int64_t>(random() % maxCost);
    return {time, cost};
}

/// What the workers do at once: the costs of the items in work and how many hold one.
class CWorkMeter {
public:
    explicit CWorkMeter(int64_t budget) : budget_(budget) {}

    // Pair each call with a Leave of the same cost, or the sums drift for the rest of the run.
    void Enter(int64_t cost) {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++inWork_;
        // A free item must not count as costly: beside one item of cost 50 under a budget of 10 it
        // would look like a forbidden second one.
        if (cost > 0) {
            costInWork_ += cost;
            ++costlyInWork_;
            // One costly item alone may exceed the budget; two together may not.
            if (costlyInWork_ > 1 && costInWork_ > budget_) {
                // With a budget of 100, a 50 that joins a 60 makes 110 and sets this. The flag is
                // not cleared again, so a brief excess still shows after the run.
                overBudget_ = true;
            }
        }
    }
    void Leave(int64_t cost) {
        const std::lock_guard<std::mutex> lock(mutex_);
        --inWork_;
        if (cost > 0) {
            costInWork_ -= cost;
            --costlyInWork_;
        }
    }
    bool OverBudget() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return overBudget_;
    }
    int InWork() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return inWork_;
    }

private:
    const int64_t budget_;
    std::mutex mutex_;
    int inWork_ = 0;
    int64_t costInWork_ = 0;
    // Counted apart from inWork_, since the budget rule depends on how many items with a cost
    // overlap.
    int costlyInWork_ = 0;
    bool overBudget_ = false;
};

// The name becomes part of the generated test's name, so it must be unique in its suite and free
// of spaces.
struct SOrderCase {
    const char* name;
    size_t threads;
    size_t count;
    int64_t budget;
    int64_t maxCost;
};

class RunInOrderTakes : public testing::TestWithParam<SOrderCase> {};

TEST_P(RunInOrderTakes, EveryResultInOrderOnTheCallingThreadWithinTheBudget) {
    const SOrderCase& c = GetParam();
    CWorkMeter meter(c.budget);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<size_t> taken;
    bool takenElsewhere = false;
    bool wrongResult = false;
    RunInOrder(
        {.count = c.count, .threads = c.threads, .budget = c.budget},
        [&](size_t i) { return ItemOf(i, c.maxCost).cost; },
        [&](size_t i) {
            const SItem item = ItemOf(i, c.maxCost);
            meter.Enter(item.cost);
            // Sleeping between Enter and Leave makes items overlap long enough for the meter to
            // see them together.
            std::this_thread::sleep_for(item.time);
            meter.Leave(item.cost);
            return std::make_unique<uint64_t>(ResultOf(i)); // results need only be movable
        },
        [&](size_t i, std::unique_ptr<uint64_t>&& result) {
            takenElsewhere |= std::this_thread::get_id() != caller;
            // The null check comes first, so a missing result is recorded instead of dereferenced.
            wrongResult |= !result || *result != ResultOf(i);
            taken.push_back(i);
        });
    // One comparison catches lost, repeated and misplaced items alike.
    EXPECT_EQ(taken, Indices(c.count));
    EXPECT_FALSE(takenElsewhere);
    EXPECT_FALSE(wrongResult);
    EXPECT_FALSE(meter.OverBudget());
}

// With a budget of 100 and costs up to 60, some pairs fit and others do not: 60 and 40 may
// overlap, 60 and 41 may not. Under a budget of 0 the meter accepts no two costly items at once.
INSTANTIATE_TEST_SUITE_P(
    Threads, RunInOrderTakes,
    testing::Values(SOrderCase{"OneThread", 1, 200, 100, 60},
                    SOrderCase{"TwoThreads", 2, 300, 100, 60},
                    SOrderCase{"EightThreads", 8, 600, 100, 60},
                    // Every costly item is bigger than the budget: they run one at a time.
                    SOrderCase{"EightThreadsItemsAboveTheBudget", 8, 300, 10, 50},
                    SOrderCase{"EightThreadsNoBudget", 8, 300, 0, 5},
                    SOrderCase{"MoreThreadsThanItems", 8, 3, 100, 60},
                    SOrderCase{"NoItems", 8, 0, 100, 60}),
    [](const testing::TestParamInfo<SOrderCase>& row) { return std::string(row.param.name); });

enum class EThrower { Cost, Work, Take };

// The failing index must be below the test's item count of 400, or nothing throws and the test
// reports that.
struct SFailureCase {
    const char* name;
    size_t threads;
    size_t failing;
    EThrower thrower;
};

class RunInOrderFails : public testing::TestWithParam<SFailureCase> {};

TEST_P(RunInOrderFails, TheExceptionReachesTheCallerAfterTheEarlierItemsAndNoLaterOne) {
    const SFailureCase& c = GetParam();
    constexpr size_t kCount = 400;
    CWorkMeter meter(0);
    std::vector<size_t> taken;
    // The message carries the index, so the handler can tell which item's exception arrived.
    auto fail = [&](size_t i, EThrower where) {
        if (i == c.failing && c.thrower == where) {
            throw std::runtime_error("item " + std::to_string(i));
        }
    };
    try {
        RunInOrder(
            {.count = kCount, .threads = c.threads, .budget = 1000},
            [&](size_t i) {
                fail(i, EThrower::Cost);
                return int64_t{0};
            },
            [&](size_t i) {
                meter.Enter(0);
                std::this_thread::sleep_for(ItemOf(i, 1).time);
                // Leaving before the possible throw brings the count back to 0 for the failing
                // item too; anything above 0 later means a worker is still inside.
                meter.Leave(0);
                fail(i, EThrower::Work);
                return ResultOf(i);
            },
            [&](size_t i, uint64_t&&) {
                // Throwing before the push keeps the failing item out of the list, so the same
                // expectation serves all three throwers.
                fail(i, EThrower::Take);
                taken.push_back(i);
            });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "item " + std::to_string(c.failing));
        // No worker is left running.
        EXPECT_EQ(meter.InWork(), 0);
    }
    // A failure at 57 must leave exactly 0 to 56 taken, and a failure at 0 none.
    EXPECT_EQ(taken, Indices(c.failing));
}

INSTANTIATE_TEST_SUITE_P(
    Threads, RunInOrderFails,
    testing::Values(SFailureCase{"OneThreadWorkOfFirst", 1, 0, EThrower::Work},
                    SFailureCase{"OneThreadWork", 1, 57, EThrower::Work},
                    SFailureCase{"OneThreadTake", 1, 57, EThrower::Take},
                    SFailureCase{"TwoThreadsWork", 2, 57, EThrower::Work},
                    SFailureCase{"TwoThreadsCost", 2, 57, EThrower::Cost},
                    SFailureCase{"EightThreadsWorkOfFirst", 8, 0, EThrower::Work},
                    SFailureCase{"EightThreadsWork", 8, 57, EThrower::Work},
                    SFailureCase{"EightThreadsWorkOfLast", 8, 399, EThrower::Work},
                    SFailureCase{"EightThreadsCost", 8, 57, EThrower::Cost},
                    SFailureCase{"EightThreadsTake", 8, 57, EThrower::Take}),
    [](const testing::TestParamInfo<SFailureCase>& row) { return std::string(row.param.name); });

TEST(RunInOrder, NoThreadCountMeansOneWorkerPerHardwareThread) {
    const size_t hardware = Basic::ThreadCount(0);
    // The standard library may report 0 when it cannot tell the number of hardware threads, hence
    // the floor of 1.
    EXPECT_EQ(hardware, std::max(1u, std::thread::hardware_concurrency()));
    // Every item waits until all are in work at once, which only that many workers reach
    // (the deadline only keeps a failing run from hanging).
    std::mutex mutex;
    std::condition_variable allIn;
    size_t inWork = 0;
    size_t most = 0;
    size_t taken = 0;
    // One deadline shared by all items bounds the waiting of the whole run, not of each item.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    RunInOrder(
        {.count = hardware, .threads = 0, .budget = 0}, [](size_t) { return int64_t{0}; },
        [&](size_t i) {
            std::unique_lock<std::mutex> lock(mutex);
            most = std::max(most, ++inWork);
            allIn.notify_all();
            // The wait looks at the peak, not at inWork, which drops as soon as the first woken
            // worker leaves and would strand the others until the deadline.
            allIn.wait_until(lock, deadline, [&] { return most == hardware; });
            --inWork;
            return i;
        },
        [&](size_t, size_t&&) { ++taken; });
    EXPECT_EQ(most, hardware);
    EXPECT_EQ(taken, hardware);
}

class RunInOrderThreadStarts : public testing::TestWithParam<int> {};

TEST_P(RunInOrderThreadStarts, ThreadsThatCannotStartLeaveTheWorkToFewer) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: the thread-start limit wraps the Linux pthread_create";
#else
    const int allowed = GetParam();
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::vector<size_t> taken;
    {
        const ZentabTest::CThreadStartLimit limit(allowed);
        RunInOrder(
            {.count = 100, .threads = 8, .budget = 0}, [](size_t) { return int64_t{0}; },
            [&](size_t i) {
                // The sleep stays outside the lock; under it the workers would take turns and one
                // could do most of the items.
                std::this_thread::sleep_for(ItemOf(i, 1).time);
                const std::lock_guard<std::mutex> lock(mutex);
                workers.insert(std::this_thread::get_id());
                return ResultOf(i);
            },
            [&](size_t i, uint64_t&& result) {
                EXPECT_EQ(result, ResultOf(i));
                taken.push_back(i);
            });
    }
    EXPECT_EQ(taken, Indices(100));
    // With no thread started, the caller has to do all the work itself; with at least one, it must
    // do none.
    if (allowed == 0) {
        EXPECT_EQ(workers, std::set<std::thread::id>{caller});
    } else {
        // An upper bound only, since a started worker may find no item left to do.
        EXPECT_LE(workers.size(), static_cast<size_t>(allowed));
        EXPECT_EQ(workers.count(caller), 0u);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Allowed, RunInOrderThreadStarts, testing::Values(0, 1, 3));

} // namespace
