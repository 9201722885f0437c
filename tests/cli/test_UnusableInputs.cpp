// The command line against inputs a user can give by mistake: files that are not regular
// files, a log that names a file the build uses, a full standard output, values out of range.
// Every case runs the real binary, under a time limit where the old fault was a hang.

#include "editor/CGfxBuilder.h"
#include "support/CliProcess.h"
#include "support/PrivateMount.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace ZentabTest;

/// Every file below root with its bytes, to show that a refused run wrote nothing.
std::map<std::string, std::vector<unsigned char>> Snapshot(const fs::path& root) {
    std::map<std::string, std::vector<unsigned char>> files;
    // The directory iterator gives no fixed order. The map sorts by path, so two snapshots of an
    // unchanged tree compare equal.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Links, directories and FIFOs are recorded by name alone. Opening a FIFO that has no
        // writer would block the test itself, and is_regular_file follows links, so is_symlink is
        // asked as well.
        if (entry.is_symlink() || !entry.is_regular_file()) {
            files[entry.path().string()] = {};
        } else {
            files[entry.path().string()] = ReadFileBytes(entry.path().string());
        }
    }
    return files;
}

/// A work directory with a source directory "src" holding 1.tga, and "lib.igcl" built from
/// it. Runs of the binary start in the work directory.
class CliBinary : public testing::Test {
protected:
    // The constructor runs before the SetUp of the derived fixtures, so their BuildLibrary call
    // finds the source in place.
    CliBinary() {
        unsetenv("ZENTAB_PASSWORD");
        work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    }

    // The 10 is the time limit of a run; a command that hangs comes back with timedOut set. A
    // stdoutPath such as /dev/full becomes the command's standard output.
    SCliRun Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") const {
        return RunCliBinary(args, work.Path().string(), stdoutPath, 10);
    }

    // A failed ASSERT leaves only this method. When SetUp called it, GoogleTest then skips the
    // test body.
    void BuildLibrary() const {
        const SCliRun built = Run({"build", "src", "lib.igcl"});
        ASSERT_EQ(built.code, 0) << built.err;
    }

    CTempDir work;
};

// ---- inputs that cannot be used: exit 2, a message, nothing written -----------------------

struct SUnusableCase {
    const char* name;
    std::vector<std::string> args;
    // Looked for anywhere in standard error, so it need not be the whole message.
    const char* fragment;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const SUnusableCase& c, std::ostream* os) {
    *os << c.name;
}

// CliBinary is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class UnusableInput : public CliBinary, public testing::WithParamInterface<SUnusableCase> {
protected:
    void SetUp() override {
        // The info and export cases need a library that loads, so that the password file is the
        // only thing left to refuse.
        BuildLibrary();
        // Nothing ever writes to this FIFO: a plain open for reading would wait until the time
        // limit.
        ASSERT_EQ(mkfifo(work.File("pipe").c_str(), 0600), 0);
        fs::create_directory(work.File("folder"));
        // 32 characters, one more than the 31 allowed. The same password is given once as a
        // password file and once through a configuration key, and the test searches the messages
        // for it.
        work.Write("long.txt", std::string(32, 'k') + "\n");
        work.Write("long.cfg", "defaultpassword: " + std::string(32, 'k') + "\n");
    }
};

