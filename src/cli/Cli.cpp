#include "Cli.h"

#include "Commands.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("zentab: builds and inspects ZivIdizo texture libraries", "zentab");
    app.require_subcommand(1);
    SCommandContext context{out, err, {}};
    AddBuildCommand(app, context);
    AddInfoCommand(app, context);
    AddExportCommand(app, context);
    AddConvertCommand(app, context);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every real parse error is a usage error.
        return app.exit(e, out, err) == 0 ? 0 : 2;
    }
    return context.action ? context.action() : 2;
}

} // namespace ZentabCli
