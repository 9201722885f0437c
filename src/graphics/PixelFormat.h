#pragma once

#include <cstddef>
#include <cstdint>

namespace Graphics {

/// Every pixel layout a canvas holds, and the target formats the image readers convert
/// into. 16-bit layouts are little-endian words; 32-bit layouts are named by their bytes in
/// memory order. The values are the target codes the readers have always been given; a
/// reader refuses any other value by its code.
enum class EPixelFormat : int32_t {
    R5G6B5 = 1,    ///< 16-bit: red bits 11-15, green 5-10, blue 0-4; no alpha
    A4R4G4B4 = 2,  ///< 16-bit: alpha bits 12-15, red 8-11, green 4-7, blue 0-3
    Bytes0RGB = 4, ///< 32-bit: bytes 0, R, G, B; no alpha
    /// 32-bit: bytes B, G, R, A, the word 0xAARRGGBB. As a reader's target, only a source
    /// with alpha is stored so (StoredFormat).
    BytesBGRA = 5,
};

/// One texel with 8-bit channels.
struct SRgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const SRgba&) const = default;
};
static_assert(sizeof(SRgba) == 4, "an SRgba array is an RGBA byte buffer");

constexpr int BytesPerPixel(EPixelFormat format) {
    return format == EPixelFormat::A4R4G4B4 || format == EPixelFormat::R5G6B5 ? 2 : 4;
}

/// The layout a reader writes for target: only a source with alpha keeps its alpha in
/// BytesBGRA; every other 32-bit result is the bytes 0, R, G, B, whatever the source.
constexpr EPixelFormat StoredFormat(EPixelFormat target, bool sourceHasAlpha) {
    return target == EPixelFormat::BytesBGRA && !sourceHasAlpha ? EPixelFormat::Bytes0RGB : target;
}

/// Bits per pixel of a canvas in target; 0 for a value that names no format.
constexpr int32_t CanvasDepth(EPixelFormat target) {
    switch (target) {
    case EPixelFormat::R5G6B5:
    case EPixelFormat::A4R4G4B4:
        return 16;
    case EPixelFormat::Bytes0RGB:
    case EPixelFormat::BytesBGRA:
        return 32;
    }
    return 0;
}

/// The code of format, as the readers name a target they refuse.
constexpr int32_t FormatCode(EPixelFormat format) {
    return static_cast<int32_t>(format);
}

/// Writes c as one texel of format: each channel keeps its top bits; a format without alpha
/// drops it.
constexpr void Encode(EPixelFormat format, SRgba c, uint8_t* out) {
    switch (format) {
    case EPixelFormat::A4R4G4B4: {
        const uint32_t w = (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4;
        out[0] = static_cast<uint8_t>(w);
        out[1] = static_cast<uint8_t>(w >> 8);
        return;
    }
    case EPixelFormat::R5G6B5: {
        const uint32_t w = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
        out[0] = static_cast<uint8_t>(w);
        out[1] = static_cast<uint8_t>(w >> 8);
        return;
    }
    case EPixelFormat::BytesBGRA:
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
        out[3] = c.a;
        return;
    case EPixelFormat::Bytes0RGB:
        out[0] = 0;
        out[1] = c.r;
        out[2] = c.g;
        out[3] = c.b;
        return;
    }
}

/// Reads one texel of format the way the texture view shows it: a 4-bit channel becomes the
/// high half of its byte (x 16), 5- and 6-bit channels are shifted up (x 8, x 4); a format
/// without alpha gives alpha 255.
constexpr SRgba DecodeToRgba(EPixelFormat format, const uint8_t* texel) {
    switch (format) {
    case EPixelFormat::A4R4G4B4: {
        const uint32_t w = texel[0] | texel[1] << 8;
        return {static_cast<uint8_t>((w >> 8 & 0xF) << 4),
                static_cast<uint8_t>((w >> 4 & 0xF) << 4), static_cast<uint8_t>((w & 0xF) << 4),
                static_cast<uint8_t>((w >> 12 & 0xF) << 4)};
    }
    case EPixelFormat::R5G6B5: {
        const uint32_t w = texel[0] | texel[1] << 8;
        return {static_cast<uint8_t>((w >> 11 & 0x1F) << 3),
                static_cast<uint8_t>((w >> 5 & 0x3F) << 2), static_cast<uint8_t>((w & 0x1F) << 3),
                255};
    }
    case EPixelFormat::BytesBGRA:
        return {texel[2], texel[1], texel[0], texel[3]};
    case EPixelFormat::Bytes0RGB:
        break;
    }
    return {texel[1], texel[2], texel[3], 255};
}

/// Whether the build's analysis counts a texel as part of the picture: its alpha is not 0.
/// In a format without alpha every texel is.
constexpr bool IsVisible(EPixelFormat format, const uint8_t* texel) {
    switch (format) {
    case EPixelFormat::A4R4G4B4:
        return (texel[1] & 0xF0) != 0;
    case EPixelFormat::BytesBGRA:
        return texel[3] != 0;
    case EPixelFormat::R5G6B5:
    case EPixelFormat::Bytes0RGB:
        break;
    }
    return true;
}

/// The alpha of a texel decoded from format on the full 0-255 scale: a 4-bit alpha of 15
/// is fully opaque.
constexpr uint8_t Opacity(EPixelFormat format, SRgba decoded) {
    return format == EPixelFormat::A4R4G4B4 ? static_cast<uint8_t>(decoded.a | decoded.a >> 4)
                                            : decoded.a;
}

/// An A4R4G4B4 texel on the full 8-bit scale: each 4-bit channel x 17, so 0xF becomes 0xFF.
constexpr SRgba WidenA4R4G4B4(const uint8_t* texel) {
    const uint32_t w = texel[0] | texel[1] << 8;
    return {static_cast<uint8_t>((w >> 8 & 0xF) * 17), static_cast<uint8_t>((w >> 4 & 0xF) * 17),
            static_cast<uint8_t>((w & 0xF) * 17), static_cast<uint8_t>((w >> 12 & 0xF) * 17)};
}

/// Decodes count texels of format, stored one after another, into out (DecodeToRgba each).
/// The one loop by which the texture view, the editor and the commands turn texels into
/// colours.
void DecodeRow(EPixelFormat format, const uint8_t* texels, size_t count, SRgba* out);

/// Widens count A4R4G4B4 texels into BytesBGRA texels (WidenA4R4G4B4 each).
void WidenRow(const uint8_t* a4r4g4b4, size_t count, uint8_t* bytesBgra);

} // namespace Graphics
