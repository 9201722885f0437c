// The help a user gets from the command line: the usage of zentab alone, the nearest names of
// a mistyped option or command, `zentab help`, and --help texts that end with examples, name
// only their own exit codes and read as words.

#include "support/CliProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;

/// The commands `zentab` alone lists, as "build", "edits export" (a group is followed by its
/// own commands), so that a command added later is checked too.
std::vector<std::string> ListedCommands() {
    // Reads the list from the usage on standard error, then asks each command for its help to find
    // groups. This starts one process per command, and a group itself is not returned, only its
    // members.
    CTempDir work;
    const SCliRun run = RunCliBinary({}, work.Path().string());
    std::vector<std::string> commands;
    std::istringstream lines(run.err);
    bool inList = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Commands:") {
            inList = true;
        } else if (inList && line.rfind("  ", 0) == 0) {
            // The name runs from column 2 to the next space: for "  build  ..." the space is at 7,
            // so 5 characters are taken. Without a space the count is huge and substr takes the
            // rest of the line.
            const std::string name = line.substr(2, line.find(' ', 2) - 2);
            const SCliRun help = RunCliBinary({name, "--help"}, work.Path().string());
            // A group lists its own commands below "Subcommands:".
            const size_t subs = help.out.find("\nSubcommands:\n");
            if (subs == std::string::npos) {
                commands.push_back(name);
                continue;
            }
            // 14 is the length of the marker with both its newlines, so reading starts at the
            // first subcommand.
            std::istringstream subLines(help.out.substr(subs + 14));
            // The first line that is not indented by two spaces ends the list of the group.
            for (std::string sub; std::getline(subLines, sub) && sub.rfind("  ", 0) == 0;) {
                commands.push_back(name + " " + sub.substr(2, sub.find(' ', 2) - 2));
            }
        } else if (inList) {
            // The first line after the list without the indent ends it, so indented text further
            // down is not taken for commands.
            break;
        }
    }
    return commands;
}

// Splits at white space, so "edits export --help" gives three arguments and an empty command adds
// none.
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Without a command the usage is an error: code 2, with the text on standard error and nothing on
// standard output.
TEST(CliHelp, ZentabAloneListsTheCommands) {
    CTempDir work;
    const SCliRun run = RunCliBinary({}, work.Path().string());
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Usage: zentab <command>", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("A subcommand is required"), std::string::npos) << run.err;
    for (const char* command : {"build", "check", "watch", "lint", "info", "export", "convert",
                                "edits", "version", "completion", "help"}) {
        // The newline and two spaces in front and the space behind match an entry of the list, not
        // a mention of the word in other text.
        EXPECT_NE(run.err.find("\n  " + std::string(command) + " "), std::string::npos)
            << command << "\n"
            << run.err;
    }
    EXPECT_NE(run.err.find("zentab help <command>"), std::string::npos) << run.err;
}

// A full command line with one slip in it, or with the command of a group left out.
struct SSlipCase {
    const char* name;
    std::vector<std::string> args;
    const char* told; ///< the first line of standard error
};

class CliSlips : public testing::TestWithParam<SSlipCase> {};

// Only the first line is compared, so further lines of help may follow it.
TEST_P(CliSlips, NameTheCommandAndTheNearestNames) {
    const SSlipCase& c = GetParam();
    CTempDir work;
    // The source directory exists but is empty, and ui.igcl is never made. The slip must be
    // reported before either of them matters.
    fs::create_directory(work.File("src"));
    const SCliRun run = RunCliBinary(c.args, work.Path().string());
    EXPECT_EQ(run.code, 2) << run.err;
    // The newline is part of the comparison. If there is none, npos + 1 wraps to 0, the text is
    // empty and the check fails.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), std::string(c.told) + "\n") << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(work.File("ui.igcl")));
}

// The cases reach the top level, a command, a group and a command within a group, and each message
// starts with the level at fault. An option written with =value is named without its value, and
// one far from the known names gets a pointer to the help instead of a guess.
INSTANTIATE_TEST_SUITE_P(
    Slips, CliSlips,
    testing::Values(
        SSlipCase{"buildOption",
                  {"build", "src", "ui.igcl", "--qiet"},
                  "zentab build: unknown option --qiet; did you mean --quiet?"},
        SSlipCase{"optionBeforeTheArguments",
                  {"build", "--fail-of", "warning", "src", "ui.igcl"},
                  "zentab build: unknown option --fail-of; did you mean --fail-on?"},
        SSlipCase{"optionWithValue",
                  {"check", "src", "ui.igcl", "--repport=r.json"},
                  "zentab check: unknown option --repport; did you mean --report?"},
        SSlipCase{"lintOption",
                  {"lint", "src", "--kidn", "large"},
                  "zentab lint: unknown option --kidn; did you mean --kind?"},
        SSlipCase{"topLevelOption",
                  {"--verison"},
                  "zentab: unknown option --verison; did you mean --version?"},
        SSlipCase{"groupCommand",
                  {"edits", "exprt", "ui.igcl", "e.json"},
                  "zentab edits: unknown command 'exprt'; did you mean 'export'?"},
        SSlipCase{"groupWithoutCommand",
                  {"edits"},
                  "zentab edits: a command is required: export, import (zentab edits --help "
                  "tells more)"},
        SSlipCase{"nestedOption",
                  {"edits", "export", "ui.igcl", "e.json", "--forse"},
                  "zentab edits export: unknown option --forse; did you mean --force?"},
        SSlipCase{"farFromAny",
                  {"info", "ui.igcl", "--xyzzy"},
                  "zentab info: unknown option --xyzzy (zentab info --help lists the options)"},
        SSlipCase{"helpOfAnUnknownCommand",
                  {"help", "biuld"},
                  "zentab: unknown command 'biuld'; did you mean 'build'?"}),
    [](const testing::TestParamInfo<SSlipCase>& param) { return std::string(param.param.name); });

