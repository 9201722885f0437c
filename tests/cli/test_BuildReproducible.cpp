#include "Cli.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryFormat.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"
#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

struct SBuilt {
    std::vector<unsigned char> library;
    std::string log;
};

/// Builds directory into a fresh library and returns its bytes and the log printed.
SBuilt Build(const CTempDir& work, const std::string& directory, const std::string& name,
             const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"zentab",        "build",    directory,
                                     work.File(name), "--config", work.File("zentab_config.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ZentabCli::Run(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    return {ReadFileBytes(work.File(name)), out.str()};
}

/// The bytes after the terminator of the (empty) password are filled at random on every
/// save; they are the only bytes two builds of the same sources may differ in. With an empty
/// password every byte of the password block after the first is filler.
std::vector<unsigned char> MaskFiller(std::vector<unsigned char> bytes) {
    const size_t block = EditorBrin::kHeaderLayout.passwordBlock;
    for (size_t i = block + 1; i < block + EditorBrin::kPasswordBlockSize && i < bytes.size();
         ++i) {
        bytes[i] = 0;
    }
    return bytes;
}

/// Many equal sizes and names that differ only in case, so that every tie rule matters.
void WriteSources(const CTempDir& work) {
    work.Write("zentab_config.txt", std::string("interface: TGA true\n"));
    for (int i = 0; i < 120; ++i) {
        const int w = 8 + (i % 4) * 8;
        const int h = 40 - (i % 4) * 8;
        const std::string name = (i % 3 == 0 ? "sub/" : "") + std::to_string(1 + i % 40) +
                                 (i < 40 ? "" : "a3_" + std::to_string(i / 40 - 1)) +
                                 (i % 2 ? "-X" : "-x") + ".tga";
        work.Write("ui/" + name, MakeTga(w, h, [i](int x, int y) {
                       return (x + y) % 5 ? 0xFF000000u | static_cast<uint32_t>(i * 977 + x) : 0u;
                   }));
    }
    work.Write("large/1.tga", MakeTga(600, 300, 0xFF336699u));
    work.Write("large/2.tga", MakeTga(512, 512, 0xFF993366u));
    work.Write("large/3.tga", MakeTga(256, 256, 0xFF669933u));
}

TEST(BuildReproducible, SameSourcesGiveTheSameLibraryWhateverTheWorkers) {
    CTempDir work;
    WriteSources(work);
    for (const char* kind : {"ui", "large"}) {
        SCOPED_TRACE(kind);
        const std::string extension = std::string(kind) == "ui" ? ".igcl" : ".lgcl";
        const SBuilt one =
            Build(work, work.File(kind), std::string("one") + extension, {"--threads", "1"});
        const SBuilt again =
            Build(work, work.File(kind), std::string("again") + extension, {"--threads", "1"});
        const SBuilt many =
            Build(work, work.File(kind), std::string("many") + extension, {"--threads", "8"});
        ASSERT_GT(one.library.size(), 44u);
        EXPECT_EQ(MaskFiller(again.library), MaskFiller(one.library));
        EXPECT_EQ(MaskFiller(many.library), MaskFiller(one.library));
        EXPECT_EQ(again.log, one.log);
        EXPECT_EQ(many.log, one.log);
    }
}

TEST(BuildReproducible, FullLengthPasswordLeavesNoFiller) {
    CTempDir work;
    WriteSources(work);
    work.Write("password.txt", std::string(31, 'p') + "\n");
    const SBuilt one = Build(work, work.File("ui"), "one.igcl",
                             {"--threads", "1", "--password-file", work.File("password.txt")});
    const SBuilt many = Build(work, work.File("ui"), "many.igcl",
                              {"--threads", "8", "--password-file", work.File("password.txt")});
    EXPECT_EQ(many.library, one.library);
}

/// Runs the real binary on the "ui" sources of work into library (in work).
SCliRun BuildUi(const CTempDir& work, const std::string& library,
                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"build", "ui", library, "--config", "zentab_config.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCliBinary(args, work.File(""));
}

TEST(BuildReproducible, TwoFreshBuildsAreByteIdentical) {
    CTempDir work;
    WriteSources(work);
    for (const char* name : {"one.igcl", "two.igcl"}) {
        const SCliRun run = BuildUi(work, name);
        ASSERT_EQ(run.code, 0) << run.err;
    }
    const std::vector<unsigned char> one = ReadFileBytes(work.File("one.igcl"));
    ASSERT_GT(one.size(), 56u);
    EXPECT_EQ(ReadFileBytes(work.File("two.igcl")), one);
}

TEST(BuildReproducible, UnchangedRebuildLeavesTheFileAndAChangedSourceRewritesIt) {
    CTempDir work;
    WriteSources(work);
    const SCliRun first = BuildUi(work, "ui.igcl");
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string library = work.File("ui.igcl");
    const std::vector<unsigned char> built = ReadFileBytes(library);
    // Whole seconds: Windows file times set through the C library keep no fraction.
    const fs::file_time_type old = std::chrono::floor<std::chrono::seconds>(
        fs::file_time_type::clock::now() - std::chrono::hours(24));
    fs::last_write_time(library, old);
    // What a killed save left beside the library goes with the next build, written or not.
    work.Write("ui.igcl.Ab3dE6gH.tmp", "half a library");

    const SCliRun again = BuildUi(work, "ui.igcl");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, first.out); // the build log is the same
    EXPECT_NE(again.err.find("zentab build: ui.igcl is up to date: "), std::string::npos)
        << again.err;
    EXPECT_EQ(again.err.find("wrote"), std::string::npos) << again.err;
    EXPECT_EQ(fs::last_write_time(library), old);
    EXPECT_EQ(ReadFileBytes(library), built);
    EXPECT_EQ(ZentabTest::TemporaryFilesOf(library), std::vector<std::string>());

    work.Write("ui/2-X.tga", MakeTga(16, 32, 0xFF123456u));
    const SCliRun changed = BuildUi(work, "ui.igcl");
    ASSERT_EQ(changed.code, 0) << changed.err;
    EXPECT_NE(changed.err.find("zentab build: wrote ui.igcl: "), std::string::npos) << changed.err;
    EXPECT_NE(fs::last_write_time(library), old);
    EXPECT_NE(ReadFileBytes(library), built);
}

