#pragma once

#include "editor/CGfxBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZentabTest {

/// A library with every object type, cell grids, empty image entries, several frames and
/// textures of the given depth filled with a pattern, to be saved at path.
std::unique_ptr<EditorBrin::CGfxBuilder> MakeFullLibrary(const std::string& path, bool is32Bit,
                                                         int textureCount = 2);

/// A description of two libraries' differences, empty when they hold the same objects
/// (type, handle, flags, record), textures, depth and password.
std::string CompareLibraries(const EditorBrin::CGfxBuilder& a, const EditorBrin::CGfxBuilder& b);

/// Bytes of a little-endian word list.
std::vector<unsigned char> LeWords(const std::vector<uint32_t>& words);
uint32_t WordAt(const std::vector<unsigned char>& bytes, size_t offset);
void PutWordAt(std::vector<unsigned char>& bytes, size_t offset, uint32_t value);

} // namespace ZentabTest
