/*
 * Reads a whole file into a buffer that is kept between reads and grows when needed, with size_
 * telling how much of it is valid. Open can be called ahead of Read: a Read of the same path then
 * uses the file already open, and any other path closes it and opens the new one. The reader owns
 * the open file, with -1 in opened_ meaning none.
 */
#include "basic/FileRead.h"

#include <utility>

// The portable part of the whole-file reader; its system calls are ReadSystem's.

namespace Basic {

CWholeFileReader::~CWholeFileReader() {
    CloseOpened();
}

// The source is left with -1, so only one of the two readers closes the file.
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
        ReadSystem::CloseFile(opened_);
        opened_ = -1;
    }
    openedSize_ = -1;
    openedPath_.clear();
}

EWholeRead CWholeFileReader::Open(const char* path) {
    CloseOpened();
    error_ = 0;
    intptr_t file = -1;
    int64_t size = -1;
    const EWholeRead opened = ReadSystem::OpenForReading(path, file, size, error_);
    if (opened != EWholeRead::Read) {
        return opened;
    }
    opened_ = file;
    openedSize_ = size;
    openedPath_ = path;
    return EWholeRead::Read;
}

// size_ is zeroed first and set again only by a complete read, so a failure leaves it 0. The file
// is closed either way, and the next Read opens it afresh.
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
    // One byte of room beyond the size, so that the read which finds the end has room.
    const auto expected = static_cast<size_t>(openedSize_);
    // For a 10-byte file the buffer gets 11 bytes: one read can take 10, and the next still has
    // room to return 0 and end the loop without growing.
    if (buffer_.size() < expected + 1) {
        buffer_.resize(expected + 1);
    }
    size_t size = 0;
    for (;;) {
        // A read into no room would return 0 bytes and pass for the end of the file, so a full
        // buffer is doubled first, such as from 11 to 22.
        if (size == buffer_.size()) {
            buffer_.resize(buffer_.size() * 2); // the file grew while it was read
        }
        size_t got = 0;
        if (!ReadSystem::ReadSome(opened_, static_cast<int64_t>(size), buffer_.data() + size,
                                  buffer_.size() - size, got, error_)) {
            return EWholeRead::Failed;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    size_ = size;
    return EWholeRead::Read;
}

} // namespace Basic
