// Outputs that are no regular file: "-" is standard output for --report, --log and --depfile,
// and standard output, a pipe, a FIFO or a device named by its path is written straight, in
// place, never replaced by a temporary file renamed over it.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;

/// A work directory with two clean sources in src/.
void WriteSources(const CTempDir& work) {
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    work.Write("src/2.tga", MakeTga(6, 3, 0xFF4080C0u));
}

/// The names in the work directory, sorted, so that a stray "-" or temporary file shows.
std::vector<std::string> Names(const CTempDir& work) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(work.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// What a shell command line prints on standard output, and its exit status.
std::string Shell(const std::string& command, int& status) {
    std::string text;
    status = RunShell(command, text);
    return text;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

struct SStreamCase {
    const char* name;
    std::vector<std::string> options; ///< after "build src ui.igcl"
    bool logOnStdout;                 ///< the build log comes first on standard output
    const char* expected;             ///< text that must follow it
};

class StandardOutput : public testing::TestWithParam<SStreamCase> {};

// Standard output is captured into a regular file: the log lines before the output and the
// output itself both stay, and no file appears in the work directory.
TEST_P(StandardOutput, IsWrittenInPlaceAfterTheLog) {
    unsetenv("ZENTAB_PASSWORD");
    const SStreamCase& c = GetParam();
    CTempDir work;
    WriteSources(work);
    const SCliRun plain = RunCliBinary({"build", "src", "plain.igcl"}, work.Path().string());
    ASSERT_EQ(plain.code, 0) << plain.err;
    fs::remove(work.File("plain.igcl"));
    const std::vector<std::string> before = Names(work);

    std::vector<std::string> args{"build", "src", "ui.igcl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SCliRun run = RunCliBinary(args, work.Path().string());
    ASSERT_EQ(run.code, 0) << run.err;
    std::string rest = run.out;
    if (c.logOnStdout) {
        std::string log = plain.out;
        ASSERT_FALSE(log.empty());
        ASSERT_EQ(run.out.substr(0, log.size()), log) << "the log lines before were lost";
        rest = run.out.substr(log.size());
    }
    EXPECT_NE(rest.find(c.expected), std::string::npos) << "standard output:\n" << run.out;
    std::vector<std::string> after = before;
    after.push_back("ui.igcl");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(work), after) << "a file was created for the output";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StandardOutput,
    testing::Values(SStreamCase{"reportDash", {"--report", "-"}, true, "\"result\""},
                    SStreamCase{"reportDevStdout", {"--report", "/dev/stdout"}, true, "\"result\""},
                    SStreamCase{"reportDevFd", {"--report", "/dev/fd/1"}, true, "\"result\""},
                    SStreamCase{"logDashQuiet", {"--log", "-", "-q"}, false, "\r\n"},
                    SStreamCase{"logDevStdout", {"--log", "/dev/stdout"}, true, "\r\n"},
                    SStreamCase{"depfileDash", {"--depfile", "-"}, true, "ui.igcl: \\\n  src/"},
                    SStreamCase{"reportDashQuiet", {"--report", "-", "-q"}, false, "\"outcome\""}),
    [](const testing::TestParamInfo<SStreamCase>& param) { return std::string(param.param.name); });

TEST(StandardOutput, AQuietLogOnStandardOutputIsTheLogFileByteForByte) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteSources(work);
    const SCliRun file =
        RunCliBinary({"build", "src", "a.igcl", "--log", "a.log", "-q"}, work.Path().string());
    ASSERT_EQ(file.code, 0) << file.err;
    const SCliRun dash =
        RunCliBinary({"build", "src", "b.igcl", "--log", "-", "-q"}, work.Path().string());
    ASSERT_EQ(dash.code, 0) << dash.err;
    const std::vector<unsigned char> bytes = ReadFileBytes(work.File("a.log"));
    EXPECT_EQ(dash.out, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(fs::exists(work.File("-")));
}

TEST(StandardOutput, LintWritesItsReportToStandardOutput) {
    CTempDir work;
    WriteSources(work);
    const SCliRun run = RunCliBinary({"lint", "src", "--report", "-"}, work.Path().string());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"totals\""), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(work.File("-")));
}

TEST(StandardOutput, EditsExportWritesToStandardOutput) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(RunCliBinary({"build", "src", "ui.igcl", "-q"}, work.Path().string()).code, 0);
    const SCliRun file =
        RunCliBinary({"edits", "export", "ui.igcl", "e.json"}, work.Path().string());
    ASSERT_EQ(file.code, 0) << file.err;
    const SCliRun dash = RunCliBinary({"edits", "export", "ui.igcl", "-"}, work.Path().string());
    EXPECT_EQ(dash.code, 0) << dash.err;
    const std::vector<unsigned char> bytes = ReadFileBytes(work.File("e.json"));
    EXPECT_EQ(dash.out, std::string(bytes.begin(), bytes.end()));
    EXPECT_NE(dash.err.find("to standard output"), std::string::npos) << dash.err;
    EXPECT_FALSE(fs::exists(work.File("-")));
}

// A pipe cannot be renamed over; the report goes down it whole.
TEST(StandardOutput, APipeGetsTheWholeReport) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteSources(work);
    for (const char* path : {"/dev/stdout", "-"}) {
        int status = 0;
        const std::string text =
            Shell("cd " + Quoted(work.Path().string()) + " && " + Quoted(ZENTAB_CLI_PATH) +
                      " build src ui.igcl -q --report " + path + " 2>/dev/null | cat",
                  status);
        EXPECT_EQ(status, 0) << path;
        ASSERT_FALSE(text.empty()) << path;
        EXPECT_EQ(text.front(), '{') << path << ": " << text;
        EXPECT_NE(text.find("\"result\""), std::string::npos) << path << ": " << text;
        EXPECT_EQ(text.substr(text.size() - 2), "}\n") << path;
    }
}

// A FIFO named by its path is opened and written, and stays a FIFO.
TEST(StandardOutput, AFifoIsWrittenStraightAndStaysAFifo) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteSources(work);
    const std::string fifo = work.File("log.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int status = 0;
    const std::string text = Shell("cd " + Quoted(work.Path().string()) +
                                       " && (timeout 20 cat log.fifo & " + Quoted(ZENTAB_CLI_PATH) +
                                       " build src ui.igcl -q --log log.fifo >/dev/null 2>&1; "
                                       "echo \"exit $?\"; wait)",
                                   status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("exit 0"), std::string::npos) << text;
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    EXPECT_TRUE(TemporaryFilesOf(fifo).empty());
}

// A character device is written and left as it is.
TEST(StandardOutput, ADeviceIsWrittenStraight) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteSources(work);
    const SCliRun run = RunCliBinary({"build", "src", "ui.igcl", "--report", "/dev/null", "--log",
                                      "/dev/null", "--depfile", "/dev/null"},
                                     work.Path().string());
    EXPECT_EQ(run.code, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// The full device takes nothing: the failure is told, never reported as success.
TEST(StandardOutput, AFailedWriteToStandardOutputFailsTheBuild) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteSources(work);
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    const SCliRun run = RunCliBinary({"build", "src", "ui.igcl", "-q", "--report", "-"},
                                     work.Path().string(), "/dev/full");
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("report not written"), std::string::npos) << run.err;
}

} // namespace
