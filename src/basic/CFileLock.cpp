#include "basic/CFileLock.h"

#include "basic/FileIdentity.h"
#include "basic/SystemFile.h"

#include <cstring>
#include <string>
#include <thread>

namespace Basic {

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

void SetReason(CCharString* reason, const CCharString& text) {
    if (reason) {
        *reason = text;
    }
}

CCharString LinkRefused(const CCharString& path) {
    return path + " is a symbolic link; remove it (a lock file is never followed through a link)";
}

/// Empty when the locked file is one a lock may use: a regular file that is empty, as every
/// lock file of ours is (a killed holder leaves an empty one). Anything else is someone's
/// file that happens to have the name, and Release would remove it.
CCharString NotOurs(int handle, const CCharString& path) {
    const SLockFileState state = ExamineLockFile(handle);
    switch (state.kind) {
    case ELockFileKind::Unknown:
        return CCharString("cannot examine the lock file ") + path + ": " +
               std::strerror(state.error);
    case ELockFileKind::Link:
        return LinkRefused(path);
    case ELockFileKind::NotRegular:
        return path + " is not a regular file, so it is no lock file; remove it or move it away";
    case ELockFileKind::Regular:
        break;
    }
    if (state.size > 0) {
        return path + " holds " + CCharString(std::to_string(state.size)) +
               " bytes, so it is no lock file (those are empty); it was left alone: move it " +
               "away or remove it";
    }
    return CCharString();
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
        ELockOpen failure = ELockOpen::Failed;
        int error = 0;
        const int fd = OpenLockFile(lockPath.GetText(), failure, error);
        if (fd < 0) {
            if (failure == ELockOpen::Vanishing && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(kPollInterval);
                continue;
            }
            if (failure == ELockOpen::Link) {
                SetReason(reason, LinkRefused(lockPath));
                return EResult::Failed;
            }
            SetReason(reason, CCharString("cannot create the lock file ") + lockPath + ": " +
                                  std::strerror(error));
            // A lock file that stays in removal is as good as a directory nobody may write.
            return failure == ELockOpen::Failed ? EResult::Failed : EResult::NoLockFile;
        }
        const ELockTry tried = TryLockFile(fd, error);
        if (tried == ELockTry::Locked) {
            if (IsStillAtPath(fd, lockPath.GetText())) {
                const CCharString foreign = NotOurs(fd, lockPath);
                if (foreign.HasText()) {
                    CloseLockFile(fd);
                    SetReason(reason, foreign);
                    return EResult::Failed;
                }
                lockPath_ = lockPath;
                fd_ = fd;
                return EResult::Locked;
            }
            CloseLockFile(fd); // an earlier holder removed it: lock the one that is there now
            continue;
        }
        CloseLockFile(fd);
        if (tried == ELockTry::Failed) {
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
    RemoveLockFile(fd_, lockPath_.GetText());
    fd_ = -1;
}

} // namespace Basic
