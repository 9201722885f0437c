#pragma once

#include "basic/CFileStream.h"

#include <cstdint>

namespace GfxBrin {

/// Bytes left between the stream's position and its end; counts read from a record are
/// checked against it before anything is allocated.
inline int64_t RemainingBytes(const Basic::CFileStream& stream) {
    const int64_t left = stream.GetSize() - stream.Tell();
    return left > 0 ? left : 0;
}

/// Reads one 32-bit little-endian word; false when the stream ends first.
inline bool ReadWord(Basic::CFileStream& stream, int32_t& value) {
    unsigned char b[4];
    if (!stream.Read(b, 4)) {
        return false;
    }
    value =
        static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

/// Reads a count word that must be at least 0 and whose items of itemSize bytes (plus
/// trailing bytes that must follow them) fit in the rest of the stream.
inline bool ReadCount(Basic::CFileStream& stream, int64_t itemSize, int64_t trailing,
                      int32_t& count) {
    if (!ReadWord(stream, count) || count < 0) {
        return false;
    }
    return static_cast<int64_t>(count) * itemSize + trailing <= RemainingBytes(stream);
}

inline void PutWord(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t GetWord(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

} // namespace GfxBrin
