/*
 * Exercises the steps of CTextureBuilder one by one: collecting source files and reporting gaps in
 * their handles, cropping to the visible pixels, widening 16-bit pixels to 32 bits, cutting large
 * images into pieces and copying an image into a texture. The gathering tests put files into a
 * temporary directory and compare the log as a whole. The later tests build canvases in memory,
 * hand them to static functions and read single pixels back. Two tests make large allocations fail
 * for one call and then repeat it, so they also show that the failed call left its input usable.
 */
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CTextureBuilder.h"
#include "editor/LibraryConstants.h"

#include "support/HeapMeter.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using Basic::CCharString;
using EditorBrin::CLineLog;
using EditorBrin::CNullProgress;
using EditorBrin::CTextureBuilder;
using EditorBrin::SImageInfo;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;

// Copies the log into plain strings, so that a test can compare the whole log, including its order
// and empty lines, in one expectation.
std::vector<std::string> Lines(const CLineLog& log) {
    std::vector<std::string> lines;
    for (const CCharString& line : log.GetLines()) {
        lines.push_back(line.Str());
    }
    return lines;
}

/// A 16-bit canvas of w x h; the pixels listed as {x, y, value} are set, all others 0.
std::unique_ptr<Graphics::CCanvas> Canvas16(int w, int h,
                                            std::initializer_list<std::array<int, 3>> pixels) {
    auto canvas = std::make_unique<Graphics::CCanvas>();
    EXPECT_TRUE(canvas->Create(w, h, 16));
    // Just the listed pixels are written from here on; the zeros elsewhere are those Create
    // leaves.
    uint8_t* p = canvas->Lock();
    for (const auto& [x, y, value] : pixels) {
        // Pixels are stored low byte first: 0xA1B2 becomes the bytes B2, A1. Pixel16 reads them
        // back in the same order.
        p[(y * w + x) * 2] = static_cast<uint8_t>(value);
        p[(y * w + x) * 2 + 1] = static_cast<uint8_t>(value >> 8);
    }
    return canvas;
}

// Takes rows to be exactly width * 2 bytes apart and does no range check, so x and y must lie
// inside a 16-bit canvas.
uint16_t Pixel16(const Graphics::CCanvas& canvas, int x, int y) {
    const uint8_t* p = canvas.GetPixels() + (y * canvas.GetWidth() + x) * 2;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// ---------------------------------------------------------------- gathering

/// The settings of an interface build of the sources of kind in directory.
EditorBrin::SBuildSettings Settings(const std::string& directory, EditorBrin::EImageKind kind) {
    EditorBrin::SBuildSettings settings;
    settings.directory = directory;
    settings.sourceKind = kind;
    return settings;
}

TEST(TextureBuilderGather, ReportsCountThenMissingHandlesInOrder) {
    CTempDir dir;
    // Three files but two handles: 5a2_1 and 5 both count for handle 5. The gaps below the highest
    // handle are therefore 1, 2 and 4, while the file count stays 3.
    for (const char* name : {"5a2_1.tga", "3.tga", "5.tga"}) {
        dir.Write(name, MakeTga(1, 1, 0xFFFFFFFFu));
    }
    CLineLog log;
    // This line must be gone afterwards: gathering starts the log anew instead of appending to it.
    log.AppendLine("left over from an earlier build");
    CTextureBuilder builder(Settings(dir.Path().string(), EditorBrin::EImageKind::Tga));
    builder.GatherImages(log);
    EXPECT_EQ(builder.GetFileCount(), 3);
    EXPECT_EQ(Lines(log),
              (std::vector<std::string>{"Number of Images read: 3", "", "Missing handle: 1",
                                        "Missing handle: 2", "Missing handle: 4"}));
}

TEST(TextureBuilderGather, SubDirectoriesFirstAndOnlyTheChosenKind) {
    CTempDir dir;
    // A one-letter body is enough, because gathering goes by file names and does not decode the
    // contents.
    dir.Write("2.tga", "x");
    dir.Write("sub/1.tga", "x");
    dir.Write("3.ktr", "x");
    // The upper-case extension has to match the Ktr kind as well, and the path must come back in
    // its original spelling.
    dir.Write("sub/4.KTR", "x");
    const std::string root = dir.Path().string();

    CLineLog log;
    CTextureBuilder tga(Settings(root, EditorBrin::EImageKind::Tga));
    tga.GatherImages(log);
    ASSERT_EQ(tga.GetFileCount(), 2);
    // The file in the sub-directory comes first although its parent directory holds a file too;
    // the order in which they were written plays no part.
    EXPECT_EQ(tga.GetFiles()[0].Str(), root + "/sub/1.tga");
    EXPECT_EQ(tga.GetFiles()[1].Str(), root + "/2.tga");

    CTextureBuilder ktr(Settings(root, EditorBrin::EImageKind::Ktr));
    ktr.GatherImages(log);
    ASSERT_EQ(ktr.GetFileCount(), 2);
    EXPECT_EQ(ktr.GetFiles()[0].Str(), root + "/sub/4.KTR");
    EXPECT_EQ(ktr.GetFiles()[1].Str(), root + "/3.ktr");
    // Both builders share the log, yet only the second report is left. Handles 3 and 4 exist for
    // this kind, so 1 and 2 are missing even though they exist as TGA files.
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"Number of Images read: 2", "",
                                                    "Missing handle: 1", "Missing handle: 2"}));
}

