#include "Cli.h"

#include "CliHelp.h"
#include "Commands.h"
#include "Completion.h"
#include "NearestNames.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

constexpr const char* kVersionText = "zentab " ZENTAB_VERSION;

/// The names of app's sub-commands, in the order they were added.
std::vector<std::string> CommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        names.push_back(command->get_name());
    }
    return names;
}

/// False, with the nearest command names, when word is meant as a command (it is no option)
/// but names none.
bool KnownCommand(const std::string& word, const std::vector<std::string>& names,
                  std::ostream& err) {
    if (word.empty() || word[0] == '-' ||
        std::find(names.begin(), names.end(), word) != names.end()) {
        return true;
    }
    err << "zentab: unknown command '" << word << "'";
    const std::vector<std::string> nearest = NearestNames(word, names);
    for (size_t i = 0; i < nearest.size(); ++i) {
        err << (i == 0                    ? "; did you mean '"
                : i + 1 == nearest.size() ? "' or '"
                                          : "', '")
            << nearest[i];
    }
    err << (nearest.empty() ? "" : "'?");
    std::string all;
    for (const std::string& name : names) {
        all += (all.empty() ? "" : ", ") + name;
    }
    err << "\nzentab: the commands are " << all << " (zentab --help tells more)\n";
    return false;
}

void AddVersionCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand("version", "Print the version of zentab");
    cmd->callback([&context] {
        context.action = [&context] {
            context.out << kVersionText << "\n";
            return 0;
        };
    });
}

} // namespace

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("zentab: builds and inspects ZivIdizo texture libraries", "zentab");
    app.require_subcommand(1);
    app.set_version_flag("--version", kVersionText, "Print the version of zentab and exit");
    // Set before the sub-commands are added, which take it over.
    app.formatter(MakeHelpFormatter());
    SCommandContext context{out, err, {}};
    AddBuildCommand(app, context);
    AddBuildRun(app, context, true);
    AddWatchCommand(app, context);
    AddLintCommand(app, context);
    AddInfoCommand(app, context);
    AddExportCommand(app, context);
    AddConvertCommand(app, context);
    AddEditsCommand(app, context);
    AddDiffCommand(app, context);
    AddVersionCommand(app, context);
    AddCompletionCommand(app, context);
    AddHelpCommand(app, context);
    FinishHelp(app);
    if (argc > 1 && !KnownCommand(argv[1], CommandNames(app), err)) {
        return 2;
    }
    if (const std::optional<int> code = CheckCommandLine(app, argc, argv, err)) {
        return *code;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every real parse error is a usage error.
        return CheckedOutput(app.exit(e, out, err) == 0 ? 0 : 2, out, err);
    }
    return CheckedOutput(context.action ? context.action() : 2, out, err);
}

} // namespace ZentabCli
