/*
 * Tests the texture builder one stage at a time, without creating library objects. GatherImages
 * lists the files, ReadImages loads and converts them and crops, cuts or drops them, and
 * BuildTextures packs the rest into 256x256 textures. The Read helper runs the first two stages in
 * that order on one SRead, and the packing tests then call the third on the same builder. The
 * tests compare log lines, byte totals, pixels and positions, so many expected numbers follow
 * directly from the picture sizes.
 */
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CTextureBuilder.h"
#include "editor/LibraryConstants.h"

#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Basic::CCharString;
using EditorBrin::CLineLog;
using EditorBrin::CTextureBuilder;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;

constexpr uint32_t kOpaque = 0xFFFFFFFFu;

// Copies the lines from index from up to the end; an index past the end gives an empty list.
std::vector<std::string> Lines(const CLineLog& log, size_t from = 0) {
    std::vector<std::string> lines;
    for (size_t i = from; i < log.GetLines().size(); ++i) {
        lines.push_back(log.GetLines()[i].Str());
    }
    return lines;
}

/// Counts the calls a stage makes.
class CCountingProgress : public EditorBrin::AProgressSink {
public:
    void SetMaximum(int m) override { maximum = m; }
    void SetPosition(int p) override { position = p; }
    void Step() override { ++steps; }
    void ShowStage(const char*) override {}
    int maximum = 0;
    int position = 0;
    int steps = 0;
};

// One run of the builder together with its log. ReadImages and BuildTextures take no log, yet
// their lines arrive in the one given to GatherImages, so that log must outlive the builder.
// Declaring log before made ensures this, because members are destroyed in reverse order.
struct SRead {
    CLineLog log;
    std::unique_ptr<CTextureBuilder> made;
    size_t gatherLines = 0;

    // Valid only after Read has filled made; before that the pointer is null.
    CTextureBuilder& Builder() const { return *made; }
};

/// Gathers and reads dir; the lines of the read stage start at gatherLines.
void Read(SRead& run, const CTempDir& dir, bool analyse, EditorBrin::ELibraryKind libraryKind,
          bool use32Bit = false, EditorBrin::EImageKind imageKind = EditorBrin::EImageKind::Tga,
          int threads = 1, int64_t readBudget = 0) {
    EditorBrin::SBuildSettings settings;
    settings.directory = dir.Path().string();
    settings.libraryKind = libraryKind;
    settings.sourceKind = imageKind;
    settings.is32Bit = use32Bit;
    settings.interfaceAnalyse = analyse;
    settings.threads = threads;
    // A budget of 0 means that the default in the settings stays in force.
    if (readBudget > 0) {
        settings.readBudget = readBudget;
    }
    run.made = std::make_unique<CTextureBuilder>(settings);
    run.Builder().GatherImages(run.log);
    // Taken between the two stages, so that tests can skip the lines of the gathering stage.
    run.gatherLines = run.log.GetLines().size();
    CCountingProgress progress;
    run.Builder().ReadImages(progress);
    // There is one step for every listed file, including those that are dropped as broken or too
    // big.
    EXPECT_EQ(progress.steps, run.Builder().GetFileCount());
}

TEST(TextureBuilderRead, StatisticsWithoutAnalysisAreTwoLines) {
    CTempDir dir;
    dir.Write("1.tga", MakeTga(4, 4, kOpaque));
    dir.Write("2.tga", MakeTga(2, 3, kOpaque, 24));
    SRead run;
    Read(run, dir, false, EditorBrin::ELibraryKind::Interface);
    // 4 * 4 * 2 = 32 bytes plus 2 * 3 * 2 = 12 bytes. The 24-bit file is counted at its converted
    // size of 2 bytes per pixel.
    EXPECT_EQ(Lines(run.log, run.gatherLines),
              (std::vector<std::string>{
                  "", "Total size of read images:     44 bytes   ( converted to 16-bit )"}));
    ASSERT_EQ(run.Builder().GetImages().size(), 2u);
    EXPECT_EQ(run.Builder().GetImages()[0]->canvas->GetBitsPerPixel(), 16);
}

