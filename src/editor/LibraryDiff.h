#pragma once

// Two libraries compared object by object for people and for version control: what the
// build's CompareLibraries tells in a word ("image 0: placement pixels") is told here line
// by line with the values before and after, and an image that only moved (same decoded
// pixels elsewhere) is told apart from one whose pixels changed.

#include "editor/LibraryKind.h"
#include "graphics/PixelFormat.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace GfxBrin {
class AGfxObject;
class CImage;
} // namespace GfxBrin

namespace EditorBrin {

class CGfxBuilder;

/// What a diff line is about.
enum class EDiffPart : uint8_t {
    Object,   ///< the object as a whole: added, removed, type, flags, counts, grid
    Image,    ///< one image slot of a sprite or an animation
    Piece,    ///< one piece of a large image
    Frame,    ///< one frame-list entry
    Textures, ///< the texture list: count and depth
    Texture,  ///< one texture by index
};

/// One change. text is the line as `zentab diff` prints it.
struct SDiffLine {
    EDiffPart part = EDiffPart::Object;
    uint32_t handle = 0; ///< for Object, Image, Piece and Frame
    int32_t index = -1;  ///< the slot, frame or texture; -1 for Object and Textures
    /// A stable word: added, removed, type, flags, images, pieces, columns, grid, moved,
    /// placement, size, pixels-changed, origin, frame, count, depth, texels.
    std::string change;
    std::string text;
};

/// The changes from one library to another: object lines sorted by handle (within an object
/// in a fixed order: the object, its slots, its frames), then the texture lines.
struct SLibraryDiff {
    std::vector<SDiffLine> lines;
    /// Objects in both libraries whose decoded pixels differ (a slot added or removed, a size
    /// or a pixel changed), sorted by handle.
    std::vector<uint32_t> pixelsChanged;

    bool Same() const { return lines.empty(); }
};

/// Compares before with after, both read as libraries of kind.
SLibraryDiff DiffLibraries(const CGfxBuilder& before, const CGfxBuilder& after, ELibraryKind kind);

/// The diff as `zentab diff --json` prints it (docs/diff.schema.json); oldPath and newPath
/// are the files as the user named them.
nlohmann::ordered_json LibraryDiffToJson(const SLibraryDiff& diff, const std::string& oldPath,
                                         const std::string& newPath);

/// A stable text of library for version control, one line per object sorted by handle (type,
/// flags, each slot's placement, size, origin and a short digest of its decoded pixels, the
/// frame list), one line per texture with a digest of its texels, after a first line with
/// the kind, depth and counts. Equal libraries give equal text, whatever their object order.
std::vector<std::string> LibraryTextForm(const CGfxBuilder& library, ELibraryKind kind);

/// Decoded pixels, rows top to bottom.
struct SRgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Graphics::SRgba> pixels;
};

/// The pixels of the object with handle: a sprite's image, an animation's entries side by
/// side, a large image's pieces in their grid. Empty (0 x 0) when there is no such object or
/// it has no image in its textures.
SRgbaPicture ObjectPicture(const CGfxBuilder& library, ELibraryKind kind, uint32_t handle);

/// One picture of a change: before, after and their difference side by side on a
/// checkerboard (so transparent pixels show as such), opaque; the difference shows every
/// pixel that differs in magenta over a dimmed copy of after.
SRgbaPicture ComposeDiffPicture(const SRgbaPicture& before, const SRgbaPicture& after);

} // namespace EditorBrin
