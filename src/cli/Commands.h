#pragma once

#include <functional>
#include <ostream>

namespace CLI {
class App;
}

namespace ZentabCli {

/// Where a command writes, and the exit code it returns once the arguments are parsed.
struct SCommandContext {
    std::ostream& out;
    std::ostream& err;
    std::function<int()> action; ///< set by the chosen sub-command's callback
};

/// Each adds its sub-command to app; when it is chosen, its callback stores the work to run
/// in context.action.
void AddBuildCommand(CLI::App& app, SCommandContext& context);
void AddInfoCommand(CLI::App& app, SCommandContext& context);
void AddExportCommand(CLI::App& app, SCommandContext& context);
void AddConvertCommand(CLI::App& app, SCommandContext& context);
void AddLintCommand(CLI::App& app, SCommandContext& context);
void AddEditsCommand(CLI::App& app, SCommandContext& context);
void AddWatchCommand(CLI::App& app, SCommandContext& context);
void AddDiffCommand(CLI::App& app, SCommandContext& context);

/// Adds "build", or "check" when check is set: the same options and build, which check runs
/// in memory only, comparing its result with the library on disk.
void AddBuildRun(CLI::App& app, SCommandContext& context, bool check);

} // namespace ZentabCli
