/*
 * Converts text, error codes and directory listings between the Windows API and the UTF-8 and
 * errno forms the rest of the file layer uses. The listing builds on the other conversions: its
 * path goes out as UTF-16, each name comes back as UTF-8, and failures are reported as errno
 * values. No state is kept between calls.
 */
#include "basic/windows/WindowsFiles.h"

#include <cerrno>
#include <windows.h>

namespace Basic {

std::wstring Wide(const char* text) {
    // A length of -1 means null-terminated, so the count includes the terminator: "ab" gives 3,
    // and the resize below cuts it to 2.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

// Several codes share one errno value, so a caller that must tell a sharing violation from a
// denied access has to look at the Windows code itself.
int ErrnoOf(unsigned long windowsError) {
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

bool ReadWindowsDirectory(const char* directory, const std::function<void(const char*, bool)>& add,
                          const std::function<void(int)>& fail) {
    const std::wstring pattern = Wide(directory) + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        fail(ErrnoOf(GetLastError()));
        return false;
    }
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) {
            // In a do-while loop, continue still evaluates the condition, so the search moves on
            // to the next entry.
            continue;
        }
        // A junction or symbolic link to a directory is not followed, as on Linux.
        const DWORD attributes = found.dwFileAttributes;
        add(Utf8(name).c_str(), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                    (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
    } while (FindNextFileW(search, &found));
    // Taken before FindClose, which may overwrite the last error; ERROR_NO_MORE_FILES is the
    // normal end of a listing.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        fail(ErrnoOf(error));
    }
    return true;
}

} // namespace Basic