TEST(TextureBuilderGather, EdgesOfTheMissingHandleReport) {
    struct SCase {
        std::vector<std::string> names;
        std::vector<std::string> missing;
    };
    // Handle 0 and names without a number open no gap, and a handle used by several files is no
    // gap either. In the fifth case "10-a" sorts before "8" as text, yet the gaps must still be
    // found in numeric order. The range line counts both ends: 3999999999 - 2 + 1 = 3999999998.
    const SCase cases[] = {
        {{"0.tga"}, {}},
        {{"sky.tga"}, {}},
        {{}, {}},
        {{"1.tga", "1a2_0.tga", "1a2_1.tga", "2-x.tga"}, {}},
        {{"10-a.tga", "8.tga"},
         {"Missing handle: 1", "Missing handle: 2", "Missing handle: 3", "Missing handle: 4",
          "Missing handle: 5", "Missing handle: 6", "Missing handle: 7", "Missing handle: 9"}},
        // A huge gap is one line, not billions.
        {{"1.tga", "4000000000.tga"}, {"Missing handles: 2 to 3999999999 (3999999998 handles)"}},
        // The largest handle twice: nothing wraps around.
        {{"4294967294.tga", "4294967295.tga", "4294967295a2_0.tga"},
         {"Missing handles: 1 to 4294967293 (4294967293 handles)"}},
    };
    for (const SCase& c : cases) {
        CTempDir dir;
        for (const std::string& name : c.names) {
            dir.Write(name, "x");
        }
        CLineLog log;
        CTextureBuilder builder(Settings(dir.Path().string(), EditorBrin::EImageKind::Tga));
        builder.GatherImages(log);
        // The count is one of files, so sky.tga is included although it has no handle. The empty
        // line follows the count even when nothing is missing.
        std::vector<std::string> expected = {
            "Number of Images read: " + std::to_string(c.names.size()), ""};
        expected.insert(expected.end(), c.missing.begin(), c.missing.end());
        // The last file name labels a failing case; the case without files has no name to show.
        EXPECT_EQ(Lines(log), expected) << (c.names.empty() ? "" : c.names.back());
    }
}

// ---------------------------------------------------------------- analysis

TEST(TextureBuilderCrop, WorkedExampleMovesTheOrigin) {
    // The visible block covers x 3 to 6 and y 2 to 4. Cropping keeps one empty column to its left
    // and one empty row above, so x 2 to 6 and y 1 to 4 remain: 5 x 4 = 20 of 80 pixels, 60 cut
    // off. The origin moves by the columns and rows removed before the kept area: 5 - 2 = 3 and 7
    // - 1 = 6.
    SImageInfo record;
    record.canvas = Canvas16(10, 8, {});
    uint8_t* p = record.canvas->Lock();
    for (int y = 2; y <= 4; ++y) {
        for (int x = 3; x <= 6; ++x) {
            // Setting the high byte alone gives 0xF000: full alpha in the top four bits and no
            // colour.
            p[(y * 10 + x) * 2 + 1] = 0xF0;
        }
    }
    record.originX = 5;
    record.originY = 7;
    EXPECT_EQ(CTextureBuilder::CropImage(record), 60);
    EXPECT_EQ(record.canvas->GetWidth(), 5);
    EXPECT_EQ(record.canvas->GetHeight(), 4);
    EXPECT_EQ(record.originX, 3);
    EXPECT_EQ(record.originY, 6);
    // The kept empty column and row come first; the picture follows.
    EXPECT_EQ(Pixel16(*record.canvas, 0, 0), 0);
    EXPECT_EQ(Pixel16(*record.canvas, 1, 1), 0xF000);
    EXPECT_EQ(Pixel16(*record.canvas, 4, 3), 0xF000);
}

