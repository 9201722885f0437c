/*
 * Reads files at explicit offsets, starting either from an open stdio stream or from a path opened
 * here as a raw handle. Both routes end in one loop that repeats ReadFile until the request is
 * filled, the file ends or an error comes. The raw route runs from OpenForReading through ReadSome
 * calls to CloseFile, with the handle carried as an intptr_t that the caller must close.
 */
#include "basic/FileRead.h"

#include "basic/windows/WindowsFiles.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <windows.h>

namespace Basic {

namespace {

/// Reads at offset until count bytes came or the file ended; got counts what came.
bool ReadHandleAt(HANDLE handle, int64_t offset, uint8_t* out, size_t count, size_t& got,
                  int& error) {
    got = 0;
    error = 0;
    while (got < count) {
        OVERLAPPED at{};
        // The 64-bit position is split over two 32-bit fields: 0x100000005 gives Offset 5 and
        // OffsetHigh 1.
        const auto position = static_cast<uint64_t>(offset) + got;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB and a larger request
        // goes round the loop again.
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(handle, out + got, ask, &read, &at)) {
            const DWORD code = GetLastError();
            // With an OVERLAPPED offset, a read starting at the end fails with this code; that is
            // a normal end, so got keeps what came before.
            if (code == ERROR_HANDLE_EOF) {
                return true;
            }
            error = ErrnoOf(code);
            return false;
        }
        if (read == 0) {
            return true;
        }
        got += read;
    }
    return true;
}

} // namespace

bool ReadFileAt(std::FILE* file, int64_t offset, void* buffer, size_t count) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    size_t got = 0;
    int error = 0;
    const bool read =
        ReadHandleAt(handle, offset, static_cast<uint8_t*>(buffer), count, got, error);
    // A file that ends early returns false with errno 0, which tells it apart from a failed read.
    errno = error;
    return read && got == count;
}

namespace ReadSystem {

EWholeRead OpenForReading(const char* path, intptr_t& file, int64_t& size, int& error) {
    // Asked before opening, because CreateFileW without FILE_FLAG_BACKUP_SEMANTICS refuses a
    // directory and the result would be Failed instead of NotRegular.
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EWholeRead::NotRegular;
    }
    // Shared for writing and removal, as a file opened on Linux is.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ErrnoOf(GetLastError());
        return EWholeRead::Failed;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return EWholeRead::NotRegular;
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle, &length)) {
        error = ErrnoOf(GetLastError());
        CloseHandle(handle);
        return EWholeRead::Failed;
    }
    file = reinterpret_cast<intptr_t>(handle);
    size = static_cast<int64_t>(length.QuadPart);
    return EWholeRead::Read;
}

bool ReadSome(intptr_t file, int64_t offset, uint8_t* out, size_t count, size_t& got, int& error) {
    return ReadHandleAt(reinterpret_cast<HANDLE>(file), offset, out, count, got, error);
}

void CloseFile(intptr_t file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

} // namespace ReadSystem

} // namespace Basic