TEST(TextureBuilderRead, TooBigInterfaceImageIsDroppedAndCountsInTheReadTotalOnly) {
    CTempDir dir;
    const std::string path = dir.Write("12.tga", MakeTga(300, 40, kOpaque));
    SRead run;
    Read(run, dir, true, EditorBrin::ELibraryKind::Interface);
    // 300 * 40 * 2 = 24000 bytes were read and none were kept, so the whole amount shows up as
    // data cut off. The pixel count stays 0 because the picture was dropped, not cropped.
    EXPECT_EQ(Lines(run.log, run.gatherLines),
              (std::vector<std::string>{
                  "ERROR:  Image '" + path + "' is bigger than a 256x256 texture", "",
                  "Total size of read images:     24000 bytes   ( converted to 16-bit )",
                  "Total size of analysed images: 0 bytes", "", "Pixels cut off in analysis:    0",
                  "Datasize cut off in analysis:  24000 bytes", ""}));
    EXPECT_TRUE(run.Builder().GetImages().empty());
}

TEST(TextureBuilderRead, SizeLimitIsOneTexture) {
    CTempDir dir;
    // Exactly 256 in both directions is still accepted; the next two files are one pixel over in
    // width and in height.
    dir.Write("1.tga", MakeTga(256, 256, kOpaque));
    const std::string wide = dir.Write("2.tga", MakeTga(257, 10, kOpaque));
    const std::string high = dir.Write("3.tga", MakeTga(10, 257, kOpaque));
    SRead run;
    Read(run, dir, false, EditorBrin::ELibraryKind::Interface);
    ASSERT_EQ(run.Builder().GetImages().size(), 1u);
    EXPECT_EQ(run.Builder().GetImages()[0]->canvas->GetWidth(), 256);
    const std::vector<std::string> lines = Lines(run.log, run.gatherLines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERROR:  Image '" + wide + "' is bigger than a 256x256 texture");
    EXPECT_EQ(lines[1], "ERROR:  Image '" + high + "' is bigger than a 256x256 texture");
}

TEST(TextureBuilderRead, UnreadableAndUnusableFilesAreReportedAndDropped) {
    CTempDir dir;
    const std::string broken = dir.Write("1.tga", std::string("not an image"));
    const std::string outside = dir.Write("7a4_5.tga", MakeTga(2, 2, kOpaque));
    const std::string noCount = dir.Write("305_back.tga", MakeTga(2, 2, kOpaque));
    // Frame 1 of 2 is in range, so this is the one file that survives.
    dir.Write("8a2_1.tga", MakeTga(2, 2, kOpaque));
    SRead run;
    Read(run, dir, false, EditorBrin::ELibraryKind::Interface);
    const std::vector<std::string> lines = Lines(run.log, run.gatherLines);
    ASSERT_EQ(lines.size(), 5u);
    // The reason in brackets is not fixed here, so the test checks the text before it, the closing
    // bracket, and that the line is longer than one with empty brackets.
    EXPECT_EQ(lines[0].rfind("ERROR:  Image '" + broken + "' could not be read (", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[0].back(), ')');
    EXPECT_GT(lines[0].size(), ("ERROR:  Image '" + broken + "' could not be read ()").size());
    // Messages come in the order of the names as text: "305_back" stands before "7a4_5" although
    // 305 is the larger number.
    EXPECT_EQ(lines[1], "ERROR:  Image '" + noCount +
                            "' names frame 0 of 0 frames (the frame index must be below the "
                            "frame count)");
    EXPECT_EQ(lines[2], "ERROR:  Image '" + outside +
                            "' names frame 5 of 4 frames (the frame index must be below the "
                            "frame count)");
    // 2 * 2 * 2 = 8 bytes, so the files with an unusable frame index do not count in the total.
    EXPECT_EQ(lines[4], "Total size of read images:     8 bytes   ( converted to 16-bit )");
    ASSERT_EQ(run.Builder().GetImages().size(), 1u);
    EXPECT_EQ(run.Builder().GetImages()[0]->path.GetFileTitle().Str(), "8a2_1");
}

TEST(TextureBuilderRead, LargeImageBuildsCutInsteadOfDropping) {
    CTempDir dir;
    dir.Write("5.tga", MakeTga(300, 40, kOpaque));
    dir.Write("6.tga", MakeTga(20, 10, kOpaque));
    dir.Write("7a4_5.tga", MakeTga(2, 2, kOpaque)); // only the handle counts here
    SRead run;
    Read(run, dir, false, EditorBrin::ELibraryKind::LargeImage);
    // 300 * 40 * 2 + 20 * 10 * 2 + 2 * 2 * 2 = 24000 + 400 + 8 = 24408 bytes. The wide picture
    // counts in full and there is no error line for it.
    EXPECT_EQ(Lines(run.log, run.gatherLines),
              (std::vector<std::string>{
                  "", "Total size of read images:     24408 bytes   ( converted to 16-bit )"}));
    const auto& images = run.Builder().GetImages();
    ASSERT_EQ(images.size(), 4u);
    // 300 x 40: pieces 0 (256 x 40) and 1 (44 x 40); a small picture is a one-piece grid.
    EXPECT_EQ(images[0]->pieceIndex, 0);
    EXPECT_EQ(images[0]->pieceCount, 2);
    EXPECT_EQ(images[1]->canvas->GetWidth(), 44);
    EXPECT_EQ(images[1]->pieceIndex, 1);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(images[i]->pieceIndex, 0);
        EXPECT_EQ(images[i]->pieceCount, 1);
        EXPECT_EQ(images[i]->piecesPerRow, 1);
    }
}

TEST(TextureBuilderRead, ThirtyTwoBitBuildsCountFourBytesAndCropByAlpha) {
    CTempDir dir;
    // Visible are columns 4 to 7 and rows 2 to 7, a block of 4x6. The invisible pixels are white,
    // so only alpha can tell them apart.
    dir.Write("1.tga", MakeTga(8, 8, [](int x, int y) {
                  return x >= 4 && y >= 2 ? 0xFF204080u : 0x00FFFFFFu;
              }));
    SRead run;
    Read(run, dir, true, EditorBrin::ELibraryKind::Interface, true);
    ASSERT_EQ(run.Builder().GetImages().size(), 1u);
    const Graphics::CCanvas& canvas = *run.Builder().GetImages()[0]->canvas;
    EXPECT_EQ(canvas.GetBitsPerPixel(), 32);
    // The crop keeps one invisible column on the left and one invisible row on top, so 4x6 becomes
    // 5x7.
    EXPECT_EQ(canvas.GetWidth(), 5);
    EXPECT_EQ(canvas.GetHeight(), 7);
    // 8 * 8 * 4 = 256 bytes read and 5 * 7 * 4 = 140 bytes kept, with 64 - 35 = 29 pixels cut off.
    EXPECT_EQ(run.Builder().GetReadBytes(), 256);
    EXPECT_EQ(run.Builder().GetAnalysedBytes(), 140);
    EXPECT_EQ(run.Builder().GetPixelsCutOff(), 64 - 35);
}

TEST(TextureBuilderRead, WorkersGiveTheOneThreadResult) {
    CTempDir dir;
    // The files mix every outcome: multiples of 13 are unreadable, i % 5 of 3 or 4 is outside the
    // three frames, and some are wider than 256. For example, i = 7 gives 1 + 259 = 260 pixels and
    // a valid frame 2, so it is dropped for its size alone.
    for (int i = 0; i < 60; ++i) {
        const int size = 1 + (i * 37) % 300;
        if (i % 13 == 0) {
            dir.Write(std::to_string(i) + ".tga", std::string("broken"));
        } else {
            dir.Write((i % 2 ? "sub/" : "") + std::to_string(i) + "a3_" + std::to_string(i % 5) +
                          ".tga",
                      MakeTga(size, 1 + i % 7, [i](int x, int) {
                          return (x + i) % 3 ? 0xFF000000u | static_cast<uint32_t>(x) : 0u;
                      }));
        }
    }
    SRead one;
    Read(one, dir, true, EditorBrin::ELibraryKind::Interface, false, EditorBrin::EImageKind::Tga,
         1);
    // A budget of one byte makes every file a big one that waits for the others.
    const struct {
        int threads;
        int64_t budget;
    } variants[] = {{0, 0}, {3, 0}, {8, 0}, {8, 1}, {4, 2000}};
    for (const auto& [threads, budget] : variants) {
        SRead many;
        Read(many, dir, true, EditorBrin::ELibraryKind::Interface, false,
             EditorBrin::EImageKind::Tga, threads, budget);
        // The whole log is compared, so messages must come out in the same order no matter which
        // worker finishes first.
        EXPECT_EQ(Lines(many.log), Lines(one.log)) << threads;
        ASSERT_EQ(many.Builder().GetImages().size(), one.Builder().GetImages().size());
        for (size_t i = 0; i < one.Builder().GetImages().size(); ++i) {
            const auto& a = *one.Builder().GetImages()[i];
            const auto& b = *many.Builder().GetImages()[i];
            EXPECT_EQ(a.path.Str(), b.path.Str());
            // This has to be an ASSERT: memcmp below reads a's size from both canvases and would
            // run past the end of a smaller b.
            ASSERT_EQ(a.canvas->GetSize(), b.canvas->GetSize());
            EXPECT_EQ(std::memcmp(a.canvas->GetPixels(), b.canvas->GetPixels(),
                                  static_cast<size_t>(a.canvas->GetSize())),
                      0);
        }
    }
}

/// A "Kes_V2" file of 32 x 16 pixels with its origin at (32, 16); only the pixels of
/// columns 8..15 and rows 4..7 are visible (alpha 0xF), red 0xA, green 0x5, blue 0x3.
std::vector<unsigned char> KtrSource() {
    // The file is 8 signature bytes, ten 32-bit words and four planes of 32 * 16 = 512 bytes,
    // together 8 + 40 + 2048 = 2096 bytes.
    std::vector<unsigned char> bytes = {'K', 'e', 's', '_', 'V', '2', 0, 0};
    for (int32_t word : {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}) {
        for (int i = 0; i < 4; ++i) {
            // Writes the lowest byte first, so the words are little-endian whatever machine runs
            // the test.
            bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(word) >> (8 * i)));
        }
    }
    // The colours lie in separate planes, one after the other: red, green, blue, alpha. Only alpha
    // depends on the position, and the comparison with 0xF0 below is what recognises that plane.
    for (unsigned char value : {0xA0, 0x50, 0x30, 0xF0}) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool visible = x >= 8 && x < 16 && y >= 4 && y < 8;
                bytes.push_back(value == 0xF0 && !visible ? 0 : value);
            }
        }
    }
    return bytes;
}

