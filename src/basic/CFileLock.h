#pragma once

#include "basic/CCharString.h"

#include <chrono>
#include <functional>

namespace Basic {

/// An advisory lock that keeps other processes from writing one file at the same time: an
/// exclusive flock on "<file>.lock" beside the file (links to the file followed, so every
/// name of one file shares one lock). The lock file is never the file itself, so the rename
/// of a save cannot take the lock away; it is removed again when the lock is released. The
/// system drops the lock of a process that dies, so a killed holder never blocks anyone.
/// Only an empty regular file is taken for a lock file: a file with content, a link or
/// anything else at that name is someone else's and is refused (Failed) and left alone.
/// Locks of one process on one file exclude each other as well. On Windows the lock is
/// LockFileEx on the same file (the system calls are behind SystemFile.h).
class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    enum class EResult {
        Locked,
        Busy,       ///< another holder kept the lock for the whole wait
        NoLockFile, ///< the directory is missing or cannot be written: nobody can save there
        Failed,     ///< the lock file cannot be used for another reason
    };

    /// Locks the file at path, waiting at most timeout while another holder has it; onWait
    /// is called once when the wait begins. Anything but Locked comes with a reason.
    EResult Acquire(const char* path, std::chrono::milliseconds timeout,
                    CCharString* reason = nullptr, const std::function<void()>& onWait = {});
    /// Removes the lock file and drops the lock; nothing when it is not held.
    void Release();
    bool IsHeld() const { return fd_ >= 0; }
    /// The lock file that guards path.
    static CCharString LockPathOf(const char* path);

private:
    CCharString lockPath_;
    int fd_ = -1; ///< on Windows the lock file's HANDLE (handles fit in 32 bits)
};

} // namespace Basic
