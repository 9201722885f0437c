#pragma once

#include "Commands.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class FormatterBase;
} // namespace CLI

namespace ZentabCli {

/// The help layout of every command: option names, value kinds, ranges and defaults in
/// words rather than the option library's notation.
std::shared_ptr<CLI::FormatterBase> MakeHelpFormatter();

/// Gives every command of app the end of its --help: its own exit codes when it has none yet,
/// then two or three examples. Called once every command is added.
void FinishHelp(CLI::App& app);

/// The short usage `zentab` alone prints: the line of use and the list of commands.
std::string ShortUsage(CLI::App& app);

/// Adds `zentab help [command...]`, which prints the --help of the command named (of zentab
/// itself without one).
void AddHelpCommand(CLI::App& app, SCommandContext& context);

/// The usage errors told better than the option library tells them, before it parses: no
/// command at all, an unknown command of a command group (`zentab edits exprt`), and an
/// unknown option, each with the nearest names. The exit code when one was found and told
/// on err, nullopt when the command line goes on to the parser.
std::optional<int> CheckCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    std::ostream& err);

/// The long and short names of the options of cmd ("--quiet", "-q"), help included.
std::vector<std::string> OptionNames(const CLI::App& cmd);

} // namespace ZentabCli
