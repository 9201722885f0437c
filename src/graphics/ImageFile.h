#pragma once

#include "basic/CCharString.h"
#include "basic/CFileStream.h"

#include <cerrno>
#include <system_error>

namespace Graphics {

/// Opens the image file at path and hands read the stream at the file's first byte; false,
/// with "cannot open the file: <system reason>", when it cannot be opened. Image data is
/// binary: a leading FF FE (the stream's byte-order mark) belongs to the image.
template <typename FRead>
bool ReadImageFile(const char* path, Basic::CCharString* reason, FRead read) {
    Basic::CFileStream stream(path, "rb");
    if (!stream.IsOpen()) {
        if (reason) {
            *reason = "cannot open the file: " + std::generic_category().message(errno);
        }
        return false;
    }
    if (stream.HasBom()) {
        stream.Seek(0);
    }
    const bool ok = read(stream);
    stream.Close();
    return ok;
}

} // namespace Graphics
