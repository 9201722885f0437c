#pragma once

#include "basic/CCharString.h"
#include "editor/BuildSettings.h"
#include "editor/SBuildFinding.h"

#include <vector>

namespace EditorBrin {

/// What checking a source directory found.
struct SLintResult {
    std::vector<Basic::CCharString> files; ///< the sources a build would list, in its order
    /// Every finding with its hint, grouped by file in the order of files; findings about
    /// a directory come first. None is a line of the build log (printed is false).
    std::vector<SBuildFinding> findings;
};

/// Checks the sources a build with settings (settings.is32Bit for new libraries) would read,
/// without building: names that miss the naming convention or that the build refuses,
/// sources of one object that clash (duplicates, frame counts that disagree, missing frames,
/// a handle of both a sprite and an animation), files the readers refuse, images too big for
/// an interface texture and sources the build makes invisible or flips. Uses the findings
/// codes of the build where they mean the same. Headers are read where they tell enough;
/// only formats and encodings that can fail while decoding are read whole, on
/// settings.threads workers; with settings.interfaceAnalyse an image too big as stored is
/// read and cropped as the build crops it. Judged without a library: a frame index beyond its
/// name's count is refused even where an existing animation would take it.
SLintResult LintSources(const SBuildSettings& settings);

/// The findings LintSources gives for the names of files alone (paths as listed, in that
/// order) in a library of libraryKind, each file's in turn: the naming checks, and the
/// clashes across the files as if every one of them read and fitted a texture. Touches no
/// file; each rename hint names the file it suggests in `backquotes`, with <handle>,
/// <count> or <index> where the user chooses.
std::vector<SBuildFinding> LintNames(const std::vector<Basic::CCharString>& files,
                                     ELibraryKind libraryKind);

} // namespace EditorBrin
