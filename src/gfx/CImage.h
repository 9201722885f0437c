#pragma once

#include <cstdint>

namespace Basic {
class CFileStream;
}

namespace GfxBrin {

/// Where one image lies: the texture that holds it, its offset there, its size and origin.
/// The pixels themselves live in the library's textures.
class CImage {
public:
    int32_t GetTextureHandle() const { return textureHandle_; }
    int32_t GetOffsetX() const { return offsetX_; }
    int32_t GetOffsetY() const { return offsetY_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetOriginX() const { return originX_; }
    int32_t GetOriginY() const { return originY_; }

    void SetTextureHandle(int32_t value) { textureHandle_ = value; }
    void SetOffset(int32_t x, int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    void SetWidth(int32_t value) { width_ = value; }
    void SetHeight(int32_t value) { height_ = value; }
    void SetOrigin(int32_t x, int32_t y) {
        originX_ = x;
        originY_ = y;
    }

    /// Size of the image record in bytes.
    static constexpr int32_t kRecordSize = 28;
    /// Reads the seven fields of an image record; false when the stream ends first.
    bool Read(Basic::CFileStream& stream);
    bool Write(Basic::CFileStream& stream) const;

    friend bool operator==(const CImage&, const CImage&) = default;

private:
    int32_t textureHandle_ = -1; ///< index into the library's textures; -1 = not placed
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

} // namespace GfxBrin
