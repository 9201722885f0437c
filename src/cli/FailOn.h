#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZentabCli {

/// The --fail-on levels, the strictest first; at "never" no finding fails a command.
std::vector<std::string> FailOnLevels();

/// True when errors and warnings reach the --fail-on level failOn.
bool FindingsFail(const std::string& failOn, int64_t errors, int64_t warnings);

} // namespace ZentabCli
