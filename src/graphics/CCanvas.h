#pragma once

#include <cstdint>
#include <memory>

namespace Basic {
class CFileStream;
}

namespace Graphics {

/// The one pixel buffer: rows from top to bottom, each directly after the previous one.
/// The canvas knows only its size and depth; which pixel format it holds is decided by
/// whoever fills it (A4R4G4B4 or R5G6B5 at 16 bits, 4 bytes per pixel at 32).
class CCanvas {
public:
    CCanvas() = default;
    virtual ~CCanvas() = default;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    /// Frees the old pixels and allocates width x height pixels of bitsPerPixel, all 0.
    /// False, with every field 0, for negative sizes, a pixel count or byte count that does
    /// not fit in 32 bits, or a failed allocation.
    virtual bool Create(int32_t width, int32_t height, int32_t bitsPerPixel);
    /// Frees the pixels and sets every field to 0, as in a new canvas.
    void Clear();
    /// The pixel array (null for an empty canvas).
    virtual uint8_t* Lock() { return pixels_.get(); }
    virtual void Unlock() {}
    const uint8_t* GetPixels() const { return pixels_.get(); }

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetBitsPerPixel() const { return bitsPerPixel_; }
    int32_t GetPitch() const { return pitch_; }
    int32_t GetSize() const { return size_; }
    int32_t GetPixelCount() const { return width_ * height_; }

    /// Reads a canvas record into the pixel array this canvas already has; it does not
    /// allocate. False when the record's five words do not describe exactly this canvas
    /// (width, height, depth, pitch and size) or its pixels cannot all be read.
    bool Read(Basic::CFileStream& stream);
    /// Writes the canvas record: width, height, bitsPerPixel, pitch, size, then the pixels.
    bool Write(Basic::CFileStream& stream) const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitsPerPixel_ = 0;
    int32_t pitch_ = 0;
    int32_t size_ = 0;
    std::unique_ptr<uint8_t[]> pixels_;
};

} // namespace Graphics
