#include "Commands.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

void AddInfoCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand("info", "not available yet");
    cmd->callback([&context] {
        context.action = [&context] {
            context.err << "zentab: 'info' is not available yet\n";
            return 1;
        };
    });
}

} // namespace ZentabCli
