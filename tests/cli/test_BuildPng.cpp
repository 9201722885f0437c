// PNG sources through the real binary: the same library as the same pictures in TGA files.

#include "support/CliProcess.h"
#include "support/PngFiles.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

} // namespace
