#pragma once

#include <cstdint>

namespace Graphics {

/// The pixel layouts the system keeps in canvases.
enum class EPixelLayout : uint8_t {
    A4R4G4B4, ///< 16-bit, interface libraries: alpha bits 12-15, red 8-11, green 4-7, blue 0-3
    R5G6B5,   ///< 16-bit, large-image libraries: red bits 11-15, green 5-10, blue 0-4
    ARGB32,   ///< 32-bit word 0xAARRGGBB (bytes B, G, R, A)
};

/// The layout of the textures of a library (libraryKind 3 = large image).
inline EPixelLayout TextureLayout(bool is32Bit, uint8_t libraryKind) {
    if (is32Bit) {
        return EPixelLayout::ARGB32;
    }
    return libraryKind == 3 ? EPixelLayout::R5G6B5 : EPixelLayout::A4R4G4B4;
}

inline int BytesPerPixel(EPixelLayout layout) {
    return layout == EPixelLayout::ARGB32 ? 4 : 2;
}

struct SRgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

/// Decodes one texel the way the texture view shows it: each 4-bit channel becomes the high
/// half of its byte (x 16), 5- and 6-bit channels are shifted up (x 8, x 4). R5G6B5 has no
/// alpha and gives 255.
inline SRgba DecodeTexel(EPixelLayout layout, const uint8_t* texel) {
    SRgba c;
    if (layout == EPixelLayout::ARGB32) {
        c.b = texel[0];
        c.g = texel[1];
        c.r = texel[2];
        c.a = texel[3];
        return c;
    }
    const uint16_t w = static_cast<uint16_t>(texel[0] | texel[1] << 8);
    if (layout == EPixelLayout::A4R4G4B4) {
        c.a = static_cast<uint8_t>((w >> 12 & 0xF) << 4);
        c.r = static_cast<uint8_t>((w >> 8 & 0xF) << 4);
        c.g = static_cast<uint8_t>((w >> 4 & 0xF) << 4);
        c.b = static_cast<uint8_t>((w & 0xF) << 4);
    } else {
        c.r = static_cast<uint8_t>((w >> 11 & 0x1F) << 3);
        c.g = static_cast<uint8_t>((w >> 5 & 0x3F) << 2);
        c.b = static_cast<uint8_t>((w & 0x1F) << 3);
        c.a = 255;
    }
    return c;
}

} // namespace Graphics
