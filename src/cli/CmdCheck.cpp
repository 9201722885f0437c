/*
 * Hands command registration entirely to the shared AddBuildRun, passing true.
 */
#include "Commands.h"

namespace ZentabCli {

void AddCheckCommand(CLI::App& app, SCommandContext& context) {
    AddBuildRun(app, context, true);
}

} // namespace ZentabCli
