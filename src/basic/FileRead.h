#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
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

/// The system's part of CWholeFileReader (FileRead.cpp, basic/windows/FileRead.cpp): a file
/// is a descriptor or a Windows handle held in an intptr_t, -1 for none.
namespace ReadSystem {
/// Opens path for reading without waiting (a FIFO would block an ordinary open) and takes
/// its size; NotRegular for a directory, a FIFO or a device (then nothing stays open).
EWholeRead OpenForReading(const char* path, intptr_t& file, int64_t& size, int& error);
/// Reads up to count bytes at offset; got is 0 at the end of the file.
bool ReadSome(intptr_t file, int64_t offset, uint8_t* out, size_t count, size_t& got, int& error);
void CloseFile(intptr_t file);
} // namespace ReadSystem

/// Reads whole files, one after another, into a buffer kept from file to file: an open, one
/// status query, reads until the end of the file (one for its size and one that finds the
/// end, so a file that grew meanwhile is read whole, and one that shrank ends early), and a
/// close. The open and the status query may come first on their own (Open), to learn the
/// size before the read. One reader per thread.
class CWholeFileReader {
public:
    CWholeFileReader() = default;
    ~CWholeFileReader();
    CWholeFileReader(CWholeFileReader&& other) noexcept;
    CWholeFileReader& operator=(CWholeFileReader&& other) noexcept;
    CWholeFileReader(const CWholeFileReader&) = delete;
    CWholeFileReader& operator=(const CWholeFileReader&) = delete;

    /// Opens path and takes its status; a Read of the same path next goes on from there.
    /// OpenedSize() then tells the size of the regular file (-1 after a failure).
    EWholeRead Open(const char* path);
    int64_t OpenedSize() const { return openedSize_; }
    /// Reads the file at path whole (after an Open of the same path: from that open file).
    EWholeRead Read(const char* path);
    const uint8_t* Data() const { return buffer_.data(); }
    size_t Size() const { return size_; }
    int Error() const { return error_; }
    /// Bytes the buffer holds room for (it only grows).
    size_t Capacity() const { return buffer_.size(); }

private:
    void CloseOpened();
    EWholeRead ReadOpened();

    std::vector<uint8_t> buffer_;
    size_t size_ = 0;
    int error_ = 0;
    intptr_t opened_ = -1; ///< the file Open left open (a descriptor, or a Windows handle)
    int64_t openedSize_ = -1;
    std::string openedPath_;
};

} // namespace Basic
