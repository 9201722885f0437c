// Outputs that must never land on what a command reads: a name of a source below the source
// tree (at any depth, through "..", a linked sub-directory or another case), anything below
// the tree of a watch, a symbolic link to nothing, and for convert and edits export a file
// that is no file of their kind. Every case runs the real binary; a refusal exits 2, names
// the path and leaves every file of the work directory as it was.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ZentabTest;

/// Every entry below root with its bytes (a link or directory with none).
std::map<std::string, std::vector<unsigned char>> Snapshot(const fs::path& root) {
    std::map<std::string, std::vector<unsigned char>> files;
    // The iterator does not follow directory links, so src/alias shows up as one entry and
    // src/sub/2.tga is recorded once, under its real path.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The link test comes first because is_regular_file follows links: a link to a file would
        // otherwise be read as if it were the file itself. A link to nothing fails both tests and
        // is kept with no bytes, so its removal or replacement by a file with content still
        // changes the snapshot.
        const bool regular = !entry.is_symlink() && entry.is_regular_file();
        files[entry.path().string()] =
            regular ? ReadFileBytes(entry.path().string()) : std::vector<unsigned char>();
    }
    return files;
}

/// A work directory: sources src/1.tga and src/sub/2.tga, src/alias a link to src/sub,
/// lib.igcl built from them and a copy of it under a name no library has, a PNG, a TGA
/// outside the tree, a password file, a configuration file in cfg/, and links to nothing.
class OutputGuardTest : public testing::Test {
protected:
    // The order matters: the sources must exist before the build, and the build must be done
    // before its library can be copied. The files added afterwards lie outside src, so they are
    // not among the sources of lib.igcl.
    void SetUp() override {
        // A password set in the environment of whoever starts the tests must not influence the
        // runs of the binary.
        unsetenv("ZENTAB_PASSWORD");
        work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
        work.Write("src/sub/2.tga", MakeTga(4, 4, 0xFF4020C0u));
        // The link target is relative to the directory holding the link, so "sub" means src/sub.
        // This makes src/alias/2.tga a second path to src/sub/2.tga.
        fs::create_directory_symlink("sub", work.File("src/alias"));
        const SCliRun built = Run({"build", "src", "lib.igcl", "-q"});
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a
        // library that was never built.
        ASSERT_EQ(built.code, 0) << built.err;
        // The .bin name gives no hint of a library, so only the content can give the file away.
        fs::copy_file(work.File("lib.igcl"), work.File("lib-copy.bin"));
        fs::copy_file(work.File("lib.igcl"), work.File("lib2.igcl"));
        work.Write("other.tga", MakeTga(2, 2, 0xFF000000u));
        work.Write("pass.txt", std::string("secret\n"));
        work.Write("cfg/zentab_config.txt", std::string("interface: TGA false\n"));
        work.Write("corrupt.tga", std::string("not an image"));
        fs::create_directory(work.File("folder"));
        // Creating a link does not need its target. Neither target is ever created here, so a
        // command that opened one of these links for writing would create the missing file next to
        // it.
        fs::create_symlink("missing.txt", work.File("dangling"));
        fs::create_symlink("missing.igcl", work.File("dangling.igcl"));
    }

    // The binary runs with the work directory as its current directory, which is why the arguments
    // and the expected messages use short relative paths such as src/1.tga.
    SCliRun Run(const std::vector<std::string>& args, int timeoutSeconds = 10) const {
        return RunCliBinary(args, work.Path().string(), "", timeoutSeconds);
    }

    // gtest builds a new fixture object for each test, so a case may overwrite or add files here
    // without affecting the next one.
    CTempDir work;
};

// One command line that must be refused. The name becomes the last part of the gtest test name, so
// it may hold only letters, digits and underscores and must be unique within its
// INSTANTIATE_TEST_SUITE_P list; "report" may therefore not appear twice in WatchedTree.
struct SRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* fragment; ///< names the path and what it is
};

// gtest finds this overload by argument-dependent lookup and uses it when it prints the parameter;
// without it, the struct would be shown as raw bytes.
void PrintTo(const SRefusal& c, std::ostream* os) {
    *os << c.name;
}

