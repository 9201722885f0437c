// PNG sources through the real binary: the same library as the same pictures in TGA files.

#include "support/CliProcess.h"
#include "support/PngFiles.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ZentabTest::CTempDir;
using ZentabTest::ReadFileBytes;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

/// The bytes after the terminator of the (empty) password are filled at random on every
/// save: the password block follows the three header words.
std::vector<unsigned char> MaskFiller(std::vector<unsigned char> bytes) {
    for (size_t i = 12 + 1; i < 12 + 32 && i < bytes.size(); ++i) {
        bytes[i] = 0;
    }
    return bytes;
}

struct SPicture {
    std::string name; ///< below the source directory, without extension
    int width;
    int height;
    bool alpha; ///< a 32-bit TGA and an RGBA PNG, else a 24-bit TGA and an RGB PNG
};

/// Not symmetric top to bottom, with transparent borders for the crop.
uint32_t Pixel(int x, int y, int seed) {
    if (x < 2 || y < 3 || (x + y) % 7 == 0) {
        return 0;
    }
    return static_cast<uint32_t>(0x40 + (x * y + seed) % 0xC0) << 24 |
           static_cast<uint32_t>(seed * 97 + x * 13 + y * 131);
}

/// Writes every picture as tga/<dir>/<name>.tga and png/<dir>/<name>.png.
void WriteBoth(const CTempDir& work, const std::string& directory,
               const std::vector<SPicture>& pictures) {
    int seed = 0;
    for (const SPicture& p : pictures) {
        ++seed;
        const auto pixel = [seed](int x, int y) { return Pixel(x, y, seed); };
        work.Write("tga/" + directory + "/" + p.name + ".tga",
                   ZentabTest::MakeTga(p.width, p.height, pixel, p.alpha ? 32 : 24));
        const std::vector<uint8_t> png = ZentabTest::MakePng(p.width, p.height, pixel, p.alpha);
        work.Write("png/" + directory + "/" + p.name + ".png",
                   std::vector<unsigned char>(png.begin(), png.end()));
    }
}

class BuildPng : public testing::Test {
protected:
    BuildPng() {
        unsetenv("ZENTAB_PASSWORD");
        WriteBoth(work, "ui",
                  {{"1", 20, 12, true},
                   {"2-Ok button", 9, 31, true},
                   {"sub/4a3_0", 16, 16, true},
                   {"sub/4a3_1", 17, 15, true},
                   {"4a3_2", 5, 40, true},
                   {"7", 13, 11, false}});
        WriteBoth(work, "large", {{"1", 600, 300, true}, {"2", 256, 256, false}});
    }

    SCliRun Run(const std::vector<std::string>& args) const {
        return RunCliBinary(args, work.Path().string());
    }

    CTempDir work;
};

struct SBuildCase {
    const char* name;
    const char* directory;
    const char* extension;
    std::vector<std::string> options;
};

class BuildPngSameAsTga : public BuildPng, public testing::WithParamInterface<SBuildCase> {};

