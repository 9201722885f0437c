#include "Commands.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

void AddBuildCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand("build", "not available yet");
    cmd->callback([&context] {
        context.action = [&context] {
            context.err << "zentab: 'build' is not available yet\n";
            return 1;
        };
    });
}

} // namespace ZentabCli
