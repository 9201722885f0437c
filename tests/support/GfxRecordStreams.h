#pragma once

#include "basic/CFileStream.h"

#include <cstdio>
#include <vector>

namespace ZentabTest {

/// Writes through a CFileStream into memory and hands back the bytes.
template <typename FWrite> std::vector<unsigned char> WriteToBytes(FWrite write) {
    std::FILE* file = std::tmpfile();
    Basic::CFileStream stream(file);
    write(stream);
    stream.Flush();
    std::vector<unsigned char> bytes(static_cast<size_t>(stream.Tell()));
    std::rewind(file);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        bytes.clear();
    }
    stream.Close();
    return bytes;
}

/// A read stream over a copy of bytes, at position 0; close it with Close.
inline Basic::CFileStream ReadStream(const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::tmpfile();
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::rewind(file);
    Basic::CFileStream stream(file);
    stream.Seek(0); // records are binary: no byte-order mark is skipped
    return stream;
}

} // namespace ZentabTest