TEST_P(BuildPngSameAsTga, GivesTheLibraryAndLogOfTheSameTgaPictures) {
    const SBuildCase& c = GetParam();
    const std::string tgaLibrary = std::string("tga") + c.extension;
    const std::string pngLibrary = std::string("png") + c.extension;
    std::vector<std::string> tgaArgs = {"build", std::string("tga/") + c.directory, tgaLibrary};
    std::vector<std::string> pngArgs = {"build", std::string("png/") + c.directory, pngLibrary,
                                        "--source", "png"};
    for (const std::string& option : c.options) {
        tgaArgs.push_back(option);
        pngArgs.push_back(option);
    }
    const SCliRun tga = Run(tgaArgs);
    const SCliRun png = Run(pngArgs);
    ASSERT_EQ(tga.code, 0) << tga.err;
    ASSERT_EQ(png.code, 0) << png.err;
    EXPECT_EQ(png.out, tga.out);
    const std::vector<unsigned char> expected = ReadFileBytes(work.File(tgaLibrary));
    ASSERT_GT(expected.size(), 44u);
    EXPECT_EQ(MaskFiller(ReadFileBytes(work.File(pngLibrary))), MaskFiller(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Builds, BuildPngSameAsTga,
    testing::Values(SBuildCase{"interface16", "ui", ".igcl", {}},
                    SBuildCase{"interface16Crop", "ui", ".igcl", {"--crop"}},
                    SBuildCase{"interface32Crop", "ui", ".igcl", {"--32bit", "--crop"}},
                    SBuildCase{"large16", "large", ".lgcl", {}},
                    SBuildCase{"large32", "large", ".lgcl", {"--32bit"}}),
    [](const testing::TestParamInfo<SBuildCase>& param) { return param.param.name; });

TEST_F(BuildPng, ConfigurationSelectsPngSources) {
    work.Write("png.txt", std::string("interface: PNG true\n"));
    const SCliRun tga = Run({"build", "tga/ui", "tga.igcl", "--crop"});
    const SCliRun png = Run({"build", "png/ui", "png.igcl", "--config", "png.txt"});
    ASSERT_EQ(tga.code, 0) << tga.err;
    ASSERT_EQ(png.code, 0) << png.err;
    EXPECT_EQ(png.out, tga.out);
    EXPECT_EQ(MaskFiller(ReadFileBytes(work.File("png.igcl"))),
              MaskFiller(ReadFileBytes(work.File("tga.igcl"))));
}

TEST_F(BuildPng, LargeKeySelectsPngSourcesOfLargeImageBuilds) {
    // interface: chooses the sources of interface builds alone; large: those of large images.
    work.Write("interface-png.txt", std::string("interface: PNG false\n"));
    work.Write("large-png.txt", std::string("large: PNG\n"));
    const SCliRun tga = Run({"build", "tga/large", "tga.lgcl"});
    const SCliRun unread =
        Run({"build", "png/large", "unread.lgcl", "--config", "interface-png.txt"});
    const SCliRun png = Run({"build", "png/large", "png.lgcl", "--config", "large-png.txt"});
    const SCliRun overridden = Run(
        {"build", "tga/large", "overridden.lgcl", "--config", "large-png.txt", "--source", "tga"});
    ASSERT_EQ(tga.code, 0) << tga.err;
    ASSERT_EQ(png.code, 0) << png.err;
    ASSERT_EQ(overridden.code, 0) << overridden.err;
    EXPECT_NE(unread.out.rfind("Number of Images read: 0", 0), std::string::npos) << unread.out;
    EXPECT_EQ(png.out, tga.out);
    const std::vector<unsigned char> expected = MaskFiller(ReadFileBytes(work.File("tga.lgcl")));
    EXPECT_EQ(MaskFiller(ReadFileBytes(work.File("png.lgcl"))), expected);
    EXPECT_EQ(MaskFiller(ReadFileBytes(work.File("overridden.lgcl"))), expected);
}

struct SRefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class BuildPngRefused : public BuildPng, public testing::WithParamInterface<SRefusedCase> {};

// A usage error: nothing is built and the library is not created.
TEST_P(BuildPngRefused, IsAUsageError) {
    const SRefusedCase& c = GetParam();
    const SCliRun run = Run(c.args);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(work.File(c.args[2])));
}

INSTANTIATE_TEST_SUITE_P(
    Options, BuildPngRefused,
    testing::Values(SRefusedCase{"pngAndKtr",
                                 {"build", "png/ui", "a.igcl", "--source", "png", "--ktr"},
                                 "--source png contradicts --ktr"},
                    SRefusedCase{"pngAndTga",
                                 {"build", "png/ui", "a.igcl", "--tga", "--source", "png"},
                                 "--source png contradicts --tga"},
                    SRefusedCase{"ktrForLargeImages",
                                 {"build", "png/large", "a.lgcl", "--source", "ktr"},
                                 "KTR sources cannot build a large-image library; choose "
                                 "--source tga or png"},
                    SRefusedCase{"unknownFormat",
                                 {"build", "png/ui", "a.igcl", "--source", "gif"},
                                 "--source"}),
    [](const testing::TestParamInfo<SRefusedCase>& param) { return param.param.name; });

TEST_F(BuildPng, ConvertReadsAPngAsTheBuildDoes) {
    for (const char* format : {"16-alpha", "32-opaque"}) {
        SCOPED_TRACE(format);
        const SCliRun tga = Run({"convert", "tga/ui/1.tga", "tga.png", "--format", format});
        const SCliRun png = Run({"convert", "png/ui/1.png", "png.png", "--format", format});
        ASSERT_EQ(tga.code, 0) << tga.err;
        ASSERT_EQ(png.code, 0) << png.err;
        EXPECT_EQ(png.out, "png.png: 20 x 12 pixels, " + std::string(format) + "\n");
        EXPECT_EQ(ReadFileBytes(work.File("png.png")), ReadFileBytes(work.File("tga.png")));
    }
}

/// text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

/// Pictures too big for a texture as stored: some stay too big whatever a crop does, one
/// fits once cropped, one fits as it is.
class BuildPngTooBig : public testing::TestWithParam<std::vector<std::string>> {
protected:
    BuildPngTooBig() {
        unsetenv("ZENTAB_PASSWORD");
        const auto opaque = [](int x, int y) {
            return 0xFF000000u | static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
        };
        // Visible in a 100 x 90 block only: a crop makes it fit.
        const auto spot = [](int x, int y) {
            return x >= 60 && x < 160 && y >= 100 && y < 190
                       ? 0x80000000u | static_cast<uint32_t>(x * y)
                       : 0u;
        };
        struct SBigPicture {
            const char* name;
            int width;
            int height;
            ZentabTest::PixelFunction pixel;
            bool alpha;
        };
        const SBigPicture pictures[] = {
            {"1-wide", 300, 40, opaque, false}, {"2-tall", 12, 400, opaque, true},
            {"3-spot", 300, 300, spot, true},   {"4-spot without alpha", 280, 260, spot, false},
            {"5a2_0", 20, 12, opaque, true},    {"5a2_1", 257, 1, opaque, true}};
        for (const SBigPicture& p : pictures) {
            work.Write(std::string("tga/src/") + p.name + ".tga",
                       ZentabTest::MakeTga(p.width, p.height, p.pixel, p.alpha ? 32 : 24));
            const std::vector<uint8_t> png =
                ZentabTest::MakePng(p.width, p.height, p.pixel, p.alpha);
            work.Write(std::string("png/src/") + p.name + ".png",
                       std::vector<unsigned char>(png.begin(), png.end()));
        }
    }

    SCliRun Build(const char* format) const {
        std::vector<std::string> args = {"build", "src", "lib.igcl", "--source", format};
        args.insert(args.end(), GetParam().begin(), GetParam().end());
        return RunCliBinary(args, work.File(format));
    }

    CTempDir work;
};

// A PNG its header shows too big is dropped without being decoded, yet the log, the findings,
// the exit and the library are those of the same pictures in TGA files, which are decoded.
TEST_P(BuildPngTooBig, GivesTheLogFindingsAndLibraryOfTheSameTgas) {
    const SCliRun tga = Build("tga");
    const SCliRun png = Build("png");
    EXPECT_EQ(png.code, tga.code) << png.err;
    EXPECT_EQ(tga.code, 1) << tga.err;
    ASSERT_NE(tga.out.find("bigger than a 256x256 texture"), std::string::npos) << tga.out;
    EXPECT_EQ(Replaced(png.out, ".png'", ".tga'"), tga.out);
    // A TGA names its depth where a PNG has none to name.
    std::string tgaErr =
        Replaced(Replaced(tga.err, "24-bit source", "source"), "32-bit source", "source");
    EXPECT_EQ(Replaced(png.err, ".png'", ".tga'"), tgaErr);
    const std::vector<unsigned char> expected = ReadFileBytes(work.File("tga/lib.igcl"));
    ASSERT_GT(expected.size(), 44u);
    EXPECT_EQ(MaskFiller(ReadFileBytes(work.File("png/lib.igcl"))), MaskFiller(expected));
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildPngTooBig,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--crop"},
                                         std::vector<std::string>{"--32bit"},
                                         std::vector<std::string>{"--32bit", "--crop"},
                                         std::vector<std::string>{"--threads", "4"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& param) {
                             std::string name = "options";
                             for (const std::string& option : param.param) {
                                 for (const char ch : option) {
                                     if (std::isalnum(static_cast<unsigned char>(ch))) {
                                         name += ch;
                                     }
                                 }
                             }
                             return name;
                         });

// The address-space limit needs fork, and no sanitizer reserving its shadow memory.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
/// How a run of the binary under an address-space limit ended.
struct SLimitedRun {
    int code = -1; ///< -1 when it did not end normally
    std::string out;
    std::string err;
};

/// Runs the binary with args in directory, its address space limited to limitBytes.
SLimitedRun RunUnderAddressLimit(const std::vector<std::string>& args, const std::string& directory,
                                 rlim_t limitBytes) {
    const CTempDir capture;
    const std::string outPath = capture.File("out");
    const std::string errPath = capture.File("err");
    std::vector<std::string> all = {ZENTAB_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    SLimitedRun run;
    const pid_t child = fork();
    if (child < 0) {
        return run;
    }
    if (child == 0) {
        const rlimit limit{limitBytes, limitBytes};
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (setrlimit(RLIMIT_AS, &limit) != 0 || out < 0 || err < 0 ||
            chdir(directory.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.code = WEXITSTATUS(status);
    }
    const std::vector<unsigned char> out = ReadFileBytes(outPath);
    const std::vector<unsigned char> err = ReadFileBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

/// 300 MiB: half of what the 16-bit pixels of the picture below take.
constexpr rlim_t kAddressLimit = rlim_t{300} << 20;

/// A 16384 x 16384 grey PNG of zeros, a few hundred kilobytes, as big/1.png below work.
void WriteHugePng(const CTempDir& work) {
    const std::vector<uint8_t> png = ZentabTest::MakeBlankPng(16384, 16384, PNG_COLOR_TYPE_GRAY);
    ASSERT_FALSE(png.empty());
    ASSERT_LT(png.size(), size_t{2} << 20);
    work.Write("big/1.png", std::vector<unsigned char>(png.begin(), png.end()));
}
#endif

// Its header shows the picture too big for an interface texture: the build drops it with the
// line and totals a decoded one gets, in a fraction of the memory its pixels would take.
TEST(BuildPngHuge, IsDroppedFromItsHeaderUnderAnAddressSpaceLimit) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows: no fork, no address-space limit";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a 300 MiB address space";
#else
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    WriteHugePng(work);
    const struct {
        std::vector<std::string> options;
        const char* readTotal;
        bool invisible; ///< a source without alpha in a 16-bit build
    } cases[] = {{{}, "536870912", true},
                 {{"--32bit"}, "1073741824", false},
                 {{"--32bit", "--crop"}, "1073741824", false}};
    int built = 0;
    for (const auto& c : cases) {
        const std::string library = "lib" + std::to_string(++built) + ".igcl";
        std::vector<std::string> args = {"build", "big",       library, "--source",
                                         "png",   "--threads", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const SLimitedRun run = RunUnderAddressLimit(args, work.Path().string(), kAddressLimit);
        SCOPED_TRACE(library);
        // Exit 1 by the ERROR line and the default --fail-on, after the library was written.
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("\nERROR:  Image 'big/1.png' is bigger than a 256x256 texture\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(std::string("\nTotal size of read images:     ") + c.readTotal +
                               " bytes   ( converted to 16-bit )\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("could not be read"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("warning image-invisible: Image 'big/1.png' is a source without "
                               "alpha") != std::string::npos,
                  c.invisible)
            << run.err;
        EXPECT_NE(run.err.find("wrote " + library + ": 0 textures, 0 objects"), std::string::npos)
            << run.err;
    }
    // lint judges it from its header alike.
    const SLimitedRun lint = RunUnderAddressLimit({"lint", "big", "--source", "png"},
                                                  work.Path().string(), kAddressLimit);
    EXPECT_EQ(lint.code, 1) << lint.err;
    EXPECT_NE(lint.out.find("big/1.png: error image-too-big: 16384 x 16384 pixels: bigger than a "
                            "256x256 texture\n"),
              std::string::npos)
        << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("the reader refuses it"), std::string::npos) << lint.out;
#endif
}

} // namespace
