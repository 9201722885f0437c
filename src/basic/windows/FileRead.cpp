#include "basic/FileRead.h"

#include "basic/windows/WindowsFiles.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <utility>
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
        const auto position = static_cast<uint64_t>(offset) + got;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(handle, out + got, ask, &read, &at)) {
            const DWORD code = GetLastError();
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
    errno = error;
    return read && got == count;
}

CWholeFileReader::~CWholeFileReader() {
    CloseOpened();
}

CWholeFileReader::CWholeFileReader(CWholeFileReader&& other) noexcept
    : buffer_(std::move(other.buffer_)), size_(other.size_), error_(other.error_),
      opened_(std::exchange(other.opened_, -1)), openedSize_(other.openedSize_),
      openedPath_(std::move(other.openedPath_)) {}

CWholeFileReader& CWholeFileReader::operator=(CWholeFileReader&& other) noexcept {
    if (this != &other) {
        CloseOpened();
        buffer_ = std::move(other.buffer_);
        size_ = other.size_;
        error_ = other.error_;
        opened_ = std::exchange(other.opened_, -1);
        openedSize_ = other.openedSize_;
        openedPath_ = std::move(other.openedPath_);
    }
    return *this;
}

void CWholeFileReader::CloseOpened() {
    if (opened_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(opened_));
        opened_ = -1;
    }
    openedSize_ = -1;
    openedPath_.clear();
}

EWholeRead CWholeFileReader::Open(const char* path) {
    CloseOpened();
    error_ = 0;
    openedSize_ = -1;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EWholeRead::NotRegular;
    }
    // Shared for writing and removal, as a file opened on Linux is.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = ErrnoOf(GetLastError());
        return EWholeRead::Failed;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return EWholeRead::NotRegular;
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle, &length)) {
        error_ = ErrnoOf(GetLastError());
        CloseHandle(handle);
        return EWholeRead::Failed;
    }
    opened_ = reinterpret_cast<intptr_t>(handle);
    openedSize_ = static_cast<int64_t>(length.QuadPart);
    openedPath_ = path;
    return EWholeRead::Read;
}

EWholeRead CWholeFileReader::Read(const char* path) {
    size_ = 0;
    if (opened_ == -1 || openedPath_ != path) {
        const EWholeRead opened = Open(path);
        if (opened != EWholeRead::Read) {
            return opened;
        }
    }
    const EWholeRead result = ReadOpened();
    CloseOpened();
    return result;
}

EWholeRead CWholeFileReader::ReadOpened() {
    const auto handle = reinterpret_cast<HANDLE>(opened_);
    const auto expected = static_cast<size_t>(openedSize_);
    if (buffer_.size() < expected + 1) {
        buffer_.resize(expected + 1);
    }
    size_t size = 0;
    for (;;) {
        if (size == buffer_.size()) {
            buffer_.resize(buffer_.size() * 2); // the file grew while it was read
        }
        size_t got = 0;
        if (!ReadHandleAt(handle, static_cast<int64_t>(size), buffer_.data() + size,
                          buffer_.size() - size, got, error_)) {
            return EWholeRead::Failed;
        }
        size += got;
        if (size < buffer_.size()) {
            break; // the end came before the buffer was full
        }
    }
    size_ = size;
    return EWholeRead::Read;
}

} // namespace Basic
