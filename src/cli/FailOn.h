#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ZentabCli {

/// Adds --fail-on (into failOn) to cmd, with help saying when the command exits 1.
void AddFailOnOption(CLI::App* cmd, std::string& failOn, const char* help);

/// The --fail-on levels, the strictest first; at "never" no finding fails a command.
std::vector<std::string> FailOnLevels();

/// True when errors and warnings reach the --fail-on level failOn.
bool FindingsFail(const std::string& failOn, int64_t errors, int64_t warnings);

} // namespace ZentabCli
