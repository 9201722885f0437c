// Saves that fail in the operating system, not in the code's own hooks: a library save or a
// build log written by a helper process under strace has each of its file system calls fail
// in turn; a large save is killed at twenty moments; a read-only mount refuses the save.
// After each, the old file is byte for byte what it was (nothing but the file and its lock
// left in the directory), or the writer said it succeeded and the new file reads back equal.
// A failed sync or close of the new content is always a failed save, and a failed sync of the
// directory after the rename is reported with the new file in place: without a power cut the
// new file would read back fine, so success there would hide that it may not be on the disk.

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "support/LibraryFixtures.h"
#include "support/PrivateMount.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;

constexpr const char* kNewPassword = "secret";

/// A started process whose standard output is read through a pipe.
struct SChild {
    pid_t pid = -1;
    int output = -1;
};

/// Starts argv (searched in PATH) with leak checking off: LeakSanitizer cannot stop a
/// process that strace already traces.
bool Start(const std::vector<std::string>& args, SChild& child, bool withErrors = false) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) {
            environment.emplace_back(*e);
        }
    }
    environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (withErrors) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    }
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int started =
        posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (started != 0) {
        close(fds[0]);
        return false;
    }
    child.output = fds[0];
    return true;
}

/// Reads the child's output until it ends, or until a line equal to stopAt when given.
std::string ReadOutput(const SChild& child, const std::string& stopAt = "") {
    std::string text;
    char c = 0;
    while (read(child.output, &c, 1) == 1) {
        text += c;
        if (!stopAt.empty() && c == '\n' && text.size() >= stopAt.size() + 1 &&
            text.compare(text.size() - stopAt.size() - 1, stopAt.size(), stopAt) == 0) {
            break;
        }
    }
    return text;
}

