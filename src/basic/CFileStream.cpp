/*
 * Serves one set of stream calls from either a C library file or a block of memory, with inMemory_
 * choosing the branch. Opening a C file runs Measure, which fixes start_ and end_ and probes for
 * the byte-order mark; Tell and Seek then convert between stream positions and file offsets
 * through start_. A memory stream has its own position and refuses every write. The fault hook is
 * shared by all streams and is asked afresh at each step that can fail.
 */
#include "basic/CFileStream.h"

#include "basic/SystemFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace Basic {

namespace {
std::atomic<CFileStream::FFaultHook> faultHook{nullptr};
} // namespace

void CFileStream::SetFaultHook(FFaultHook hook) {
    faultHook.store(hook);
}

// Each call runs the hook again, so a hook that counts its calls can let some steps pass and fail
// a later one.
bool CFileStream::IsFaultInjected() {
    const FFaultHook hook = faultHook.load(std::memory_order_relaxed);
    return hook != nullptr && hook();
}

CFileStream::CFileStream(const char* path, const char* mode) : handle_(OpenFile(path, mode)) {
    Measure();
}

CFileStream::CFileStream(std::FILE* handle) : handle_(handle) {
    Measure();
}

CFileStream::CFileStream(const uint8_t* data, size_t size)
    : end_(static_cast<int64_t>(size)), inMemory_(true), memory_(data) {}

void CFileStream::Measure() {
    if (!handle_) {
        return;
    }
    start_ = ftello(handle_);
    // A regular file tells its length; a seek to the end and back would read its last block
    // and then the first one again.
    struct stat status {};
    if (fstat(fileno(handle_), &status) == 0 && S_ISREG(status.st_mode)) {
        end_ = status.st_size;
    } else {
        // Some C files have no descriptor for fstat, such as one from fmemopen, so their end is
        // found by seeking there and back.
        fseeko(handle_, 0, SEEK_END);
        end_ = ftello(handle_);
        fseeko(handle_, start_, SEEK_SET);
    }
    unsigned char mark[2] = {0, 0};
    const size_t got = std::fread(mark, 1, 2, handle_);
    // A mark stays consumed while start_ still lies before it: right after opening such a file
    // Tell gives 2, and GetSize counts the two bytes.
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        hasBom_ = true;
    } else if (got != 2 || std::ungetc(mark[1], handle_) == EOF ||
               std::ungetc(mark[0], handle_) == EOF) {
        // Pushing the two bytes back stays inside the buffer they came from; where the C
        // library refuses, a seek takes the stream back.
        fseeko(handle_, start_, SEEK_SET);
    }
    // The probe sets the end flag on a file shorter than two bytes and can set the error flag on a
    // stream open only for writing. Flush tests ferror, so a leftover flag would make it fail.
    std::clearerr(handle_);
}

bool CFileStream::Close() {
    if (inMemory_) {
        inMemory_ = false;
        memory_ = nullptr;
        return true;
    }
    if (!handle_) {
        return true;
    }
    // An injected fault changes only the result: the file is still closed and handle_ cleared, so
    // a second Close on this object returns true.
    const bool failed = IsFaultInjected();
    const bool closed = std::fclose(handle_) == 0;
    handle_ = nullptr;
    return closed && !failed;
}

bool CFileStream::Read(void* buffer, size_t count) {
    if (inMemory_) {
        // As fread: what there is arrives, and the position moves past it.
        const int64_t left = std::max<int64_t>(0, end_ - memoryPosition_);
        // With 10 bytes in memory and the position at 8, a Read of 4 copies 2, moves to 10 and
        // returns false.
        const size_t got = std::min(count, static_cast<size_t>(left));
        if (got > 0) {
            std::memcpy(buffer, memory_ + memoryPosition_, got);
        }
        memoryPosition_ += static_cast<int64_t>(got);
        return got == count;
    }
    return count == 0 || std::fread(buffer, 1, count, handle_) == count;
}

