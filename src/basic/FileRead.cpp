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
        out += got;
        offset += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

EWholeRead CWholeFileReader::Read(const char* path) {
    size_t size = 0;
    error_ = 0;
    size_ = 0;
    // Not waiting: a FIFO would block an ordinary open until a writer came.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        error_ = errno;
        return EWholeRead::Failed;
    }
    struct stat status {};
    EWholeRead result = EWholeRead::Read;
    if (fstat(descriptor, &status) != 0) {
        error_ = errno;
        result = EWholeRead::Failed;
    } else if (!S_ISREG(status.st_mode)) {
        result = EWholeRead::NotRegular;
    } else {
        // One byte of room beyond the size, so that the read which finds the end has room.
        const size_t expected = static_cast<size_t>(status.st_size);
        if (buffer_.size() < expected + 1) {
            buffer_.resize(expected + 1);
        }
        for (;;) {
            if (size == buffer_.size()) {
                buffer_.resize(buffer_.size() * 2); // the file grew while it was read
            }
            const ssize_t got = read(descriptor, buffer_.data() + size, buffer_.size() - size);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                error_ = errno;
                result = EWholeRead::Failed;
                break;
            }
            if (got == 0) {
                break;
            }
            size += static_cast<size_t>(got);
        }
    }
    close(descriptor);
    size_ = result == EWholeRead::Read ? size : 0;
    return result;
}

} // namespace Basic
