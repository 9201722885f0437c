#pragma once

#include "basic/CCharString.h"
#include "editor/CGfxBuilder.h"
#include "editor/SBuildFinding.h"
#include "gfx/SFrame.h"

#include <cstdint>
#include <optional>
#include <string>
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

/// What applying edits did.
struct SEditsResult {
    int64_t valuesChanged = 0; ///< flags, origins and frame lists that now differ from before
    std::vector<SBuildFinding> findings; ///< handles and entries that were skipped
};

/// The edits file of library: every hand-editable value of its sprites and animations (the
/// origin of each image, the flags, an animation's frame list), sorted by handle; large
/// images have none. One origin or one frame entry per line, so that a moved origin is a
/// one-line diff.
std::string EditsFileText(const CGfxBuilder& library);

/// Writes EditsFileText of library to path through a safe write; false with reason.
bool WriteEditsFile(const char* path, const CGfxBuilder& library, Basic::CCharString* reason);

/// Reads text as an edits file. A file that is no JSON, or not in the shape of an edits file,
/// is refused as a whole: false, with error naming the line and column of a syntax fault, or
/// the place in the file ("objects[2].frames[0]") of a value that does not fit.
bool ParseEdits(const std::string& text, SEdits& edits, std::string& error);

/// Reads the file at path with ParseEdits; error also tells when it cannot be read.
bool ReadEditsFile(const char* path, SEdits& edits, std::string& error);

/// Sets the values of edits in library. Handles the library does not have, objects of
/// another kind and origins of image entries the object does not have are skipped, each
/// with a finding that names the handle (and source, the edits file, as its path). When a
/// handle belongs to several objects, its n-th object in the file is its n-th in the library.
SEditsResult ApplyEdits(const SEdits& edits, CGfxBuilder& library,
                        const Basic::CCharString& source);

} // namespace EditorBrin