bool CFileStream::Read(void* buffer, size_t elementSize, size_t elementCount) {
    // Dividing first keeps the product from wrapping round to a small count that would seem to
    // succeed.
    if (elementSize != 0 && elementCount > SIZE_MAX / elementSize) {
        return false;
    }
    return Read(buffer, elementSize * elementCount);
}

int32_t CFileStream::ReadInt() {
    unsigned char b[4];
    if (!Read(b, 4)) {
        return 0;
    }
    // The bytes 01 02 00 00 give 513. They are widened to unsigned before the shift because a high
    // byte of 0x80 or more would not fit a signed int shifted by 24.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 |
                                static_cast<uint32_t>(b[3]) << 24);
}

// With maxLength 4, "hello" followed by a space arrives as "hel" and then "lo". A delimiter met at
// once gives an empty word, and a maxLength of 0 or less leaves buffer untouched.
void CFileStream::ReadWord(char* buffer, int maxLength) {
    if (maxLength <= 0) {
        return;
    }
    int i = 0;
    for (; i < maxLength - 1; ++i) {
        int c = EOF;
        if (!inMemory_) {
            c = std::getc(handle_);
        } else if (memoryPosition_ < end_) {
            c = memory_[memoryPosition_++];
        }
        if (c == EOF || c == 0xFF || c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            break;
        }
        buffer[i] = static_cast<char>(c);
    }
    buffer[i] = 0;
}

bool CFileStream::Write(const void* buffer, size_t count) {
    if (inMemory_ || IsFaultInjected()) {
        return false;
    }
    return count == 0 || std::fwrite(buffer, 1, count, handle_) == count;
}

bool CFileStream::Write(const void* buffer, size_t elementSize, size_t elementCount) {
    if (elementSize != 0 && elementCount > SIZE_MAX / elementSize) {
        return false;
    }
    return Write(buffer, elementSize * elementCount);
}

// Shifting the value out byte by byte fixes the order whatever the machine's own: 513 is written
// as 01 02 00 00.
int CFileStream::WriteInt(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    return Write(b, 4) ? 1 : 0;
}

int CFileStream::WriteByte(uint8_t value) {
    if (inMemory_ || IsFaultInjected()) {
        return 0;
    }
    return std::fputc(value, handle_) == EOF ? 0 : 1;
}

bool CFileStream::Flush() {
    if (inMemory_ || IsFaultInjected()) {
        return false;
    }
    // The error flag stays set after a failed write, so a Flush reports an earlier loss even when
    // nothing is left in the buffer.
    return std::fflush(handle_) == 0 && !std::ferror(handle_);
}

// The hook is asked twice, in Flush and again before the system call, so a test can fail either
// step by itself.
bool CFileStream::Sync() {
#ifdef _WIN32
    return Flush() && !IsFaultInjected() &&
           FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(handle_))));
#else
    return Flush() && !IsFaultInjected() && fsync(fileno(handle_)) == 0;
#endif
}

int64_t CFileStream::Tell() const {
    if (inMemory_) {
        return memoryPosition_;
    }
    return ftello(handle_) - start_;
}

bool CFileStream::Seek(int64_t position) {
    if (inMemory_) {
        // As on a file, a position past the end is taken; reads there find nothing.
        if (position < 0) {
            return false;
        }
        memoryPosition_ = position;
        return true;
    }
    // For a file adopted at offset 100, Seek(5) goes to offset 105.
    return fseeko(handle_, start_ + position, SEEK_SET) == 0;
}

bool CFileStream::Skip(int64_t distance) {
    if (inMemory_) {
        // Comparing with the negated position refuses a move to before the first byte without
        // computing a negative position.
        return distance >= -memoryPosition_ && Seek(memoryPosition_ + distance);
    }
    // The C library drops its buffer on every seek, even on one that does not move.
    return distance == 0 || fseeko(handle_, distance, SEEK_CUR) == 0;
}

bool CFileStream::IsEof() const {
    if (inMemory_) {
        return memoryPosition_ >= end_;
    }
    // Compares positions, so it is true as soon as the last byte has been read, where feof would
    // need a failed read first. Writing does not move end_.
    return ftello(handle_) >= end_;
}

} // namespace Basic
