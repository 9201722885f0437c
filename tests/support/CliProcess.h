#pragma once

#include <string>
#include <vector>

namespace ZentabTest {

/// How one run of the real command-line binary ended.
struct SCliRun {
    int code = -1;         ///< exit code; -1 when it was killed or did not start
    bool timedOut = false; ///< it was still running at the time limit and was killed
    std::string out;       ///< standard output, unless it went to a given file
    std::string err;
};

/// Runs the zentab binary with args in directory, standard input from /dev/null. Standard
/// output is captured, or goes to stdoutPath when that is given (/dev/full, for instance).
/// A run still going after timeoutSeconds is killed, so a hang fails a test instead of
/// stopping the suite.
SCliRun RunCliBinary(const std::vector<std::string>& args, const std::string& directory,
                     const std::string& stdoutPath = "", int timeoutSeconds = 20);

} // namespace ZentabTest
