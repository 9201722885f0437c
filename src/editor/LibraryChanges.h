#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    /// Objects whose hand edits (origins, flags, frame lists) the build kept.
    std::vector<SObjectChange> keptEdits;

    bool Any() const { return !added.empty() || !removed.empty() || !updated.empty(); }
};

/// Compares the library as it was loaded (before) with the one a build made of it (after).
SLibraryChanges CompareLibraries(const CGfxBuilder& before, const CGfxBuilder& after);

} // namespace EditorBrin
