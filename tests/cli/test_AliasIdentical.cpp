/*
 * Checks that a build with --alias-identical packs equal images once while the objects keep their
 * own handles and origins. Each test writes the same seven TGA sources into a temporary directory,
 * runs the command-line build there and loads ui.igcl through CGfxBuilder. Sharing is judged by
 * places: two images share when texture, offset and size agree, whatever their origins. The tests
 * cover a fresh build against a plain one, an origin edit that is saved and reloaded, and a
 * rebuild after a source is gone.
 */
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"
#include "support/CliProcess.h"
#include "support/JsonSchema.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

// Alpha is already full, so bits of x * 7 above 255 vanish in it, while y * 5 above 255 runs into
// the lowest red bit. The colour is still fixed for a given x and y, which is all the comparisons
// need. Example: (10, 20) gives 0x46, 0x64 and 0x1E, so 0xFF46641E.
uint32_t Picture(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 7) << 16 | static_cast<uint32_t>(y * 5) << 8 |
           static_cast<uint32_t>((x ^ y) & 0xFF);
}

/// Sprites 1 and 2 show one picture; 3 and 6 show it inside transparent borders of other
/// widths, which cropping takes off but for one empty column and row (so 3 and 6 are
/// identical once cropped, and not identical to 1); sprite 4 shows another picture;
/// animation 5 shows one in both frames.
void WriteSources(const CTempDir& work) {
    work.Write("src/1.tga", MakeTga(120, 90, Picture));
    work.Write("src/2.tga", MakeTga(120, 90, Picture));
    // The picture fills x 3 to 122 and y 2 to 91, which leaves just one empty column and row at
    // the far sides.
    work.Write("src/3.tga", MakeTga(124, 93, [](int x, int y) {
                   return x < 3 || y < 2 || x >= 123 || y >= 92 ? 0u : Picture(x - 3, y - 2);
               }));
    // Here the picture fills x 7 to 126 and y 5 to 94: again 120 x 90, so only the borders differ
    // from sprite 3.
    work.Write("src/6.tga", MakeTga(130, 99, [](int x, int y) {
                   return x < 7 || y < 5 || x >= 127 || y >= 95 ? 0u : Picture(x - 7, y - 5);
               }));
    // Shifted by one column: the size equals that of sprite 1, so only the pixels tell them apart.
    work.Write("src/4.tga", MakeTga(120, 90, [](int x, int y) { return Picture(x + 1, y); }));
    // Both files are frames of handle 5, so seven sources give six objects.
    work.Write("src/5a2_0.tga", MakeTga(200, 60, 0xFF336699u));
    work.Write("src/5a2_1.tga", MakeTga(200, 60, 0xFF336699u));
}