TEST(TextureBuilderCrop, TableOfVisibleAreas) {
    struct SCase {
        const char* name;
        int w, h;
        std::vector<std::array<int, 3>> pixels;
        // The kept size includes the empty margin at the left and top where there is room for it.
        // A dot at (0, 0) has none and keeps 1 x 1; a dot at (3, 3) keeps 2 x 2.
        int keptW, keptH;
        // Original area minus kept area, for example 4 * 4 - 2 * 2 = 12.
        int64_t cutOff;
    };
    const SCase cases[] = {
        {"dot top-left", 4, 4, {{0, 0, 0x1000}}, 1, 1, 15},
        {"dot bottom-right", 4, 4, {{3, 3, 0xF123}}, 2, 2, 12},
        {"colour without alpha is empty", 4, 4, {{0, 0, 0x0FFF}, {2, 2, 0x1000}}, 2, 2, 12},
        {"nothing visible: one transparent pixel", 4, 3, {{1, 1, 0x0FFF}}, 1, 1, 11},
        {"fully opaque stays",
         2,
         2,
         {{0, 0, 0xF000}, {1, 0, 0xF000}, {0, 1, 0xF000}, {1, 1, 0xF000}},
         2,
         2,
         0},
    };
    for (const SCase& c : cases) {
        SImageInfo record;
        record.canvas = std::make_unique<Graphics::CCanvas>();
        record.canvas->Create(c.w, c.h, 16);
        for (const auto& [x, y, v] : c.pixels) {
            record.canvas->Lock()[(y * c.w + x) * 2] = static_cast<uint8_t>(v);
            record.canvas->Lock()[(y * c.w + x) * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
        EXPECT_EQ(CTextureBuilder::CropImage(record), c.cutOff) << c.name;
        EXPECT_EQ(record.canvas->GetWidth(), c.keptW) << c.name;
        EXPECT_EQ(record.canvas->GetHeight(), c.keptH) << c.name;
    }
}

TEST(TextureBuilderCrop, EmptyImageBecomesOneTransparentPixelKeepingTheOrigin) {
    SImageInfo record;
    record.canvas = Canvas16(6, 5, {{2, 3, 0x0ABC}});
    record.originX = 4;
    record.originY = 2;
    // Of 6 x 5 = 30 pixels one is kept. Its colour is not taken from the source, and with no
    // visible area there is nothing to shift the origin by.
    EXPECT_EQ(CTextureBuilder::CropImage(record), 29);
    ASSERT_EQ(record.canvas->GetPixelCount(), 1);
    EXPECT_EQ(Pixel16(*record.canvas, 0, 0), 0);
    EXPECT_EQ(record.originX, 4);
    EXPECT_EQ(record.originY, 2);
}

TEST(TextureBuilderCrop, ThirtyTwoBitImagesCropByTheirAlphaByte) {
    SImageInfo record;
    // A new record already owns a canvas, so it can be sized directly.
    record.canvas->Create(5, 5, 32);
    uint8_t* p = record.canvas->Lock();
    p[(1 * 5 + 1) * 4 + 0] = 0xFF; // colour only: empty
    p[(3 * 5 + 2) * 4 + 3] = 0x01; // the one visible pixel
    // The visible pixel is at (2, 3), so with the margin x 1 to 2 and y 2 to 3 remain. It ends up
    // at (1, 1) of the 2 x 2 result.
    EXPECT_EQ(CTextureBuilder::CropImage(record), 25 - 4);
    EXPECT_EQ(record.canvas->GetWidth(), 2);
    EXPECT_EQ(record.canvas->GetHeight(), 2);
    EXPECT_EQ(record.canvas->GetBitsPerPixel(), 32);
    EXPECT_EQ(record.canvas->GetPixels()[(1 * 2 + 1) * 4 + 3], 0x01);
}

TEST(TextureBuilderCrop, NoMemoryForTheCropLeavesTheRecordAndSaysWhy) {
    if (!ZentabTest::CLargeAllocationFailure::Works()) {
        GTEST_SKIP() << "allocations cannot be failed in this build";
    }
    SImageInfo record;
    // Visible corners keep 1024 x 1023 pixels: 2 MB for the cropped canvas.
    record.canvas = Canvas16(1024, 1024, {{0, 0, 0xF000}, {1023, 1022, 0xF000}});
    record.originX = 5;
    record.originY = 6;
    // Keeping the address lets the test tell the untouched canvas from an equal copy.
    const Graphics::CCanvas* before = record.canvas.get();
    CCharString reason;
    std::optional<int64_t> cutOff;
    {
        // The 2 MB source canvas has to exist before this point. The inner block ends the failure
        // before the expectations run, so that they and the repeated call can allocate again.
        ZentabTest::CLargeAllocationFailure failure(1 << 20);
        cutOff = CTextureBuilder::CropImage(record, &reason);
    }
    EXPECT_FALSE(cutOff.has_value());
    EXPECT_EQ(reason.Str(), "out of memory");
    EXPECT_EQ(record.canvas.get(), before);
    EXPECT_EQ(record.canvas->GetWidth(), 1024);
    EXPECT_EQ(record.originX, 5);
    EXPECT_EQ(record.originY, 6);
    // The same record now crops normally: row 1023 is the one without a visible pixel, which cuts
    // off 1024 pixels.
    EXPECT_EQ(CTextureBuilder::CropImage(record), 1024);
}

TEST(TextureBuilderConvert, WidensEachNibbleTimesSeventeen) {
    auto canvas = Canvas16(2, 1, {{0, 0, 0xF84C}, {1, 0, 0x0123}});
    ASSERT_TRUE(CTextureBuilder::WidenTo32Bit(*canvas));
    ASSERT_EQ(canvas->GetBitsPerPixel(), 32);
    const uint8_t* p = canvas->GetPixels();
    // The four bytes are blue, green, red, alpha. 0xF84C splits into alpha F, red 8, green 4 and
    // blue C, and C * 17 = 204 = 0xCC. A pixel with alpha 0 keeps its colour.
    EXPECT_EQ(std::vector<int>(p, p + 8),
              (std::vector<int>{0xCC, 0x44, 0x88, 0xFF, 0x33, 0x22, 0x11, 0x00}));
}

// ---------------------------------------------------------------- large images

TEST(TextureBuilderCut, PieceGridsInPackingOrder) {
    struct SPiece {
        // The index is row * perRow + column in the source grid, which need not be the position in
        // the returned list.
        int index, w, h;
        uint16_t firstPixel; ///< the source pixel at the piece's top-left corner
    };
    struct SCase {
        int w, h;
        int count, perRow;
        std::vector<SPiece> pieces;
    };
    // Each source pixel holds (x / 256) + 16 * (y / 256): the piece it belongs to.
    const SCase cases[] = {
        {600,
         300,
         6,
         3,
         {{0, 256, 256, 0x00},
          {1, 256, 256, 0x01},
          {2, 88, 256, 0x02},
          {3, 256, 44, 0x10},
          {4, 256, 44, 0x11},
          {5, 88, 44, 0x12}}},
        {512,
         512,
         9,
         3,
         {{0, 256, 256, 0x00},
          {1, 256, 256, 0x01},
          {3, 256, 256, 0x10},
          {4, 256, 256, 0x11},
          {2, 0, 256, 0},
          {5, 0, 256, 0},
          {6, 256, 0, 0},
          {7, 256, 0, 0},
          {8, 0, 0, 0}}},
        {300, 200, 2, 2, {{0, 256, 200, 0x00}, {1, 44, 200, 0x01}}},
        {256, 257, 4, 2, {{0, 256, 256, 0x00}, {1, 0, 256, 0}, {2, 256, 1, 0x10}, {3, 0, 1, 0}}},
    };
    for (const SCase& c : cases) {
        SImageInfo source;
        source.path = "d/7-sky.tga";
        source.canvas->Create(c.w, c.h, 16);
        uint8_t* p = source.canvas->Lock();
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                p[(y * c.w + x) * 2] = static_cast<uint8_t>(x / 256 + 16 * (y / 256));
            }
        }
        std::vector<std::unique_ptr<SImageInfo>> pieces;
        ASSERT_TRUE(CTextureBuilder::CutLargeImage(source, pieces));
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.w << "x" << c.h;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const SImageInfo& piece = *pieces[i];
            const SPiece& want = c.pieces[i];
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " piece " +
                         std::to_string(i));
            EXPECT_EQ(piece.pieceIndex, want.index);
            EXPECT_EQ(piece.pieceCount, c.count);
            EXPECT_EQ(piece.piecesPerRow, c.perRow);
            EXPECT_EQ(piece.path.Str(), "d/7-sky.tga");
            EXPECT_EQ(piece.canvas->GetWidth(), want.w);
            EXPECT_EQ(piece.canvas->GetHeight(), want.h);
            // An empty piece has no pixel to read. For the others both corners must show the same
            // value, because the source is uniform within a 256 x 256 block; a cut shifted by one
            // pixel would show a neighbour's value.
            if (want.w > 0 && want.h > 0) {
                EXPECT_EQ(Pixel16(*piece.canvas, 0, 0), want.firstPixel);
                EXPECT_EQ(Pixel16(*piece.canvas, want.w - 1, want.h - 1), want.firstPixel);
            }
        }
    }
}