// Joins the work directory made by SetUp with GetParam, so that every refusal starts from the same
// set of files.
class OutputRefused : public OutputGuardTest, public testing::WithParamInterface<SRefusal> {};

TEST_P(OutputRefused, ExitsTwoNamingItAndWritesNothing) {
    const SRefusal& c = GetParam();
    // Taken after SetUp, so the snapshot holds the built library and its copies as well as the
    // sources.
    const auto before = Snapshot(work.Path());
    // A watch that took its outputs would run on: the time limit ends it as a failure.
    const SCliRun run = Run(c.args, 5);
    // Fatal, because the exit code and messages of a run that was cut off say nothing about a
    // refusal.
    ASSERT_FALSE(run.timedOut) << "the command ran on instead of refusing";
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    // Matches just the start of the phrase, so the message may end in different words, as in the
    // "(nothing was read)" that the convert test below expects.
    EXPECT_NE(run.err.find("nothing was"), std::string::npos) << run.err;
    // Comparing whole maps catches an added, a removed and a changed file alike, including a new
    // log or report that the command might have left behind before it refused.
    EXPECT_EQ(Snapshot(work.Path()), before) << run.err;
    // exists follows links, but these are the targets themselves: a write through "dangling" or
    // "dangling.igcl" would show up here by name.
    EXPECT_FALSE(fs::exists(work.File("missing.txt")));
    EXPECT_FALSE(fs::exists(work.File("missing.igcl")));
}

// Two wordings are told apart. src/sub/2.tga exists, so it "is a source image;", and the semicolon
// keeps that fragment from matching the other message. Paths such as src/50-report.tga do not
// exist yet, but a file written there would have a source's name. The upper-case .TGA and the path
// through ".." must not slip past that test.
INSTANTIATE_TEST_SUITE_P(
    SourceNames, OutputRefused,
    testing::Values(SRefusal{"reportOverNestedSource",
                             {"build", "src", "lib.igcl", "--report", "src/sub/2.tga"},
                             "--report src/sub/2.tga is a source image;"},
                    SRefusal{"reportOverSourceThroughLinkedDirectory",
                             {"build", "src", "lib.igcl", "--report", "src/alias/2.tga"},
                             "--report src/alias/2.tga is a source image;"},
                    SRefusal{"reportWithANewSourceName",
                             {"build", "src", "lib.igcl", "--report", "src/50-report.tga"},
                             "--report src/50-report.tga is a source image's name"},
                    SRefusal{"logWithANestedSourceNameThroughDotDot",
                             {"build", "src", "lib.igcl", "--log", "src/sub/../sub/88-log.TGA"},
                             "--log src/sub/../sub/88-log.TGA is a source image's name"},
                    SRefusal{"logWithASourceNameInALinkedDirectory",
                             {"build", "src", "lib.igcl", "--log", "src/alias/7.tga"},
                             "--log src/alias/7.tga is a source image's name"},
                    SRefusal{"depfileWithASourceName",
                             {"build", "src", "lib.igcl", "--depfile", "src/sub/lib.tga"},
                             "--depfile src/sub/lib.tga is a source image's name"},
                    SRefusal{"checkReportWithASourceName",
                             {"check", "src", "lib.igcl", "--report", "src/sub/r.tga"},
                             "--report src/sub/r.tga is a source image's name"},
                    SRefusal{"lintReportWithASourceName",
                             {"lint", "src", "--report", "src/sub/r.tga"},
                             "--report src/sub/r.tga is a source image's name"},
                    SRefusal{"lintReportOverNestedSource",
                             {"lint", "src", "--report", "src/sub/2.tga"},
                             "--report src/sub/2.tga is a source image;"}),
    [](const testing::TestParamInfo<SRefusal>& param) { return param.param.name; });

