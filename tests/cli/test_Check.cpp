/*
 * Runs the built zentab binary as a child process and tests `check`, which compares a library with
 * its sources and tells what a build would change. The shared fixture builds lib.igcl from two
 * sprites; a test then changes the sources, or loads the library through CGfxBuilder, edits it and
 * saves it, and runs `check` on the result. Exit codes carry the verdict: 0 for up to date, 3 for
 * a pending change, 1 for findings at the --fail-on level or no sources, 2 for usage errors. The
 * messages on both streams and the JSON report are compared as text or parsed.
 */
#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

/// A library built from two sprites, ready to be checked against changed sources.
class CheckTest : public ::testing::Test {
protected:
    // The variable is cleared before the first build so that a value from the calling shell cannot
    // alter it. A fatal failure here keeps the test body from running, so the tests can rely on
    // lib.igcl being there with sprites 100 and 200.
    void SetUp() override {
        unsetenv("ZENTAB_PASSWORD");
        work_.Write("zentab_config.txt", std::string("interface: TGA true\n"));
        work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF0000u));
        work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF0000FFu));
        ASSERT_EQ(Run("build").code, 0);
    }

    // The paths are relative to the work directory, which is also the child's working directory,
    // so messages can be compared with short names such as src/300.tga.
    SCliRun Run(const std::string& command, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args = {command, "src", "lib.igcl"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCliBinary(args, work_.Path().string());
    }

    /// Everything in the work directory but the sources, with sizes.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        // The iterator does not descend, so src counts as one name and changes inside it do not
        // alter the listing.
        for (const auto& entry : fs::directory_iterator(work_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        // The order of a directory iterator is unspecified; without the sort two listings of the
        // same files could differ.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Google Test makes a new fixture object for each test, so each starts with its own directory
    // and edits do not carry over.
    CTempDir work_;
};

// Goes from unchanged sources to a changed pixel to a removed file. The sources are never rebuilt
// in between, so the differences add up against the library from SetUp.
TEST_F(CheckTest, ReportsChangesWithoutWritingAnything) {
    const SCliRun same = Run("check");
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_NE(same.out.find("is up to date"), std::string::npos) << same.out;

    const std::string library = work_.File("lib.igcl");
    const std::vector<unsigned char> bytes = ReadFileBytes(library);
    // The time stamp catches a rewrite with identical bytes, which the comparison of contents
    // would miss.
    const fs::file_time_type stamp = fs::last_write_time(library);
    const std::vector<std::string> listing = Listing();
    // One pixel of one source changes.
    work_.Write("src/200-blue.tga", MakeTga(5, 7, [](int x, int y) {
                    return x == 2 && y == 3 ? 0xFF00FF00u : 0xFF0000FFu;
                }));
    // Both output options are accepted here and must still leave no file behind, which the
    // comparison of the listings proves.
    const SCliRun changed = Run("check", {"--log", "check.log", "--depfile", "check.d"});
    EXPECT_EQ(changed.code, 3) << changed.err;
    EXPECT_NE(changed.out.find("updated 200: image 0: pixels"), std::string::npos) << changed.out;
    EXPECT_EQ(changed.out.find("updated 100"), std::string::npos) << changed.out;
    EXPECT_EQ(ReadFileBytes(library), bytes);
    EXPECT_EQ(fs::last_write_time(library), stamp);
    EXPECT_EQ(Listing(), listing); // no log, depfile, temporary or lock file

    // Sprite 200 still differs from the step before, so exit code 3 alone would not prove that the
    // removal was seen; the "removed 100" line does.
    fs::remove(work_.File("src/100-red.tga"));
    const SCliRun removed = Run("check", {"--allow-removals"});
    EXPECT_EQ(removed.code, 3) << removed.err;
    EXPECT_NE(removed.out.find("removed 100"), std::string::npos) << removed.out;
    EXPECT_EQ(ReadFileBytes(library), bytes);
}

TEST_F(CheckTest, KeepsHandEditsAndSaysSo) {
    // Edited by hand, as in the editor: an origin of sprite 100, the flags of sprite 200.
    {
        // The block destroys the builder before the child process opens the library it saved.
        EditorBrin::CGfxBuilder library;
        ASSERT_EQ(library.Load(work_.File("lib.igcl").c_str(), "").status,
                  EditorBrin::ELoadStatus::Opened);
        library.FindObject(100)->GetImageAt(0)->SetOrigin(3, 2);
        library.FindObject(200)->SetFlags(1);
        EditorBrin::CNullProgress quiet;
        ASSERT_TRUE(library.Save(quiet));
    }
    // Hand edits are reported as kept but are not a pending change, so the exit code stays 0.
    const SCliRun run = Run("check", {"--report", "check.json"});
    EXPECT_EQ(run.code, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("kept 100: origins kept\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kept 200: flags kept\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lib.igcl is up to date: 0 added, 0 removed, 0 updated\n"),
              std::string::npos)
        << run.out;
    std::ifstream file(work_.File("check.json"));
    // With exceptions turned off, malformed text gives a discarded value instead of a throw from
    // the parser.
    const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
    // Arrays compare in order and objects by their full set of keys, so an extra field or a swap
    // of 100 and 200 fails.
    EXPECT_EQ(report["changes"]["kept"], (nlohmann::json{{{"handle", 100}, {"detail", "origins"}},
                                                         {{"handle", 200}, {"detail", "flags"}}}));
    EXPECT_EQ(report["result"]["outcome"], "up-to-date");
    EXPECT_EQ(report["result"]["exitCode"], 0);
}

/// The lines of out that begin with "kept ".
std::string KeptLines(const std::string& out) {
    // Walks the text line by line. For "a\nkept 7: x\n" the first pass takes "a" and moves start
    // to 2, the second takes "kept 7: x" and appends it with its newline.
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end == std::string::npos ? end : end - start);
        if (line.rfind("kept ", 0) == 0) {
            kept += line + "\n";
        }
        // A last line without a newline is still examined, and setting start to the size then ends
        // the loop. Adding 1 to npos would wrap to 0 and loop forever.
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return kept;
}

// A library checked right after its build holds no hand edit, whatever its objects are.
TEST_F(CheckTest, AFreshBuildHasNoKeptEdits) {
    // A transparent border (the crop moves the origin), an animation, a large image.
    work_.Write("src/300.tga", MakeTga(10, 8, [](int x, int y) {
                    // Columns 0 and 1 and row 0 are transparent, which leaves 8 by 7 opaque pixels
                    // of the 10 by 8.
                    return x >= 2 && y >= 1 ? 0xFF20C040u : 0x00000000u;
                }));
    for (int frame = 0; frame < 3; ++frame) {
        // The unsigned product wraps at 32 bits, so the three frames get 0xFF101010, 0xFE202020
        // and 0xFD303030: different pixels, with the top byte falling by one each time.
        work_.Write("src/anim/7a3_" + std::to_string(frame) + ".tga",
                    MakeTga(4, 4, 0xFF101010u * (frame + 1)));
    }
    work_.Write("large/1.tga", MakeTga(600, 300, 0xFF336699u));
    for (const char* library : {"lib.igcl", "big.lgcl"}) {
        SCOPED_TRACE(library);
        // Wrapping one side in std::string compares the characters; two char pointers would
        // compare addresses.
        const std::string directory = library == std::string("lib.igcl") ? "src" : "large";
        ASSERT_EQ(RunCliBinary({"build", directory, library}, work_.Path().string()).code, 0);
        const SCliRun run = RunCliBinary({"check", directory, library, "--report", "check.json"},
                                         work_.Path().string());
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(KeptLines(run.out), "") << run.out;
        EXPECT_NE(run.out.find(" is up to date: 0 added, 0 removed, 0 updated\n"),
                  std::string::npos)
            << run.out;
        std::ifstream file(work_.File("check.json"));
        const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
        // The key must hold an empty array; null would not compare equal.
        EXPECT_EQ(report["changes"]["kept"], nlohmann::json::array()) << report.dump();
    }
}

// One hand edit and the "kept" lines it must lead to. An empty text in kept means that the values
// set equal those of a fresh build.
struct SEditCase {
    const char* name;
    uint32_t handle;
    int originX; ///< the origin set by hand on the first image
    int originY;
    // May be true only with a handle that is an animation, because the test casts the object to
    // CAnimation.
    bool frames; ///< the frame list edited as well
    const char* kept;
};

// Google Test finds this overload through the namespace of the type and uses it in failure
// messages; without it the raw bytes of the struct would be printed.
void PrintTo(const SEditCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes SetUp and Run from CheckTest, which is already a test fixture, so only the parameter
// interface is added.
class CheckKeptEdits : public CheckTest, public testing::WithParamInterface<SEditCase> {};

// Each hand edit is told, an origin with one coordinate 0 too; what a build gives is no edit.
TEST_P(CheckKeptEdits, TellsEachEditThatDiffersFromAFreshBuild) {
    const SEditCase& c = GetParam();
    // Adds animation 7 with two frames to the two sprites of SetUp. The rebuild must come before
    // the edit, or the cases with handle 7 would find no object.
    for (int frame = 0; frame < 2; ++frame) {
        work_.Write("src/7a2_" + std::to_string(frame) + ".tga", MakeTga(4, 4, 0xFF808080u));
    }
    ASSERT_EQ(Run("build").code, 0);
    {
        EditorBrin::CGfxBuilder library;
        ASSERT_EQ(library.Load(work_.File("lib.igcl").c_str(), "").status,
                  EditorBrin::ELoadStatus::Opened);
        GfxBrin::AGfxObject* object = library.FindObject(static_cast<int32_t>(c.handle));
        ASSERT_NE(object, nullptr);
        // The origin is set in each case, so "Frames" writes 0, 0 to the animation and still
        // expects no "origins" in its line.
        object->GetImageAt(0)->SetOrigin(c.originX, c.originY);
        if (c.frames) {
            auto* animation = static_cast<GfxBrin::CAnimation*>(object);
            animation->SetFrames(
                {{0, 80, 0xFFFFFFFF, 0xFF000000}, {1, 80, 0xFFFFFFFF, 0xFF000000}});
        }
        EditorBrin::CNullProgress quiet;
        ASSERT_TRUE(library.Save(quiet));
    }
    const SCliRun run = Run("check");
    EXPECT_EQ(run.code, 0) << run.err;
    // The whole text is compared, so a kept line for an object that was not edited fails as well.
    EXPECT_EQ(KeptLines(run.out), c.kept) << run.out;
}

// "FramesAndOrigin" shows that two edits of one object share a line, origins before frames.
INSTANTIATE_TEST_SUITE_P(
    Edits, CheckKeptEdits,
    testing::Values(SEditCase{"OriginXZero", 100, 0, 5, false, "kept 100: origins kept\n"},
                    SEditCase{"OriginYZero", 100, 5, 0, false, "kept 100: origins kept\n"},
                    SEditCase{"OriginNegative", 100, -4, -4, false, "kept 100: origins kept\n"},
                    SEditCase{"OriginAsBuilt", 100, 0, 0, false, ""},
                    SEditCase{"Frames", 7, 0, 0, true, "kept 7: frames kept\n"},
                    SEditCase{"FramesAndOrigin", 7, 0, 1, true, "kept 7: origins frames kept\n"}),
    [](const testing::TestParamInfo<SEditCase>& param) { return std::string(param.param.name); });

// One added source and the exit code that the chosen level must give.
struct SFailOnCase {
    const char* name;
    bool tooBig;       ///< adds a picture larger than a texture (an error)
    const char* level; ///< --fail-on; null for the default
    int code;
};

class CheckFailOn : public CheckTest, public testing::WithParamInterface<SFailOnCase> {};

// Sprite 300 is new, so a usable source would mean exit code 3. A finding at or above the level
// takes precedence and gives 1.
TEST_P(CheckFailOn, FindingsAtTheLevelExitOneElseTheChangeDecides) {
    const SFailOnCase& c = GetParam();
    if (c.tooBig) {
        work_.Write("src/300.tga", MakeTga(260, 4, 0xFF808080u));
    } else {
        work_.Write("src/300.tga", MakeTga(4, 4, 0xFF808080u, 24)); // no alpha: a warning
    }
    std::vector<std::string> extra;
    // A null level leaves the option off the command line, so the default of the program itself is
    // tested.
    if (c.level) {
        extra = {"--fail-on", c.level};
    }
    const SCliRun run = Run("check", extra);
    EXPECT_EQ(run.code, c.code) << run.err;
    // No message may carry the prefix of the build command.
    EXPECT_EQ(run.err.find("zentab build"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zentab check: configuration: zentab_config.txt\n"), std::string::npos)
        << run.err;
    if (c.tooBig) {
        EXPECT_NE(run.err.find("zentab check: ERROR:  Image 'src/300.tga' is bigger"),
                  std::string::npos)
            << run.err;
    }
    // Compares two truth values: the explanation must be there when the code is 1 and absent
    // otherwise.
    EXPECT_EQ(run.err.find("exit 1 by --fail-on") != std::string::npos, c.code == 1) << run.err;
}

// With "never" the oversized picture is dropped and adds no sprite, hence 0. The 24-bit picture is
// only warned about, so by default its new sprite counts as a change, hence 3.
INSTANTIATE_TEST_SUITE_P(
    Levels, CheckFailOn,
    testing::Values(SFailOnCase{"ErrorByDefault", true, nullptr, 1},
                    SFailOnCase{"ErrorNeverDroppedSourceChangesNothing", true, "never", 0},
                    SFailOnCase{"WarningAtWarning", false, "warning", 1},
                    SFailOnCase{"WarningByDefault", false, nullptr, 3}),
    [](const testing::TestParamInfo<SFailOnCase>& param) { return std::string(param.param.name); });

TEST_F(CheckTest, MessagesNameTheCheck) {
    fs::create_directory(work_.File("empty"));
    struct SCase {
        std::vector<std::string> args;
        int code;
        const char* told;
    };
    // An existing directory without images gives 1, while a missing directory, contradictory
    // options and a log path that names a source give 2.
    for (const SCase& c : {
             SCase{{"check", "empty", "lib.igcl"}, 1, "zentab check: no source images were found"},
             SCase{
                 {"check", "src", "lib.igcl", "--32bit"}, 2, "zentab check: lib.igcl is a 16-bit"},
             SCase{{"check", "missing", "lib.igcl"}, 2, "zentab check: source directory"},
             SCase{{"check", "src", "lib.igcl", "--tga", "--source", "ktr"},
                   2,
                   "zentab check: --source ktr contradicts --tga"},
             SCase{{"check", "src", "lib.igcl", "--log", "src/100-red.tga"},
                   2,
                   "zentab check: --log src/100-red.tga is a source image"},
         }) {
        const SCliRun run = RunCliBinary(c.args, work_.Path().string());
        EXPECT_EQ(run.code, c.code) << c.told << "\n" << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("zentab build"), std::string::npos) << run.err;
    }
}

// A name with a newline and an escape sequence reaches the terminal escaped, one line.
TEST_F(CheckTest, NamesWithControlCharactersAreEscapedInMessages) {
#ifdef _WIN32
    // Returns from the test body at run time; the code below is still compiled on Windows.
    GTEST_SKIP() << "Windows file names cannot hold control characters";
#endif
    // The hexadecimal escape ends at the bracket, which is no hex digit, so the name holds one
    // escape byte followed by "[2J". The content is no image, which gives the commands a reason to
    // name the file.
    work_.Write("src/300-a\nb\x1b[2J.tga", std::string("not an image"));
    const std::string escaped = "src/300-a\\nb\\x1b[2J.tga";
    struct SCase {
        std::vector<std::string> args;
        bool onOut; ///< the finding is on standard output (lint), else standard error
    };
    for (const SCase& c :
         {SCase{{"build", "src", "lib.igcl", "-q"}, false},
          SCase{{"check", "src", "lib.igcl"}, false}, SCase{{"lint", "src"}, true}}) {
        SCOPED_TRACE(c.args.front());
        const SCliRun run = RunCliBinary(c.args, work_.Path().string());
        // Both operands are lvalues of one type, so the reference binds to the chosen stream
        // without a copy.
        const std::string& text = c.onOut ? run.out : run.err;
        EXPECT_NE(text.find(escaped), std::string::npos) << text;
        // Both streams are searched for the raw byte, whichever one carries the finding.
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    }
}

// Covers a missing library argument, an unknown level and a source directory that does not exist.
// The second must also name the option at fault.
TEST_F(CheckTest, UsageErrorsExitTwo) {
    EXPECT_EQ(RunCliBinary({"check", "src"}, work_.Path().string()).code, 2);
    const SCliRun badLevel = Run("check", {"--fail-on", "sometimes"});
    EXPECT_EQ(badLevel.code, 2);
    EXPECT_NE(badLevel.err.find("--fail-on"), std::string::npos) << badLevel.err;
    EXPECT_EQ(RunCliBinary({"check", "missing", "lib.igcl"}, work_.Path().string()).code, 2);
}

} // namespace
