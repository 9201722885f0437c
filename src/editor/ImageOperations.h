#pragma once

#include "graphics/CCanvas.h"

#include <cstdint>
#include <memory>

// The pixel work of CTextureBuilder (cropping, cutting large images, copying into a
// texture, widening to 32 bits) is defined in ImageOperations.cpp; this is its free helper
// that the read stage shares.

namespace EditorBrin {

/// Copies the w x h rectangle at (sx, sy) of source into a new canvas of the same depth.
std::unique_ptr<Graphics::CCanvas> CopyRect(const Graphics::CCanvas& source, int32_t sx, int32_t sy,
                                            int32_t w, int32_t h);

} // namespace EditorBrin
