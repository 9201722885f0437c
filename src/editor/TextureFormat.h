#pragma once

#include "editor/LibraryKind.h"
#include "graphics/PixelFormat.h"

namespace EditorBrin {

/// The pixel format in which a library's textures are read: 32-bit textures as bytes B, G,
/// R, A whatever their sources gave, 16-bit ones by the library's kind.
constexpr Graphics::EPixelFormat TextureFormat(bool is32Bit, ELibraryKind libraryKind) {
    if (is32Bit) {
        return Graphics::EPixelFormat::BytesBGRA;
    }
    return libraryKind == ELibraryKind::LargeImage ? Graphics::EPixelFormat::R5G6B5
                                                   : Graphics::EPixelFormat::A4R4G4B4;
}

} // namespace EditorBrin
