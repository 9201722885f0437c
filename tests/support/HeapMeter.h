#pragma once

// Peak live heap of a stretch of code, for the memory bounds of the readers. In a build with
// AddressSanitizer the sanitizer's allocation hooks count every malloc and operator new; in
// a plain build this binary's replacement of the global operator new and delete counts
// them (C allocations such as a stdio buffer are not seen there, and stay far below the
// slack of the bounds).

#include <cstddef>
#include <cstdint>

namespace ZentabTest {

/// Measures from construction on; only one meter may be alive at a time.
class CHeapMeter {
public:
    CHeapMeter();
    ~CHeapMeter();
    CHeapMeter(const CHeapMeter&) = delete;
    CHeapMeter& operator=(const CHeapMeter&) = delete;

    /// The largest number of bytes live at once since construction, beyond those live then.
    int64_t Peak() const;
};

/// While alive, every allocation of minimumBytes or more fails as if memory were short:
/// operator new throws std::bad_alloc, its nothrow forms return null. It needs this binary's
/// own allocation functions, which a build with AddressSanitizer does not have; Works() says
/// whether this build can fail allocations.
class CLargeAllocationFailure {
public:
    explicit CLargeAllocationFailure(size_t minimumBytes);
    ~CLargeAllocationFailure();
    CLargeAllocationFailure(const CLargeAllocationFailure&) = delete;
    CLargeAllocationFailure& operator=(const CLargeAllocationFailure&) = delete;

    static bool Works();
};

/// Allowance on top of every bound: buffers of fixed size (stdio, row buffers, messages).
inline constexpr int64_t kHeapSlack = 1 << 20;

/// Readers may hold what the file can describe: for a raw image file, a canvas of at most
/// 4 bytes per byte of input (a KTR file holds 4 bytes per pixel, a raw TGA file 2 to 4, and
/// a canvas takes 2 or 4); for a configuration file, its words.
inline int64_t LinearHeapBound(int64_t inputSize) {
    return 4 * inputSize + kHeapSlack;
}

/// A run-length packet of 1 + 2 bytes (16-bit pixels) stands for 128 pixels, which become
/// up to 4 canvas bytes each: 128 * 4 / 3 < 171 bytes per byte of input.
inline int64_t RleImageHeapBound(int64_t inputSize) {
    return 171 * inputSize + kHeapSlack;
}

/// A library's smallest records grow when read: a 16-byte object-table entry with the 8-byte
/// record of an empty animation becomes a copied table entry, an owning pointer and an object
/// with its default frame, about 5 bytes per byte of input (measured; empty sprites and cell
/// objects take 2.4 to 3.8); a 4-byte empty image entry of an animation becomes an 8-byte
/// pointer. Textures take no more than their records. 8 leaves room for allocator rounding.
inline int64_t LibraryHeapBound(int64_t inputSize) {
    return 8 * inputSize + kHeapSlack;
}

} // namespace ZentabTest
