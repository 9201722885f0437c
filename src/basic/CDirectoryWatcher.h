#pragma once

#include "basic/CCharString.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace Basic {

class CWatchSystem;

/// One change below a watched directory. Paths are the watched directory's path as given to
/// Start, then "/name" for each level.
struct SDirectoryChange {
    enum class EKind : uint8_t {
        Added,   ///< created, or moved in from outside the watched tree
        Changed, ///< written to, or its attributes changed
        Removed, ///< deleted, or moved out of the watched tree
        Renamed, ///< moved within the tree: oldPath is where it was
        Lost,    ///< the system dropped changes (its queue overflowed): anything may differ
    };
    EKind kind = EKind::Changed;
    CCharString path;
    CCharString oldPath;
    bool isDirectory = false;
};

/// Watches a directory and every sub-directory below it (hidden ones and linked ones left
/// out, as ListFiles does) for changes of their entries, and waits for them without polling.
/// A symbolic link to a file is followed to the end of its chain: a change of the file, or
/// of a link on the way, is reported as a change of the link's path in the tree.
/// A sub-directory that appears is watched from then on, and the entries it already holds are
/// reported as added, so a tree moved in at once is seen whole. Where the system offers no
/// way to watch, Start says so and nothing else happens.
class CDirectoryWatcher {
public:
    CDirectoryWatcher();
    ~CDirectoryWatcher();
    CDirectoryWatcher(const CDirectoryWatcher&) = delete;
    CDirectoryWatcher& operator=(const CDirectoryWatcher&) = delete;

    /// Watches directory (ending any earlier watch); false, with reason, when it cannot: the
    /// directory is missing, the system's limit of watches is reached, or the platform has no
    /// watching at all.
    bool Start(const char* directory, CCharString* reason = nullptr);
    /// Ends the watch; Wait then returns at once.
    void Stop();

    enum class EWait : uint8_t {
        Changes, ///< changes were appended
        Timeout, ///< nothing happened within the time
        Woken,   ///< Wake was called
        Gone,    ///< the watched directory itself was removed or moved away: the watch ended
        Failed,  ///< the watch broke (reason says why) and ended
    };
    /// Waits at most timeout for changes and appends every change that is there by then to
    /// changes (with Gone, those before the directory went). While no directory is watched
    /// it only waits for the time or Wake, so that a caller can wait for a directory to come
    /// back without missing its stop; Failed where watching is not available.
    EWait Wait(std::chrono::milliseconds timeout, std::vector<SDirectoryChange>& changes,
               CCharString* reason = nullptr);
    /// Makes the current or next Wait return Woken. Safe to call from a signal handler.
    void Wake();

private:
    /// The system's part (WatchSystem.h).
    std::unique_ptr<CWatchSystem> system_;
};

} // namespace Basic