TEST_P(UnusableInput, IsRefusedAtOnceWithExitTwo) {
    const SUnusableCase& c = GetParam();
    const auto before = Snapshot(work.Path());
    const SCliRun run = Run(c.args);
    // Fatal, because the exit code and messages of a run that was cut off say nothing about the
    // refusal.
    ASSERT_FALSE(run.timedOut) << "the command waited instead of refusing";
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(std::string(32, 'k')), std::string::npos); // passwords never shown
    // A new file adds a key and a rewritten one changes its bytes, so this covers new.igcl, the
    // png directory and lib.igcl at once.
    EXPECT_EQ(Snapshot(work.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableInput,
    testing::Values(SUnusableCase{"buildPasswordFifo",
                                  {"build", "src", "new.igcl", "--password-file", "pipe"},
                                  "not a regular file"},
                    SUnusableCase{"buildDefaultPasswordFifo",
                                  {"build", "src", "new.igcl", "--default-password-file", "pipe"},
                                  "not a regular file"},
                    SUnusableCase{"buildConfigFifo",
                                  {"build", "src", "new.igcl", "--config", "pipe"},
                                  "not a regular file"},
                    SUnusableCase{"buildConfigDirectory",
                                  {"build", "src", "new.igcl", "--config", "folder"},
                                  "not a regular file"},
                    SUnusableCase{"buildConfigPasswordTooLong",
                                  {"build", "src", "new.igcl", "--config", "long.cfg"},
                                  "longer than 31 characters"},
                    SUnusableCase{"infoPasswordFifo",
                                  {"info", "lib.igcl", "--password-file", "pipe"},
                                  "not a regular file"},
                    SUnusableCase{"infoPasswordFileMissing",
                                  {"info", "lib.igcl", "--password-file", "none.txt"},
                                  "cannot read the password file"},
                    SUnusableCase{"exportDefaultPasswordFifo",
                                  {"export", "lib.igcl", "png", "--default-password-file", "pipe"},
                                  "not a regular file"},
                    SUnusableCase{"exportPasswordTooLong",
                                  {"export", "lib.igcl", "png", "--password-file", "long.txt"},
                                  "longer than 31 characters"}),
    [](const testing::TestParamInfo<SUnusableCase>& param) { return param.param.name; });

/// zentab_config.txt in the start directory is read without being named.
TEST_F(CliBinary, DefaultConfigurationThatIsAFifoIsRefused) {
    ASSERT_EQ(mkfifo(work.File("zentab_config.txt").c_str(), 0600), 0);
    // No --config is given, so the run comes upon the FIFO by its default name. It has to be
    // refused, not passed over like a configuration that is absent.
    const SCliRun run = Run({"build", "src", "new.igcl"});
    ASSERT_FALSE(run.timedOut) << "the command waited for a writer";
    EXPECT_EQ(run.code, 2) << run.err;
    // The message must carry the name, since the user never typed it.
    EXPECT_NE(run.err.find("'zentab_config.txt' is not a regular file"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work.File("new.igcl")));
}

TEST_F(CliBinary, PasswordFileWithAByteOrderMark) {
    // The UTF-8 mark stands before the password and a CR LF after it. The \xBF escape ends at the
    // "s" because that is no hexadecimal digit; a password starting with a to f would be swallowed
    // by the escape.
    work.Write("pw.txt", std::string("\xEF\xBB\xBFsecret\r\n"));
    const SCliRun run = Run({"build", "src", "new.igcl", "--password-file", "pw.txt"});
    ASSERT_EQ(run.code, 0) << run.err;
    EditorBrin::CGfxBuilder library;
    // Loading with the bare "secret" shows that neither the mark nor the line end became part of
    // the password.
    EXPECT_EQ(library.Load(work.File("new.igcl").c_str(), "secret").status,
              EditorBrin::ELoadStatus::Opened);
}

// ---- a --log that would replace a file the build uses -------------------------------------

struct SLogCase {
    const char* name;
    std::vector<std::string> args; ///< the build's arguments before --log
    // Handed to --log exactly as spelt here, and expected back in the message in the same
    // spelling.
    const char* log;
    const char* role;
};

void PrintTo(const SLogCase& c, std::ostream* os) {
    *os << c.name;
}

class LogFileRefusal : public CliBinary, public testing::WithParamInterface<SLogCase> {
protected:
    void SetUp() override {
        BuildLibrary();
        // A hard link is a second name for the same file, so comparing paths cannot reveal it. The
        // library must exist before it can be linked.
        fs::create_hard_link(work.File("lib.igcl"), work.File("hard.igcl"));
#ifdef _WIN32
        // These names must match the table of cases below, or the skip no longer applies.
        // GTEST_SKIP returns from SetUp and the test body does not run.
        if (std::string(GetParam().name) == "symbolicLinkToLibrary" ||
            std::string(GetParam().name) == "targetOfALinkedSource") {
            GTEST_SKIP() << "Windows: making a symbolic link needs a privilege";
        }
        work.Write("art.tga", MakeTga(2, 2, 0xFFFF0000u));
#else
        fs::create_symlink("lib.igcl", work.File("soft.igcl"));
        work.Write("art.tga", MakeTga(2, 2, 0xFFFF0000u));
        // A link's target is resolved from the link's own directory, so this reaches art.tga in
        // the work directory. That file lies outside src and is a source only through this link.
        fs::create_symlink("../art.tga", work.File("src/2.tga"));
#endif
        work.Write("settings.txt", std::string("interface: TGA false\n"));
        work.Write("pw.txt", std::string("\n"));
    }
};

TEST_P(LogFileRefusal, NothingIsWritten) {
    const SLogCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--log", c.log});
    const auto before = Snapshot(work.Path());
    const SCliRun run = Run(args);
    EXPECT_EQ(run.code, 2) << run.err;
    // For libraryByAnotherPath this looks for "--log src/../lib.igcl is the library": the path as
    // the user gave it, with the role it was recognised in.
    EXPECT_NE(run.err.find(std::string("--log ") + c.log + " is " + c.role), std::string::npos)
        << run.err;
    EXPECT_EQ(Snapshot(work.Path()), before);
}

// Two cases name files that do not exist yet. "./new.igcl" must be matched with "new.igcl"
// although there is no file to compare, and zentab_config.txt is reserved because a later build
// would read the log as its configuration.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogFileRefusal,
    testing::Values(
        SLogCase{"library", {"build", "src", "lib.igcl"}, "lib.igcl", "the library"},
        SLogCase{
            "libraryByAnotherPath", {"build", "src", "lib.igcl"}, "src/../lib.igcl", "the library"},
        SLogCase{"newLibrary", {"build", "src", "new.igcl"}, "./new.igcl", "the library"},
        SLogCase{"hardLinkOfLibrary", {"build", "src", "lib.igcl"}, "hard.igcl", "the library"},
        SLogCase{"symbolicLinkToLibrary", {"build", "src", "lib.igcl"}, "soft.igcl", "the library"},
        SLogCase{"configurationFile",
                 {"build", "src", "lib.igcl", "--config", "settings.txt"},
                 "settings.txt",
                 "the configuration file"},
        SLogCase{"defaultConfigurationNotYetThere",
                 {"build", "src", "lib.igcl"},
                 "zentab_config.txt",
                 "the configuration file"},
        SLogCase{"sourceImage", {"build", "src", "lib.igcl"}, "src/1.tga", "a source image"},
        SLogCase{
            "targetOfALinkedSource", {"build", "src", "lib.igcl"}, "art.tga", "a source image"},
        SLogCase{"passwordFile",
                 {"build", "src", "lib.igcl", "--password-file", "pw.txt"},
                 "pw.txt",
                 "the password file"}),
    [](const testing::TestParamInfo<SLogCase>& param) { return param.param.name; });