int Finish(SChild& child) {
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Runs argv to its end and hands back its exit code and output.
int RunToEnd(const std::vector<std::string>& args, std::string& output, bool withErrors = false) {
    SChild child;
    if (!Start(args, child, withErrors)) {
        return -1;
    }
    output = ReadOutput(child);
    return Finish(child);
}

/// The old library: the full test library with one texture and an empty password, so that
/// the helper's new library (built on top of it) opens it.
std::vector<unsigned char> WriteOldLibrary(const std::string& path) {
    fs::remove(path);
    auto old = MakeFullLibrary(path, false, 1);
    old->SetPassword("");
    EditorBrin::CNullProgress progress;
    EXPECT_TRUE(old->Save(progress));
    return ReadFileBytes(path);
}

/// What the helper saves over the old library with textures textures.
std::unique_ptr<EditorBrin::CGfxBuilder> ExpectedNewLibrary(const std::string& path, int textures) {
    return MakeFullLibrary(path, false, textures);
}

/// Empty when the file at path is the expected new library.
std::string CheckNewLibrary(const std::string& path, const EditorBrin::CGfxBuilder& expected) {
    EditorBrin::CGfxBuilder reloaded;
    const EditorBrin::SLoadResult result = reloaded.Load(path.c_str(), kNewPassword);
    if (result.status != EditorBrin::ELoadStatus::Opened) {
        return "the new library does not open: " + result.reason.Str();
    }
    return CompareLibraries(reloaded, expected);
}

// ---------------------------------------------------------------------------------------
// Every file system call of a save fails once

/// The calls a save may make on its files and directory, and the error each is failed with.
/// Not lseek: on a regular file it fails only for bad arguments, never for the device.
const std::map<std::string, std::string>& FaultErrors() {
    static const std::map<std::string, std::string> errors = {
        {"openat", "EACCES"},    {"write", "ENOSPC"},  {"pwrite64", "ENOSPC"},
        {"writev", "ENOSPC"},    {"fsync", "EIO"},     {"fdatasync", "EIO"},
        {"close", "EIO"},        {"rename", "EACCES"}, {"renameat", "EACCES"},
        {"renameat2", "EACCES"}, {"unlink", "EACCES"}, {"unlinkat", "EACCES"},
        {"fchmod", "EPERM"},     {"ftruncate", "EIO"},
    };
    return errors;
}

/// The number of an error named in FaultErrors.
int ErrorNumber(const std::string& name) {
    static const std::map<std::string, int> numbers = {
        {"EACCES", EACCES}, {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EPERM", EPERM}};
    return numbers.at(name);
}

/// What a failed call means for the save.
enum class ERole {
    Other,       ///< the save may fail or work around it
    WrittenFile, ///< a sync or close of the new content: the save must fail, the old file stay
    Directory,   ///< the sync of the directory after the rename: the save must say so
};

/// One call of the save: its name, its number among the process's calls of that name, and
/// the traced line without the process id.
struct SFaultPoint {
    std::string name;
    int ordinal = 0;
    std::string call;  ///< name and first argument, temporary file names made generic
    std::string shown; ///< the call with all its arguments, for messages
    ERole role = ERole::Other;
};

std::vector<std::string> StraceArgs(const std::string& log) {
    std::string traced = "trace=access,flock,fcntl";
    for (const auto& [name, error] : FaultErrors()) {
        traced += "," + name;
    }
    return {"strace", "-f", "-qq", "-e", "signal=none", "-e", traced, "-o", log};
}

/// The quoted strings of a traced argument list.
std::vector<std::string> QuotedPaths(const std::string& args) {
    static const std::regex quoted(R"re("([^"]*)")re");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted);
         it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1]);
    }
    return paths;
}

/// text with every quoted path that extends target's (other than its lock file) replaced by
/// one placeholder: the temporary file may get a new name in every run.
std::string WithGenericTemporaryNames(std::string text, const std::string& target) {
    const std::string opening = "\"" + target;
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        const size_t end = text.find('"', at + opening.size());
        if (end == std::string::npos) {
            break;
        }
        const std::string suffix = text.substr(at + opening.size(), end - at - opening.size());
        if (!suffix.empty() && suffix != ".lock") {
            text.replace(at, end + 1 - at, "\"<temporary>\"");
        }
    }
    return text;
}

bool IsSync(const std::string& name) {
    return name == "fsync" || name == "fdatasync";
}

/// The calls between the two probes of the helper that touch a file or directory below
/// directory, in order, for a save that replaces target. Calls on other descriptors (a
/// sanitizer's own pipes) are left alone. The file renamed over target is the one written;
/// a descriptor opened with O_DIRECTORY is the directory.
/// The calls of a trace in the order they were made, one line each: a call that another
/// thread interrupted ("<unfinished ...>", later "<... name resumed>") is joined and takes
/// the place where it began, as strace's "when=" counts them.
std::vector<std::string> TracedCalls(const std::string& log) {
    static const std::regex resumed(R"(^\s*(\d+)\s+<\.\.\. \w+ resumed>(.*)$)");
    const std::string unfinished = " <unfinished ...>";
    std::ifstream in(log);
    std::vector<std::string> calls;
    std::map<std::string, size_t> open; // thread -> its unfinished call
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, resumed)) {
            const auto found = open.find(m[1]);
            if (found != open.end()) {
                calls[found->second] += m[2];
                open.erase(found);
            }
            continue;
        }
        if (text.size() > unfinished.size() &&
            text.compare(text.size() - unfinished.size(), unfinished.size(), unfinished) == 0) {
            const std::string thread = text.substr(0, text.find_first_not_of(" 0123456789"));
            text.erase(text.size() - unfinished.size());
            open[std::to_string(std::stol(thread))] = calls.size();
        }
        calls.push_back(text);
    }
    return calls;
}

