#pragma once

#include "editor/LibraryConstants.h"
#include "graphics/PixelFormat.h"

#include <cstdint>

namespace EditorBrin {

/// The pixel format in which a library's textures are read: 32-bit textures as bytes B, G,
/// R, A whatever their sources gave, 16-bit ones by the library's kind.
constexpr Graphics::EPixelFormat TextureFormat(bool is32Bit, uint8_t libraryKind) {
    if (is32Bit) {
        return Graphics::EPixelFormat::BytesBGRA;
    }
    return libraryKind == LIBRARY_LARGE_IMAGE ? Graphics::EPixelFormat::R5G6B5
                                              : Graphics::EPixelFormat::A4R4G4B4;
}

} // namespace EditorBrin