/// One byte of a library file made different, as a damaged copy or a hand edit could.
struct SByteCase {
    const char* name;
    /// The offset changed, counted from the end of the file when negative.
    int64_t offset;
};

void PrintTo(const SByteCase& c, std::ostream* os) {
    *os << c.name;
}

class UpToDateEdge : public testing::TestWithParam<SByteCase> {};

// A file that differs from the build's result in a single byte is not up to date: build
// writes it again, check says it would change.
TEST_P(UpToDateEdge, ASingleByteOfDifferenceIsNotUpToDate) {
    const SByteCase& c = GetParam();
    CTempDir work;
    work.Write("zentab_config.txt", std::string("interface: TGA true\n"));
    work.Write("ui/1.tga", MakeTga(8, 6, 0xFFFF0000u));
    work.Write("ui/2a2_0.tga", MakeTga(5, 7, 0xFF0000FFu));
    work.Write("ui/2a2_1.tga", MakeTga(5, 7, 0xFF00FF00u));
    const std::string library = work.File("ui.igcl");
    const SCliRun first = RunCliBinary({"build", "ui", "ui.igcl"}, work.Path().string());
    ASSERT_EQ(first.code, 0) << first.err;
    const std::vector<unsigned char> built = ReadFileBytes(library);
    std::vector<unsigned char> changed = built;
    const int64_t size = static_cast<int64_t>(changed.size());
    changed[static_cast<size_t>(c.offset < 0 ? size + c.offset : c.offset)] ^= 0x01;
    work.Write("ui.igcl", changed);

    const SCliRun check = RunCliBinary({"check", "ui", "ui.igcl"}, work.Path().string());
    EXPECT_EQ(check.code, 3) << "a file differing in " << c.name << " was called up to date\n"
                             << check.out << check.err;
    EXPECT_EQ(check.out.find("is up to date"), std::string::npos) << check.out;
    EXPECT_EQ(ReadFileBytes(library), changed);

    const SCliRun again = RunCliBinary({"build", "ui", "ui.igcl"}, work.Path().string());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.err.find("zentab build: wrote ui.igcl: "), std::string::npos)
        << "a file differing in " << c.name << " was left as it was\n"
        << again.err;
    EXPECT_EQ(ReadFileBytes(library), built) << "the build's result differs from the first build";
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, UpToDateEdge,
    testing::Values(
        // The last byte of the file lies in the last texture's pixels.
        SByteCase{"LastTexel", -1},
        // With an empty password, the password block after its first byte is filler.
        SByteCase{"PasswordFiller", EditorBrin::kHeaderLayout.passwordBlock + 7},
        SByteCase{"PasswordEnd",
                  EditorBrin::kHeaderLayout.passwordBlock + EditorBrin::kPasswordBlockSize - 1},
        SByteCase{"LargestHandle", EditorBrin::kHeaderLayout.largestHandle + 3}),
    [](const testing::TestParamInfo<SByteCase>& param) { return std::string(param.param.name); });

