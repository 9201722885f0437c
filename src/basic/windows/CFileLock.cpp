#include "basic/CFileLock.h"

#include "basic/FileIdentity.h"
#include "basic/windows/WindowsFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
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

/// Empty when the locked file is one a lock may use: an empty file that is no link, as every
/// lock file of ours is (a killed holder leaves an empty one). Anything else is someone's
/// file that happens to have the name, and Release would remove it.
CCharString NotOurs(HANDLE file, const CCharString& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return CCharString("cannot examine the lock file ") + path + ": " +
               std::strerror(ErrnoOf(GetLastError()));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return path + " is a symbolic link; remove it (a lock file is never followed through " +
               "a link)";
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return path + " is not a regular file, so it is no lock file; remove it or move it away";
    }
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > 0) {
        return path + " holds " + CCharString(std::to_string(size)) +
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
        HANDLE file =
            CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
                const CCharString foreign = NotOurs(file, lockPath);
                if (foreign.HasText()) {
                    CloseHandle(file);
                    SetReason(reason, foreign);
                    return EResult::Failed;
                }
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
