#pragma once

#include "graphics/CCanvas.h"

#include <cstdint>
#include <vector>

namespace EditorBrin {

/// For each canvas, the index of the first canvas of the same width, height, depth and
/// pixel bytes: itself when it is the first. Canvases without pixels are never grouped.
std::vector<int32_t> FindIdenticalImages(const std::vector<const Graphics::CCanvas*>& canvases);

} // namespace EditorBrin
