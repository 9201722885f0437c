#include "Commands.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

void AddExportCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand("export", "not available yet");
    cmd->callback([&context] {
        context.action = [&context] {
            context.err << "zentab: 'export' is not available yet\n";
            return 1;
        };
    });
}

} // namespace ZentabCli