// None of these paths has a source image's name: watch refuses them for their place alone. Build
// accepts src/report.json and src/sub/build.log in a test further down, so the rule is stricter
// for watch. The third path reaches the tree through src/alias and is refused too.
INSTANTIATE_TEST_SUITE_P(
    WatchedTree, OutputRefused,
    testing::Values(SRefusal{"report",
                             {"watch", "src", "lib.igcl", "--report", "src/report.json"},
                             "--report src/report.json lies in the source directory src"},
                    SRefusal{"log",
                             {"watch", "src", "lib.igcl", "--log", "src/sub/build.log"},
                             "--log src/sub/build.log lies in the source directory src"},
                    SRefusal{"depfileThroughLink",
                             {"watch", "src", "lib.igcl", "--depfile", "src/alias/lib.d"},
                             "--depfile src/alias/lib.d lies in the source directory src"}),
    [](const testing::TestParamInfo<SRefusal>& param) { return param.param.name; });

// The message quotes the target as it is stored in the link, 'missing.txt', not a resolved path.
// Outputs given by an option are named with that option, while positional ones, such as the
// library of build, appear by path alone.
INSTANTIATE_TEST_SUITE_P(
    DanglingLinks, OutputRefused,
    testing::Values(SRefusal{"buildLog",
                             {"build", "src", "lib.igcl", "--log", "dangling"},
                             "--log dangling is a symbolic link to 'missing.txt'"},
                    SRefusal{"buildReport",
                             {"build", "src", "lib.igcl", "--report", "dangling"},
                             "--report dangling is a symbolic link to 'missing.txt'"},
                    SRefusal{"buildDepfile",
                             {"build", "src", "lib.igcl", "--depfile", "dangling"},
                             "--depfile dangling is a symbolic link to 'missing.txt'"},
                    SRefusal{"buildLibrary",
                             {"build", "src", "dangling.igcl"},
                             "dangling.igcl is a symbolic link to 'missing.igcl'"},
                    SRefusal{"checkReport",
                             {"check", "src", "lib.igcl", "--report", "dangling"},
                             "--report dangling is a symbolic link to 'missing.txt'"},
                    SRefusal{"lintReport",
                             {"lint", "src", "--report", "dangling"},
                             "--report dangling is a symbolic link to 'missing.txt'"},
                    SRefusal{"editsExport",
                             {"edits", "export", "lib.igcl", "dangling"},
                             "dangling is a symbolic link to 'missing.txt'"},
                    SRefusal{"convert",
                             {"convert", "src/1.tga", "dangling"},
                             "'dangling' is a symbolic link to 'missing.txt'"}),
    [](const testing::TestParamInfo<SRefusal>& param) { return param.param.name; });

// The kind of the existing file decides the message. lib-copy.bin is called a library in spite of
// its name, and pass.txt is merely no PNG or no edits file. These refusals mention --force as the
// way on, except the last: the password file that the same command reads is refused even with
// --force given.
INSTANTIATE_TEST_SUITE_P(
    ForeignFiles, OutputRefused,
    testing::Values(SRefusal{"convertOverLibrary",
                             {"convert", "src/1.tga", "lib.igcl"},
                             "'lib.igcl' is a library; --force"},
                    SRefusal{"convertOverLibraryByContent",
                             {"convert", "src/1.tga", "lib-copy.bin"},
                             "'lib-copy.bin' is a library; --force"},
                    SRefusal{"convertOverConfiguration",
                             {"convert", "src/1.tga", "cfg/zentab_config.txt"},
                             "'cfg/zentab_config.txt' is a configuration file; --force"},
                    SRefusal{"convertOverTga",
                             {"convert", "src/1.tga", "other.tga"},
                             "'other.tga' is a source image (TGA); --force"},
                    SRefusal{"convertOverPasswordFile",
                             {"convert", "src/1.tga", "pass.txt"},
                             "'pass.txt' is a file that is no PNG; --force"},
                    SRefusal{"editsOverAnotherLibrary",
                             {"edits", "export", "lib.igcl", "lib2.igcl"},
                             "lib2.igcl is a library; --force"},
                    SRefusal{"editsOverConfiguration",
                             {"edits", "export", "lib.igcl", "cfg/zentab_config.txt"},
                             "cfg/zentab_config.txt is a configuration file; --force"},
                    SRefusal{"editsOverSource",
                             {"edits", "export", "lib.igcl", "src/sub/2.tga"},
                             "src/sub/2.tga is a source image (TGA); --force"},
                    SRefusal{"editsOverPasswordFile",
                             {"edits", "export", "lib.igcl", "pass.txt"},
                             "pass.txt is a file that is no edits file; --force"},
                    SRefusal{"editsOverItsOwnPasswordFileEvenWithForce",
                             {"edits", "export", "lib.igcl", "pass.txt", "--password-file",
                              "pass.txt", "--force"},
                             "pass.txt is the password file"}),
    [](const testing::TestParamInfo<SRefusal>& param) { return param.param.name; });

