#pragma once

#include "basic/CCharString.h"
#include "editor/CGfxBuilder.h"
#include "editor/SBuildFinding.h"
#include "gfx/SFrame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EditorBrin {

/// The hand edits of one object as an edits file gives them; what the file leaves out is
/// left as the library has it.
struct SObjectEdits {
    uint32_t handle = 0;
    bool animation = false; ///< "kind": "animation" (else "sprite")
    std::optional<uint32_t> flags;
    /// Per image entry its origin; nullopt for an entry the file marks as holding no image.
    std::optional<std::vector<std::optional<std::pair<int32_t, int32_t>>>> origins;
    std::optional<std::vector<GfxBrin::SFrame>> frames;
};

/// An edits file read and checked as a whole.
struct SEdits {
    std::vector<SObjectEdits> objects;
};

/// The largest edits file ReadEditsFile reads (64 MiB): the parsed document takes many times
/// the size of its text, and a real library's edits take a few MiB.
inline constexpr uint64_t kMaxEditsFileBytes = uint64_t{64} << 20;

/// What applying edits did.
struct SEditsResult {
    int64_t valuesChanged = 0; ///< flags, origins and frame lists that now differ from before
    /// Handles and entries that were skipped, and frame entries applied as given although
    /// they name an image or a jump target the animation does not have.
    std::vector<SBuildFinding> findings;
    size_t skipped = 0; ///< the findings whose edits were skipped
};

/// The edits file of library: every hand-editable value of its sprites and animations (the
/// origin of each image, the flags, an animation's frame list), sorted by handle; large
/// images have none. One origin or one frame entry per line, so that a moved origin is a
/// one-line diff.
std::string EditsFileText(const CGfxBuilder& library);

/// Writes EditsFileText of library to path through a safe write; false with reason.
bool WriteEditsFile(const char* path, const CGfxBuilder& library, Basic::CCharString* reason);

/// Reads text as an edits file. A file that is no JSON, or not in the shape of an edits file,
/// is refused as a whole: false, with error naming the line and column of a syntax fault (a
/// NUL byte, a number beyond a double, a key given twice in one object and nesting deeper
/// than an edits file needs included), or the place in the file ("objects[2].frames[0]") of
/// a value that does not fit. Text of the file in error is escaped (Basic::PrintableText).
bool ParseEdits(const std::string& text, SEdits& edits, std::string& error);

/// Reads the file at path with ParseEdits; error also tells when it cannot be read or is
/// larger than kMaxEditsFileBytes (judged before reading).
bool ReadEditsFile(const char* path, SEdits& edits, std::string& error);

/// Sets the values of edits in library. An entry goes to an object of its handle and kind:
/// the n-th entry of a handle and kind in the file to the n-th such object in the library (a
/// library may hold several objects of one handle, a sprite and an animation for one). An
/// entry past the library's objects of its handle and kind is a duplicate entry; handles the
/// library does not have, objects of another kind, and origins of image entries the object
/// does not have are skipped too, each with a finding that names the handle (and source,
/// the edits file, as its path). Frame entries that show an image the animation does not
/// have, or jump outside the frame list, are applied (the format holds them, and a player
/// stops there) with a finding each.
SEditsResult ApplyEdits(const SEdits& edits, CGfxBuilder& library,
                        const Basic::CCharString& source);

} // namespace EditorBrin
