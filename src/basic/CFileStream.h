#pragma once

#include <cstdint>
#include <cstdio>

namespace Basic {

/// The one file stream of the system, on the C library's buffered files.
/// A plain record: it may be copied, and it does not close itself; whoever opened it
/// calls Close exactly once. Opening skips a leading FF FE byte-order mark, in every mode.
/// Positions (Tell, Seek, GetSize, IsEof) count from where the stream began: the file's
/// first byte, or the position an adopted file had when it was adopted.
/// Integers are 32-bit little-endian.
class CFileStream {
public:
    CFileStream() = default;
    /// Opens path in mode ("rb" or "wb"); IsOpen tells whether it worked.
    CFileStream(const char* path, const char* mode);
    /// Adopts an already open C file (for example one made by fmemopen) at its current
    /// position, which becomes position 0 (so the stream can be a part of a larger file);
    /// the byte-order mark rule applies there as for a file opened by path.
    explicit CFileStream(std::FILE* handle);
    /// Reads size bytes at data (which must outlive the stream) as if they were a file, with
    /// no byte-order mark skipped and no system call; writing fails.
    CFileStream(const uint8_t* data, size_t size);

    /// Closes the file; false when the C library could not write out what it still held.
    bool Close();
    bool IsOpen() const { return handle_ != nullptr || inMemory_; }
    std::FILE* GetHandle() const { return handle_; }
    bool HasBom() const { return hasBom_; }

    /// True when exactly count bytes were read.
    bool Read(void* buffer, size_t count);
    bool Read(void* buffer, size_t elementSize, size_t elementCount);
    /// The next 4 bytes as a little-endian integer; 0 when they cannot be read.
    int32_t ReadInt();
    /// Reads one word ended by TAB, LF, CR, space, a 0xFF byte or the end of the file; the
    /// delimiter is consumed. At most maxLength - 1 bytes are stored and the word is always
    /// terminated; the rest of a longer word is left for the next call.
    void ReadWord(char* buffer, int maxLength);

    bool Write(const void* buffer, size_t count);
    bool Write(const void* buffer, size_t elementSize, size_t elementCount);
    /// Number of items written: 1 on success.
    int WriteInt(int32_t value);
    int WriteByte(uint8_t value);
    /// Flushes the C library's buffer; false when the data could not be handed to the system.
    bool Flush();
    /// Flushes and asks the system to put the file's data on disk (fsync).
    bool Sync();

    /// Fault injection for tests: while a hook is set, every Write, WriteInt, WriteByte, Flush,
    /// Sync and Close asks it first, and fails without doing anything when it answers true
    /// (as on a full disk). CSafeFileWriter asks it before each
    /// step of its commit as well.
    using FFaultHook = bool (*)();
    static void SetFaultHook(FFaultHook hook);
    /// True when a hook is set and answers true.
    static bool IsFaultInjected();

    /// The length from the start position to the end of the file, taken when it was opened.
    int64_t GetSize() const { return end_ - start_; }
    int64_t Tell() const;
    /// Moves to position, counted from the start position.
    bool Seek(int64_t position);
    bool Skip(int64_t distance);
    bool IsEof() const;

private:
    void Measure();

    std::FILE* handle_ = nullptr;
    /// Offsets in the C file of the stream's position 0 and of the file's end.
    int64_t start_ = 0;
    int64_t end_ = 0;
    bool hasBom_ = false;
    /// A stream over bytes in memory: the C file stays null.
    bool inMemory_ = false;
    const uint8_t* memory_ = nullptr;
    int64_t memoryPosition_ = 0;
};

} // namespace Basic