// The two ways to ask for help must give identical text, for zentab itself and for each command,
// including those within groups.
TEST(CliHelp, HelpCommandPrintsTheHelpOfTheCommandNamed) {
    CTempDir work;
    const SCliRun top = RunCliBinary({"help"}, work.Path().string());
    const SCliRun topOption = RunCliBinary({"--help"}, work.Path().string());
    EXPECT_EQ(top.code, 0) << top.err;
    EXPECT_EQ(top.out, topOption.out);
    for (const std::string& command : ListedCommands()) {
        std::vector<std::string> viaHelp = Words("help " + command);
        std::vector<std::string> viaOption = Words(command + " --help");
        const SCliRun help = RunCliBinary(viaHelp, work.Path().string());
        const SCliRun option = RunCliBinary(viaOption, work.Path().string());
        EXPECT_EQ(help.code, 0) << command << ": " << help.err;
        EXPECT_FALSE(help.out.empty()) << command;
        EXPECT_EQ(help.out, option.out) << command;
        // The usage line must show the full path, such as "zentab edits export", not just the last
        // word.
        EXPECT_NE(help.out.find("Usage: zentab " + command + " "), std::string::npos) << help.out;
    }
}

// Every --help ends with examples of its own command, and tells its codes in words.
TEST(CliHelp, EveryHelpEndsWithExamplesOfItsCommand) {
    CTempDir work;
    const std::vector<std::string> commands = ListedCommands();
    // Guards against a change in the usage layout: if the list could no longer be read, the loop
    // below would run zero times and the test would pass without checking anything.
    ASSERT_GE(commands.size(), 10u);
    for (const std::string& command : commands) {
        std::vector<std::string> args = Words(command + " --help");
        const SCliRun run = RunCliBinary(args, work.Path().string());
        ASSERT_EQ(run.code, 0) << command;
        // The last such heading is taken; 11 is its length with both newlines.
        const size_t examples = run.out.rfind("\nExamples:\n");
        ASSERT_NE(examples, std::string::npos) << command << ":\n" << run.out;
        std::istringstream lines(run.out.substr(examples + 11));
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            // Every line up to the end of the text must be indented, an empty one fails too, so
            // nothing can follow the examples.
            EXPECT_EQ(line.rfind("  ", 0), 0u) << command << ": " << line;
            // Each example runs the command it is for (or sets up the shell with it).
            const bool ofCommand = line.find("zentab " + command) != std::string::npos;
            // This holds for each line, so an example cannot be spread over two lines unless both
            // name the command.
            EXPECT_TRUE(ofCommand) << command << ": " << line;
            ++count;
        }
        EXPECT_GE(count, 2) << command;
        EXPECT_LE(count, 3) << command;
        EXPECT_NE(run.out.find("Exit codes: 0 "), std::string::npos) << command << run.out;
    }
}

// The codes and texts of build (its --fail-on, its removal guard, its --log) are told by
// build, not by the commands that have none of them.
TEST(CliHelp, EachCommandNamesOnlyItsOwnExitCodes) {
    CTempDir work;
    for (const char* command : {"info", "export", "convert", "version", "completion"}) {
        const SCliRun run = RunCliBinary({command, "--help"}, work.Path().string());
        // Takes everything from the heading to the end of the help. If the heading is missing,
        // substr throws std::out_of_range, which fails the test.
        const std::string codes = run.out.substr(run.out.find("Exit codes:"));
        for (const char* foreign : {"--fail-on", "removal guard", "--log", "source directory"}) {
            EXPECT_EQ(codes.find(foreign), std::string::npos)
                << command << " tells of " << foreign << ":\n"
                << codes;
        }
    }
    // check takes the same two paths as build but writes no library, so its text must not speak of
    // creating one.
    const SCliRun check = RunCliBinary({"check", "--help"}, work.Path().string());
    EXPECT_EQ(check.out.find("Library to create or update"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("3 the build would change it"), std::string::npos) << check.out;
    // Outputs check never writes are not offered.
    for (const char* option : {"\n  --log ", "\n  --depfile "}) {
        EXPECT_EQ(check.out.find(option), std::string::npos) << option << check.out;
    }
}

// Searches each help text for raw notation, such as type names with colons or default values in
// braces, that should have been turned into words.
TEST(CliHelp, OptionsReadAsWords) {
    CTempDir work;
    std::vector<std::string> commands = ListedCommands();
    // The empty name stands for zentab itself: " --help" splits into that one argument.
    commands.push_back("");
    for (const std::string& command : commands) {
        std::vector<std::string> args = Words(command + " --help");
        const SCliRun run = RunCliBinary(args, work.Path().string());
        for (const char* leftover :
             {"{false}", "INT:", "TEXT:{", " in [", "REQUIRED", "Excludes:"}) {
            EXPECT_EQ(run.out.find(leftover), std::string::npos)
                << "zentab " << command << " --help shows " << leftover << ":\n"
                << run.out;
        }
    }
    // These three show the wording expected instead: a range in brackets after the value, two
    // flags of one choice on a line, and the permitted values separated by a bar.
    const SCliRun watch = RunCliBinary({"watch", "--help"}, work.Path().string());
    EXPECT_NE(watch.out.find("--settle NUMBER (0 to 60000)"), std::string::npos) << watch.out;
    const SCliRun build = RunCliBinary({"build", "--help"}, work.Path().string());
    EXPECT_NE(build.out.find("--ktr, --tga "), std::string::npos) << build.out;
    EXPECT_NE(build.out.find("--kind interface|large "), std::string::npos) << build.out;
}

} // namespace
