/*
 * Allocates, clears and stores a pixel buffer together with the fields that describe it. Create
 * sets those fields only after the allocation has succeeded, and Read fills a buffer that Create
 * has already made at the record's exact size.
 */
#include "graphics/CCanvas.h"

#include "basic/CFileStream.h"

#include <cstring>
#include <limits>
#include <new>

namespace Graphics {

void CCanvas::Clear() {
    pixels_.reset();
    width_ = height_ = bitsPerPixel_ = pitch_ = size_ = 0;
}

bool CCanvas::Create(int32_t width, int32_t height, int32_t bitsPerPixel) {
    // Freeing the old pixels first means the old and new buffers are never held at the same time.
    Clear();
    if (width < 0 || height < 0 || bitsPerPixel < 0) {
        return false;
    }
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // The pixel count is checked too: with fewer than 8 bits per pixel the byte count is 0
    // whatever the size, and GetPixelCount must still not overflow.
    const int64_t pixelCount = static_cast<int64_t>(width) * height;
    // The depth is cut to whole bytes: 640 pixels at 16 bits give a pitch of 1280, and 15 bits
    // count as 1 byte.
    const int64_t pitch = static_cast<int64_t>(bitsPerPixel / 8) * width;
    const int64_t size = pitch * height;
    // With a height of 0 the other two values are 0 however wide the row is, so the pitch needs
    // its own test.
    if (pixelCount > kMax || pitch > kMax || size > kMax) {
        return false;
    }
    // The trailing () zeroes the bytes. A size of 0 still yields a non-null pointer, so an empty
    // picture is created successfully.
    pixels_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
    if (!pixels_) {
        return false;
    }
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    pitch_ = static_cast<int32_t>(pitch);
    size_ = static_cast<int32_t>(size);
    return true;
}

bool CCanvas::Read(Basic::CFileStream& stream) {
    const int32_t width = stream.ReadInt();
    const int32_t height = stream.ReadInt();
    const int32_t bitsPerPixel = stream.ReadInt();
    const int32_t pitch = stream.ReadInt();
    const int32_t size = stream.ReadInt();
    if (width != width_ || height != height_ || bitsPerPixel != bitsPerPixel_ || pitch != pitch_ ||
        size != size_) {
        return false;
    }
    return stream.Read(pixels_.get(), static_cast<size_t>(size_));
}

bool CCanvas::Write(Basic::CFileStream& stream) const {
    bool ok = stream.WriteInt(width_) == 1;
    // The write stands before && ok so that it runs even after an earlier one failed.
    ok = stream.WriteInt(height_) == 1 && ok;
    ok = stream.WriteInt(bitsPerPixel_) == 1 && ok;
    ok = stream.WriteInt(pitch_) == 1 && ok;
    ok = stream.WriteInt(size_) == 1 && ok;
    return stream.Write(pixels_.get(), static_cast<size_t>(size_)) && ok;
}

} // namespace Graphics