std::vector<SFaultPoint> SavePoints(const std::string& log, const std::string& directory,
                                    const std::string& target, bool probes = true) {
    static const std::regex line(R"(^\s*\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
    static const std::regex pathArgument(R"re(^(?:AT_FDCWD, )?"([^"]*)")re");
    struct SOpenFile {
        std::string path;
        bool isDirectory = false;
    };
    struct SCall {
        SFaultPoint point;
        SOpenFile file;
    };
    std::map<std::string, int> counts;
    std::map<std::string, SOpenFile> openFiles; // descriptor -> file
    std::vector<SCall> calls;
    std::string written;
    bool inSave = !probes; // without probes every call on the directory's files counts
    for (const std::string& text : TracedCalls(log)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) {
            continue;
        }
        const std::string name = m[1];
        const std::string args = m[2];
        if (name == "flock" || name == "fcntl") {
            continue; // traced for the lock check, never failed
        }
        if (name == "access") {
            if (args.find("zentab-save-begin") != std::string::npos) {
                inSave = true;
            } else if (args.find("zentab-save-end") != std::string::npos) {
                inSave = false;
            }
            continue;
        }
        // strace counts the calls of each kind per thread (a threaded save has workers).
        const std::string thread = text.substr(0, text.find_first_not_of(" 0123456789"));
        const int ordinal = ++counts[std::to_string(std::stol(thread)) + " " + name];
        const std::string first = args.substr(0, args.find_first_of(",)"));
        std::smatch p;
        SOpenFile file;
        bool ours = false;
        if (std::regex_search(args, p, pathArgument)) {
            file.path = p[1];
            ours = file.path.rfind(directory, 0) == 0;
            if (name == "openat" && ours && m[3] != "-1") {
                file.isDirectory = args.find("O_DIRECTORY") != std::string::npos;
                openFiles[m[3]] = file;
            }
        } else if (openFiles.count(first) != 0) {
            ours = true;
            file = openFiles[first];
            if (name == "close") {
                openFiles.erase(first);
            }
        }
        const std::vector<std::string> paths = QuotedPaths(args);
        if (name.rfind("rename", 0) == 0 && paths.size() == 2 && paths[1] == target) {
            written = paths[0];
        }
        if (inSave && ours) {
            // The name and first argument (a descriptor or a path) identify the call.
            calls.push_back({{name, ordinal, WithGenericTemporaryNames(name + "(" + first, target),
                              name + "(" + args},
                             file});
        }
    }
    std::vector<SFaultPoint> points;
    for (SCall& c : calls) {
        if (IsSync(c.point.name) && c.file.isDirectory) {
            c.point.role = ERole::Directory;
        } else if ((IsSync(c.point.name) || c.point.name == "close") && !written.empty() &&
                   c.file.path == written) {
            c.point.role = ERole::WrittenFile;
        }
        points.push_back(c.point);
    }
    return points;
}

/// Names of the entries beside target in its directory, other than target's lock file, in
/// alphabetical order.
std::string Leftovers(const std::string& target) {
    const fs::path path(target);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != path.filename().string() && name != path.filename().string() + ".lock") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

/// The helper's output reports a failure with a reason; zentab's, a line that says what was
/// not written and why.
bool ReportsFailure(const std::string& output, bool cli) {
    static const std::regex failed(R"(\nfailed: \S)");
    static const std::regex cliFailed(
        R"((not written: |could not be written \(|cannot write '[^']*': )\S)");
    return std::regex_search(output, cli ? cliFailed : failed);
}

/// Empty when the clean trace shows what a safe write owes: the file renamed over target is
/// flock-ed before it is written, synced (fsync or fdatasync of that very file) before the
/// rename, and still held by a descriptor at the rename (so that no other writer's sweep
/// takes it for stale); else what is missing.
std::string SyncAndLockBeforeRename(const std::string& log, const std::string& target) {
    static const std::regex line(R"(^\s*\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
    struct SCall {
        std::string name, args, result;
    };
    std::vector<SCall> calls;
    for (const std::string& text : TracedCalls(log)) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            calls.push_back({m[1], m[2], m[3]});
        }
    }
    size_t rename = calls.size();
    std::string temporary;
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::vector<std::string> paths = QuotedPaths(calls[i].args);
        if (calls[i].name.rfind("rename", 0) == 0 && calls[i].result == "0" && paths.size() == 2 &&
            paths[1] == target) {
            rename = i;
            temporary = paths[0];
        }
    }
    if (rename == calls.size()) {
        return "no rename over " + target + " in the trace";
    }
    size_t open = rename;
    for (size_t i = 0; i < rename; ++i) {
        const std::vector<std::string> paths = QuotedPaths(calls[i].args);
        if (calls[i].name == "openat" && calls[i].result != "-1" && !paths.empty() &&
            paths[0] == temporary) {
            open = i;
        }
    }
    if (open == rename) {
        return "the file renamed over " + target + " (" + temporary + ") was never opened";
    }
    std::set<std::string> held = {calls[open].result}; // the descriptors of the file
    bool locked = false;
    bool synced = false;
    bool writtenUnlocked = false;
    for (size_t i = open + 1; i < rename; ++i) {
        const SCall& c = calls[i];
        const std::string first = c.args.substr(0, c.args.find_first_of(",)"));
        if (held.count(first) == 0) {
            continue;
        }
        if (c.name == "flock" && c.args.find("LOCK_EX") != std::string::npos && c.result == "0") {
            locked = true;
        } else if (c.name == "fcntl" && c.args.find("F_DUPFD") != std::string::npos &&
                   c.result != "-1") {
            held.insert(c.result);
        } else if (c.name.rfind("write", 0) == 0 || c.name.rfind("pwrite", 0) == 0) {
            writtenUnlocked = writtenUnlocked || !locked;
        } else if (IsSync(c.name) && c.result == "0") {
            synced = true;
        } else if (c.name == "close") {
            held.erase(first);
        }
    }
    std::string missing;
    if (!locked || writtenUnlocked) {
        missing += "; " + temporary + " is written before it is flock-ed (LOCK_EX)";
    }
    if (!synced) {
        missing += "; no fsync or fdatasync of " + temporary + " before its rename over " + target;
    }
    if (held.empty()) {
        missing += "; every descriptor of " + temporary +
                   " is closed before the rename: its lock is gone while it is still a "
                   "temporary file";
    }
    return missing.empty() ? missing : missing.substr(2);
}

