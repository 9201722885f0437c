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

/// Runs command with /bin/sh and collects its standard output (a command that ends in "2>&1"
/// gives its standard error too); the status as pclose gives it, -1 when no shell started.
int RunShell(const std::string& command, std::string& output);

/// A run of the binary that goes on while the test acts on it (zentab watch): its output is
/// read while it runs, it is signalled, and it is killed when the object goes away while it
/// still runs.
class CCliChild {
public:
    /// Starts the binary with args in directory, standard input from /dev/null.
    CCliChild(const std::vector<std::string>& args, const std::string& directory);
    ~CCliChild();
    CCliChild(const CCliChild&) = delete;
    CCliChild& operator=(const CCliChild&) = delete;

    /// The lines of standard output once there are at least count, or those there are when
    /// timeoutMs passed first.
    std::vector<std::string> WaitForLines(size_t count, int timeoutMs) const;
    /// True once standard error holds text; false when timeoutMs passed first.
    bool WaitForError(const std::string& text, int timeoutMs) const;
    std::string Out() const;
    std::string Err() const;
    void Signal(int signal) const;
    /// The exit code once it ended; -1 when it was killed by a signal, or when it still ran
    /// after timeoutMs (it is killed then).
    int WaitForExit(int timeoutMs);

private:
    std::string outPath_;
    std::string errPath_;
    int pid_ = -1;
};

} // namespace ZentabTest
