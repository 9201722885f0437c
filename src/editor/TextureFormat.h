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

/// The target format in which a build reads its sources: interface libraries keep the
/// sources' alpha, large-image libraries are opaque.
constexpr Graphics::EPixelFormat ReadFormatOf(ELibraryKind libraryKind, bool is32Bit) {
    using Graphics::EPixelFormat;
    if (libraryKind != ELibraryKind::LargeImage) {
        return is32Bit ? EPixelFormat::BytesBGRA : EPixelFormat::A4R4G4B4;
    }
    return is32Bit ? EPixelFormat::Bytes0RGB : EPixelFormat::R5G6B5;
}

} // namespace EditorBrin