TEST(LogFile, NamingTheLibraryOnAFullDiskKeepsTheLibrary) {
    CTempDir dir;
    const std::string disk = dir.File("disk");
    fs::create_directory(disk);
    unsetenv("ZENTAB_PASSWORD");
    // The mount hides whatever the directory held, so the source is written inside the lambda. Its
    // return value comes back as code, and the numbers are explained in the message of the last
    // EXPECT_EQ.
    const int code = RunOnPrivateTmpfs(disk, "size=1m", [&disk] {
        fs::create_directory(disk + "/src");
        // Even at 2 bytes a pixel, 200 by 200 is 80,000 bytes, more than the 65,536 freed below,
        // so a new library cannot fit.
        const std::vector<unsigned char> tga = MakeTga(200, 200, 0xFF2040C0u);
        std::ofstream(disk + "/src/1.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(tga.data()),
                   static_cast<std::streamsize>(tga.size()));
        if (RunCliBinary({"build", "src", "lib.igcl"}, disk).code != 0) {
            return 1;
        }
        const std::vector<unsigned char> library = ReadFileBytes(disk + "/lib.igcl");
        // Fill the disk, then free 64 KiB: room for a log, not for a library of one
        // 128 KiB texture.
        std::ofstream(disk + "/spare", std::ios::binary) << std::string(64 * 1024, 's');
        {
            // The loop ends when a write fails for lack of space. The inner block closes the file
            // before the spare one is removed; otherwise bytes still buffered could go into the
            // space just freed.
            std::ofstream filler(disk + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        fs::remove(disk + "/spare");
        const int refused =
            RunCliBinary({"build", "src", "lib.igcl", "--log", "lib.igcl"}, disk).code;
        // Checked before the exit code, so a changed library is reported as 3 even when the
        // command did refuse.
        if (ReadFileBytes(disk + "/lib.igcl") != library) {
            return 3;
        }
        // The 2 compared here is the command's exit status; the 2 returned is this test's own code
        // for a log that was not refused.
        return refused == 2 ? 0 : 2;
    });
    // Shares the int with the lambda's results, so it is sorted out before code is judged.
    if (code == kCannotMount) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace)";
    }
    EXPECT_EQ(code, 0) << "1 first build failed, 2 the --log was not refused, 3 the library "
                          "changed";
}

