// `zentab diff` through the real binary: two libraries compared object by object, the exit
// status of diff(1), the JSON form against its schema, the pictures of what changed (loaded in
// a headless browser), and the text form for git's textconv in a real repository.

#include "support/CliProcess.h"
#include "support/JsonSchema.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::RunCliBinary;
using ZentabTest::SchemaProblems;
using ZentabTest::SCliRun;

// A line end at the end of text adds no empty line, and empty text gives an empty list, so the
// size is the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

/// The lines of text that are about objects (not about textures).
std::vector<std::string> ObjectLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text)) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the line begins with "texture".
        if (line.rfind("texture", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

/// A 6 x 6 picture of colour with one pixel of another at (x, y) when x >= 0.
std::vector<unsigned char> Square(uint32_t colour, int x = -1, int y = -1) {
    // Pixels count from 0, so the default of -1 matches none and the square has a single colour.
    return MakeTga(6, 6, [=](int px, int py) { return px == x && py == y ? 0xFF00FF00u : colour; });
}

/// Runs command in a shell in directory; the exit status, with stdout and stderr in output.
int Shell(const std::string& directory, const std::string& command, std::string& output) {
    // Not the shared RunShell: this file is in the Windows test binary too.
    const std::string line = "cd '" + directory + "' && " + command + " 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    output.clear();
    char buffer[4096];
    // Reads to the end of the output before closing: a command that still had text to write would
    // otherwise meet a closed pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    // This is the status in the form wait() gives, not the bare exit code: on Linux an exit code
    // of 1 comes back as 256. Compare it with 0 only.
    return pclose(pipe);
}

bool HasTool(const std::string& tool) {
    return std::system((tool + " --version > /dev/null 2>&1").c_str()) == 0;
}

/// Loads the library at path, lets edit change it and saves it.
void EditLibrary(const std::string& path, const std::function<void(EditorBrin::CGfxBuilder&)>& edit,
                 const char* password = "") {
    EditorBrin::CGfxBuilder library;
    // A failed ASSERT leaves this helper, not the test that called it; the test is marked as
    // failed but goes on.
    ASSERT_EQ(library.Load(path.c_str(), password).status, EditorBrin::ELoadStatus::Opened);
    edit(library);
    EditorBrin::CNullProgress quiet;
    ASSERT_TRUE(library.Save(quiet));
}

/// A library of two sprites and an animation, built as old.igcl.
class DiffTest : public ::testing::Test {
protected:
    // Children inherit the environment, so a password set on the developer's machine would open
    // libraries that the tests expect to be locked. The variables are therefore cleared before
    // anything is built.
    void SetUp() override {
        unsetenv("ZENTAB_PASSWORD");
        unsetenv("ZENTAB_PASSWORD_FILE");
        work_.Write("zentab_config.txt", std::string("interface: TGA true\n"));
        // The number at the start of a file name becomes the object's handle: 100 and 200 are
        // sprites, and the two 300a2_ files together are animation 300 with images 0 and 1. The
        // expected texts in the tests rest on these handles, sizes and colours.
        work_.Write("src/100-a.tga", Square(0xFFFF0000u));
        work_.Write("src/200-b.tga", Square(0xFF0000FFu));
        work_.Write("src/300a2_0.tga", MakeTga(4, 5, 0xFFFFFF00u));
        work_.Write("src/300a2_1.tga", MakeTga(4, 5, 0xFF00FFFFu));
        Build("old.igcl");
    }

    // When the build fails during SetUp, gtest leaves out the test body; when a test calls this
    // itself, the test carries on after the failure.
    void Build(const std::string& library, const std::string& sources = "src") const {
        const SCliRun run = Cli({"build", sources, library, "--allow-removals"});
        ASSERT_EQ(run.code, 0) << run.err;
    }

    // Runs in the work directory, so plain file names serve as arguments and come back unchanged
    // in the messages the tests compare.
    SCliRun Cli(const std::vector<std::string>& args) const {
        return RunCliBinary(args, work_.Path().string());
    }

    // The test must have made new.igcl first. The exit code is 0 for the same content, 1 for
    // differences and 2 for trouble, and extra options follow the two names.
    SCliRun Diff(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args = {"diff", "old.igcl", "new.igcl"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Cli(args);
    }

    CTempDir work_;
};

TEST_F(DiffTest, LibraryAgainstItselfIsTheSame) {
    const SCliRun run = Cli({"diff", "old.igcl", "old.igcl"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // A rebuild of the same sources too: same objects, same texels.
    Build("new.igcl");
    const SCliRun rebuilt = Diff();
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.out << rebuilt.err;
    EXPECT_EQ(rebuilt.out, "");
    EXPECT_EQ(Diff({"-q"}).out, "");
}

TEST_F(DiffTest, OneChangedSourceIsOnePixelsChangedLine) {
    work_.Write("src/200-b.tga", Square(0xFF0000FFu, 2, 3));
    Build("new.igcl");
    const SCliRun run = Diff();
    EXPECT_EQ(run.code, 1) << run.err;
    // Only the colour of one pixel changed, so the images keep their sizes and places, and no
    // other object may be reported.
    EXPECT_EQ(ObjectLines(run.out), std::vector<std::string>{"200 image 0: pixels changed"})
        << run.out;
    // The line end in front of the text demands that the texture line starts a line of its own and
    // follows the object's line. One changed pixel is one texel, hence the singular.
    EXPECT_NE(run.out.find("\ntexture 0: 1 texel differs\n"), std::string::npos) << run.out;
    // Stable across runs, and -q says only that they differ.
    EXPECT_EQ(Diff().out, run.out);
    const SCliRun brief = Diff({"-q"});
    EXPECT_EQ(brief.code, 1);
    EXPECT_EQ(brief.out, "libraries old.igcl and new.igcl differ\n");
}

TEST_F(DiffTest, LostOutputIsTrouble) {
    work_.Write("src/200-b.tga", Square(0xFF0000FFu, 2, 3));
    Build("new.igcl");
    // Every write to /dev/full fails for lack of space. The libraries do differ, but the code has
    // to be 2: a caller that saw 1 would take the lost output for a complete answer.
    const SCliRun run =
        RunCliBinary({"diff", "old.igcl", "new.igcl"}, work_.Path().string(), "/dev/full");
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("could not be written"), std::string::npos) << run.err;
}

TEST_F(DiffTest, RemovedAndAddedSources) {
    fs::remove(work_.File("src/100-a.tga"));
    work_.Write("src/400-d.tga", Square(0xFF808080u));
    Build("new.igcl");
    const SCliRun run = Diff();
    EXPECT_EQ(run.code, 1) << run.err;
    const std::vector<std::string> lines = ObjectLines(run.out);
    // Taking one sprite out and adding another may move the images that stay, so lines can stand
    // between these two. The output goes by handle, which puts 100 first and 400 last.
    ASSERT_GE(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines.front(), "100: removed CInterfaceSprite") << run.out;
    EXPECT_EQ(lines.back(), "400: added CInterfaceSprite") << run.out;
    // Images that were merely packed elsewhere must not be reported as changed.
    EXPECT_EQ(run.out.find("pixels changed"), std::string::npos) << run.out;
}

TEST_F(DiffTest, RepackThatOnlyMovesImagesSaysMoved) {
    // Images of equal area are packed by path: in a folder named "0", 200 comes before 100.
    fs::create_directories(work_.File("src/0"));
    // The path src/0/200-b.tga sorts before src/100-a.tga, so the two squares of 36 pixels change
    // places. The folder has no effect on the handle, which stays 200.
    fs::rename(work_.File("src/200-b.tga"), work_.File("src/0/200-b.tga"));
    Build("new.igcl");
    const SCliRun run = Diff();
    EXPECT_EQ(run.code, 1) << run.err;
    const std::vector<std::string> lines = ObjectLines(run.out);
    // Animation 300 must not appear: its pictures have 20 pixels, so the swap of the two larger
    // squares leaves them where they were.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].rfind("100 image 0: moved texture 0 at ", 0), 0u) << run.out;
    EXPECT_EQ(lines[1].rfind("200 image 0: moved texture 0 at ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("pixels changed"), std::string::npos) << run.out;
    // The texture's content did change, so its line is still printed although no object has new
    // pixels.
    EXPECT_NE(run.out.find("\ntexture 0: "), std::string::npos) << run.out;
}

TEST_F(DiffTest, EditedOriginFlagsAndFrameList) {
    // Starting from a copy keeps the textures identical, so each line of the output has to come
    // from one of the edits below.
    fs::copy_file(work_.File("old.igcl"), work_.File("new.igcl"));
    EditLibrary(work_.File("new.igcl"), [](EditorBrin::CGfxBuilder& library) {
        library.FindObject(100)->GetImageAt(0)->SetOrigin(3, -2);
        library.FindObject(200)->SetFlags(1);
        // The cast relies on SetUp, where handle 300 is built as an animation; for any other kind
        // of object it would be undefined behaviour.
        auto& animation = static_cast<GfxBrin::CAnimation&>(*library.FindObject(300));
        // frames is a copy, so the new delay and the added frame reach the object only through
        // SetFrames.
        std::vector<GfxBrin::SFrame> frames = animation.GetFrames();
        ASSERT_EQ(frames.size(), 1u);
        frames[0].delay = 250;
        // A stop frame is printed as the word stop alone: the other three values given here do not
        // appear in the expected text.
        frames.push_back({GfxBrin::FRAME_STOP, 0, 0xFFFFFFFFu, 0xFF000000u});
        animation.SetFrames(frames);
    });
    const SCliRun run = Diff();
    EXPECT_EQ(run.code, 1) << run.err;
    // The whole output is compared, so this also fixes the order, by handle and then by frame, and
    // shows that no texture line is printed.
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  "100 image 0: origin 0, 0 -> 3, -2",
                  "200: flags 0x00000000 -> 0x00000001",
                  "300 frame 0: image 0, 100 ms, diffuse 0xFFFFFFFF, specular 0xFF000000 -> "
                  "image 0, 250 ms, diffuse 0xFFFFFFFF, specular 0xFF000000",
                  "300 frame 1: added stop",
              }))
        << run.out;
}

TEST_F(DiffTest, JsonMatchesItsSchema) {
    work_.Write("src/200-b.tga", Square(0xFF0000FFu, 1, 1));
    // Animation 300 loses one of its two images. That puts it in the pixelsChanged list, though
    // the loop below accepts a pixels-changed entry for 200 only.
    fs::remove(work_.File("src/300a2_1.tga"));
    Build("new.igcl");
    const SCliRun run = Diff({"--json"});
    EXPECT_EQ(run.code, 1) << run.err;
    work_.Write("diff.json", run.out);
    // The check reads a file, which is why the output was written to disk first; an empty result
    // means that the JSON fits the schema.
    EXPECT_EQ(SchemaProblems(work_.File("diff.json"), "diff.schema.json"), "");
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["same"], false);
    EXPECT_EQ(json["pixelsChanged"], (nlohmann::json{200, 300}));
    // Without this flag the test would also pass when the list held no pixels-changed entry, as
    // the checks in the loop would not run.
    bool found = false;
    for (const auto& change : json["changes"]) {
        if (change["change"] == "pixels-changed") {
            EXPECT_EQ(change["handle"], 200);
            EXPECT_EQ(change["part"], "image");
            EXPECT_EQ(change["text"], "200 image 0: pixels changed");
            found = true;
        }
    }
    EXPECT_TRUE(found) << run.out;

    const SCliRun same = Cli({"diff", "--json", "old.igcl", "old.igcl"});
    EXPECT_EQ(same.code, 0);
    work_.Write("same.json", same.out);
    EXPECT_EQ(SchemaProblems(work_.File("same.json"), "diff.schema.json"), "");
    // For equal libraries the list must be there and empty; a missing key would parse as null and
    // fail here.
    EXPECT_EQ(nlohmann::json::parse(same.out)["changes"], nlohmann::json::array());
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique. The message is a part of the expected stderr text.
struct STroubleCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// gtest finds this function by the type of its argument and uses it to show a failing case;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const STroubleCase& troubleCase, std::ostream* out) {
    *out << troubleCase.name;
}

// DiffTest is a plain fixture without a parameter, so the parameter interface is added here as a
// second base.
class DiffTroubleTest : public DiffTest, public ::testing::WithParamInterface<STroubleCase> {};

TEST_P(DiffTroubleTest, ExitsWithTwoAndSaysWhy) {
    // new.igcl holds the password "secret"; big.lgcl is a large-image library.
    fs::copy_file(work_.File("old.igcl"), work_.File("new.igcl"));
    // The password is set for each case, including those that never name new.igcl, so the table
    // can combine the files freely.
    EditLibrary(work_.File("new.igcl"),
                [](EditorBrin::CGfxBuilder& library) { library.SetPassword("secret"); });
    work_.Write("wrong.txt", std::string("guess\n"));
    work_.Write("large/1.tga", MakeTga(20, 10, 0xFF336699u));
    Build("big.lgcl", "large");
    const SCliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    // Trouble must be found before the first line of a comparison goes out, so that a script never
    // receives half a result.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// In passwordOfTheOther the libraries change places, so --old-password-file belongs to new.igcl,
// and the word in wrong.txt does not open it. The notALibrary case checks only the start of the
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffTroubleTest,
    ::testing::Values(
        STroubleCase{"missing", {"diff", "old.igcl", "gone.igcl"}, "'gone.igcl': no such library"},
        STroubleCase{"noPassword", {"diff", "old.igcl", "new.igcl"}, "'new.igcl': wrong password"},
        STroubleCase{"wrongPassword",
                     {"diff", "old.igcl", "new.igcl", "--new-password-file", "wrong.txt"},
                     "'new.igcl': wrong password"},
        // Each library takes its own password: the old one has none.
        STroubleCase{"passwordOfTheOther",
                     {"diff", "new.igcl", "old.igcl", "--old-password-file", "wrong.txt"},
                     "'new.igcl': wrong password"},
        STroubleCase{"kindsDiffer",
                     {"diff", "old.igcl", "big.lgcl"},
                     "'old.igcl' is an interface library and 'big.lgcl' a large-image library"},
        STroubleCase{"notALibrary", {"diff", "old.igcl", "zentab_config.txt"}, "zentab diff: "},
        STroubleCase{"oneLibrary", {"diff", "old.igcl"}, "give two libraries"}),
    [](const ::testing::TestParamInfo<STroubleCase>& param) { return param.param.name; });

TEST_F(DiffTest, EachLibraryTakesItsOwnPassword) {
    fs::copy_file(work_.File("old.igcl"), work_.File("new.igcl"));
    EditLibrary(work_.File("new.igcl"),
                [](EditorBrin::CGfxBuilder& library) { library.SetPassword("secret"); });
    // The file ends with a line end but the password was set without one, so the reader has to
    // strip it for the library to open.
    work_.Write("secret.txt", std::string("secret\n"));
    const SCliRun run = Diff({"--new-password-file", "secret.txt"});
    EXPECT_EQ(run.code, 0) << run.err; // the password is no object
    EXPECT_EQ(run.out, "");
}

TEST_F(DiffTest, TextconvIsStableAndAsksForAPasswordWithoutFailing) {
    const SCliRun text = Cli({"diff", "--textconv", "old.igcl"});
    ASSERT_EQ(text.code, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 5u) << text.out; // the library, 3 objects, 1 texture
    EXPECT_EQ(lines[0], "library: interface, 16-bit, 3 objects, 1 texture") << text.out;
    EXPECT_EQ(
        lines[1].rfind("object 100: CInterfaceSprite, flags 0x00000000; image 0: texture ", 0), 0u)
        << text.out;
    EXPECT_NE(lines[3].find("; frames: image 0, 100 ms"), std::string::npos) << text.out;
    EXPECT_EQ(lines[4].rfind("texture 0: texels ", 0), 0u) << text.out;
    Build("new.igcl");
    // A second build under another name must give the same text, so neither the file name nor
    // anything that varies between builds may be printed.
    EXPECT_EQ(Cli({"diff", "--textconv", "new.igcl"}).out, text.out);

    EditLibrary(work_.File("new.igcl"),
                [](EditorBrin::CGfxBuilder& library) { library.SetPassword("secret"); });
    // A locked library gives a fixed line and code 0, because git gives up on the whole diff when
    // its textconv program fails.
    const SCliRun locked = Cli({"diff", "--textconv", "new.igcl"});
    EXPECT_EQ(locked.code, 0) << locked.err;
    EXPECT_EQ(locked.out, "(password needed)\n");
    // The password from a file the environment names.
    work_.Write("secret.txt", std::string("secret\n"));
    // The child process inherits the variable. It is removed right after the run, so that later
    // commands of this test binary do not see it.
    setenv("ZENTAB_PASSWORD_FILE", work_.File("secret.txt").c_str(), 1);
    const SCliRun opened = Cli({"diff", "--textconv", "new.igcl"});
    unsetenv("ZENTAB_PASSWORD_FILE");
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_EQ(opened.out, text.out);
    // A file that is no library is still trouble.
    EXPECT_EQ(Cli({"diff", "--textconv", "missing.igcl"}).code, 2);
}

TEST_F(DiffTest, TextconvTakesTheConfigurationsDefaultPassword) {
    // A version 1 library has no password of its own; it gets the configuration's.
    work_.Write("zentab_config.txt",
                std::string("interface: TGA true\ndefaultpassword: house-key\n"));
    // Built again after the configuration changed, so that the build and the diff both run with
    // the default password in place.
    Build("new.igcl");
    const SCliRun run = Cli({"diff", "--textconv", "new.igcl"});
    EXPECT_EQ(run.code, 0) << run.err;
    // A locked library would give the single line "(password needed)"; five lines show that it was
    // opened without an option or a variable.
    EXPECT_EQ(Lines(run.out).size(), 5u) << run.out;
}

TEST_F(DiffTest, GitLogShowsTheChangedObjectOnly) {
    if (!HasTool("git")) {
        GTEST_SKIP() << "git is not installed";
    }
    const std::string repo = work_.Path().string();
    // Identity and signing are given on the command line, so the commits work on a machine without
    // a git configuration and never ask for a key.
    const std::string git = "git -c user.name=t -c user.email=t@example.invalid "
                            "-c commit.gpgsign=false ";
    std::string output;
    ASSERT_EQ(Shell(repo, "git init -q .", output), 0) << output;
    // The set-up of the README, with this build's binary.
    work_.Write(".gitattributes", std::string("*.igcl diff=zentab\n*.lgcl diff=zentab\n"));
    // Stored in the configuration of this repository alone. Git adds the name of a file holding
    // one version of the library to the command and compares what the command prints.
    ASSERT_EQ(Shell(repo,
                    "git config diff.zentab.textconv '" + std::string(ZENTAB_CLI_PATH) +
                        " diff --textconv'",
                    output),
              0)
        << output;
    ASSERT_EQ(
        Shell(repo, git + "add .gitattributes old.igcl && " + git + "commit -q -m one", output), 0)
        << output;
    work_.Write("src/200-b.tga", Square(0xFF0000FFu, 4, 4));
    // Replaces the tracked library, so the second commit holds another version of the same file.
    // The changed source is not tracked, and commit -a leaves it out.
    Build("old.igcl");
    ASSERT_EQ(Shell(repo, git + "commit -q -a -m two", output), 0) << output;
    // An empty format drops the commit header, so the output is the patch alone.
    ASSERT_EQ(Shell(repo, "git log -p -1 --format= -- old.igcl", output), 0) << output;
    std::vector<std::string> changed;
    for (const std::string& line : Lines(output)) {
        // Keeps the added and removed lines but not the +++ and --- headers, which begin with the
        // same signs.
        if ((line.rfind("+", 0) == 0 || line.rfind("-", 0) == 0) && line.rfind("+++", 0) != 0 &&
            line.rfind("---", 0) != 0) {
            changed.push_back(line);
        }
    }
    // Sprite 200's line, and the line of the texture that holds its pixels.
    ASSERT_EQ(changed.size(), 4u) << output;
    // The unchanged line of object 300 stands between the two changes, so each old line is
    // followed directly by its new one.
    EXPECT_EQ(changed[0].rfind("-object 200: ", 0), 0u) << output;
    EXPECT_EQ(changed[1].rfind("+object 200: ", 0), 0u) << output;
    EXPECT_EQ(changed[2].rfind("-texture 0: ", 0), 0u) << output;
    EXPECT_EQ(changed[3].rfind("+texture 0: ", 0), 0u) << output;
    // This is what git prints for a binary file when no textconv is in use, so finding it would
    // mean that the set-up had no effect.
    EXPECT_EQ(output.find("Binary files"), std::string::npos) << output;
}

/// Debian's chromium when it is installed, or empty.
std::string Browser() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        if (std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0) {
            return name;
        }
    }
    return {};
}