/// The traced lines that strace marked as failed on purpose.
std::vector<std::string> InjectedCalls(const std::string& log) {
    std::vector<std::string> calls;
    for (const std::string& text : TracedCalls(log)) {
        if (text.find("(INJECTED)") != std::string::npos) {
            calls.push_back(std::regex_replace(text, std::regex(R"(^\s*\d+\s+)"), ""));
        }
    }
    return calls;
}

/// A file written the safe way, as the sweep sees it: what the helper is asked to do, the old
/// file it replaces, and a check of the new one.
struct SSafeWrite {
    const char* name;
    const char* file;
    std::vector<std::string> (*helperArgs)(const std::string& path);
    std::vector<unsigned char> (*writeOld)(const std::string& path);
    /// Called while the old file is in place; the check it returns is empty for the new file.
    std::function<std::string()> (*expectNew)(const std::string& path);
    /// Written by the real zentab (messages on standard error) instead of the helper, with
    /// no probes around the write: every call on the target's directory counts.
    bool cli = false;
};

void PrintTo(const SSafeWrite& write, std::ostream* out) {
    *out << write.name;
}

// The writes of the real zentab. The target's directory holds nothing but the output; the
// sources and the library, built once and up to date in every run, lie beside it in "work".

std::string WorkOf(const std::string& path) {
    return (fs::path(path).parent_path().parent_path() / "work").string();
}

