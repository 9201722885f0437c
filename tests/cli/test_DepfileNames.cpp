// Source names in a depfile, read back by the real GNU Make and Ninja: a name that both can
// read is escaped so that each of them names the very file (and a change of it rebuilds the
// library); a name that one of them would cut short or read as something else is refused
// with exit code 2 before anything is built, naming it with its control characters escaped.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ZentabTest;

/// Runs command with the shell; its exit code and output (standard error included).
int Shell(const std::string& command, std::string& output) {
    const int status = RunShell(command + " 2>&1", output);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Installed(const char* tool) {
    return std::system((std::string(tool) + " --version > /dev/null 2>&1").c_str()) == 0;
}

/// Makes path newer than everything built so far.
void TouchLater(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(5));
}

struct SName {
    const char* label;
    std::string path; ///< below the work directory: the odd source
};

void PrintTo(const SName& c, std::ostream* os) {
    *os << c.label;
}

class DepfileName : public testing::TestWithParam<SName> {
protected:
    void SetUp() override {
        unsetenv("ZENTAB_PASSWORD");
        work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
        work.Write(GetParam().path, MakeTga(4, 4, 0xFF4020C0u));
    }
    SCliRun Build() const {
        return RunCliBinary({"build", "src", "lib.igcl", "-q", "--depfile", "lib.d"},
                            work.Path().string());
    }
    CTempDir work;
};

class ReadableDepfileName : public DepfileName {};

TEST_P(ReadableDepfileName, MakeAndNinjaBothRebuildWhenItChanges) {
    if (!Installed("make") || !Installed("ninja")) {
        GTEST_SKIP() << "GNU Make or Ninja is not installed";
    }
    const std::string source = GetParam().path;
    const std::string command = std::string(ZENTAB_CLI_PATH) + " build src lib.igcl -q "
                                                               "--depfile lib.d";
    work.Write("Makefile", "lib.igcl:\n\t" + command + "\n-include lib.d\n");
    work.Write("build.ninja", "rule zentab\n  command = " + command +
                                  "\n  depfile = lib.d\n  deps = gcc\nbuild lib.igcl: zentab\n");
    const std::string in = "cd '" + work.Path().string() + "' && ";
    std::string output;

    // Make reads the depfile a build wrote; a change of the source makes the library old.
    const SCliRun built = Build();
    ASSERT_EQ(built.code, 0) << built.err;
    ASSERT_EQ(Shell(in + "make -q lib.igcl", output), 0)
        << "Make cannot read the depfile or finds the library out of date:\n"
        << output;
    TouchLater(work.File(source));
    EXPECT_EQ(Shell(in + "make -q lib.igcl", output), 1)
        << "Make does not see that " << source << " changed:\n"
        << output;

    // Ninja builds, takes the depfile into its log (removing it) and names the source as it is.
    fs::last_write_time(work.File(source),
                        fs::file_time_type::clock::now() - std::chrono::seconds(10));
    ASSERT_EQ(Shell(in + "ninja", output), 0) << output;
    ASSERT_EQ(Shell(in + "ninja -t deps lib.igcl", output), 0) << output;
    EXPECT_NE(output.find("\n    " + source + "\n"), std::string::npos)
        << "Ninja read the depfile as:\n"
        << output;
    ASSERT_EQ(Shell(in + "ninja -n", output), 0) << output;
    EXPECT_NE(output.find("no work to do"), std::string::npos) << output;
    TouchLater(work.File(source));
    ASSERT_EQ(Shell(in + "ninja -n", output), 0) << output;
    EXPECT_EQ(output.find("no work to do"), std::string::npos)
        << "Ninja does not see that " << source << " changed:\n"
        << output;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReadableDepfileName,
    testing::Values(SName{"colon", "src/2-a:b.tga"}, SName{"space", "src/2-a b.tga"},
                    SName{"hash", "src/2-a#b.tga"}, SName{"dollar", "src/2-a$b.tga"},
                    SName{"backslashSpace", "src/2-a\\ b.tga"},
                    SName{"backslashes", "src/2-a\\\\b\\c.tga"},
                    SName{"percentParenthesesAndMore", "src/2-a%(1)+{x},@!~.tga"},
                    SName{"nonAscii", "src/2-\xC3\xA9t\xC3\xA9.tga"},
                    SName{"directoryWithEscapes", "src/d: #$/2-x.tga"}),
    [](const testing::TestParamInfo<SName>& param) { return param.param.label; });

class UnreadableDepfileName : public DepfileName {};

TEST_P(UnreadableDepfileName, IsRefusedBeforeTheBuild) {
    const SCliRun run = Build();
    EXPECT_EQ(run.code, 2) << run.err;
    std::string shown;
    for (const char c : GetParam().path) {
        shown += c == '\n'   ? std::string("\\n")
                 : c == '\t' ? std::string("\\t")
                             : std::string(1, c);
    }
    // A directory is named up to its end, a source whole.
    const bool directory = std::string(GetParam().label).rfind("directory", 0) == 0;
    const std::string named = "'" + (directory ? shown.substr(0, shown.rfind('/')) : shown);
    EXPECT_NE(run.err.find("--depfile: the name of the"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "a raw line end in: " << run.err;
    EXPECT_FALSE(fs::exists(work.File("lib.igcl"))) << run.err;
    EXPECT_FALSE(fs::exists(work.File("lib.d"))) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnreadableDepfileName,
    testing::Values(SName{"newline", "src/2-a\nb.tga"}, SName{"tab", "src/2-a\tb.tga"},
                    SName{"equals", "src/2-a=b.tga"}, SName{"semicolon", "src/2-a;b.tga"},
                    SName{"star", "src/2-a*b.tga"}, SName{"quote", "src/2-a'b.tga"},
                    SName{"bar", "src/2-a|b.tga"}, SName{"bracket", "src/2-a[b].tga"},
                    SName{"backslashHash", "src/2-a\\#b.tga"},
                    SName{"backslashColon", "src/2-a\\:b.tga"},
                    SName{"directoryEndingInBackslash", "src/d\\/2-x.tga"},
                    SName{"directoryWithNewline", "src/d\ne/2-x.tga"}),
    [](const testing::TestParamInfo<SName>& param) { return param.param.label; });

TEST(DepfileNames, LibraryNameThatMakeTakesForAPatternIsRefused) {
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    const SCliRun run =
        RunCliBinary({"build", "src", "l%b.igcl", "--depfile", "lib.d"}, work.Path().string());
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("the name of the library 'l%b.igcl'"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work.File("l%b.igcl")));
    EXPECT_FALSE(fs::exists(work.File("lib.d")));
}

} // namespace