/// The number of <img> elements of the page at path that loaded a picture, as a headless
/// browser counts them; -1 when the browser said nothing.
int LoadedImages(const std::string& browser, const CTempDir& work, const std::string& page) {
    // A copy of the page with a script that writes the count into the DOM once it loaded.
    std::ifstream in(page);
    // The extra parentheses around the first iterator are needed: without them the compiler would
    // read the line as the declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A broken picture also counts as complete, so naturalWidth, which is 0 for it, decides. The
    // script waits for the load event, when the pictures have been fetched or have failed.
    const std::string script =
        "<script>window.addEventListener('load', function () { var n = 0; "
        "for (var i of document.images) { if (i.complete && i.naturalWidth > 0) n++; } "
        "document.body.setAttribute('data-loaded-images', String(n)); });</script>";
    const size_t end = text.rfind("</body>");
    if (end == std::string::npos) {
        return -1;
    }
    text.insert(end, script);
    // The copy lies beside the original, so relative picture paths in the page still lead to the
    // same files.
    const std::string probe = (fs::path(page).parent_path() / "probe.html").string();
    // The temporary stream is closed at the end of this statement, so the file is fully written
    // before the browser opens it.
    std::ofstream(probe) << text;
    // --no-sandbox: the tests may run as root, where chromium's sandbox refuses to start.
    const std::string command = "timeout 120 " + browser +
                                " --headless --no-sandbox --disable-gpu "
                                "--virtual-time-budget=5000 --dump-dom 'file://" +
                                probe + "' 2>/dev/null";
    std::string output;
    // The status is ignored: a browser that fails or runs into the time limit leaves no count in
    // the output, which gives -1 below.
    Shell(work.Path().string(), command, output);
    // The dumped page contains the script as well, but there the attribute's name is not followed
    // by an equals sign and digits, so only the attribute that was set can match.
    const std::regex count("data-loaded-images=\"([0-9]+)\"");
    std::smatch match;
    return std::regex_search(output, match, count) ? std::stoi(match[1]) : -1;
}

