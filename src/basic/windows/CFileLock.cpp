#include "basic/CFileLock.h"

#include "basic/FileIdentity.h"
#include "basic/windows/WindowsFiles.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <windows.h>

namespace Basic {

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

void SetReason(CCharString* reason, const CCharString& text) {
    if (reason) {
        *reason = text;
    }
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

/// True when the lock file is marked for removal: a holder that released it removed it
/// between our open and our lock, and a lock on a removed file guards nothing.
bool IsBeingRemoved(HANDLE file) {
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) &&
           info.DeletePending;
}

} // namespace

CFileLock::~CFileLock() {
    Release();
}

CCharString CFileLock::LockPathOf(const char* path) {
    return ResolveLinks(path ? path : "") + ".lock";
}

// The lock is LockFileEx on the whole lock file; the handle (kept in fd_) allows others to
// open and remove the file, so a released lock file can go while others wait on it.
CFileLock::EResult CFileLock::Acquire(const char* path, std::chrono::milliseconds timeout,
                                      CCharString* reason, const std::function<void()>& onWait) {
    Release();
    const CCharString lockPath = LockPathOf(path);
    const std::wstring widePath = Wide(lockPath.GetText());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool waiting = false;
    for (;;) {
        HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_ACCESS_DENIED && std::chrono::steady_clock::now() < deadline) {
                // A lock file being removed cannot be opened until its last handle closes.
                std::this_thread::sleep_for(kPollInterval);
                continue;
            }
            SetReason(reason, CCharString("cannot create the lock file ") + lockPath + ": " +
                                  std::strerror(ErrnoOf(error)));
            const bool noSaveEither = error == ERROR_PATH_NOT_FOUND ||
                                      error == ERROR_ACCESS_DENIED ||
                                      error == ERROR_WRITE_PROTECT || error == ERROR_DIRECTORY;
            return noSaveEither ? EResult::NoLockFile : EResult::Failed;
        }
        OVERLAPPED whole{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole)) {
            if (!IsBeingRemoved(file)) {
                lockPath_ = lockPath;
                fd_ = static_cast<int>(reinterpret_cast<intptr_t>(file));
                return EResult::Locked;
            }
            CloseHandle(file); // an earlier holder removed it: lock the one that comes next
            continue;
        }
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            SetReason(reason, CCharString("cannot lock ") + lockPath + ": " +
                                  std::strerror(ErrnoOf(error)));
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
    // Marked for removal while still locked: whoever opened it meanwhile sees that it goes.
    HANDLE file = HandleOf(fd_);
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(file);
    fd_ = -1;
}

} // namespace Basic