// ---------------------------------------------------------------- texture copy

TEST(TextureBuilderCut, NoMemoryForAPieceAppendsNothing) {
    if (!ZentabTest::CLargeAllocationFailure::Works()) {
        GTEST_SKIP() << "allocations cannot be failed in this build";
    }
    SImageInfo source;
    source.path = "d/7-sky.tga";
    source.canvas->Create(600, 300, 16);
    std::vector<std::unique_ptr<SImageInfo>> pieces;
    // An entry that is already in the list shows that cutting appends to it and that a failure
    // neither clears nor extends it.
    pieces.push_back(std::make_unique<SImageInfo>());
    CCharString reason;
    bool cut = true;
    {
        // A full piece takes 128 KB.
        ZentabTest::CLargeAllocationFailure failure(100000);
        // The outcome is carried out of the block, so that the expectations run when allocations
        // work again.
        const Basic::SResult result = CTextureBuilder::CutLargeImage(source, pieces);
        cut = result.ok;
        reason = result.reason;
    }
    EXPECT_FALSE(cut);
    EXPECT_EQ(reason.Str(), "out of memory");
    EXPECT_EQ(pieces.size(), 1u);
    ASSERT_TRUE(CTextureBuilder::CutLargeImage(source, pieces));
    // The entry from before plus the 3 x 2 = 6 pieces of a 600 x 300 image.
    EXPECT_EQ(pieces.size(), 7u);
}