TEST(TextureBuilderRead, KtrOriginsFollowTheCropAndThirtyTwoBitBuildsWiden) {
    CTempDir dir;
    dir.Write("4.ktr", KtrSource());
    dir.Write("5.tga", MakeTga(2, 2, kOpaque)); // not listed in a KTR build
    for (bool use32Bit : {false, true}) {
        SCOPED_TRACE(use32Bit);
        SRead run;
        Read(run, dir, true, EditorBrin::ELibraryKind::Interface, use32Bit,
             EditorBrin::EImageKind::Ktr);
        ASSERT_EQ(run.Builder().GetFileCount(), 1);
        ASSERT_EQ(run.Builder().GetImages().size(), 1u);
        const EditorBrin::SImageInfo& record = *run.Builder().GetImages()[0];
        // Columns 8 to 15 and rows 4 to 7 plus one column on the left and one row on top give 9x5.
        // The crop therefore starts at (7, 3).
        EXPECT_EQ(record.canvas->GetWidth(), 9);
        EXPECT_EQ(record.canvas->GetHeight(), 5);
        // The start of the crop is subtracted, so the origin keeps its place relative to the
        // visible pixels: (32, 16) becomes (25, 13).
        EXPECT_EQ(record.originX, 32 - 7);
        EXPECT_EQ(record.originY, 16 - 3);
        EXPECT_EQ(run.Builder().GetReadBytes(), 32 * 16 * (use32Bit ? 4 : 2));
        // Skips one row and one pixel, which are the invisible margin, to reach the first visible
        // pixel.
        const uint8_t* visible =
            record.canvas->GetPixels() + record.canvas->GetPitch() + (use32Bit ? 4 : 2);
        if (use32Bit) {
            // Bytes are in the order blue, green, red, alpha. Each 4-bit value is repeated in both
            // halves of its byte, so 0xA becomes 0xAA and the full 0xF becomes 0xFF.
            EXPECT_EQ(std::vector<int>(visible, visible + 4),
                      (std::vector<int>{0x33, 0x55, 0xAA, 0xFF}));
        } else {
            // The low byte comes first: 0x53 and 0xFA form 0xFA53, which is alpha F, red A, green
            // 5, blue 3.
            EXPECT_EQ(visible[0] | visible[1] << 8, 0xFA53);
        }
    }
}

