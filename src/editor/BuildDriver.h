#pragma once

#include "basic/CCharString.h"
#include "editor/BuildSettings.h"
#include "editor/LibraryKind.h"
#include "editor/SSourceRecord.h"
#include "graphics/Quantize.h"

#include <cstdint>
#include <vector>

namespace EditorBrin {

class ABuildLog;
class AProgressSink;
class CGfxBuilder;

/// What a build produced, for summaries.
struct SBuildSummary {
    int sourceFiles = 0;
    /// The gathered source files and the directories listed to find them: what the library
    /// depends on, for build systems.
    std::vector<Basic::CCharString> sourcePaths;
    std::vector<Basic::CCharString> directories;
    /// What the build made of each source file, in the order they were gathered.
    std::vector<SSourceRecord> sources;
    int textures = 0;
    int objects = 0;
    /// The statistics lines of the log: bytes read, bytes after cropping, pixels cropping
    /// cut off, bytes of the textures built.
    int64_t readBytes = 0;
    int64_t analysedBytes = 0;
    int64_t pixelsCutOff = 0;
    int64_t textureBytes = 0;
    /// Images packed once for several objects (aliasIdentical): the paths of each group,
    /// the one packed first, and the texture bytes the others did not take.
    std::vector<std::vector<Basic::CCharString>> aliasGroups;
    int64_t aliasSavedBytes = 0;
    /// Findings by severity, those the log does not print included; notes are not counted.
    int warnings = 0;
    int errors = 0;
    /// A stage ended by an exception (out of memory, or a fault): the build is incomplete
    /// and must not be saved. The last finding, a build-stopped error, says so.
    bool failed = false;
    Basic::CCharString failure; ///< what ended it, for the user
    /// The failure came in the object stage, after the library was changed: the library in
    /// memory holds part of this build and part of the previous state. Earlier stages only
    /// read the library.
    bool libraryIncomplete = false;
};

/// Runs the whole build of "Generate Textures" on library: gather, read and analyse, pack,
/// create objects. Stages are shown on progress; findings go to log. Stops early only when
/// settings.confirmSources declines the gathered files (nothing changed) or a stage fails (see
/// SBuildSummary::failed); nothing a stage throws leaves it.
SBuildSummary GenerateTextures(const SBuildSettings& settings, CGfxBuilder& library, ABuildLog& log,
                               AProgressSink& progress);

} // namespace EditorBrin
