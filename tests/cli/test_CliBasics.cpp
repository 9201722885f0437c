// What every command-line user meets first: the version, the output level of a build,
// the guess after a mistyped command, and a missing output directory.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;

// Both forms must print the same text. regex_match has to cover the whole output, so an extra line
// or a missing newline fails.
TEST(CliBasics, TellsTheVersionByOptionAndByCommand) {
    CTempDir work;
    const SCliRun option = RunCliBinary({"--version"}, work.Path().string());
    const SCliRun command = RunCliBinary({"version"}, work.Path().string());
    EXPECT_EQ(option.code, 0) << option.err;
    EXPECT_EQ(command.code, 0) << command.err;
    EXPECT_TRUE(std::regex_match(option.out, std::regex("zentab [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << option.out;
    EXPECT_EQ(command.out, option.out);
}

struct SMistypedCase {
    const char* typed;
    // The first line of standard error without its newline; the test appends the list of commands.
    const char* told;
};

class MistypedCommand : public testing::TestWithParam<SMistypedCase> {};

// Standard error is compared in full, so a command added to the program must be added to this text
// too, in the same order.
TEST_P(MistypedCommand, NamesTheNearestCommands) {
    CTempDir work;
    const SCliRun run = RunCliBinary({GetParam().typed, "src", "ui.igcl"}, work.Path().string());
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, std::string(GetParam().told) +
                           "\nzentab: the commands are build, check, watch, lint, info, export, "
                           "convert, edits, diff, version, completion, help "
                           "(zentab --help tells more)\n");
    EXPECT_FALSE(std::filesystem::exists(work.File("ui.igcl")));
}

// The slips are a missing letter, two swapped letters, a capital and a missing last letter. "make"
// is too far from the known names and gets no suggestion.
INSTANTIATE_TEST_SUITE_P(
    Slips, MistypedCommand,
    testing::Values(
        SMistypedCase{"bild", "zentab: unknown command 'bild'; did you mean 'build'?"},
        SMistypedCase{"biuld", "zentab: unknown command 'biuld'; did you mean 'build'?"},
        SMistypedCase{"Export", "zentab: unknown command 'Export'; did you mean 'export'?"},
        SMistypedCase{"inf", "zentab: unknown command 'inf'; did you mean 'info'?"},
        SMistypedCase{"make", "zentab: unknown command 'make'"}),
    [](const testing::TestParamInfo<SMistypedCase>& param) {
        // The typed word becomes the name of the test, so it must be unique and consist of letters
        // and digits.
        return std::string(param.param.typed);
    });

/// A source directory with one error (an image larger than a texture), one warning that the
/// log does not print (no alpha in a 16-bit interface library) and one good sprite.
void WriteMixedSources(const CTempDir& work) {
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    work.Write("src/2.tga", MakeTga(4, 4, 0xFF20C040u, 24));
    work.Write("src/3.tga", MakeTga(260, 260, 0xFF20C040u));
}

// The oversized picture is the one error; --fail-on never lets the build finish with code 0 in
// spite of it.
TEST(CliBasics, QuietPrintsOnlyTheErrorsAndTheSummary) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteMixedSources(work);
    const SCliRun run =
        RunCliBinary({"build", "src", "ui.igcl", "-q", "--fail-on", "never"}, work.Path().string());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string tooBig = "zentab build: ERROR:  Image 'src/3.tga'";
    ASSERT_EQ(run.err.rfind(tooBig, 0), 0u) << run.err;
    // Three lines in total: the error, the configuration and the summary. The warning about 2.tga
    // appears only as a number in the summary.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    EXPECT_NE(run.err.find("\nzentab build: configuration: none\nzentab build: wrote ui.igcl: 1 "
                           "texture, 2 objects, 1 warning, 1 error\n"),
              std::string::npos)
        << run.err;
    // The log file still holds the whole log.
    const SCliRun logged = RunCliBinary(
        {"build", "src", "ui.igcl", "--quiet", "--fail-on", "never", "--log", "log.txt"},
        work.Path().string());
    EXPECT_EQ(logged.code, 0) << logged.err;
    EXPECT_EQ(logged.out, "");
    const std::vector<unsigned char> log = ReadFileBytes(work.File("log.txt"));
    // The log file ends its lines with \r\n, unlike the log on standard output. Three images are
    // counted as read although the third gives no object.
    EXPECT_EQ(std::string(log.begin(), log.end()).rfind("Number of Images read: 3\r\n", 0), 0u);
}

// Seven warnings of one kind are more than the five a normal build names, so the seventh name and
// the absent "more like these" show that nothing was cut.
TEST(CliBasics, VerboseNamesEveryFindingAndTimesTheStages) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    for (int handle = 1; handle <= 7; ++handle) {
        work.Write("src/" + std::to_string(handle) + ".tga", MakeTga(4, 4, 0xFF20C040u, 24));
    }
    const SCliRun run = RunCliBinary({"build", "src", "ui.igcl", "-v"}, work.Path().string());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Image 'src/7.tga' is a 24-bit source"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("more like these"), std::string::npos) << run.err;
    // The time varies from run to run, so only its form is matched. It goes to standard error, and
    // the log on standard output starts as usual.
    EXPECT_TRUE(
        std::regex_search(run.err, std::regex("\nBuilding Textures\\.\\.\\. \\[[0-9]+ ms\\]\n")))
        << run.err;
    EXPECT_EQ(run.out.rfind("Number of Images read: 7\n", 0), 0u) << run.out;
}

TEST(CliBasics, QuietAndVerboseTogetherAreAUsageError) {
    CTempDir work;
    // A usable source leaves the two options as the only reason to fail.
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    const SCliRun run = RunCliBinary({"build", "src", "ui.igcl", "-q", "-v"}, work.Path().string());
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("--quiet excludes --verbose"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(work.File("ui.igcl")));
}

// The arguments that follow "build src" and the whole of standard error expected for them.
struct SOutputCase {
    const char* name;
    std::vector<std::string> args;
    const char* told;
};

class MissingOutputDirectory : public testing::TestWithParam<SOutputCase> {};

// The exit code, the exact message and the empty output show that the path is checked before the
// sources are read.
TEST_P(MissingOutputDirectory, IsRefusedBeforeTheBuild) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    // A plain file, used as if it were a directory by one of the cases. Together with src it makes
    // the two entries that the count at the end expects.
    work.Write("afile", std::string("x"));
    std::vector<std::string> args{"build", "src"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const SCliRun run = RunCliBinary(args, work.Path().string());
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(run.err, GetParam().told);
    EXPECT_EQ(run.out, "");
    // Not even the lock beside the library was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

// Covers the library path and the log path. A parent that exists but is a file gets the same
// message as one that is missing.
INSTANTIATE_TEST_SUITE_P(
    Paths, MissingOutputDirectory,
    testing::Values(
        SOutputCase{"Library",
                    {"out/ui.igcl"},
                    "zentab build: the directory 'out' for the library out/ui.igcl does not "
                    "exist (nothing was read)\n"},
        SOutputCase{"LibraryBelowAFile",
                    {"afile/ui.igcl"},
                    "zentab build: the directory 'afile' for the library afile/ui.igcl does "
                    "not exist (nothing was read)\n"},
        SOutputCase{"Log",
                    {"ui.igcl", "--log", "logs/build.txt"},
                    "zentab build: the directory 'logs' for the log logs/build.txt does not "
                    "exist (nothing was read)\n"}),
    [](const testing::TestParamInfo<SOutputCase>& param) { return std::string(param.param.name); });

} // namespace
