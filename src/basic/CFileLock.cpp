#include "basic/CFileLock.h"

#include "basic/FileIdentity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Basic {

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

void SetReason(CCharString* reason, const CCharString& text) {
    if (reason) {
        *reason = text;
    }
}

/// True when fd is still the file at path: a holder that released the lock may have removed
/// the lock file between our open and our flock, and a lock on a removed file guards nothing.
bool IsStillLinked(int fd, const CCharString& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.GetText(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

CFileLock::~CFileLock() {
    Release();
}

CCharString CFileLock::LockPathOf(const char* path) {
    return ResolveLinks(path ? path : "") + ".lock";
}

CFileLock::EResult CFileLock::Acquire(const char* path, std::chrono::milliseconds timeout,
                                      CCharString* reason, const std::function<void()>& onWait) {
    Release();
    const CCharString lockPath = LockPathOf(path);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool waiting = false;
    for (;;) {
        const int fd =
            open(lockPath.GetText(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0) {
            const int error = errno;
            SetReason(reason, CCharString("cannot create the lock file ") + lockPath + ": " +
                                  std::strerror(error));
            const bool noSaveEither = error == ENOENT || error == ENOTDIR || error == EACCES ||
                                      error == EPERM || error == EROFS;
            return noSaveEither ? EResult::NoLockFile : EResult::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (IsStillLinked(fd, lockPath)) {
                lockPath_ = lockPath;
                fd_ = fd;
                return EResult::Locked;
            }
            close(fd); // an earlier holder removed it: lock the one that is there now
            continue;
        }
        const int error = errno;
        close(fd);
        if (error != EWOULDBLOCK) {
            SetReason(reason, CCharString("cannot lock ") + lockPath + ": " + std::strerror(error));
            return EResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            SetReason(reason, CCharString("another program holds the lock ") + lockPath);
            return EResult::Busy;
        }
        if (!waiting && onWait) {
            onWait();
        }
        waiting = true;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void CFileLock::Release() {
    if (fd_ < 0) {
        return;
    }
    // Removed while still locked: whoever opened it meanwhile sees that it is gone.
    unlink(lockPath_.GetText());
    close(fd_);
    fd_ = -1;
}

} // namespace Basic