/// The work directory of path's writer, made once: a source and the library built from it.
void PrepareWork(const std::string& path) {
    const std::string work = WorkOf(path);
    if (fs::exists(work + "/lib.igcl")) {
        return;
    }
    fs::create_directories(work + "/src");
    const std::vector<unsigned char> tga = MakeTga(4, 4, 0xFF20C040u);
    std::ofstream(work + "/src/1.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
    std::string output;
    EXPECT_EQ(
        RunToEnd({ZENTAB_CLI_PATH, "build", work + "/src", work + "/lib.igcl", "-q"}, output, true),
        0)
        << output;
}

/// Writes text as the old file (after the work directory is made) and returns its bytes.
std::vector<unsigned char> WriteOldText(const std::string& path, const std::string& text) {
    PrepareWork(path);
    std::ofstream(path, std::ios::binary) << text;
    return std::vector<unsigned char>(text.begin(), text.end());
}

/// The check of a file zentab writes the same in every run: the first call, after the clean
/// run, takes its bytes; every later call compares with them.
std::function<std::string()> SameAsTheCleanRun(const std::string& path) {
    auto expected = std::make_shared<std::optional<std::vector<unsigned char>>>();
    return [path, expected]() -> std::string {
        const std::vector<unsigned char> bytes = ReadFileBytes(path);
        if (!*expected) {
            *expected = bytes;
            return bytes.empty() ? "the clean run wrote an empty file" : "";
        }
        return bytes == **expected ? std::string()
                                   : "the file holds " + std::to_string(bytes.size()) +
                                         " bytes other than the clean run's";
    };
}

constexpr int kLogLines = 400;

const SSafeWrite kSafeWrites[] = {
    {"Library", "lib.igcl",
     [](const std::string& path) {
         return std::vector<std::string>{ZENTAB_SAVE_HELPER_PATH, "library", path, "2"};
     },
     WriteOldLibrary,
     [](const std::string& path) -> std::function<std::string()> {
         // What the helper saves: built the same way, on top of the old library.
         std::shared_ptr<EditorBrin::CGfxBuilder> expected = ExpectedNewLibrary(path, 2);
         return [path, expected]() { return CheckNewLibrary(path, *expected); };
     }},
    {"BuildLog", "buildlog.txt",
     [](const std::string& path) {
         return std::vector<std::string>{ZENTAB_SAVE_HELPER_PATH, "buildlog", path,
                                         std::to_string(kLogLines)};
     },
     [](const std::string& path) {
         const std::string text = "the build log of an earlier build\r\n";
         std::ofstream(path, std::ios::binary) << text;
         return std::vector<unsigned char>(text.begin(), text.end());
     },
     [](const std::string& path) -> std::function<std::string()> {
         return [path]() {
             std::string expected;
             for (int i = 0; i < kLogLines; ++i) {
                 expected += "Line " + std::to_string(i) + " of the build log\r\n";
             }
             const std::vector<unsigned char> bytes = ReadFileBytes(path);
             return std::string(bytes.begin(), bytes.end()) == expected
                        ? std::string()
                        : "the build log holds " + std::to_string(bytes.size()) + " other bytes";
         };
     }},
    {"Report", "report.json",
     [](const std::string& path) {
         const std::string work = WorkOf(path);
         return std::vector<std::string>{
             ZENTAB_CLI_PATH, "build", work + "/src", work + "/lib.igcl", "-q", "--threads", "1",
             "--report",      path};
     },
     [](const std::string& path) { return WriteOldText(path, "{\"old\": \"report\"}\n"); },
     SameAsTheCleanRun, true},
    {"Depfile", "lib.d",
     [](const std::string& path) {
         const std::string work = WorkOf(path);
         return std::vector<std::string>{
             ZENTAB_CLI_PATH, "build", work + "/src", work + "/lib.igcl", "-q", "--threads", "1",
             "--depfile",     path};
     },
     [](const std::string& path) { return WriteOldText(path, "old.igcl: old.tga\n"); },
     SameAsTheCleanRun, true},
    {"EditsExport", "edits.json",
     [](const std::string& path) {
         return std::vector<std::string>{ZENTAB_CLI_PATH, "edits", "export",
                                         WorkOf(path) + "/lib.igcl", path};
     },
     [](const std::string& path) { return WriteOldText(path, "{\"old\": \"edits\"}\n"); },
     SameAsTheCleanRun, true},
    {"LintReport", "lint.json",
     [](const std::string& path) {
         return std::vector<std::string>{ZENTAB_CLI_PATH, "lint", WorkOf(path) + "/src", "--report",
                                         path};
     },
     [](const std::string& path) { return WriteOldText(path, "{\"old\": \"lint\"}\n"); },
     SameAsTheCleanRun, true},
    {"PngExport", "out.png",
     [](const std::string& path) {
         return std::vector<std::string>{ZENTAB_CLI_PATH, "convert", WorkOf(path) + "/src/1.tga",
                                         path};
     },
     [](const std::string& path) { return WriteOldText(path, "an old picture"); },
     SameAsTheCleanRun, true},
};

class SafeWriteFaults : public ::testing::TestWithParam<SSafeWrite> {};

TEST_P(SafeWriteFaults, EveryFileSystemCallMayFail) {
    const SSafeWrite& subject = GetParam();
    CTempDir dir;
    // The trace lies outside the directory the save writes in, so the directory holds only
    // what the save leaves.
    const std::string directory = dir.File("target");
    fs::create_directory(directory);
    const std::string path = directory + "/" + subject.file;
    const std::string log = dir.File("trace.txt");
    subject.writeOld(path);
    const std::function<std::string()> checkNew = subject.expectNew(path);
    const std::vector<std::string> helper = subject.helperArgs(path);

    // A clean run under strace finds the calls; it must succeed.
    std::vector<std::string> args = StraceArgs(log);
    args.insert(args.end(), helper.begin(), helper.end());
    std::string output;
    const int clean = RunToEnd(args, output, subject.cli);
    if (clean == -1 || (!subject.cli && output.find("saving") == std::string::npos) ||
        (subject.cli && !fs::exists(log))) {
        GTEST_SKIP() << "strace cannot trace a process here (not installed, or ptrace is not "
                        "allowed)";
    }
    ASSERT_EQ(clean, 0) << output;
    ASSERT_EQ(checkNew(), "");
    EXPECT_EQ(SyncAndLockBeforeRename(log, path), "");
    const std::vector<SFaultPoint> points = SavePoints(log, directory, path, !subject.cli);
    ASSERT_GT(points.size(), 8u) << "the trace shows too few calls of the save";
    const auto hasRole = [&points](ERole role) {
        return std::any_of(points.begin(), points.end(),
                           [role](const SFaultPoint& p) { return p.role == role; });
    };
    ASSERT_TRUE(hasRole(ERole::WrittenFile))
        << "no sync or close of the file renamed over " << path << " in the trace";
    ASSERT_TRUE(hasRole(ERole::Directory)) << "no sync of the directory in the trace";

    int tried = 0;
    for (const SFaultPoint& point : points) {
        // Written again each time: the filler of a library's password block differs.
        const std::vector<unsigned char> old = subject.writeOld(path);
        args = StraceArgs(log);
        args.insert(args.end(),
                    {"-e", "inject=" + point.name + ":error=" + FaultErrors().at(point.name) +
                               ":when=" + std::to_string(point.ordinal)});
        args.insert(args.end(), helper.begin(), helper.end());
        const int code = RunToEnd(args, output, subject.cli);
        const std::string where = point.shown + ") (call " + std::to_string(point.ordinal) +
                                  " of its kind) failed; helper said: " + output;
        const std::vector<std::string> injected = InjectedCalls(log);
        ASSERT_EQ(injected.size(), 1u) << where;
        ASSERT_EQ(WithGenericTemporaryNames(injected[0], path).rfind(point.call, 0), 0u)
            << where << "\nthe trace hit another call: " << injected[0];
        ++tried;
        std::printf("%s) #%d -> %s", point.shown.c_str(), point.ordinal,
                    output.substr(output.find('\n') + 1).c_str());
        EXPECT_EQ(Leftovers(path), "") << where;
        if (point.role == ERole::WrittenFile) {
            // Without a power cut the new file would read back fine; only the report tells
            // that it may not be on the disk.
            EXPECT_EQ(code, 1) << where;
            EXPECT_TRUE(ReportsFailure(output, subject.cli)) << where;
            // The system's reason is told, not only that the write failed.
            EXPECT_NE(output.find(std::strerror(ErrorNumber(FaultErrors().at(point.name)))),
                      std::string::npos)
                << where;
            EXPECT_TRUE(ReadFileBytes(path) == old) << "the old file changed; " << where;
        } else if (point.role == ERole::Directory) {
            EXPECT_EQ(code, 1) << where;
            EXPECT_TRUE(ReportsFailure(output, subject.cli)) << where;
            EXPECT_NE(output.find("directory could not be synced"), std::string::npos) << where;
            EXPECT_EQ(checkNew(), "") << where;
        } else if (code == 0) {
            if (!subject.cli) {
                EXPECT_EQ(output, "saving\nsaved\n");
            }
            EXPECT_FALSE(ReportsFailure(output, subject.cli))
                << "exit 0 after a failure; " << where;
            EXPECT_EQ(checkNew(), "") << where;
        } else {
            ASSERT_EQ(code, 1) << where;
            EXPECT_TRUE(ReportsFailure(output, subject.cli)) << where;
            if (output.find("directory could not be synced") != std::string::npos) {
                // The rename was done: the new file is in place, and the failure is reported.
                EXPECT_EQ(checkNew(), "") << where;
            } else {
                EXPECT_EQ(ReadFileBytes(path), old) << where;
            }
        }
    }
    std::printf("%d fault points tried\n", tried);
}

INSTANTIATE_TEST_SUITE_P(Writers, SafeWriteFaults, ::testing::ValuesIn(kSafeWrites),
                         [](const ::testing::TestParamInfo<SSafeWrite>& param) {
                             return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------------------
// A large save killed at twenty moments

TEST(SaveFaults, KillDuringALargeSaveLeavesTheOldOrTheNewLibrary) {
    CTempDir dir;
    const std::string path = dir.File("big.igcl");
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kTextures = 24; // 3 MiB: the sanitizer build is ten times slower
#else
    constexpr int kTextures = 160; // 20 MiB of texture records
#endif
    const std::vector<std::string> helper = {ZENTAB_SAVE_HELPER_PATH, "library", path,
                                             std::to_string(kTextures)};
    WriteOldLibrary(path);
    const auto expected = ExpectedNewLibrary(path, kTextures);

    // How long a save takes, from "saving" to its end.
    SChild child;
    ASSERT_TRUE(Start(helper, child));
    ASSERT_EQ(ReadOutput(child, "saving"), "saving\n");
    const auto begin = std::chrono::steady_clock::now();
    const std::string rest = ReadOutput(child);
    const auto duration = std::chrono::steady_clock::now() - begin;
    ASSERT_EQ(Finish(child), 0) << rest;
    ASSERT_EQ(CheckNewLibrary(path, *expected), "");

    int oldKept = 0;
    int newComplete = 0;
    for (int run = 0; run < 20; ++run) {
        const std::vector<unsigned char> old = WriteOldLibrary(path);
        ASSERT_TRUE(Start(helper, child));
        ASSERT_EQ(ReadOutput(child, "saving"), "saving\n");
        // Spread over the whole save, from its first write to its rename.
        std::this_thread::sleep_for(duration * (2 * run + 1) / 40);
        kill(child.pid, SIGKILL);
        Finish(child);
        if (ReadFileBytes(path) == old) {
            ++oldKept;
        } else {
            EXPECT_EQ(CheckNewLibrary(path, *expected), "")
                << "run " << run << ": neither the old nor the complete new library";
            ++newComplete;
        }
    }
    // The next save removes the temporary files the killed saves left behind and leaves
    // none of its own.
    EditorBrin::CNullProgress progress;
    Basic::CCharString reason;
    EXPECT_TRUE(expected->Save(progress, &reason)) << reason.GetText();
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
    EXPECT_GT(oldKept, 0) << "no kill came before the end of the save";
    std::printf("20 kills: %d left the old library, %d the complete new one\n", oldKept,
                newComplete);
}

// ---------------------------------------------------------------------------------------
// A read-only target directory, for root as well

TEST(SaveFaults, ReadOnlyMountLeavesTheOldLibrary) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can mount; without root, a directory without write "
                        "permission is tested by LibrarySave.ReadOnlyDirectoryLeavesTheOldFile";
    }
    CTempDir dir;
    const std::string mountPoint = dir.File("ro");
    fs::create_directory(mountPoint);
    // The small file system is remounted read-only, which stops root as well.
    const int code = RunOnPrivateTmpfs(mountPoint, "size=4m", [&mountPoint] {
        const std::string path = mountPoint + "/lib.igcl";
        const std::vector<unsigned char> old = WriteOldLibrary(path);
        auto subject = ExpectedNewLibrary(path, 2);
        if (old.empty()) {
            return 1;
        }
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return kCannotMount;
        }
        EditorBrin::CNullProgress progress;
        Basic::CCharString reason;
        if (subject->Save(progress, &reason)) {
            return 2;
        }
        if (ReadFileBytes(path) != old) {
            return 3;
        }
        if (!Leftovers(path).empty()) {
            return 4;
        }
        return reason.Str().find("Read-only") == std::string::npos ? 5 : 0;
    });
    if (code == kCannotMount) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs a mount namespace)";
    }
    EXPECT_EQ(code, 0)
        << "1 old file not written, 2 save reported success, 3 old file changed, 4 stray "
           "temporary file, 5 reason does not name the read-only file system";
}

} // namespace
