#pragma once

#include <ostream>

namespace ZentabCli {

/// Runs the command line tool with its arguments (argv[0] is the program name) and returns
/// the exit code: 0 success, 1 a failure of the work, 2 a usage error. The build log and
/// results go to out, stages, progress and messages to err.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace ZentabCli
