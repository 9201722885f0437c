/*
 * Reads files by descriptor with pread, which takes the offset as an argument and leaves the file
 * position alone. ReadFileAt loops until the whole count has arrived, while ReadSome returns after
 * one successful pread and leaves the looping to its caller. An interrupted call is repeated in
 * both.
 */
#include "basic/FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Basic {

bool ReadFileAt(std::FILE* file, int64_t offset, void* buffer, size_t count) {
    const int descriptor = fileno(file);
    auto* out = static_cast<uint8_t*>(buffer);
    errno = 0;
    while (count > 0) {
        const ssize_t got = pread(descriptor, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        // pread may deliver less than asked: with 60 of 100 bytes read, the next turn asks for 40
        // at offset + 60.
        out += got;
        offset += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

namespace ReadSystem {

EWholeRead OpenForReading(const char* path, intptr_t& file, int64_t& size, int& error) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; O_NOCTTY keeps a terminal
    // named by path from becoming the controlling one.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        error = errno;
        return EWholeRead::Failed;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        // Saved before close, which may overwrite errno.
        error = errno;
        close(descriptor);
        return EWholeRead::Failed;
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        return EWholeRead::NotRegular;
    }
    // The caller owns the descriptor from here on and ends it with CloseFile; the other returns
    // leave file and size unset.
    file = descriptor;
    size = static_cast<int64_t>(status.st_size);
    return EWholeRead::Read;
}

bool ReadSome(intptr_t file, int64_t offset, uint8_t* out, size_t count, size_t& got, int& error) {
    for (;;) {
        const ssize_t read = pread(static_cast<int>(file), out, count, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            error = errno;
            return false;
        }
        got = static_cast<size_t>(read);
        return true;
    }
}

void CloseFile(intptr_t file) {
    close(static_cast<int>(file));
}

} // namespace ReadSystem

} // namespace Basic
