#pragma once

#include "editor/SSourceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GfxBrin {
class CImage;
}

namespace EditorBrin {

class CGfxBuilder;

/// One object of a comparison, by handle, with what changed or was kept.
struct SObjectChange {
    uint32_t handle = 0;
    /// Updated: "flags", "images <n> -> <m>", "image <i>: placement size|pixels", joined by
    /// spaces. Kept edits: "origins", "flags", "frames", joined by spaces. Empty otherwise.
    std::string detail;

    /// "<handle>", or "<handle>: <detail>".
    std::string Text() const;
};

/// How a build changed a library, object by object (matched by handle).
struct SLibraryChanges {
    std::vector<SObjectChange> added;
    std::vector<SObjectChange> removed;
    std::vector<SObjectChange> updated;
    /// Objects whose hand edits the build kept: only what differs from what a build of the
    /// sources into a new library gives (flags other than 0, a frame list other than the one
    /// entry a new animation has, an origin other than the one its source gives).
    std::vector<SObjectChange> keptEdits;

    bool Any() const { return !added.empty() || !removed.empty() || !updated.empty(); }
};

/// True when the texels image a covers in before's textures are, byte for byte, the ones b
/// covers in after's (of one depth); false for images outside their textures.
bool SameImagePixels(const CGfxBuilder& before, const GfxBrin::CImage& a, const CGfxBuilder& after,
                     const GfxBrin::CImage& b);

/// Compares the library as it was loaded (before) with the one a build made of it (after).
/// sources are the build's records, which tell the origin each image would get anew; without
/// them every origin but (0, 0) counts as an edit.
SLibraryChanges CompareLibraries(const CGfxBuilder& before, const CGfxBuilder& after,
                                 const std::vector<SSourceRecord>* sources = nullptr);

} // namespace EditorBrin
