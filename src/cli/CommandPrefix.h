#pragma once

#include <string>

namespace ZentabCli {

/// "zentab <command>: ", which begins every message a subcommand prints, so that a line on
/// a shared error stream tells which command said it.
inline std::string CommandPrefix(const std::string& command) {
    return "zentab " + command + ": ";
}

} // namespace ZentabCli
