// The exit code of `zentab build` by --fail-on: the library is written as before, and the
// findings decide between 0 and 1.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;

// The worst finding a run should produce. Clean builds 1.tga alone; the other two add a 2.tga that
// causes the finding.
enum class EFixture { Clean, WarningOnly, Error };

// One row of the table: name becomes the end of the test name, options follow the fixed arguments,
// and code is the exit code expected.
struct SExitCase {
    const char* name;
    EFixture fixture;
    std::vector<std::string> options;
    int code;
};

class BuildExitPolicy : public testing::TestWithParam<SExitCase> {};

TEST_P(BuildExitPolicy, ExitsByTheFindingsAtOrAboveTheLevel) {
    // A password in the caller's environment could otherwise reach the build.
    unsetenv("ZENTAB_PASSWORD");
    const SExitCase& c = GetParam();
    CTempDir work;
    // Present in every case, so the library has one good image whatever happens to the second.
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    if (c.fixture == EFixture::WarningOnly) {
        // No alpha in a 16-bit interface library: a warning the log does not print.
        work.Write("src/2.tga", MakeTga(4, 4, 0xFF20C040u, 24));
    } else if (c.fixture == EFixture::Error) {
        // Larger than one texture: dropped with an ERROR line.
        work.Write("src/2.tga", MakeTga(260, 260, 0xFF20C040u));
    }
    std::vector<std::string> args{"build", "src", "ui.igcl"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    const SCliRun run = RunCliBinary(args, work.Path().string());
    EXPECT_EQ(run.code, c.code) << run.err;
    // Written whatever the findings say.
    EXPECT_TRUE(std::filesystem::exists(work.File("ui.igcl"))) << run.err;
    EXPECT_NE(run.err.find("zentab build: wrote ui.igcl: "), std::string::npos) << run.err;
    // The summary gives the level as the reason exactly when the exit code is 1; with code 0 the
    // phrase must be absent, even if there were findings.
    const bool told = run.err.find("; exit 1 by --fail-on ") != std::string::npos;
    EXPECT_EQ(told, c.code == 1) << run.err;
}

// A finding counts when it is at or above the level: a warning passes under \"error\" but fails
// under \"warning\", and \"never\" lets even an error pass. ErrorDefault gives no option and shows
// that errors fail by default. The lambda supplies the test names, which GoogleTest wants unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Levels, BuildExitPolicy,
    testing::Values(SExitCase{"CleanOnWarning", EFixture::Clean, {"--fail-on", "warning"}, 0},
                    SExitCase{"WarningOnError", EFixture::WarningOnly, {"--fail-on", "error"}, 0},
                    SExitCase{
                        "WarningOnWarning", EFixture::WarningOnly, {"--fail-on", "warning"}, 1},
                    SExitCase{"ErrorDefault", EFixture::Error, {}, 1},
                    SExitCase{"ErrorOnWarning", EFixture::Error, {"--fail-on", "warning"}, 1},
                    SExitCase{"ErrorOnNever", EFixture::Error, {"--fail-on", "never"}, 0}),
    [](const testing::TestParamInfo<SExitCase>& param) { return std::string(param.param.name); });

// GoogleTest puts the instantiation prefix before the parameterised suite's name, so these plain
// tests form a separate suite.
TEST(BuildExitPolicy, TheSummaryLineTellsTheLevel) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    // The only source is too large and is dropped, which leaves no textures or objects and one
    // error. No --fail-on is given, so the line must name the default level.
    work.Write("src/1.tga", MakeTga(260, 260, 0xFF20C040u));
    const SCliRun run = RunCliBinary({"build", "src", "ui.igcl"}, work.Path().string());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("zentab build: wrote ui.igcl: 0 textures, 0 objects, 0 warnings, 1 "
                           "error; exit 1 by --fail-on error\n"),
              std::string::npos)
        << run.err;
}

TEST(BuildExitPolicy, AnUnknownLevelIsAUsageError) {
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    const SCliRun run =
        RunCliBinary({"build", "src", "ui.igcl", "--fail-on", "notes"}, work.Path().string());
    // Code 2 keeps a mistyped option apart from findings, which give 1.
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("--fail-on: notes not in {warning,error,never}"), std::string::npos)
        << run.err;
    // Unlike a build that fails by its findings, a refused command writes no library.
    EXPECT_FALSE(std::filesystem::exists(work.File("ui.igcl")));
}

} // namespace