// ---------------------------------------------------------------- packing

TEST(TextureBuilderPack, WorkedExamplePlacementsAndTotals) {
    CTempDir dir;
    const struct {
        const char* name;
        int w, h;
    } sources[] = {{"a", 200, 100}, {"b", 100, 100}, {"c", 60, 50},
                   {"d", 60, 50},   {"e", 256, 100}, {"f", 30, 200}};
    for (const auto& s : sources) {
        dir.Write(std::string(s.name) + ".tga", MakeTga(s.w, s.h, kOpaque));
    }
    // A large-image build reads names only for handles, so "a" is no animation here.
    SRead run;
    Read(run, dir, false, EditorBrin::ELibraryKind::LargeImage);
    CCountingProgress progress;
    run.Builder().BuildTextures(progress);
    EXPECT_EQ(progress.steps, 6);
    // Packing takes the records out of GetImages; from here on they are found in GetPlacedImages.
    EXPECT_TRUE(run.Builder().GetImages().empty());

    // Picture e takes rows 0 to 99 and a takes rows 100 to 199, which leaves strips of 56 pixels
    // beside and below a. The 100x100 picture b fits in neither, while c and d, 60x50 each, go
    // side by side below. With f being 200 high, b and f land in a second texture. The list is
    // grouped by texture, so c and d stand before the larger b.
    const struct {
        const char* title;
        int texture, x, y;
    } expected[] = {{"e", 0, 0, 0},    {"a", 0, 0, 100}, {"c", 0, 0, 200},
                    {"d", 0, 60, 200}, {"b", 1, 0, 0},   {"f", 1, 100, 0}};
    const auto& placed = run.Builder().GetPlacedImages();
    ASSERT_EQ(placed.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed[i]->path.GetFileTitle().Str(), expected[i].title);
        EXPECT_EQ(placed[i]->image->GetTextureHandle(), expected[i].texture);
        EXPECT_EQ(placed[i]->image->GetOffsetX(), expected[i].x);
        EXPECT_EQ(placed[i]->image->GetOffsetY(), expected[i].y);
        EXPECT_EQ(placed[i]->image->GetWidth(), placed[i]->image->GetWidth());
        // The record's own canvas is released once the picture is in the texture; image keeps the
        // texture number, position and size.
        EXPECT_FALSE(placed[i]->canvas);
    }
    EXPECT_EQ(placed[0]->image->GetWidth(), 256);
    EXPECT_EQ(placed[0]->image->GetHeight(), 100);
    ASSERT_EQ(run.Builder().GetTextures().size(), 2u);
    // The areas add up to 67600 pixels, or 135200 bytes at 2 bytes each. Two textures of 256 * 256
    // * 2 take 262144 bytes, so 126944 bytes are reported as unused.
    const int64_t areas = 200 * 100 + 100 * 100 + 2 * 60 * 50 + 256 * 100 + 30 * 200;
    const std::vector<std::string> lines = Lines(run.log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Total size of textures:     262144 bytes");
    EXPECT_EQ(lines.back(), "  - analysed imagesize:     " + std::to_string(262144 - 2 * areas) +
                                " bytes    ( equals bytes lost in unused texture-space )");
    // Opaque white in R5G6B5 is 0xFFFF; the texture is 0 where no image lies.
    const Graphics::CCanvas& first = *run.Builder().GetTextures()[0];
    // Pixel (199, 199) is the bottom right corner of a, which covers columns 0 to 199 and rows 100
    // to 199. Pixel (200, 255) lies right of d and below c and d, which end at row 249.
    EXPECT_EQ(first.GetPixels()[(199 * 256 + 199) * 2], 0xFF);
    EXPECT_EQ(first.GetPixels()[(255 * 256 + 200) * 2], 0x00);
}

// Both stages must run through with an empty file list. The two total lines are still written,
// with zeros, and no empty texture is made.
TEST(TextureBuilderPack, NothingToPackGivesNoTextureAndZeroTotals) {
    CTempDir dir;
    SRead run;
    Read(run, dir, false, EditorBrin::ELibraryKind::Interface);
    CCountingProgress progress;
    run.Builder().BuildTextures(progress);
    EXPECT_TRUE(run.Builder().GetTextures().empty());
    const std::vector<std::string> lines = Lines(run.log);
    EXPECT_EQ(lines[lines.size() - 2], "Total size of textures:     0 bytes");
    EXPECT_EQ(lines.back(), "  - analysed imagesize:     0 bytes    ( equals bytes lost in "
                            "unused texture-space )");
}

} // namespace
