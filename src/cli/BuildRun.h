#pragma once

#include "OutputChoices.h"
#include "PasswordOptions.h"
#include "SourceOptions.h"

#include "editor/BuildDriver.h"
#include "editor/LibraryKind.h"
#include "editor/SBuildFinding.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace EditorBrin {
class CGfxBuilder;
}

namespace ZentabCli {

/// The options of one build, as zentab build, check and watch take them.
struct SBuildOptions : SSourceOptions {
    std::string libraryFile;
    std::string logFile;
    std::string depFile;
    std::string reportFile;
    int threads = 0;
    SPasswordOptions passwords;
    std::string failOn = "error";
    bool allowRemovals = false;
    bool quiet = false;
    bool verbose = false;
    /// Builds in memory only and reports how the library would change (zentab check).
    bool check = false;
    SOutputChoices choices; ///< --quantize, --quantize-alpha, --pack, --alias-identical
    std::string editsFile;  ///< --edits: applied to the built library before the save
};

/// What one build did, for a command that runs one build after another (zentab watch).
struct SBuildOutcome {
    /// Called with the library once it is on disk (written or up to date), the lock still held.
    std::function<void(const EditorBrin::CGfxBuilder&, EditorBrin::ELibraryKind)> onSaved;
    /// The file pattern the build took its sources by, once the options were understood.
    std::string sourcePattern;
    EditorBrin::SBuildSummary summary;
    std::vector<EditorBrin::SBuildFinding> findings;
    bool refused = false;  ///< the removal guard refused the build
    bool saved = false;    ///< the library on disk is this build's result
    bool upToDate = false; ///< ... and was so already, so it was left alone
};

/// Adds the arguments and options of a build to cmd (the source directory, the library and
/// every build option) and returns what they are parsed into.
std::shared_ptr<SBuildOptions> AddBuildOptions(CLI::App* cmd);

/// Runs one build (or check) of options as zentab build does: the lock, the removal guard,
/// the save, --log and --depfile, messages on err. Returns build's exit code; outcome, when
/// given, gets what happened.
int RunBuild(const SBuildOptions& options, std::ostream& out, std::ostream& err,
             SBuildOutcome* outcome = nullptr);

} // namespace ZentabCli