TEST_F(DiffTest, ImagesPageShowsOnePicturePerChangedObject) {
    work_.Write("src/100-a.tga", Square(0xFFFF0000u, 0, 0));
    // Only the top byte differs from the colour in SetUp, and that must count as changed pixels
    // too. It is the second picture of the animation, so the page names image 1.
    work_.Write("src/300a2_1.tga", MakeTga(4, 5, 0x8000FFFFu));
    Build("new.igcl");
    // A library name that needs escaping in the page (Windows has no '<' in file names).
#ifdef _WIN32
    const std::string named = "new & b.igcl";
#else
    const std::string named = "new & <b>.igcl";
#endif
    fs::copy_file(work_.File("new.igcl"), work_.File(named));
    const std::string dir = work_.File("pictures");
    const SCliRun run = Cli({"diff", "--images", dir, "old.igcl", named});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/100.png"));
    EXPECT_TRUE(fs::exists(dir + "/300.png"));
    // Sprite 200 was not touched, so it gets no picture.
    EXPECT_FALSE(fs::exists(dir + "/200.png"));
    std::ifstream in(dir + "/index.html");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find("100 image 0: pixels changed"), std::string::npos) << page;
    EXPECT_NE(page.find("300 image 1: pixels changed"), std::string::npos) << page;
    // The raw name must not appear anywhere, as its <b> would be read as markup; the next checks
    // look for the tag itself and for the escaped form.
    EXPECT_EQ(page.find("new & "), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
    EXPECT_NE(page.find("new &amp; "), std::string::npos) << page;

    const std::string browser = Browser();
    // The skip comes after the checks of files and text, so those run on a machine without a
    // browser too.
    if (browser.empty()) {
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh test)";
    }
    // One picture each for 100 and 300.
    EXPECT_EQ(LoadedImages(browser, work_, dir + "/index.html"), 2);
    // A picture that is not there is not counted: the check can fail.
    fs::remove(dir + "/300.png");
    EXPECT_EQ(LoadedImages(browser, work_, dir + "/index.html"), 1);
}

} // namespace