// ---- standard output that cannot be written -------------------------------------------------

class FullStandardOutput : public CliBinary,
                           public testing::WithParamInterface<std::vector<std::string>> {};

// /dev/full opens normally and fails each write with "no space left". The library is built first
// with ordinary output, so only the run under test meets the full device. Exit 1 sets a failed
// write apart from the 2 of a refused command line.
TEST_P(FullStandardOutput, ExitsOneWithAMessage) {
    BuildLibrary();
    const SCliRun run = Run(GetParam(), "/dev/full");
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("could not be written to standard output"), std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, FullStandardOutput,
                         testing::Values(std::vector<std::string>{"info", "lib.igcl"},
                                         std::vector<std::string>{"build", "src", "lib.igcl"},
                                         std::vector<std::string>{"export", "lib.igcl", "png"},
                                         std::vector<std::string>{"convert", "src/1.tga", "1.png"},
                                         std::vector<std::string>{"--help"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& param) {
                             // Dashes are not allowed in a test name. The other cases are named by
                             // their first argument, so a second row for the same command would
                             // clash.
                             return param.param.front() == "--help" ? std::string("help")
                                                                    : param.param.front();
                         });

// ---- --threads out of range -----------------------------------------------------------------

class ThreadsOption : public CliBinary, public testing::WithParamInterface<const char*> {};

TEST_P(ThreadsOption, OutOfRangeGivesAShortMessage) {
    const SCliRun run = Run({"build", "src", "new.igcl", "--threads", GetParam()});
    EXPECT_EQ(run.code, 2) << run.err;
    // rfind with position 0 matches only at the very start, and the newline pins the end of the
    // first line.
    EXPECT_EQ(run.err.rfind("--threads: expected a whole number from 0 to 1024\n", 0), 0u)
        << run.err;
    // The expected line takes 50 characters, so fewer than 70 more may follow: a full usage text
    // would fail here.
    EXPECT_LT(run.err.size(), 120u) << run.err;
    EXPECT_FALSE(fs::exists(work.File("new.igcl")));
}

// -1 and 1025 lie just outside the two ends, and 99999999999 does not fit in 32 bits. "2.5" starts
// with a valid number, so a parser that stopped at the point would take it for 2.
INSTANTIATE_TEST_SUITE_P(Values, ThreadsOption,
                         testing::Values("-1", "1025", "99999999999", "many", "2.5"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // Values such as "-1" and "2.5" cannot be test names, so the position
                             // is used: case0 is "-1".
                             return "case" + std::to_string(param.index);
                         });

} // namespace