TEST(TextureBuilderCopy, CopiesWholePixelsAndLeavesTheRest) {
    Graphics::CCanvas texture;
    texture.Create(256, 256, 16);
    // With every byte 0x11, an untouched pixel reads 0x1111, so a write outside the target area
    // shows.
    std::memset(texture.Lock(), 0x11, static_cast<size_t>(texture.GetSize()));
    auto image = Canvas16(2, 2, {{0, 0, 0xA1B2}, {1, 0, 0xC3D4}, {0, 1, 0xE5F6}, {1, 1, 0x0718}});
    // A 2 x 2 image at x 254 ends exactly at the last column, 255, and still counts as inside.
    CTextureBuilder::CopyIntoTexture(texture, *image, 254, 10);
    EXPECT_EQ(Pixel16(texture, 254, 10), 0xA1B2);
    EXPECT_EQ(Pixel16(texture, 255, 10), 0xC3D4);
    EXPECT_EQ(Pixel16(texture, 254, 11), 0xE5F6);
    EXPECT_EQ(Pixel16(texture, 255, 11), 0x0718);
    EXPECT_EQ(Pixel16(texture, 253, 10), 0x1111);
    EXPECT_EQ(Pixel16(texture, 254, 12), 0x1111);
    // Outside the texture nothing is written.
    CTextureBuilder::CopyIntoTexture(texture, *image, 255, 0);
    // At x 255 the second column would fall outside. The copy is dropped as a whole: even the
    // first column, which would fit, is not written.
    EXPECT_EQ(Pixel16(texture, 255, 0), 0x1111);
}

} // namespace
