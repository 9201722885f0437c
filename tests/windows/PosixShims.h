#pragma once

// The few POSIX calls the portable tests make, in their Windows form, for the Windows build
// of the test binary only (force-included there; tests/windows/WindowsTests.cmake).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/types.h>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) {
        return 0;
    }
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}

/// The watchdog of the hang tests: Windows has no SIGALRM, so a hang shows as the time-out
/// of the whole test binary instead.
inline unsigned alarm(unsigned) {
    return 0;
}

inline size_t malloc_usable_size(void* block) {
    return _msize(block);
}

inline int truncate(const char* path, off_t length) {
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length), error);
    return error ? -1 : 0;
}

/// Windows cannot make a FIFO at a path: a directory stands in for it, the other kind of
/// file the readers must refuse ("not a regular file") without trying to read it.
inline int mkfifo(const char* path, int) {
    std::error_code error;
    return std::filesystem::create_directory(path, error) ? 0 : -1;
}

/// fmemopen for reading: a temporary file that holds the bytes and removes itself.
inline std::FILE* fmemopen(void* buffer, size_t size, const char* mode) {
    if (std::strchr(mode, 'r') == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = std::tmpfile();
    if (file && (std::fwrite(buffer, 1, size, file) != size || std::fseek(file, 0, SEEK_SET))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
