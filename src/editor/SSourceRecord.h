#pragma once

#include "basic/CCharString.h"
#include "editor/SBuildFinding.h"
#include "editor/SourceName.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace EditorBrin {

/// What a build made of one source file, from its first look at the name to the object stage.
enum class ESourceOutcome : uint8_t {
    NotRead, ///< the build ended before the file was read (refused sources, a stopped build)
    Refused, ///< nothing of it was built; refusal says why
    Read,    ///< read, not yet placed (left so only by a build that stopped)
    Placed,  ///< placed in a texture, not yet given to an object
    Built,   ///< its image went into an object
    Kept,    ///< it could not be read; the library's previous image was built in its place
    Unused,  ///< placed, but no object took it: its handle belongs to an object of another kind
};

/// The kind of object a source's name makes.
enum class ESourceObjectKind : uint8_t { Sprite, Animation, LargeImage };

/// Pixels cropping cut off each side of a source.
struct SCropMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// Where one image of a source lies in the textures: the whole image, or one piece of a cut
/// large image.
struct SSourcePlacement {
    int32_t piece = 0; ///< grid index of a large-image piece; 0 otherwise
    int32_t texture = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

/// One source file of a build, as the build itself saw it (never read back from the log).
struct SSourceRecord {
    Basic::CCharString path; ///< as the build lists it
    SSourceName name;        ///< the path read by the naming rule of the build's library kind
    std::optional<uint32_t> handle; ///< none when the name's digits do not fit
    ESourceObjectKind kind = ESourceObjectKind::Sprite;
    int32_t frameIndex = 0;           ///< animations only
    int32_t frameCount = 0;           ///< animations only
    std::optional<SCropMargins> crop; ///< set when cropping ran on the image
    /// The origin a build of the file alone gives its image (the file's own, moved by the
    /// crop), before the object stage keeps the one of the image it replaces; interface
    /// libraries only, set once the image is placed.
    std::optional<std::pair<int32_t, int32_t>> freshOrigin;
    std::vector<SSourcePlacement> placements;
    ESourceOutcome outcome = ESourceOutcome::NotRead;
    /// Why the source was refused, or (Kept) why its file was not used.
    std::optional<EFindingCode> refusal;
};

} // namespace EditorBrin
