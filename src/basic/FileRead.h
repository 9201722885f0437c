#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace Basic {

// Reads that bypass the C library's streams: no buffer copy, no seek, no process-wide
// stream lock. Their system calls live in FileRead.cpp and in basic/windows/FileRead.cpp.

/// Reads count bytes at the absolute offset of file's descriptor into buffer, without moving
/// or using the stream's position, so several threads may read one file at once. False when
/// fewer bytes could be read (errno tells why, 0 at the end of the file).
bool ReadFileAt(std::FILE* file, int64_t offset, void* buffer, size_t count);

/// How CWholeFileReader::Read ended.
enum class EWholeRead {
    Read,       ///< Data() and Size() hold the whole file
    Failed,     ///< it could not be opened or read; Error() holds the errno value
    NotRegular, ///< the path names no regular file (a directory, a FIFO, a device)
};

/// Reads whole files, one after another, into a buffer kept from file to file: an open, one
/// status query, reads until the end of the file (one for its size and one that finds the
/// end, so a file that grew meanwhile is read whole, and one that shrank ends early), and a
/// close. One reader per thread.
class CWholeFileReader {
public:
    EWholeRead Read(const char* path);
    const uint8_t* Data() const { return buffer_.data(); }
    size_t Size() const { return size_; }
    int Error() const { return error_; }
    /// Bytes the buffer holds room for (it only grows).
    size_t Capacity() const { return buffer_.size(); }

private:
    std::vector<uint8_t> buffer_;
    size_t size_ = 0;
    int error_ = 0;
};

} // namespace Basic
