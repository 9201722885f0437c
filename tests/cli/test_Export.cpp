/*
 * Runs the export command in process and compares the PNG files it writes with texels of known
 * bytes. SaveLibrary builds a library of two textures on disk, RunCli passes a command line to
 * ZentabCli::Run and returns its exit code, and PixelOf reads back the same texel from an exported
 * image. The tests cover the three pixel formats, the --kind option and two failures. Exit code 0
 * means success, 1 a failed export and 2 a bad option value.
 */
#include "Cli.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using ZentabTest::CTempDir;
namespace fs = std::filesystem;

namespace {

// The argv entries point into the strings of args, so args has to outlive the call to Run. A
// non-null err is overwritten, not appended to, so one string can serve several runs.
int RunCli(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::vector<const char*> argv{"zentab"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream out;
    std::ostringstream errors;
    const int code = ZentabCli::Run(static_cast<int>(argv.size()), argv.data(), out, errors);
    if (err) {
        *err = errors.str();
    }
    return code;
}

/// Saves a library of two textures whose texel (1, 0) holds the given bytes.
std::string SaveLibrary(const CTempDir& dir, const std::string& name, bool is32Bit,
                        const std::vector<uint8_t>& texel) {
    EditorBrin::CGfxBuilder library;
    library.Load(dir.File(name).c_str(), "");
    if (is32Bit) {
        library.Set32Bit();
    }
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    for (int t = 0; t < 2; ++t) {
        textures.push_back(std::make_unique<Graphics::CCanvas>());
        textures.back()->Create(256, 256, is32Bit ? 32 : 16);
        // Adding texel.size() skips texel (0, 0), so the bytes land on texel (1, 0). This holds
        // only while the vector is exactly one texel long: 2 bytes at 16 bits, 4 at 32.
        std::copy(texel.begin(), texel.end(), textures.back()->Lock() + texel.size());
    }
    library.SetTextures(std::move(textures));
    EditorBrin::CNullProgress progress;
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void.
    EXPECT_TRUE(library.Save(progress));
    return dir.File(name);
}

/// The pixel (1, 0) of a PNG file, or nothing when it cannot be read.
std::vector<int> PixelOf(const std::string& path, int expectedChannels) {
    int w = 0;
    int h = 0;
    int n = 0;
    // The final 0 keeps the channel count of the file, so n tells a colour image (3) from an alpha
    // image (1).
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 0);
    if (!data) {
        return {};
    }
    std::vector<int> pixel;
    // An unexpected size or channel count leaves the vector empty, which then fails the comparison
    // in the caller.
    if (w == 256 && h == 256 && n == expectedChannels) {
        pixel.assign(data + n, data + 2 * n);
    }
    stbi_image_free(data);
    return pixel;
}

} // namespace

TEST(ExportCommand, WritesColourAndAlphaOfEveryTexture) {
    struct SCase {
        const char* name;
        bool is32Bit;
        std::vector<uint8_t> texel;
        std::vector<int> colour;
        int alpha; ///< -1: no alpha file
    };
    // Texel bytes are little-endian, and narrow channels move to the high bits with zeros below.
    // 0xF8C4 splits into A=F, R=8, G=C, B=4, giving 0x80, 0xC0, 0x40 and alpha 0xF0.
    const SCase cases[] = {
        {"a.igcl", false, {0xC4, 0xF8}, {0x80, 0xC0, 0x40}, 0xF0},            // A4R4G4B4 0xF8C4
        {"b.lgcl", false, {0x1F, 0xF8}, {0xF8, 0x00, 0xF8}, -1},              // R5G6B5 0xF81F
        {"c.igcl", true, {0x10, 0x20, 0x30, 0x40}, {0x30, 0x20, 0x10}, 0x40}, // B, G, R, A
    };
    for (const SCase& c : cases) {
        // A fresh directory per case, as an alpha file left by the first case would break the
        // check that the second writes none.
        CTempDir dir;
        const std::string library = SaveLibrary(dir, c.name, c.is32Bit, c.texel);
        const std::string out = dir.File("out"); // made by export, inside a directory there
        std::string err;
        ASSERT_EQ(RunCli({"export", library, out}, &err), 0) << err;
        for (int t = 0; t < 2; ++t) {
            const std::string stem = out + "/texture_" + std::to_string(t);
            EXPECT_EQ(PixelOf(stem + ".png", 3), c.colour) << c.name;
            if (c.alpha < 0) {
                EXPECT_FALSE(fs::exists(stem + "_alpha.png")) << c.name;
            } else {
                EXPECT_EQ(PixelOf(stem + "_alpha.png", 1), std::vector<int>{c.alpha}) << c.name;
            }
        }
        EXPECT_FALSE(fs::exists(out + "/texture_2.png"));
    }
}

TEST(ExportCommand, KindOptionNamesTheKindOfOtherFiles) {
    CTempDir dir;
    // Read as an interface library, 0xF81F would give 0x80, 0x10, 0xF0 and an alpha file, so the
    // checks below tell the two kinds apart.
    const std::string library = SaveLibrary(dir, "a.lib", false, {0x1F, 0xF8});
    std::string err;
    ASSERT_EQ(RunCli({"export", library, dir.File("out"), "--kind", "large"}, &err), 0) << err;
    EXPECT_EQ(PixelOf(dir.File("out/texture_0.png"), 3), (std::vector<int>{0xF8, 0x00, 0xF8}));
    EXPECT_FALSE(fs::exists(dir.File("out/texture_0_alpha.png")));
    EXPECT_EQ(RunCli({"export", library, dir.File("out"), "--kind", "huge"}), 2);
}

TEST(ExportCommand, FailuresWriteNothing) {
    CTempDir dir;
    EditorBrin::CGfxBuilder protectedLibrary;
    protectedLibrary.Load(dir.File("p.igcl").c_str(), "");
    protectedLibrary.SetPassword("pw");
    EditorBrin::CNullProgress progress;
    ASSERT_TRUE(protectedLibrary.Save(progress));
    // A password in the environment could open the library and spoil the expected refusal.
    unsetenv("ZENTAB_PASSWORD");
    std::string err;
    EXPECT_EQ(RunCli({"export", dir.File("p.igcl"), dir.File("out")}, &err), 1);
    EXPECT_NE(err.find("wrong password"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.File("out")));

    const std::string library = SaveLibrary(dir, "a.igcl", false, {0, 0});
    // A plain file already holds the output path, so no directory can be made there.
    const std::string file = dir.Write("file", std::string("x"));
    EXPECT_EQ(RunCli({"export", library, file}, &err), 1);
    EXPECT_NE(err.find("cannot create the directory"), std::string::npos) << err;
}
