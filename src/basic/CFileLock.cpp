#include "basic/CFileLock.h"

#include "basic/FileIdentity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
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

/// Empty when the locked file is one a lock may use: a regular file that is empty, as every
/// lock file of ours is (a killed holder leaves an empty one). Anything else is someone's
/// file that happens to have the name, and Release would remove it.
CCharString NotOurs(int fd, const CCharString& path) {
    struct stat held {};
    if (fstat(fd, &held) != 0) {
        return CCharString("cannot examine the lock file ") + path + ": " + std::strerror(errno);
    }
    if (!S_ISREG(held.st_mode)) {
        return path + " is not a regular file, so it is no lock file; remove it or move it away";
    }
    if (held.st_size > 0) {
        return path + " holds " + CCharString(std::to_string(held.st_size)) +
               " bytes, so it is no lock file (those are empty); it was left alone: move it " +
               "away or remove it";
    }
    return CCharString();
}

bool IsSymbolicLink(const CCharString& path) {
    struct stat named {};
    return lstat(path.GetText(), &named) == 0 && S_ISLNK(named.st_mode);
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
            if (error == ELOOP && IsSymbolicLink(lockPath)) {
                // A link could point anywhere; the lock file is never followed.
                SetReason(reason, lockPath + " is a symbolic link; remove it (a lock file is " +
                                      "never followed through a link)");
                return EResult::Failed;
            }
            SetReason(reason, CCharString("cannot create the lock file ") + lockPath + ": " +
                                  std::strerror(error));
            const bool noSaveEither = error == ENOENT || error == ENOTDIR || error == EACCES ||
                                      error == EPERM || error == EROFS;
            return noSaveEither ? EResult::NoLockFile : EResult::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (IsStillLinked(fd, lockPath)) {
                const CCharString foreign = NotOurs(fd, lockPath);
                if (foreign.HasText()) {
                    close(fd);
                    SetReason(reason, foreign);
                    return EResult::Failed;
                }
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