/// A library built from sources and loaded again, then changed in one detail in memory.
struct SDetailCase {
    const char* name;
    std::function<void(EditorBrin::CGfxBuilder&)> change;
};

void PrintTo(const SDetailCase& c, std::ostream* os) {
    *os << c.name;
}

class UpToDateDetail : public testing::TestWithParam<SDetailCase> {};

// What the build compares with the file covers every part of it: a library that differs from
// the file in one texel, one origin, the flags or the password is not up to date, and saving
// it replaces the file.
TEST_P(UpToDateDetail, OneDetailOfDifferenceIsNotUpToDate) {
    const SDetailCase& c = GetParam();
    CTempDir work;
    work.Write("ui/1.tga", MakeTga(8, 6, 0xFFFF0000u));
    work.Write("ui/2a2_0.tga", MakeTga(5, 7, 0xFF0000FFu));
    work.Write("ui/2a2_1.tga", MakeTga(5, 7, 0xFF00FF00u));
    ASSERT_EQ(RunCliBinary({"build", "ui", "ui.igcl"}, work.Path().string()).code, 0);
    const std::string path = work.File("ui.igcl");
    const std::vector<unsigned char> built = ReadFileBytes(path);
    EditorBrin::CGfxBuilder library;
    ASSERT_EQ(library.Load(path.c_str(), "").status, EditorBrin::ELoadStatus::Opened);
    EditorBrin::CNullProgress quiet;
    bool matches = false;
    ASSERT_TRUE(library.MatchesFile(quiet, matches));
    ASSERT_TRUE(matches) << "the library as loaded is what the file holds";

    c.change(library);
    ASSERT_TRUE(library.MatchesFile(quiet, matches));
    EXPECT_FALSE(matches) << "a library differing in " << c.name << " matches the file";
    bool upToDate = true;
    ASSERT_TRUE(library.SaveIfChanged(quiet, upToDate));
    EXPECT_FALSE(upToDate) << "a library differing in " << c.name << " was not saved";
    EXPECT_NE(ReadFileBytes(path), built);
}

GfxBrin::CImage& FirstImage(EditorBrin::CGfxBuilder& library, int32_t handle, int32_t index) {
    return *library.FindObject(handle)->GetImageAt(index);
}

INSTANTIATE_TEST_SUITE_P(
    Details, UpToDateDetail,
    testing::Values(
        SDetailCase{"LastTexel",
                    [](EditorBrin::CGfxBuilder& library) {
                        Graphics::CCanvas& texture =
                            *library.GetTexture(library.GetTextureCount() - 1);
                        texture.Lock()[texture.GetSize() - 1] ^= 0x01;
                        texture.Unlock();
                    }},
        SDetailCase{"OriginX",
                    [](EditorBrin::CGfxBuilder& library) {
                        GfxBrin::CImage& image = FirstImage(library, 2, 1);
                        image.SetOrigin(image.GetOriginX() + 1, image.GetOriginY());
                    }},
        SDetailCase{"OriginY",
                    [](EditorBrin::CGfxBuilder& library) {
                        GfxBrin::CImage& image = FirstImage(library, 2, 1);
                        image.SetOrigin(image.GetOriginX(), image.GetOriginY() + 1);
                    }},
        SDetailCase{"Flags",
                    [](EditorBrin::CGfxBuilder& library) { library.FindObject(1)->SetFlags(1); }},
        SDetailCase{"Password",
                    [](EditorBrin::CGfxBuilder& library) { library.SetPassword("a"); }}),
    [](const testing::TestParamInfo<SDetailCase>& param) { return std::string(param.param.name); });

