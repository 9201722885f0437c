#pragma once

#include "basic/CDirectoryWatcher.h"

#include <chrono>
#include <functional>
#include <optional>

namespace Basic {

// When the changes of a watched source tree count as done, for every watch of the system
// (the command line's and the editor's): a save in several steps, or through a temporary file
// and a rename, is built once and whole.

/// The quiet time after the last change before it counts as settled, unless one is chosen.
constexpr std::chrono::milliseconds kDefaultSettle{200};

/// True when change can alter what a build reads: a source (the last part of its path, or of
/// the path it was renamed from, passes isSourceName), a directory (sources may move with
/// it) or changes the system lost. Others (a paint program's temporary file, the library's
/// own save) are left out, also from the quiet time.
bool ConcernsSources(const SDirectoryChange& change,
                     const std::function<bool(const char* name)>& isSourceName);

/// Counts the quiet time: every change that concerns the sources starts it again, and the
/// changes are settled once it has run out with none.
class CSettleClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit CSettleClock(std::chrono::milliseconds settle = kDefaultSettle) : settle_(settle) {}

    std::chrono::milliseconds Settle() const { return settle_; }
    /// A change that concerns the sources came at when.
    void Note(Clock::time_point when);
    /// Notes every change of changes that concerns the sources; true when one did.
    bool Note(const std::vector<SDirectoryChange>& changes,
              const std::function<bool(const char* name)>& isSourceName, Clock::time_point when);
    /// A change is waiting to settle.
    bool Pending() const { return deadline_.has_value(); }
    /// True when a change is waiting and the quiet time has run out by now.
    bool Settled(Clock::time_point now) const { return deadline_ && now >= *deadline_; }
    /// What is left of the quiet time at now, rounded up (zero once settled); none while no
    /// change waits.
    std::optional<std::chrono::milliseconds> Left(Clock::time_point now) const;
    /// The changes were taken (a build reads them): none waits any more.
    void Clear() { deadline_.reset(); }

private:
    std::chrono::milliseconds settle_;
    std::optional<Clock::time_point> deadline_;
};

} // namespace Basic
