#pragma once

#include "basic/CCharString.h"
#include "basic/CFileStream.h"
#include "basic/FileRead.h"

#include <cstddef>
#include <cstdint>

namespace Graphics {

/// The bytes of one image file, read whole; false, with reason ("cannot open the file:
/// <system reason>" or "not a regular file"), when it cannot be. The file is read into a
/// buffer that the calling thread keeps for its next file (an open, one status query, the
/// reads to its end and a close: no stream, no seek), unless a CHeldImageFile of the same
/// path is alive on this thread, whose bytes are given then.
bool ImageFileBytes(const char* path, Basic::CCharString* reason, const uint8_t*& data,
                    size_t& size);

class CHeldImageFile;
/// The innermost CHeldImageFile of path alive on this thread, or null.
const CHeldImageFile* HeldImageFile(const char* path);
/// True while a CHeldImageFile of path is alive on this thread.
bool IsHeldImageFile(const char* path);

/// Opens the image file at path and takes its size, for the next read of that path on this
/// thread to go on from the open file; -1 when it cannot be opened or is no regular file
/// (the read then tells why).
int64_t OpenImageFile(const char* path);

/// Reads the image file at path once for everything that reads it on this thread while this
/// object lives (a header probe, then the reader): they all get these bytes.
class CHeldImageFile {
public:
    explicit CHeldImageFile(const char* path);
    ~CHeldImageFile();
    CHeldImageFile(const CHeldImageFile&) = delete;
    CHeldImageFile& operator=(const CHeldImageFile&) = delete;

    bool IsRead() const { return read_; }
    /// Why it could not be read, as ImageFileBytes words it.
    const Basic::CCharString& Reason() const { return reason_; }

private:
    friend bool ImageFileBytes(const char*, Basic::CCharString*, const uint8_t*&, size_t&);
    friend const CHeldImageFile* HeldImageFile(const char*);
    Basic::CCharString path_;
    bool read_ = false;
    Basic::CCharString reason_;
    /// The thread's buffer while this file holds it, handed back at the end.
    Basic::CWholeFileReader reader_;
    CHeldImageFile* outer_ = nullptr;
};

/// Hands read a stream over the bytes of the image file at path, from its first byte (image
/// data is binary: a leading FF FE belongs to the image); false with ImageFileBytes' reason
/// when the file cannot be read.
template <typename FRead>
bool ReadImageFile(const char* path, Basic::CCharString* reason, FRead read) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!ImageFileBytes(path, reason, data, size)) {
        return false;
    }
    Basic::CFileStream stream(data, size);
    const bool ok = read(stream);
    stream.Close();
    return ok;
}

} // namespace Graphics
