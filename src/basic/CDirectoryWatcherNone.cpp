#ifndef __linux__

#include "basic/CDirectoryWatcher.h"

namespace Basic {

// Systems without a watching layer yet: every watch is refused with the reason, so callers
// say so instead of waiting for changes that would never be reported.

struct CDirectoryWatcher::SState {};

CDirectoryWatcher::CDirectoryWatcher() : state_(std::make_unique<SState>()) {}

CDirectoryWatcher::~CDirectoryWatcher() = default;

bool CDirectoryWatcher::Start(const char*, CCharString* reason) {
    if (reason) {
        *reason = "watching directories is not available on this system";
    }
    return false;
}

void CDirectoryWatcher::Stop() {}

void CDirectoryWatcher::Wake() {}

CDirectoryWatcher::EWait CDirectoryWatcher::Wait(std::chrono::milliseconds,
                                                 std::vector<SDirectoryChange>&,
                                                 CCharString* reason) {
    if (reason) {
        *reason = "watching directories is not available on this system";
    }
    return EWait::Failed;
}

} // namespace Basic

#endif // !__linux__
