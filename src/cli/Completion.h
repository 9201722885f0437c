#pragma once

#include "Commands.h"

#include <string>

namespace CLI {
class App;
}

namespace ZentabCli {

/// Adds `zentab completion bash|zsh|fish`, which prints the completion script of that shell.
void AddCompletionCommand(CLI::App& app, SCommandContext& context);

/// The completion script of shell ("bash", "zsh" or "fish") for the commands and options of
/// app as they are at the call: a command added to the command table is completed by itself.
/// Sources complete as directories, libraries as .igcl and .lgcl files, every other file
/// argument by the extensions it takes.
std::string CompletionScript(CLI::App& app, const std::string& shell);

} // namespace ZentabCli
