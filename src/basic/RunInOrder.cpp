#include "basic/RunInOrder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace Basic {

size_t ThreadCount(int threads) {
    return threads > 0 ? static_cast<size_t>(threads)
                       : std::max(1u, std::thread::hardware_concurrency());
}

namespace {

/// What the workers and the taking thread of one run share.
class CScheduler {
public:
    CScheduler(const SOrderedRun& run, size_t workers, const std::function<int64_t(size_t)>& cost,
               const std::function<void(size_t)>& work)
        : count_(run.count), budget_(run.budget), cost_(cost), work_(work), done_(run.count),
          end_(run.count), waitingFor_(run.count), failedAt_(run.count) {
        // Each waiting item holds a worker, so this never grows while the workers run.
        waitingForRoom_.reserve(workers);
    }

    /// The loop of one worker thread.
    void Work() {
        for (size_t i = next_++; i < end_; i = next_++) {
            int64_t held = 0;
            std::exception_ptr error;
            try {
                const int64_t share = cost_(i);
                if (share > 0) {
                    WaitForRoom(i, share);
                    held = share;
                }
                work_(i);
            } catch (...) {
                error = std::current_exception();
            }
            Finish(i, held, error);
        }
    }

    /// Waits until item i is done; rethrows what its cost or work threw.
    void WaitFor(size_t i) {
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            waitingFor_ = i;
            ready_.wait(lock, [&] { return done_[i] != 0 || failedAt_ == i; });
            waitingFor_ = count_;
            if (failedAt_ == i) {
                error = error_;
            }
        }
        if (error) {
            std::rethrow_exception(error);
        }
    }

    /// No further item is started; those in work are finished.
    void Stop() { end_ = 0; }

private:
    void WaitForRoom(size_t i, int64_t share) {
        std::unique_lock<std::mutex> lock(mutex_);
        waitingForRoom_.insert(std::lower_bound(waitingForRoom_.begin(), waitingForRoom_.end(), i),
                               i);
        room_.wait(lock, [&] {
            return waitingForRoom_.front() == i && (reading_ == 0 || reading_ + share <= budget_);
        });
        waitingForRoom_.erase(waitingForRoom_.begin());
        reading_ += share;
        if (!waitingForRoom_.empty()) {
            room_.notify_all();
        }
    }

    /// held: the room item i took in the budget; error: what it threw, if anything.
    void Finish(size_t i, int64_t held, const std::exception_ptr& error) {
        const std::lock_guard<std::mutex> lock(mutex_);
        reading_ -= held;
        if (!error) {
            done_[i] = 1;
        } else if (i < failedAt_) {
            failedAt_ = i;
            error_ = error;
            end_ = std::min<size_t>(end_, i);
        }
        // Waking the taking thread for every item cost half the stage in task switches.
        if (waitingFor_ == i) {
            ready_.notify_one();
        }
        if (held > 0 && !waitingForRoom_.empty()) {
            room_.notify_all();
        }
    }

    const size_t count_;
    const int64_t budget_;
    const std::function<int64_t(size_t)>& cost_;
    const std::function<void(size_t)>& work_;

    std::mutex mutex_;
    std::condition_variable ready_; ///< the item the taking thread waits for is done
    std::condition_variable room_;  ///< the budget has more room, or another item is first
    std::vector<uint8_t> done_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> end_; ///< items from here on are not started
    size_t waitingFor_;
    size_t failedAt_;
    std::exception_ptr error_;
    int64_t reading_ = 0;
    std::vector<size_t> waitingForRoom_; ///< sorted
};

void RunOnCaller(const SOrderedRun& run, const std::function<void(size_t)>& work,
                 const std::function<void(size_t)>& take) {
    for (size_t i = 0; i < run.count; ++i) {
        work(i);
        take(i);
    }
}

} // namespace

namespace Detail {

size_t WorkerCount(const SOrderedRun& run) {
    return std::min(run.threads == 0 ? ThreadCount(0) : run.threads, run.count);
}

void RunInOrder(const SOrderedRun& run, const std::function<int64_t(size_t)>& cost,
                const std::function<void(size_t)>& work, const std::function<void(size_t)>& take) {
    const size_t workers = WorkerCount(run);
    CScheduler scheduler(run, workers, cost, work);
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    // Declared after the threads, so that leaving early stops the workers before they are
    // joined and before what they use goes away.
    struct SStopOnExit {
        CScheduler& scheduler;
        ~SStopOnExit() { scheduler.Stop(); }
    } stopOnExit{scheduler};
    for (size_t w = 0; w < workers; ++w) {
        try {
            threads.emplace_back([&scheduler] { scheduler.Work(); });
        } catch (const std::system_error&) {
            break; // the workers started share the items
        }
    }
    if (threads.empty()) {
        RunOnCaller(run, work, take);
        return;
    }
    for (size_t i = 0; i < run.count; ++i) {
        scheduler.WaitFor(i);
        take(i);
    }
}

} // namespace Detail

} // namespace Basic
