/*
 * Runs the command-line binary as a child process whose output goes to files, and reads those
 * files back as text. RunCliBinary waits for the end and returns everything in one SCliRun, while
 * CCliChild hands control back at once and lets a test poll the growing output, send signals and
 * collect the exit code. Both start the child through SpawnCli. A started child has to be reaped
 * with waitpid, and CCliChild notes that this was done by setting pid_ to -1.
 */
#include "support/CliProcess.h"

#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ZentabTest {

namespace {

/// Starts the binary with args in directory, its output into outPath and errPath; the
/// process id, or -1 when it did not start.
pid_t SpawnCli(const std::vector<std::string>& args, const std::string& directory,
               const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> all = {ZENTAB_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers reach into the strings of all, so all must not change or go away before
    // posix_spawn has returned.
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // File actions run in the child in the order they were added. The opens come first, so
    // relative output paths are taken from the parent's working directory and not from directory.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

std::string FileText(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

/// Calls done every few milliseconds until it is true or timeoutMs passed; its last answer.
template <typename Done> bool PollUntil(int timeoutMs, const Done& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // The condition is asked once more after the deadline, so something that came true since
        // the last check still counts.
        if (std::chrono::steady_clock::now() > deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

int RunShell(const std::string& command, std::string& output) {
    output.clear();
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    // pclose gives a wait status, not the bare exit code: on Linux a command that exits with 1
    // yields 256.
    return pclose(pipe);
}

SCliRun RunCliBinary(const std::vector<std::string>& args, const std::string& directory,
                     const std::string& stdoutPath, int timeoutSeconds) {
    const CTempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture.File("out") : stdoutPath;
    const std::string errPath = capture.File("err");
    const pid_t child = SpawnCli(args, directory, outPath, errPath);
    SCliRun run;
    if (child < 0) {
        run.err = std::string("cannot start ") + ZENTAB_CLI_PATH;
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    // With WNOHANG, waitpid answers 0 as long as the child runs, and its process id once it ended
    // and status is filled.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!run.timedOut && WIFEXITED(status)) {
        run.code = WEXITSTATUS(status);
    }
    if (stdoutPath.empty()) {
        run.out = FileText(outPath);
    }
    run.err = FileText(errPath);
    return run;
}

// ---- a child that runs on while the test acts on it ----
namespace {

/// Where the output of the children goes; one directory for the run of the tests, removed
/// with it.
const CTempDir& ChildOutputDirectory() {
    static const CTempDir directory;
    return directory;
}

} // namespace

CCliChild::CCliChild(const std::vector<std::string>& args, const std::string& directory) {
    // The counter gives each object its own pair of files in the shared directory: child1.out and
    // child1.err, then child2.out and child2.err.
    static int children = 0;
    const std::string stem = "child" + std::to_string(++children);
    outPath_ = ChildOutputDirectory().File(stem + ".out");
    errPath_ = ChildOutputDirectory().File(stem + ".err");
    pid_ = SpawnCli(args, directory, outPath_, errPath_);
}

CCliChild::~CCliChild() {
    // The test for a positive id matters: kill with -1 would signal every process the user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string CCliChild::Out() const {
    return FileText(outPath_);
}

std::string CCliChild::Err() const {
    return FileText(errPath_);
}

std::vector<std::string> CCliChild::WaitForLines(size_t count, int timeoutMs) const {
    std::vector<std::string> lines;
    PollUntil(timeoutMs, [&] {
        // Each poll reads the file anew from its start, so the lines of the poll before must go or
        // they would be counted twice.
        lines.clear();
        std::istringstream text(Out());
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines.size() >= count;
    });
    return lines;
}

bool CCliChild::WaitForError(const std::string& text, int timeoutMs) const {
    return PollUntil(timeoutMs, [&] { return Err().find(text) != std::string::npos; });
}

void CCliChild::Signal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

int CCliChild::WaitForExit(int timeoutMs) {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    const bool ended =
        PollUntil(timeoutMs, [&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // The child is reaped by now and its id may pass to another process. -1 keeps Signal and the
    // destructor from touching that one, and makes a second call return -1.
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// ---- end of the child that runs on ----

} // namespace ZentabTest
