#include "basic/CSafeFileWriter.h"

#include "basic/SystemFile.h"
#include "basic/TemporaryName.h"
#include "basic/windows/WindowsFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace Basic {

// On Windows the temporary file's own handle does what the flock does on Linux: it is
// opened without sharing removal, so the sweep of an other writer cannot delete it while
// this writer works. The directory needs no sync: MOVEFILE_WRITE_THROUGH returns only once
// the rename is on disk.

namespace {

constexpr int kCreateAttempts = 100;

void SetReason(CCharString* reason, const char* what, const CCharString& path,
               const char* why = nullptr) {
    if (!reason) {
        return;
    }
    *reason = CCharString(what) + " " + path + ": " +
              (why          ? why
               : errno != 0 ? std::strerror(errno)
                            : "input/output error");
}

/// Removes the temporary files of earlier writers of path that died before their rename:
/// those no writer holds open. Best effort, as on Linux.
void SweepStaleTemporaries(const std::string& path) {
    const std::string prefix = DirectoryPrefix(path);
    const std::string base = path.substr(prefix.size());
    const std::wstring pattern = Wide((path + ".*.tmp").c_str());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = Utf8(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTemporaryOf(name, base)) {
            DeleteFileW(Wide((prefix + name).c_str()).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

void CSafeFileWriter::RemoveStaleTemporaries(const char* path) {
    SweepStaleTemporaries(path);
}

CSafeFileWriter::~CSafeFileWriter() {
    Abandon();
}

bool CSafeFileWriter::CheckReplaceable(const char* path, CCharString* reason) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true; // nothing there yet (or nothing to learn): creating the file decides
    }
    CCharString why;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || KindOfPath(path) == EPathKind::Other) {
        why = "it is not a regular file";
    } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        why = "it is read-only (no write permission)";
    } else {
        return true;
    }
    if (reason) {
        *reason = CCharString(path) + " is not replaced: " + why;
    }
    return false;
}

bool CSafeFileWriter::Open(const char* path, CCharString* reason) {
    Abandon();
    path_ = ResolveLinks(path ? path : "");
    committed_ = {};
    if (!CheckReplaceable(path_.GetText(), reason)) {
        return false;
    }
    SweepStaleTemporaries(path_.Str());

    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < kCreateAttempts; ++attempt) {
        tempPath_ = TemporaryNameOf(path_.Str());
        // Created exclusively: never writes into a file someone put there.
        handle = CreateFileW(Wide(tempPath_.GetText()).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            errno = ErrnoOf(GetLastError());
            SetReason(reason, "cannot create", tempPath_);
            return false;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EEXIST;
        SetReason(reason, "cannot create a temporary file beside", path_);
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!file) {
        SetReason(reason, "cannot create", tempPath_);
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(handle);
        }
        DeleteFileW(Wide(tempPath_.GetText()).c_str());
        return false;
    }
    stream_ = CFileStream(file);
    active_ = true;
    return true;
}

bool CSafeFileWriter::Commit(CCharString* reason) {
    if (!active_) {
        errno = EBADF;
        SetReason(reason, "nothing to write to", path_);
        return false;
    }
    errno = 0;
    if (!stream_.Sync()) {
        SetReason(reason, "cannot write", tempPath_);
        Abandon();
        return false;
    }
    errno = 0;
    if (!stream_.Close()) {
        SetReason(reason, "cannot write", tempPath_);
        Abandon();
        return false;
    }
    if (CFileStream::IsFaultInjected()) {
        errno = EIO;
        SetReason(reason, "cannot replace", path_);
        Abandon();
        return false;
    }
    if (!MoveFileExW(Wide(tempPath_.GetText()).c_str(), Wide(path_.GetText()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        errno = ErrnoOf(error);
        // Windows cannot replace a file another program has open (unless it allowed that).
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_LOCK_VIOLATION;
        SetReason(reason, "cannot replace", path_,
                  held ? "another program has the file open, or it is read-only; the old "
                         "file is kept"
                       : nullptr);
        Abandon();
        return false;
    }
    active_ = false;
    // Taken from the name, not the closed handle: closing may still set the write time.
    committed_ = StampOfPath(path_.GetText());
    return true;
}

void CSafeFileWriter::Abandon() {
    if (!active_) {
        return;
    }
    stream_.Close();
    DeleteFileW(Wide(tempPath_.GetText()).c_str());
    active_ = false;
}

} // namespace Basic
