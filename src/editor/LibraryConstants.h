#pragma once

// The kinds of source file (EImageKind) belong to the table of source formats.
#include "editor/SourceFormats.h"

#include <cstddef>
#include <cstdint>

namespace EditorBrin {

/// Fixed constants of the library file format. Files written with one set of values open
/// only with the same values, so they never change.
inline constexpr int32_t kLibraryMagic = 123456;
inline constexpr int32_t kLibraryVersion = 2;
/// XORed into each of the eight words of the password block.
inline constexpr uint32_t kPasswordKey = 0x5A3C96E1u;
/// The word the first pixel of a texture is XORed with, by texture depth.
inline constexpr uint32_t kTextureSeed32 = 0x9E3779B9u;
inline constexpr uint16_t kTextureSeed16 = 0x6D2Bu;

/// Edge length of a texture in pixels: textures are kTextureSize x kTextureSize.
inline constexpr int32_t kTextureSize = 256;

/// The package password given to libraries of format version 1 unless the configuration or
/// the command line sets another.
inline constexpr const char* kDefaultPackagePassword = "b1rch7om";
/// Bytes a package password may hold: the password block keeps 32 with the terminator.
inline constexpr size_t kMaxPasswordLength = 31;

} // namespace EditorBrin
