#include "Cli.h"

#include "Commands.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

namespace {

/// The command's exit code, or 1 when what it wrote to out did not get there (a full disk, a
/// closed pipe): results that were lost are never reported as success.
int CheckedOutput(int code, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) {
        return code;
    }
    err << "zentab: the output could not be written to standard output\n";
    return code == 0 ? 1 : code;
}

} // namespace

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("zentab: builds and inspects ZivIdizo texture libraries", "zentab");
    app.require_subcommand(1);
    // Set before the sub-commands are added, which take it over.
    app.footer("Exit codes: 0 done; 1 the work failed (a library that cannot be opened or "
               "written, a failed write of a result); 2 a usage error (a bad option, or a file "
               "it names that cannot be used: a missing source directory, an unreadable, "
               "non-regular or too long password or configuration file, a --log that would "
               "replace a file the build uses).");
    SCommandContext context{out, err, {}};
    AddBuildCommand(app, context);
    AddInfoCommand(app, context);
    AddExportCommand(app, context);
    AddConvertCommand(app, context);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every real parse error is a usage error.
        return CheckedOutput(app.exit(e, out, err) == 0 ? 0 : 2, out, err);
    }
    return CheckedOutput(context.action ? context.action() : 2, out, err);
}

} // namespace ZentabCli
