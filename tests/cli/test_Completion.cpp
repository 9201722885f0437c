// zentab completion bash|zsh|fish: the bash script is sourced into a real bash and asked for
// the words of a command line, as the shell asks when Tab is pressed.

#include "support/CliProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;

// Gives the text as the result and the status through the reference, so that callers can use the
// output in the expression that builds their message. They compare the status with 0 only.
std::string Shell(const std::string& command, int& status) {
    std::string text;
    status = RunShell(command, text);
    return text;
}

// Asks the shell's own command -v, which looks the name up without running the program; a status
// of 0 is the sign that it was found.
bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

class BashCompletion : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test gets as far as
        // Complete() without a bash.
        if (!HaveProgram("bash")) {
            GTEST_SKIP() << "no bash on this machine";
        }
        const SCliRun run = RunCliBinary({"completion", "bash"}, work_.Path().string());
        ASSERT_EQ(run.code, 0) << run.err;
        work_.Write("zentab.bash", run.out);
        // None of these files is a real image or library. The expected words follow from the
        // names, and from art being a directory.
        work_.Write("art/menu/1-ok.tga", std::string("x"));
        work_.Write("menu.igcl", std::string("x"));
        work_.Write("world.lgcl", std::string("x"));
        work_.Write("notes.txt", std::string("x"));
    }

    /// The completions of the command line words, the last one being completed, sorted; with
    /// the bash-completion package loaded first when loaded is set (and it is there).
    std::vector<std::string> Complete(const std::vector<std::string>& words, bool loaded = false) {
        std::string array;
        for (const std::string& word : words) {
            // The quotes keep an empty word as an element of the array: build followed by "" gives
            // ('zentab' 'build' ''), with COMP_CWORD 2. A word with a single quote in it would end
            // the quoting early.
            array += " '" + word + "'";
        }
        const std::string framework = "/usr/share/bash-completion/bash_completion";
        // Sets by hand what bash sets before it calls a completion function, with the cursor at
        // the end of the line, and passes the command, the current word and the previous one. It
        // takes at least two words, because COMP_WORDS[-2] is read. When nothing is registered for
        // zentab, complete -p fails and _zentab is not called.
        const std::string script =
            (loaded ? "source " + framework + "; " : std::string()) +
            "source zentab.bash; COMP_WORDS=(" + array +
            "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}; "
            "complete -p zentab > /dev/null && _zentab zentab \"${COMP_WORDS[-1]}\" "
            "\"${COMP_WORDS[-2]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"";
        int status = 0;
        // Error messages are merged into the words, so a complaint from the script spoils the
        // comparison instead of going unseen.
        const std::string out =
            Shell("cd '" + work_.Path().string() + "' && bash --norc --noprofile -c " +
                      Quote(script) + " 2>&1",
                  status);
        EXPECT_EQ(status, 0) << out;
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            // With an empty COMPREPLY printf still prints one bare line end; dropping it makes "no
            // completions" an empty list.
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Ends the quoting at each single quote, adds an escaped one and opens it again: a'b becomes
    // 'a'\''b'. The script needs this because it has single quotes of its own around the words.
    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (const char c : text) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }

    CTempDir work_;
};

using Words = std::vector<std::string>;

TEST_F(BashCompletion, CompletesCommandsAndOptions) {
    EXPECT_EQ(Complete({"zentab", "bu"}), Words{"build"});
    EXPECT_EQ(Complete({"zentab", "build", "--fa"}), Words{"--fail-on"});
    EXPECT_EQ(Complete({"zentab", "c"}), (Words{"check", "completion", "convert"}));
    EXPECT_EQ(Complete({"zentab", "edits", "ex"}), Words{"export"});
    EXPECT_EQ(Complete({"zentab", "edits", "export", "--fo"}), Words{"--force"});
    EXPECT_EQ(Complete({"zentab", "build", "--fail-on", ""}), (Words{"error", "never", "warning"}));
    EXPECT_EQ(Complete({"zentab", "lint", "--kind", "l"}), Words{"large"});
    EXPECT_EQ(Complete({"zentab", "completion", ""}), (Words{"bash", "fish", "zsh"}));
    EXPECT_EQ(Complete({"zentab", "help", "wa"}), Words{"watch"});
}

TEST_F(BashCompletion, CompletesFilesByWhatTheArgumentTakes) {
    // Sources are directories; libraries are .igcl and .lgcl files (and directories to go into).
    EXPECT_EQ(Complete({"zentab", "build", ""}), Words{"art"});
    // A further argument may be another source or the library, so directories and libraries are
    // both offered, but not notes.txt.
    EXPECT_EQ(Complete({"zentab", "build", "art/", ""}), (Words{"art", "menu.igcl", "world.lgcl"}));
    EXPECT_EQ(Complete({"zentab", "build", "--quiet", "art", "m"}), Words{"menu.igcl"});
    // The value of --log must not be counted as a source: art is the first one here, and w asks
    // for what follows it.
    EXPECT_EQ(Complete({"zentab", "build", "--log", "x.log", "art", "w"}), Words{"world.lgcl"});
    EXPECT_EQ(Complete({"zentab", "info", ""}), (Words{"art", "menu.igcl", "world.lgcl"}));
    EXPECT_EQ(Complete({"zentab", "build", "--log", "n"}), Words{"notes.txt"});
}

TEST_F(BashCompletion, WorksWithTheBashCompletionPackageLoaded) {
    if (!fs::exists("/usr/share/bash-completion/bash_completion")) {
        GTEST_SKIP() << "the bash-completion package is not installed";
    }
    EXPECT_EQ(Complete({"zentab", "bu"}, true), Words{"build"});
    EXPECT_EQ(Complete({"zentab", "build", "--fa"}, true), Words{"--fail-on"});
}

// The scripts of the other shells name every command, and their shell reads them.
TEST(Completion, ZshAndFishScriptsNameEveryCommand) {
    CTempDir work;
    for (const char* shell : {"zsh", "fish"}) {
        const SCliRun run = RunCliBinary({"completion", shell}, work.Path().string());
        EXPECT_EQ(run.code, 0) << run.err;
        for (const char* command : {"build", "check", "watch", "lint", "info", "export", "convert",
                                    "edits", "version", "completion", "help"}) {
            EXPECT_NE(run.out.find(command), std::string::npos) << shell << " " << command;
        }
        const std::string path = work.Write(std::string("zentab.") + shell, run.out);
        if (HaveProgram(shell)) {
            int status = 0;
            // Under -n both shells parse the script without running it, so this finds syntax
            // errors and leaves the completions themselves untried.
            const std::string out = Shell(std::string(shell) + " -n '" + path + "' 2>&1", status);
            EXPECT_EQ(status, 0) << shell << ": " << out;
        }
    }
    EXPECT_EQ(RunCliBinary({"completion", "tcsh"}, work.Path().string()).code, 2);
}

} // namespace
