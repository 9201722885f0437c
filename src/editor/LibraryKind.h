#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace EditorBrin {

/// What a library holds. The values are the ones the editor and the build settings have
/// always used, so they never change.
enum class ELibraryKind : uint8_t {
    Interface = 0,  ///< ".igcl": interface sprites and animations
    LargeImage = 3, ///< ".lgcl": large images
};

/// The kind the file name of path names by its extension (any case); none when the name
/// ends in neither ".igcl" nor ".lgcl".
std::optional<ELibraryKind> KindFromPath(std::string_view path);

/// ".igcl" or ".lgcl": the extension of library files of kind.
const char* ExtensionOf(ELibraryKind kind);

} // namespace EditorBrin