// ---- what stays allowed ---------------------------------------------------------------------

TEST_F(OutputGuardTest, BuildTakesAnOutputInTheTreeWithAnotherName) {
    // Both outputs lie inside the source tree, one of them in a sub-directory, but neither is
    // named like a source image, which is all that build objects to here.
    const SCliRun run = Run({"build", "src", "lib.igcl", "-q", "--report", "src/report.json",
                             "--log", "src/sub/build.log"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::exists(work.File("src/report.json")));
    EXPECT_TRUE(fs::exists(work.File("src/sub/build.log")));
}

TEST_F(OutputGuardTest, ForceReplacesAForeignFile) {
    // The same command without --force is refused as convertOverPasswordFile above.
    SCliRun run = Run({"convert", "src/1.tga", "pass.txt", "--force"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<unsigned char> bytes = ReadFileBytes(work.File("pass.txt"));
    // Guards the iterators below, which would run past the end of a shorter file. Eight bytes is
    // the length of the PNG signature.
    ASSERT_GE(bytes.size(), 8u);
    // The signature starts with a non-ASCII byte, so the letters sit at offsets 1 to 3; the range
    // ends before offset 4.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");

    run = Run({"edits", "export", "lib.igcl", "lib2.igcl", "--force"});
    ASSERT_EQ(run.code, 0) << run.err;
    bytes = ReadFileBytes(work.File("lib2.igcl"));
    // front on an empty vector is undefined, so the test has to stop here if nothing was written.
    ASSERT_FALSE(bytes.empty());
    // The opening brace shows that the edits text has taken the place of the library's bytes.
    EXPECT_EQ(bytes.front(), '{');
}

TEST_F(OutputGuardTest, ConvertAndEditsReplaceTheirOwnKindWithoutForce) {
    // The first run creates out.bin and the second finds a PNG there. As the name has no .png
    // ending, the second can succeed only if convert looks at the content.
    ASSERT_EQ(Run({"convert", "src/1.tga", "out.bin"}).code, 0);
    const SCliRun png = Run({"convert", "src/sub/2.tga", "out.bin"}); // a PNG by its bytes
    EXPECT_EQ(png.code, 0) << png.err;
    // Exporting twice to one path: the second run meets an edits file, its own kind, and needs no
    // --force.
    ASSERT_EQ(Run({"edits", "export", "lib.igcl", "edits.json"}).code, 0);
    const SCliRun edits = Run({"edits", "export", "lib.igcl", "edits.json"});
    EXPECT_EQ(edits.code, 0) << edits.err;
}

// ---- convert judges its output before it reads the image -------------------------------------

TEST_F(OutputGuardTest, ConvertChecksTheOutputBeforeReading) {
    // The exit code is part of each case because the two failures differ: a missing parent
    // directory gives 2, and an output that is itself a directory gives 1.
    struct SCase {
        const char* output;
        int code;
        const char* fragment;
    };
    // The image cannot be read: a message about it would show that it was read first.
    const SCase cases[] = {
        {"nodir/out.png", 2, "the directory 'nodir' for 'nodir/out.png' does not exist"},
        {"folder", 1, "cannot write 'folder': "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.output);
        // Taken anew for each case, so a file left by one case cannot be blamed on the next.
        const auto before = Snapshot(work.Path());
        const SCliRun run = Run({"convert", "corrupt.tga", c.output});
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(nothing was read)"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("cannot read"), std::string::npos) << run.err;
        EXPECT_EQ(Snapshot(work.Path()), before);
    }
}

} // namespace
