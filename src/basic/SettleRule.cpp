/*
 * Filters directory changes down to those that matter to a build and keeps one deadline for them.
 * The batch form of Note asks ConcernsSources about the changes and, on a hit, passes the time to
 * the single form, which moves the deadline. Left then measures the distance to it.
 */
#include "basic/SettleRule.h"

#include <algorithm>

namespace Basic {

bool ConcernsSources(const SDirectoryChange& change,
                     const std::function<bool(const char* name)>& isSourceName) {
    // Decided before any name is looked at, as neither case depends on isSourceName.
    if (change.kind == SDirectoryChange::EKind::Lost || change.isDirectory) {
        return true;
    }
    const auto named = [&isSourceName](const CCharString& path) {
        if (!path.HasText()) {
            return false;
        }
        const std::string& text = path.Str();
        const size_t slash = text.rfind('/');
        return isSourceName(text.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    };
    // The old path counts too, so renaming a source to a name that is none still registers.
    return named(change.path) || named(change.oldPath);
}

void CSettleClock::Note(Clock::time_point when) {
    const Clock::time_point end = when + settle_;
    // Changes may be noted out of the order they came in; the latest one counts.
    deadline_ = deadline_ ? std::max(*deadline_, end) : end;
}

bool CSettleClock::Note(const std::vector<SDirectoryChange>& changes,
                        const std::function<bool(const char* name)>& isSourceName,
                        Clock::time_point when) {
    const bool concerns =
        std::any_of(changes.begin(), changes.end(), [&](const SDirectoryChange& change) {
            return ConcernsSources(change, isSourceName);
        });
    // One hit is enough, since the whole batch shares the time when.
    if (concerns) {
        Note(when);
    }
    return concerns;
}

std::optional<std::chrono::milliseconds> CSettleClock::Left(Clock::time_point now) const {
    if (!deadline_) {
        return std::nullopt;
    }
    if (now >= *deadline_) {
        return std::chrono::milliseconds(0);
    }
    // Rounded down, 0.4 ms would read as 0, the value for settled; rounded up it gives 1 ms, so a
    // wait of that length reaches the deadline.
    return std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
}

} // namespace Basic
