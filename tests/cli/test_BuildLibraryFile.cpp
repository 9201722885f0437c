// The real zentab binary against library files a user may have: several builds of one
// library at once (some killed), a damaged header, a read-only file, a link, a FIFO.

#include "basic/CFileLock.h"
#include "editor/CGfxBuilder.h"
#include "support/LibraryFixtures.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Starts zentab with args in directory, its standard output thrown away and its standard
/// error appended to errorFile; -1 when it cannot be started.
pid_t StartProgram(std::vector<std::string> copy, const std::string& directory,
                   const std::string& errorFile);

pid_t StartZentab(const std::vector<std::string>& args, const std::string& directory,
                  const std::string& errorFile) {
    std::vector<std::string> copy = args;
    copy.insert(copy.begin(), ZENTAB_CLI_PATH);
    return StartProgram(copy, directory, errorFile);
}

/// Starts the program copy[0] (a path) with the arguments after it, as StartZentab does.
pid_t StartProgram(std::vector<std::string> copy, const std::string& directory,
                   const std::string& errorFile) {
    std::vector<char*> argv;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("ZENTAB_PASSWORD=", 0) != 0) {
            envp.push_back(*e);
        }
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

constexpr int kTimedOut = -1000;

/// The exit code, 128 + the signal for a process that was killed, or kTimedOut when it did
/// not end before the deadline (it is killed then).
int WaitFor(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (ended < 0) {
            return -1;
        }
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string TextOf(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class BuildLibraryFile : public testing::Test {
protected:
    /// Sprites of one colour each: set A has handles 1-6, set B handles 11-20, so a build of
    /// one over the other's library gives the same library as a build from nothing.
    BuildLibraryFile() {
        for (int i = 1; i <= 6; ++i) {
            work.Write("a/" + std::to_string(i) + ".tga",
                       MakeTga(120, 90, 0xFF000000u | (0x102030u * i)));
        }
        for (int i = 11; i <= 20; ++i) {
            work.Write("b/" + std::to_string(i) + ".tga",
                       MakeTga(90, 120, 0xFF000000u | (0x302010u * i)));
        }
    }

    /// Runs one build of set ("a" or "b") into library to its end; the exit code. The sets
    /// share no handle, so each replaces every object of the other: the removal guard is off.
    int Build(const std::string& set, const std::string& library,
              std::chrono::seconds limit = std::chrono::seconds(10)) {
        const pid_t pid =
            StartZentab({"build", work.File(set), library, "--threads", "1", "--allow-removals"},
                        work.Path().string(), ErrorFile());
        return pid < 0 ? -1 : WaitFor(pid, Clock::now() + limit);
    }
    std::string ErrorFile() const { return work.File("stderr.txt"); }

    CTempDir work;
};

TEST_F(BuildLibraryFile, ConcurrentBuildsWithKillsLeaveTheLastSavedResult) {
    const std::string library = work.File("ui.igcl");
    // What each set builds, from nothing and over the other set's library.
    const Clock::time_point timed = Clock::now();
    ASSERT_EQ(Build("b", work.File("b.igcl")), 0) << TextOf(ErrorFile());
    const auto oneBuild =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - timed);
    fs::copy_file(work.File("b.igcl"), work.File("a.igcl"));
    ASSERT_EQ(Build("a", work.File("a.igcl")), 0) << TextOf(ErrorFile());
    EditorBrin::CGfxBuilder expected[2];
    ASSERT_EQ(expected[0].Load(work.File("a.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    ASSERT_EQ(expected[1].Load(work.File("b.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    const size_t objects[2] = {expected[0].GetObjects().size(), expected[1].GetObjects().size()};
    ASSERT_EQ(objects[0], 6u);
    ASSERT_EQ(objects[1], 10u);
    fs::remove(ErrorFile());

    // Every build starts at once; half of them are sent a kill at random moments over the
    // time the builds take one after the other: before, while and after they hold the lock.
    constexpr int kRuns = 40;
    std::mt19937 random(20261221);
    struct SRun {
        int set = 0;
        pid_t pid = -1;
        int code = 0;
    };
    std::vector<SRun> runs(kRuns);
    for (SRun& run : runs) {
        run.set = static_cast<int>(random() % 2);
        run.pid = StartZentab({"build", work.File(run.set == 0 ? "a" : "b"), library, "--threads",
                               "1", "--allow-removals"},
                              work.Path().string(), ErrorFile());
        ASSERT_GT(run.pid, 0);
    }
    std::vector<std::pair<int64_t, int>> kills; // microseconds after the start, run
    const auto span = static_cast<uint64_t>(oneBuild.count()) * kRuns / 2;
    for (int i = 0; i < kRuns; ++i) {
        if (random() % 2 == 0) {
            kills.emplace_back(static_cast<int64_t>(random() % span), i);
        }
    }
    std::sort(kills.begin(), kills.end());
    const Clock::time_point start = Clock::now();
    for (const auto& [when, run] : kills) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(when));
        kill(runs[static_cast<size_t>(run)].pid, SIGKILL);
    }
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    int succeeded[2] = {0, 0};
    int killed[2] = {0, 0};
    for (SRun& run : runs) {
        run.code = WaitFor(run.pid, deadline);
        ASSERT_NE(run.code, kTimedOut) << "the builds did not end within 20 s";
        // Killed or successful: a build never fails because another one runs.
        EXPECT_TRUE(run.code == 0 || run.code == 128 + SIGKILL) << "exit " << run.code << "\n"
                                                                << TextOf(ErrorFile());
        succeeded[run.set] += run.code == 0 ? 1 : 0;
        killed[run.set] += run.code == 128 + SIGKILL ? 1 : 0;
    }

    // Each save announces itself while it still holds the library, in one write to the
    // shared error file, so the last of these lines names the last save. A build that found
    // its result already on disk says so instead, and leaves that result in place.
    const std::string errors = TextOf(ErrorFile());
    static const std::regex wrote(
        R"(zentab build: (?:wrote [^\n]*|[^\n]* is up to date): \d+ textures, (\d+) objects)");
    int announced[2] = {0, 0};
    int last = -1;
    for (auto it = std::sregex_iterator(errors.begin(), errors.end(), wrote);
         it != std::sregex_iterator(); ++it) {
        const size_t count = std::stoul((*it)[1]);
        ASSERT_TRUE(count == objects[0] || count == objects[1]) << it->str();
        last = count == objects[0] ? 0 : 1;
        ++announced[last];
    }
    // A build that exited 0 saved its result (a killed one may have saved before it died).
    EXPECT_GE(announced[0], succeeded[0]) << errors;
    EXPECT_GE(announced[1], succeeded[1]) << errors;
    ASSERT_GE(last, 0) << "no build saved: " << errors;

    EditorBrin::CGfxBuilder result;
    const EditorBrin::SLoadResult loaded = result.Load(library.c_str(), "");
    ASSERT_EQ(loaded.status, EditorBrin::ELoadStatus::Opened) << loaded.reason.GetText();
    // A build killed after its rename but before its line saved without announcing it: then
    // the library is the other set's complete result, and a build of that set was killed.
    const std::string differences = CompareLibraries(result, expected[last]);
    if (!differences.empty()) {
        EXPECT_EQ(CompareLibraries(result, expected[1 - last]), "")
            << "the library is neither set's complete result";
        EXPECT_GT(killed[1 - last], 0)
            << "the library is not what the last save wrote (set "
            << "ab"[last] << "), and no build of the other set was killed: " << differences;
    }
    std::printf("%d builds of %lld us each: %d + %d succeeded, %zu kill signals\n", kRuns,
                static_cast<long long>(oneBuild.count()), succeeded[0], succeeded[1], kills.size());

    // The temporary files and the lock file of killed builds go with the next build.
    ASSERT_EQ(Build("a", library), 0) << TextOf(ErrorFile());
    EXPECT_EQ(TemporaryFilesOf(library), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(library + ".lock"));
}

TEST_F(BuildLibraryFile, ALibraryThatCannotBeReplacedIsLeftAsItIs) {
    struct SCase {
        const char* name;
        void (*spoil)(const std::string& path);
        const char* fragment;
    };
    const SCase cases[] = {
        {"first 12 bytes zeroed",
         [](const std::string& path) {
             const int fd = open(path.c_str(), O_WRONLY);
             const char zeros[12] = {};
             ASSERT_EQ(pwrite(fd, zeros, sizeof zeros, 0), 12);
             close(fd);
         },
         "bytes after the tables belong to no record"},
        {"4 bytes appended",
         [](const std::string& path) {
             const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(write(fd, "\1\2\3\4", 4), 4);
             close(fd);
         },
         "4 of its bytes after the tables belong to no record"},
        {"mode 0444", [](const std::string& path) { ASSERT_EQ(chmod(path.c_str(), 0444), 0); },
         "read-only"},
        {"a FIFO",
         [](const std::string& path) {
             fs::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
         },
         "not a regular file"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string library = work.File(std::string("ui-") + c.name + ".igcl");
        ASSERT_EQ(Build("a", library), 0) << TextOf(ErrorFile());
        c.spoil(library);
        const bool fifo = fs::is_fifo(library);
        const std::vector<unsigned char> before =
            fifo ? std::vector<unsigned char>() : ReadFileBytes(library);
        fs::remove(ErrorFile());
        EXPECT_EQ(Build("b", library, std::chrono::seconds(5)), 1);
        const std::string errors = TextOf(ErrorFile());
        EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
        EXPECT_NE(errors.find("the library was not changed"), std::string::npos) << errors;
        if (fifo) {
            EXPECT_TRUE(fs::is_fifo(library));
        } else {
            EXPECT_EQ(ReadFileBytes(library), before);
        }
        EXPECT_EQ(TemporaryFilesOf(library), std::vector<std::string>());
    }
}

TEST_F(BuildLibraryFile, AnEditsImportLeavesALibraryWithUnusedBytesAsItIs) {
    const std::string library = work.File("ui.igcl");
    const std::string edits = work.File("ui.edits.json");
    ASSERT_EQ(Build("a", library), 0) << TextOf(ErrorFile());
    ASSERT_EQ(
        WaitFor(StartZentab({"edits", "export", library, edits}, work.Path().string(), ErrorFile()),
                Clock::now() + std::chrono::seconds(10)),
        0)
        << TextOf(ErrorFile());
    std::vector<unsigned char> bytes = ReadFileBytes(library);
    const size_t end = bytes.size();
    bytes.insert(bytes.end(), {9, 9, 9, 9});
    work.Write("ui.igcl", bytes);
    fs::remove(ErrorFile());
    EXPECT_EQ(
        WaitFor(StartZentab({"edits", "import", library, edits}, work.Path().string(), ErrorFile()),
                Clock::now() + std::chrono::seconds(10)),
        1);
    const std::string errors = TextOf(ErrorFile());
    EXPECT_NE(errors.find("4 of its bytes after the tables belong to no record, the first at "
                          "offset " +
                          std::to_string(end)),
              std::string::npos)
        << errors;
    EXPECT_EQ(ReadFileBytes(library), bytes);
    EXPECT_EQ(TemporaryFilesOf(library), std::vector<std::string>());
}

/// Runs zentab with args under strace, which holds up its rename of the saved library for
/// 0.7 s: meanwhile its temporary file is there, and a lock of the library from here must be
/// refused. Empty when it was; else what went wrong.
std::string LockHeldWhileSaving(const std::vector<std::string>& args, const std::string& library,
                                const CTempDir& work, const std::string& errorFile) {
    const char* renames = "rename,renameat,renameat2";
    std::vector<std::string> traced = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                       std::string("trace=") + renames, "-e",
                                       std::string("inject=") + renames + ":delay_enter=700000",
                                       // LeakSanitizer cannot stop a traced process.
                                       "-E", "ASAN_OPTIONS=detect_leaks=0"};
    traced.push_back(ZENTAB_CLI_PATH);
    traced.insert(traced.end(), args.begin(), args.end());
    const pid_t pid = StartProgram(traced, work.Path().string(), errorFile);
    if (pid < 0) {
        return "strace did not start";
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    std::string problem = "the save's temporary file never appeared";
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return problem + "; the run ended with status " + std::to_string(status) + ": " +
                   TextOf(errorFile);
        }
        if (!TemporaryFilesOf(library).empty()) {
            Basic::CFileLock probe;
            Basic::CCharString reason;
            const Basic::CFileLock::EResult result =
                probe.Acquire(library.c_str(), std::chrono::milliseconds(0), &reason);
            problem =
                result == Basic::CFileLock::EResult::Busy
                    ? ""
                    : "the library was not locked while it was being saved: another lock of it was "
                      "granted";
            probe.Release();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int code = WaitFor(pid, deadline);
    if (problem.empty() && code != 0) {
        problem = "the run exited " + std::to_string(code) + ": " + TextOf(errorFile);
    }
    return problem;
}

TEST_F(BuildLibraryFile, TheLockIsHeldUntilTheLibraryIsSaved) {
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    const std::string library = work.File("ui.igcl");
    const std::string edits = work.File("ui.edits.json");
    EXPECT_EQ(LockHeldWhileSaving({"build", work.File("a"), library, "--threads", "1"}, library,
                                  work, ErrorFile()),
              "")
        << "zentab build";
    ASSERT_EQ(
        WaitFor(StartZentab({"edits", "export", library, edits}, work.Path().string(), ErrorFile()),
                Clock::now() + std::chrono::seconds(10)),
        0)
        << TextOf(ErrorFile());
    // Something to change, so that the import saves.
    std::string text = TextOf(edits);
    const size_t flags = text.find("\"flags\": 0");
    ASSERT_NE(flags, std::string::npos) << text;
    text.replace(flags, 10, "\"flags\": 3");
    work.Write("ui.edits.json", text);
    EXPECT_EQ(LockHeldWhileSaving({"edits", "import", library, edits}, library, work, ErrorFile()),
              "")
        << "zentab edits import";
}

TEST_F(BuildLibraryFile, AFileOfTheUserAtTheLockPathIsLeftAlone) {
    const std::string library = work.File("ui.igcl");
    ASSERT_EQ(Build("a", library), 0) << TextOf(ErrorFile());
    const std::vector<unsigned char> before = ReadFileBytes(library);
    struct SCase {
        const char* name;
        bool link;
        const char* fragment;
    };
    const SCase cases[] = {
        {"notes of the user", false, "bytes, so it is no lock file"},
        {"a symbolic link", true, "ui.igcl.lock is a symbolic link; remove it"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lockPath = library + ".lock";
        if (c.link) {
            fs::create_symlink(work.File("notes.txt"), lockPath);
        } else {
            work.Write("ui.igcl.lock", std::string("my notes\n"));
        }
        fs::remove(ErrorFile());
        EXPECT_EQ(Build("b", library), 1);
        const std::string errors = TextOf(ErrorFile());
        EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
        EXPECT_NE(errors.find("the library was not changed"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Too many levels"), std::string::npos) << errors;
        EXPECT_EQ(ReadFileBytes(library), before);
        if (c.link) {
            EXPECT_TRUE(fs::is_symlink(lockPath));
            EXPECT_FALSE(fs::exists(work.File("notes.txt")));
        } else {
            EXPECT_EQ(TextOf(lockPath), "my notes\n");
        }
        fs::remove(lockPath);
    }
}

TEST_F(BuildLibraryFile, ALinkedLibraryIsBuiltThroughTheLink) {
    fs::create_directory(work.File("store"));
    const std::string target = work.File("store/ui.igcl");
    const std::string link = work.File("ui.igcl");
    ASSERT_EQ(Build("a", target), 0) << TextOf(ErrorFile());
    fs::create_symlink("store/ui.igcl", link);
    ASSERT_EQ(Build("b", link), 0) << TextOf(ErrorFile());
    EXPECT_TRUE(fs::is_symlink(link));
    EditorBrin::CGfxBuilder built;
    ASSERT_EQ(built.Load(target.c_str(), "").status, EditorBrin::ELoadStatus::Opened);
    EXPECT_EQ(built.GetObjects().size(), 10u);
    EXPECT_EQ(TemporaryFilesOf(target), std::vector<std::string>());
    EXPECT_EQ(TemporaryFilesOf(link), std::vector<std::string>());
}

} // namespace
