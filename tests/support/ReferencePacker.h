#pragma once

#include "editor/TexturePacker.h"

#include <vector>

namespace ReferencePacking {

/// The straightforward corner-point packing, step by step as the build describes it: every
/// attempt tries every corner in order and tests it against every used rectangle. Slow
/// (about N^2), kept to check that the production packer finds the very same placements.
std::vector<EditorBrin::SPlacement>
PackTexturesReference(const std::vector<EditorBrin::SPackItem>& items);

} // namespace ReferencePacking
