#include "basic/FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    if (opened_ >= 0) {
        close(static_cast<int>(opened_));
        opened_ = -1;
    }
    openedSize_ = -1;
    openedPath_.clear();
}

EWholeRead CWholeFileReader::Open(const char* path) {
    CloseOpened();
    error_ = 0;
    openedSize_ = -1;
    // Not waiting: a FIFO would block an ordinary open until a writer came.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        error_ = errno;
        return EWholeRead::Failed;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        error_ = errno;
        close(descriptor);
        return EWholeRead::Failed;
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        return EWholeRead::NotRegular;
    }
    opened_ = descriptor;
    openedSize_ = static_cast<int64_t>(status.st_size);
    openedPath_ = path;
    return EWholeRead::Read;
}

EWholeRead CWholeFileReader::Read(const char* path) {
    size_ = 0;
    if (opened_ < 0 || openedPath_ != path) {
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
    const auto descriptor = static_cast<int>(opened_);
    // One byte of room beyond the size, so that the read which finds the end has room.
    const auto expected = static_cast<size_t>(openedSize_);
    if (buffer_.size() < expected + 1) {
        buffer_.resize(expected + 1);
    }
    size_t size = 0;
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
            return EWholeRead::Failed;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<size_t>(got);
    }
    size_ = size;
    return EWholeRead::Read;
}

} // namespace Basic
