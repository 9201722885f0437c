// zentab build -q hides only what does not fail the build: every finding at or above the
// --fail-on level is still printed, so that an exit 1 always comes with its reason.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;

struct SQuietCase {
    const char* name;
    const char* command; ///< build or check
    bool error;          ///< the sources hold an error as well as the warning
    std::vector<std::string> options;
    int code;
    bool warningShown;
    bool errorShown;
};

class QuietMode : public testing::TestWithParam<SQuietCase> {};

TEST_P(QuietMode, PrintsEveryFindingThatFailsTheCommand) {
    unsetenv("ZENTAB_PASSWORD");
    const SQuietCase& c = GetParam();
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    // No alpha in a 16-bit interface library: a warning the log does not print.
    work.Write("src/2.tga", MakeTga(4, 4, 0xFF20C040u, 24));
    if (c.error) {
        work.Write("src/3.tga", MakeTga(260, 260, 0xFF20C040u)); // dropped with an error
    }
    if (std::string(c.command) == "check") {
        ASSERT_EQ(RunCliBinary({"build", "src", "ui.igcl", "-q", "--fail-on", "never"},
                               work.Path().string())
                      .code,
                  0);
    }
    std::vector<std::string> args{c.command, "src", "ui.igcl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SCliRun run = RunCliBinary(args, work.Path().string());
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.out.find("2.tga") != std::string::npos && std::string(c.command) == "build",
              false)
        << "a quiet build printed its log:\n"
        << run.out;
    const bool warning =
        run.err.find("zentab " + std::string(c.command) + ": warning ") != std::string::npos &&
        run.err.find("2.tga") != std::string::npos;
    EXPECT_EQ(warning, c.warningShown) << run.err;
    const bool error = run.err.find("3.tga") != std::string::npos;
    EXPECT_EQ(error, c.errorShown) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, QuietMode,
    testing::Values(
        SQuietCase{"warningFailsOnWarning",
                   "build",
                   false,
                   {"-q", "--fail-on", "warning"},
                   1,
                   true,
                   false},
        SQuietCase{
            "warningHiddenOnError", "build", false, {"-q", "--fail-on", "error"}, 0, false, false},
        SQuietCase{
            "warningHiddenOnNever", "build", false, {"-q", "--fail-on", "never"}, 0, false, false},
        SQuietCase{"bothOnWarning", "build", true, {"-q", "--fail-on", "warning"}, 1, true, true},
        SQuietCase{"errorOnly", "build", true, {"-q"}, 1, false, true},
        SQuietCase{
            "checkWarningOnWarning", "check", false, {"--fail-on", "warning"}, 1, true, false},
        SQuietCase{"checkWarningHidden", "check", false, {}, 0, false, false}),
    [](const testing::TestParamInfo<SQuietCase>& param) { return std::string(param.param.name); });

} // namespace
