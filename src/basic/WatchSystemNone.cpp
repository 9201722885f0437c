#if !defined(__linux__) && !defined(_WIN32)

#include "basic/WatchSystem.h"

namespace Basic {

// Systems without a watching layer yet: every watch is refused with the reason, so callers
// say so instead of waiting for changes that would never be reported.

namespace {
constexpr const char* kNoWatching = "watching directories is not available on this system";
}

struct CWatchSystem::SState {};

CWatchSystem::CWatchSystem() : state_(std::make_unique<SState>()) {}
CWatchSystem::~CWatchSystem() = default;

bool CWatchSystem::Open(const std::string&, CCharString* reason) {
    if (reason) {
        *reason = kNoWatching;
    }
    return false;
}
void CWatchSystem::Close() {}
bool CWatchSystem::IsOpen() const {
    return false;
}
SWatchRead CWatchSystem::Read(std::chrono::milliseconds,
                              const std::function<bool(const SWatchEvent&)>&, CCharString* reason) {
    if (reason) {
        *reason = kNoWatching;
    }
    SWatchRead read;
    read.failed = true;
    return read;
}
bool CWatchSystem::WatchTree(const std::string&, CCharString*) {
    return false;
}
void CWatchSystem::EndTree(const std::string&) {}
void CWatchSystem::MoveTree(const std::string&, const std::string&) {}
void CWatchSystem::ListEntries(const std::string&, const std::function<void(const char*, bool)>&) {}
void CWatchSystem::Wake() {}

} // namespace Basic

#endif
