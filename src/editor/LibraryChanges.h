#pragma once

#include <string>
#include <vector>

namespace EditorBrin {

class CGfxBuilder;

/// How a build changed a library, object by object (matched by handle).
struct SLibraryChanges {
    std::vector<std::string> added;   ///< "<handle>"
    std::vector<std::string> removed; ///< "<handle>"
    /// "<handle>: image <i> placement|size|pixels ..." or "<handle>: flags|images ...".
    std::vector<std::string> updated;
    /// "<handle>: origins|flags|frames kept" for objects whose hand edits the build kept.
    std::vector<std::string> keptEdits;

    bool Any() const { return !added.empty() || !removed.empty() || !updated.empty(); }
};

/// Compares the library as it was loaded (before) with the one a build made of it (after).
SLibraryChanges CompareLibraries(const CGfxBuilder& before, const CGfxBuilder& after);

} // namespace EditorBrin
