#pragma once

#include "editor/TexturePacker.h"

#include <vector>

namespace EditorBrin {

/// Packs the items into as few 256 x 256 textures as it can: one texture at a time, it
/// keeps a skyline of the filled area and fills its lowest gap with the unplaced image that
/// fills it best, widest first. Every item is placed, inside its texture, without overlap;
/// the result depends only on the items (sizes, paths, tie-breaks and their order).
/// Items of zero width or height take no room and go to texture 0 at (0, 0). When the
/// default packer (PackTextures) needs fewer textures, its placements are returned: never
/// more textures than it.
std::vector<SPlacement> PackTexturesDense(const std::vector<SPackItem>& items);

} // namespace EditorBrin
