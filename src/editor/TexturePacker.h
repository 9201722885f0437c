#pragma once

#include "basic/CCharString.h"
#include "editor/LibraryConstants.h"

#include <cstdint>
#include <vector>

namespace EditorBrin {

/// One image to pack.
struct SPackItem {
    int32_t width = 0;  ///< 0 .. 256
    int32_t height = 0; ///< 0 .. 256
    const Basic::CCharString* path =
        nullptr;          ///< breaks ties between equal areas (case-insensitive)
    int32_t tieBreak = 0; ///< then this (a large-image piece's index), then input order
};

/// Where one item went.
struct SPlacement {
    int32_t item = 0;    ///< index into the input
    int32_t texture = 0; ///< texture number, 0, 1, ...
    int32_t x = 0;
    int32_t y = 0;
};

/// Packs the items into 256 x 256 textures by first-fit corner-point placement, largest
/// first, and returns the placements in placement order. Every item is placed.
/// Images are taken by larger area, then path in CCharString::Compare order (no path counts
/// as ""), then tieBreak, then input index. Corners are tried by y * 256 + x; equal keys in
/// the order the corners were appended. Sizes outside 0 .. 256 are packed as if clamped.
std::vector<SPlacement> PackTextures(const std::vector<SPackItem>& items);

} // namespace EditorBrin