// The paths are relative to the work directory, where the command runs. Cropping is on in each
// build, since sprites 3 and 6 become equal only through it.
SCliRun Build(const CTempDir& work, std::vector<std::string> extra) {
    std::vector<std::string> args = {"build", "src", "ui.igcl", "--crop"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCliBinary(args, work.File(""));
}

// A texture of -1 marks an image that was not found. The defaulted comparison takes in the origin,
// unlike SameRect.
struct SPlace {
    int32_t texture = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    bool operator==(const SPlace&) const = default;
};

SPlace PlaceOf(const GfxBrin::CImage* image) {
    if (image == nullptr) {
        return {};
    }
    return {image->GetTextureHandle(), image->GetOffsetX(), image->GetOffsetY(), image->GetWidth(),
            image->GetHeight(),        image->GetOriginX(), image->GetOriginY()};
}

// A missing object or a frame past the last gives the default place, so a test fails on its
// expectations and not on a null pointer.
SPlace PlaceOf(const EditorBrin::CGfxBuilder& library, int32_t handle, int32_t frame = 0) {
    const GfxBrin::AGfxObject* object = library.FindObject(handle);
    if (object == nullptr || object->GetImageCount() <= frame) {
        return {};
    }
    return PlaceOf(object->GetImageAt(frame));
}

// The origin is left out because aliases share texels but may each have their own origin.
bool SameRect(const SPlace& a, const SPlace& b) {
    return a.texture == b.texture && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(AliasIdentical, IdenticalImagesArePackedOnceAndTheLibraryLoads) {
    CTempDir work;
    WriteSources(work);
    const SCliRun plain = Build(work, {});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EditorBrin::CGfxBuilder before;
    // The plain library is loaded as the baseline for the texture count, then moved away so that
    // the next build starts without an existing ui.igcl.
    before.Load(work.File("ui.igcl").c_str(), "");
    std::filesystem::rename(work.File("ui.igcl"), work.File("plain.igcl"));

    const SCliRun run = Build(work, {"--alias-identical", "--report", "report.json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EditorBrin::CGfxBuilder library;
    ASSERT_EQ(library.Load(work.File("ui.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    ASSERT_EQ(library.GetObjects().size(), 6u);
    const SPlace one = PlaceOf(library, 1);
    // Two missing objects would have equal default places, so the comparisons below count only
    // once sprite 1 is known to have a texture.
    ASSERT_GE(one.texture, 0);
    EXPECT_EQ(one.width, 120);
    EXPECT_TRUE(SameRect(PlaceOf(library, 2), one));
    EXPECT_FALSE(SameRect(PlaceOf(library, 3), one));
    // The 120 columns of the picture plus the one empty column that cropping leaves.
    EXPECT_EQ(PlaceOf(library, 3).width, 121);
    EXPECT_TRUE(SameRect(PlaceOf(library, 6), PlaceOf(library, 3)));
    EXPECT_FALSE(SameRect(PlaceOf(library, 4), one));
    EXPECT_TRUE(SameRect(PlaceOf(library, 5, 0), PlaceOf(library, 5, 1)));
    // One 120 x 90, one 121 x 91 and one 200 x 60 image fewer to pack.
    EXPECT_LT(library.GetTextureCount(), before.GetTextureCount());

    // Our own summary says what the aliases saved; the log lines are the build's.
    const int64_t saved = (120 * 90 + 121 * 91 + 200 * 60) * 2;
    // The three groups are 1 with 2, 3 with 6, and the two frames of 5. At 2 bytes a texel the
    // saving is (10800 + 11011 + 12000) * 2 = 67622 bytes.
    EXPECT_NE(run.err.find("3 identical images packed once for 6 sources, " +
                           std::to_string(saved) + " bytes of texture space saved"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(plain.err.find("identical"), std::string::npos);
    const std::string report = ReadText(work.File("report.json"));
    EXPECT_NE(report.find("\"aliases\""), std::string::npos);
    EXPECT_NE(report.find("\"savedBytes\": " + std::to_string(saved)), std::string::npos);
    EXPECT_EQ(report.find("src/5a2_1.tga") != std::string::npos, true);
    EXPECT_EQ(ZentabTest::SchemaProblems(work.File("report.json"), "build-report.schema.json"), "");

    // Export takes the shared textures like any others.
    const SCliRun exported = RunCliBinary({"export", "ui.igcl", work.File("out")}, work.File(""));
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_TRUE(std::filesystem::exists(work.File("out/texture_0.png")));
}

// An origin edit of one object of a group leaves the other's origin and the shared place.
TEST(AliasIdentical, OriginEditOfOneAliasKeepsTheOther) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Build(work, {"--alias-identical"}).code, 0);
    SPlace shared;
    {
        EditorBrin::CGfxBuilder library;
        ASSERT_EQ(library.Load(work.File("ui.igcl").c_str(), "").status,
                  EditorBrin::ELoadStatus::Opened);
        // Taken before the edit, so that it holds the untouched origin of sprite 2.
        shared = PlaceOf(library, 2);
        library.FindObject(1)->GetImageAt(0)->SetOrigin(17, -4);
        EditorBrin::CNullProgress progress;
        ASSERT_TRUE(library.Save(progress));
    }
    // A fresh builder reads the file back, so the checks see what was saved and not what the first
    // builder held in memory.
    EditorBrin::CGfxBuilder reloaded;
    ASSERT_EQ(reloaded.Load(work.File("ui.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    const SPlace one = PlaceOf(reloaded, 1);
    EXPECT_EQ(one.originX, 17);
    EXPECT_EQ(one.originY, -4);
    EXPECT_EQ(PlaceOf(reloaded, 2), shared);
    EXPECT_TRUE(SameRect(one, shared));
}

// Removing the source that was packed keeps the others of its group, with the same pixels.
TEST(AliasIdentical, RemovedMemberKeepsTheOthers) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Build(work, {"--alias-identical"}).code, 0);
    std::filesystem::remove(work.File("src/1.tga"));
    // This build meets the library left by the first one, which still holds sprite 1.
    const SCliRun run = Build(work, {"--alias-identical"});
    ASSERT_EQ(run.code, 0) << run.err;
    EditorBrin::CGfxBuilder library;
    ASSERT_EQ(library.Load(work.File("ui.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    EXPECT_EQ(library.FindObject(1), nullptr);
    const SPlace two = PlaceOf(library, 2);
    ASSERT_GE(two.texture, 0);
    EXPECT_TRUE(SameRect(PlaceOf(library, 6), PlaceOf(library, 3)));
    const Graphics::CCanvas* texture = library.GetTexture(two.texture);
    ASSERT_NE(texture, nullptr);
    // The texel at (10, 20) of the picture, A4R4G4B4.
    const uint8_t* texel = texture->GetPixels() + ((two.y + 20) * 256 + two.x + 10) * 2;
    // The picture has 0xFF46641E here; the high four bits of each channel give 0xF461, stored low
    // byte first as 0x61, 0xF4.
    const uint32_t c = Picture(10, 20);
    const uint32_t want =
        0xF000u | ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF);
    EXPECT_EQ(texel[0] | uint32_t{texel[1]} << 8, want);
    // Sprite 2 has no twin left, so only 3 with 6 and the two frames of 5 count: two images for
    // four sources.
    EXPECT_NE(run.err.find("2 identical images packed once for 4 sources"), std::string::npos)
        << run.err;
}

} // namespace
