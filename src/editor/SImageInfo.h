#pragma once

#include "basic/CCharString.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"

#include <cstdint>
#include <memory>

namespace EditorBrin {

/// One source image, or one piece of a cut large image, during a build.
struct SImageInfo {
    /// The pixels, in the textures' pixel size; released once copied into a texture.
    std::unique_ptr<Graphics::CCanvas> canvas = std::make_unique<Graphics::CCanvas>();
    /// The placement the packing fills; handed to the object that takes the image.
    std::unique_ptr<GfxBrin::CImage> image = std::make_unique<GfxBrin::CImage>();
    Basic::CCharString path; ///< as listed; every piece of a large image carries its source's
    int32_t originX = 0;     ///< interface image: its origin
    int32_t originY = 0;
    // A large image is a grid of pieces; a picture that fits one texture is a grid of one.
    int32_t pieceIndex = 0;   ///< large-image piece: its place in the grid, row by row
    int32_t pieceCount = 0;   ///< large-image piece: pieces of the whole grid
    int32_t piecesPerRow = 0; ///< large-image piece: columns of the whole grid
    int32_t source = -1;      ///< index of its source in the build's source records; -1 none
};

} // namespace EditorBrin
