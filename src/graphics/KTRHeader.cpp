/*
 * Reads two header layouts made of little-endian words and derives sizes from them. The first
 * holds its pixel and cell sizes directly in 8 words; the second holds a cell rectangle and an
 * origin in 10, and computes its sizes from the edges on each call. Read accepts any values, so
 * sizes can be negative and their range is for the caller to check.
 */
#include "graphics/KTRHeader.h"

#include "basic/CFileStream.h"

namespace Graphics {

namespace {

// 32-bit arithmetic that wraps instead of overflowing: the header's words are untrusted.
int32_t Sub32(int32_t a, int32_t b) {
    // Unsigned subtraction wraps by definition: -2147483648 minus 1 gives 2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t Mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

/// Reads count little-endian words; false when the stream ends first.
bool ReadWords(Basic::CFileStream& stream, int32_t* words, int count) {
    uint8_t bytes[4 * 10];
    // The count test keeps the read inside the 40-byte buffer, so a longer header needs a larger
    // one.
    if (count > 10 || !stream.Read(bytes, static_cast<size_t>(4 * count))) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* b = bytes + 4 * i;
        words[i] = static_cast<int32_t>(
            static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    return true;
}

} // namespace

int64_t CKTRHeader_v1::GetPixelCount() const {
    // Widened before multiplying, so 65536 x 65536 gives 4294967296.
    return static_cast<int64_t>(width) * height;
}

int64_t CKTRHeader_v1::GetCellCount() const {
    return static_cast<int64_t>(cellsX) * cellsY;
}

bool CKTRHeader_v1::Read(Basic::CFileStream& stream) {
    int32_t words[8];
    if (!ReadWords(stream, words, 8)) {
        return false;
    }
    // Assigned only after all 8 words were read, so a short stream leaves the header unchanged.
    width = words[0];
    height = words[1];
    cellsX = words[2];
    cellsY = words[3];
    for (int i = 0; i < 4; ++i) {
        unused[i] = words[4 + i];
    }
    return true;
}

int64_t CKTRHeader_v2::GetPixelCount() const {
    // Only this product is 64 bits wide; each factor has already been reduced to 32 bits.
    return static_cast<int64_t>(GetWidth()) * GetHeight();
}

int32_t CKTRHeader_v2::GetWidth() const {
    return Mul32(GetCellsX(), kCellWidth);
}

int32_t CKTRHeader_v2::GetHeight() const {
    return Mul32(GetCellsY(), kCellHeight);
}

int64_t CKTRHeader_v2::GetCellCount() const {
    return static_cast<int64_t>(GetCellsX()) * GetCellsY();
}

int32_t CKTRHeader_v2::GetCellsX() const {
    // The right edge is exclusive: left -3 and right 5 give 8 cells.
    return Sub32(right, left);
}

int32_t CKTRHeader_v2::GetCellsY() const {
    return Sub32(bottom, top);
}

Basic::CPoint CKTRHeader_v2::GetOrigin() const {
    // Makes the origin relative to the rectangle's left and top edges: originX 2 with left -3
    // gives 5.
    return {Sub32(originX, left), Sub32(originY, top)};
}

bool CKTRHeader_v2::Read(Basic::CFileStream& stream) {
    int32_t words[10];
    if (!ReadWords(stream, words, 10)) {
        return false;
    }
    left = words[0];
    top = words[1];
    right = words[2];
    bottom = words[3];
    originX = words[4];
    originY = words[5];
    for (int i = 0; i < 4; ++i) {
        unused[i] = words[6 + i];
    }
    return true;
}

} // namespace Graphics