/// Runs ninja in directory; its output, or nullopt when it could not run or failed.
std::optional<std::string> RunNinja(const std::string& directory) {
    const std::string command = "ninja -C '" + directory + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    if (pclose(pipe) != 0) {
        ADD_FAILURE() << command << ":\n" << output;
        return std::nullopt;
    }
    return output;
}

/// Gives path the time stamp of now, as touch does, without changing its bytes.
void Touch(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now());
}

TEST(BuildReproducible, DepfileLetsNinjaRebuildOnlyWhenAnInputChanged) {
    if (std::system("ninja --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ninja is not installed";
    }
    CTempDir work;
    WriteSources(work);
    // A directory whose name needs every escape of the depfile.
    const std::string odd = "ui/odd dir#$";
    work.Write(odd + "/41-x.tga", MakeTga(16, 16, 0xFF00FF00u));
    work.Write("build.ninja", std::string("rule zentab\n"
                                          "  command = ") +
                                  ZENTAB_CLI_PATH +
                                  " build ui ui.igcl --config zentab_config.txt --depfile ui.d\n"
                                  "  depfile = ui.d\n"
                                  "  deps = gcc\n"
                                  "  restat = 1\n"
                                  "build ui.igcl: zentab\n");
    const auto ninja = [&work] { return RunNinja(work.File("")).value_or("(failed)"); };
    const std::string noWork = "no work to do";

    EXPECT_EQ(ninja().find(noWork), std::string::npos);
    ASSERT_TRUE(fs::exists(work.File("ui.igcl")));
    EXPECT_NE(ninja().find(noWork), std::string::npos);

    for (const std::string& input : {work.File(odd + "/41-x.tga"), work.File("ui/sub/1-x.tga"),
                                     work.File("zentab_config.txt")}) {
        SCOPED_TRACE(input);
        Touch(input);
        EXPECT_EQ(ninja().find(noWork), std::string::npos);
        EXPECT_NE(ninja().find(noWork), std::string::npos);
    }

    const std::vector<unsigned char> before = ReadFileBytes(work.File("ui.igcl"));
    work.Write(odd + "/42-x.tga", MakeTga(16, 16, 0xFF0000FFu));
    EXPECT_EQ(ninja().find(noWork), std::string::npos);
    EXPECT_NE(ReadFileBytes(work.File("ui.igcl")), before);
    EXPECT_NE(ninja().find(noWork), std::string::npos);
}

TEST(BuildReproducible, DepfileThatNamesAnInputIsRefused) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(BuildUi(work, "ui.igcl").code, 0);
    const std::vector<unsigned char> library = ReadFileBytes(work.File("ui.igcl"));
    const std::vector<unsigned char> source = ReadFileBytes(work.File("ui/2-X.tga"));
    const std::pair<std::string, std::string> cases[] = {
        {"ui.igcl", "is the library"},
        {"zentab_config.txt", "is the configuration file"},
        {"ui/2-X.tga", "is a source image"},
        {"log.txt", "is the build log"},
    };
    for (const auto& [depfile, role] : cases) {
        SCOPED_TRACE(depfile);
        const SCliRun run = BuildUi(work, "ui.igcl", {"--log", "log.txt", "--depfile", depfile});
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("--depfile " + depfile + " " + role), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFileBytes(work.File("ui.igcl")), library);
    EXPECT_EQ(ReadFileBytes(work.File("ui/2-X.tga")), source);
    EXPECT_FALSE(fs::exists(work.File("log.txt")));
}

} // namespace
