#pragma once

#include "basic/CCharString.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Basic {

// The system side of CDirectoryWatcher: Linux watches each directory with inotify
// (WatchSystemLinux.cpp), Windows the whole tree with ReadDirectoryChangesW
// (windows/WatchSystem.cpp). Everything else (pairing the halves of a move, a tree moved in
// reported whole, what a directory moved out still reports) is CDirectoryWatcher.cpp's.

/// One change as the system reports it; paths are the root as opened, then "/name" for each
/// level.
struct SWatchEvent {
    enum class EKind : uint8_t {
        Added,     ///< created, or moved in from outside the tree
        Changed,   ///< written to, or its attributes changed
        Removed,   ///< deleted, or moved out of the tree
        MovedFrom, ///< the first half of a move; MovedTo with the same cookie may follow
        MovedTo,   ///< the second half, or a move in from outside when no first half came
        Lost,      ///< the system dropped changes
    };
    EKind kind = EKind::Changed;
    std::string path;
    bool isDirectory = false;
    uint32_t cookie = 0;
};

/// What one read of the system's changes ended with.
struct SWatchRead {
    bool woken = false;  ///< Wake was called
    bool gone = false;   ///< the root itself was removed or moved away
    bool failed = false; ///< the watch broke (reason says why)
};

/// The watch of one system, with its wake-up channel (made once, kept across watches).
class CWatchSystem {
public:
    CWatchSystem();
    ~CWatchSystem();
    CWatchSystem(const CWatchSystem&) = delete;
    CWatchSystem& operator=(const CWatchSystem&) = delete;

    /// Watches root and the directories below it (hidden and linked ones left out); false,
    /// with reason, when it cannot.
    bool Open(const std::string& root, CCharString* reason);
    void Close();
    bool IsOpen() const;

    /// Waits at most timeout for changes or a wake-up and passes each change there by then
    /// to handle, in order; a false from handle ends the read as failed. Without an open
    /// watch it only waits for the time or the wake-up.
    SWatchRead Read(std::chrono::milliseconds timeout,
                    const std::function<bool(const SWatchEvent&)>& handle, CCharString* reason);

    /// path, a directory that came into the tree, is watched with what lies below it.
    bool WatchTree(const std::string& path, CCharString* reason);
    /// The directory tree at path left the watched one.
    void EndTree(const std::string& path);
    /// The directory tree at from is now at to.
    void MoveTree(const std::string& from, const std::string& to);
    /// Calls add for each entry of directory ("." and ".." left out) with its name and
    /// whether it is a directory (not a link to one). Nothing when it cannot be read.
    static void ListEntries(const std::string& directory,
                            const std::function<void(const char*, bool)>& add);

    /// Makes the current or next Read return woken. Safe to call from a signal handler.
    void Wake();

private:
    struct SState;
    std::unique_ptr<SState> state_;
};

} // namespace Basic
