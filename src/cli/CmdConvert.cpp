#include "Commands.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

void AddConvertCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand("convert", "not available yet");
    cmd->callback([&context] {
        context.action = [&context] {
            context.err << "zentab: 'convert' is not available yet\n";
            return 1;
        };
    });
}

} // namespace ZentabCli
