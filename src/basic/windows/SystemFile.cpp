#include "basic/SystemFile.h"

#include "basic/CFileStream.h"
#include "basic/windows/WindowsFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace Basic {

namespace {

/// A stream on handle, opened for reading and writing, that owns the handle from now on;
/// null, with the handle closed and errno kept, when there is none.
std::FILE* ReadWriteStreamOf(HANDLE handle, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, mode) : nullptr;
    if (!file) {
        const int error = errno;
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(handle);
        }
        errno = error;
    }
    return file;
}

/// A lock file's HANDLE from the int CFileLock keeps it in.
HANDLE HandleOf(int handle) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

} // namespace

std::filesystem::path FsPath(const std::string& path) {
    return std::filesystem::path(Wide(path.c_str()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    return Utf8(path.generic_wstring().c_str());
}

std::FILE* OpenFile(const char* path, const char* mode) {
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool RenameOver(const char* from, const char* to) {
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        errno = ErrnoOf(GetLastError());
        return false;
    }
    return true;
}

bool RemoveFile(const char* path) {
    return DeleteFileW(Wide(path).c_str()) != 0;
}

std::FILE* OpenMemoryFile(char** /*data*/, size_t* /*size*/) {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"ztb", 0, name) == 0) {
        return nullptr;
    }
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return nullptr;
    }
    return ReadWriteStreamOf(handle, "w+b");
}

bool ReadMemoryFile(std::FILE* file, char** data, size_t* size) {
    if (std::fflush(file) != 0) {
        return false;
    }
    const int64_t end = _ftelli64(file);
    if (end < 0 || _fseeki64(file, 0, SEEK_SET) != 0) {
        return false;
    }
    *size = static_cast<size_t>(end);
    *data = static_cast<char*>(std::malloc(*size + 1));
    return *data != nullptr && std::fread(*data, 1, *size, file) == *size &&
           _fseeki64(file, end, SEEK_SET) == 0;
}

EPathKind KindOfPath(const char* path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = ErrnoOf(GetLastError());
        return EPathKind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EPathKind::Directory;
    }
    // Device names (NUL, CON, COM1) answer as files too; only a disk file is regular.
    HANDLE file =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return EPathKind::Regular; // it exists; the open that follows tells what is wrong
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_DISK ? EPathKind::Regular : EPathKind::Other;
}

std::FILE* OpenRegularFile(const char* path, bool& notRegular) {
    notRegular = false;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        notRegular = true;
        return nullptr;
    }
    // Shared for writing and removal, as a file opened on Linux is: a reader never keeps
    // anyone else from replacing the file.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        notRegular = true;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd);
    }
    return file;
}

EReplaceable ReplaceableState(const char* path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return EReplaceable::Absent;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || KindOfPath(path) == EPathKind::Other) {
        return EReplaceable::NotRegular;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return EReplaceable::ReadOnly;
    }
    return EReplaceable::Yes;
}

ECreateHeld CreateHeldFile(const char* path, std::FILE*& file, int& /*hold*/) {
    // Shared for reading only: while this handle is open, nobody can remove the file.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS) {
            return ECreateHeld::NameTaken;
        }
        errno = ErrnoOf(error);
        return ECreateHeld::Failed;
    }
    file = ReadWriteStreamOf(handle, "wb");
    if (!file) {
        const int error = errno;
        DeleteFileW(Wide(path).c_str());
        errno = error;
        return ECreateHeld::Failed;
    }
    return ECreateHeld::Created;
}

void ReleaseHold(int& hold) {
    hold = -1;
}

void CopyPermissions(std::FILE* /*file*/, const char* /*from*/) {}

void ForEachFileName(const std::string& prefix, const std::function<void(const char*)>& visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide((prefix + "*").c_str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            visit(Utf8(found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void RemoveUnheldFile(const char* path) {
    // A writer's handle does not share removal, so its file stays.
    DeleteFileW(Wide(path).c_str());
}

std::optional<SFileStamp> StampBeforeClose(std::FILE* /*file*/) {
    return std::nullopt;
}

bool RenameOverDurably(const char* from, const char* to, const char*& why) {
    if (CFileStream::IsFaultInjected()) {
        errno = EIO;
        return false;
    }
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        errno = ErrnoOf(error);
        // Windows cannot replace a file another program has open (unless it allowed that).
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
            error == ERROR_LOCK_VIOLATION) {
            why = "another program has the file open, or it is read-only; the old file is kept";
        }
        return false;
    }
    return true;
}

bool SyncDirectory(const char* /*directory*/) {
    // MOVEFILE_WRITE_THROUGH returned only once the rename was on disk.
    return true;
}

// The handle of a lock file allows others to open and remove the file, so a released lock
// file can go while others wait on it.
int OpenLockFile(const char* path, ELockOpen& failure, int& error) {
    HANDLE file =
        CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = ErrnoOf(code);
        // A lock file being removed cannot be opened until its last handle closes.
        failure =
            code == ERROR_ACCESS_DENIED ? ELockOpen::Vanishing
            : code == ERROR_PATH_NOT_FOUND || code == ERROR_WRITE_PROTECT || code == ERROR_DIRECTORY
                ? ELockOpen::NoSaveEither
                : ELockOpen::Failed;
        return -1;
    }
    return static_cast<int>(reinterpret_cast<intptr_t>(file));
}

ELockTry TryLockFile(int handle, int& error) {
    OVERLAPPED whole{};
    if (LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole)) {
        return ELockTry::Locked;
    }
    const DWORD code = GetLastError();
    error = ErrnoOf(code);
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? ELockTry::Held
                                                                    : ELockTry::Failed;
}

bool IsStillAtPath(int handle, const char* /*path*/) {
    // A removed lock file is marked for removal until its last handle closes.
    FILE_STANDARD_INFO info{};
    return !GetFileInformationByHandleEx(HandleOf(handle), FileStandardInfo, &info, sizeof info) ||
           !info.DeletePending;
}

SLockFileState ExamineLockFile(int handle) {
    SLockFileState state;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(HandleOf(handle), &info)) {
        state.error = ErrnoOf(GetLastError());
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        state.kind = ELockFileKind::Link;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        state.kind = ELockFileKind::NotRegular;
    } else {
        state.kind = ELockFileKind::Regular;
        state.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    return state;
}

void CloseLockFile(int handle) {
    CloseHandle(HandleOf(handle));
}

void RemoveLockFile(int handle, const char* /*path*/) {
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(HandleOf(handle), FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(HandleOf(handle));
}

} // namespace Basic
