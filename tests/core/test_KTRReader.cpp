/*
 * Checks how Graphics::LoadKTR turns a planar picture into a 16-bit canvas and an origin, and what
 * it leaves behind when it refuses a file. Typically a test builds the bytes with MakeKtr and
 * Planes, hands them to Load, which goes through a temporary file, and reads pixels back with
 * PixelAt. One test asks the header classes directly, and the last one feeds the reader an open
 * stream. A malformed file must empty the canvas, while a file that cannot be opened must leave it
 * alone.
 */
#include "basic/CFileStream.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"
#include "graphics/CCanvas.h"
#include "graphics/KTRHeader.h"
#include "graphics/KTRReader.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Graphics::CCanvas;
using ZentabTest::Bytes;
using ZentabTest::MakeKtr;

// The outcome of one Load call. Both origins start at -7, a value that no case here gives, so a
// test can tell an origin left alone from one that was written.
struct SLoad {
    bool ok = false;
    std::string reason;
    int32_t originX = -7;
    int32_t originY = -7;
};

SLoad Load(const Bytes& file, CCanvas& canvas) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("image.ktr", file);
    Basic::CCharString reason;
    SLoad result;
    result.ok = Graphics::LoadKTR(path.c_str(), canvas, result.originX, result.originY, &reason);
    result.reason = reason.Str();
    return result;
}

uint16_t PixelAt(const CCanvas& canvas, int x, int y) {
    // Two bytes per pixel, low byte first, so this holds for 16-bit canvases only. Nothing checks
    // x and y: the caller must stay inside the canvas.
    const uint8_t* p = canvas.GetPixels() + y * canvas.GetPitch() + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

/// The four planes of an image of `pixels` pixels, each plane filled with one value.
Bytes Planes(int pixels, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    Bytes planes;
    for (uint8_t value : {red, green, blue, alpha}) {
        // With zero pixels the four inserts add nothing, which the case of zero width below relies
        // on.
        planes.insert(planes.end(), static_cast<size_t>(pixels), value);
    }
    return planes;
}

TEST(KtrReader, Version1ThreeByTwo) {
    // Pixel i has red i << 4, green (5 - i) << 4, blue 0x90, alpha 0xF0 | i.
    Bytes planes;
    for (int i = 0; i < 6; ++i)
        planes.push_back(static_cast<uint8_t>(i << 4));
    for (int i = 0; i < 6; ++i)
        planes.push_back(static_cast<uint8_t>((5 - i) << 4));
    // The low nibble F of each blue byte must be dropped: the expected pixels end in 9.
    for (int i = 0; i < 6; ++i)
        planes.push_back(0x9F);
    for (int i = 0; i < 6; ++i)
        planes.push_back(static_cast<uint8_t>(0xF0 | i));
    // The 64 bytes are 8 of magic, eight header words of 4 bytes and four planes of 6 bytes: 8 +
    // 32 + 24.
    const Bytes file = MakeKtr("Kestrone", {3, 2, 1, 1, 0, 0, 0, 0}, planes);
    ASSERT_EQ(file.size(), 64u);
    CCanvas canvas;
    const SLoad result = Load(file, canvas);
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_EQ(canvas.GetWidth(), 3);
    ASSERT_EQ(canvas.GetHeight(), 2);
    EXPECT_EQ(canvas.GetBitsPerPixel(), 16);
    EXPECT_EQ(result.originX, 0);
    EXPECT_EQ(result.originY, 0);
    for (int i = 0; i < 6; ++i) {
        // From the top the nibbles are alpha, red, green and blue. Pixel 4 has alpha 0xF4, red
        // 0x40 and green 0x10, so 0xF419 is expected at x 1, y 1.
        const auto expected = static_cast<uint16_t>(0xF000 | i << 8 | (5 - i) << 4 | 0x9);
        EXPECT_EQ(PixelAt(canvas, i % 3, i / 3), expected) << i;
    }
}

TEST(KtrReader, PlaneBytesGiveTheirTopNibbles) {
    CCanvas canvas;
    const SLoad result =
        Load(MakeKtr("Kestrone", {1, 1, 0, 0, 0, 0, 0, 0}, {0x12, 0x34, 0x56, 0x78}), canvas);
    ASSERT_TRUE(result.ok) << result.reason;
    // Alpha 0x78 gives 7, red 0x12 gives 1, green 0x34 gives 3 and blue 0x56 gives 5.
    EXPECT_EQ(PixelAt(canvas, 0, 0), 0x7135);
}

TEST(KtrReader, Versions2And3GiveCellsAndTheOriginInPixels) {
    struct SCase {
        std::string magic;
        std::vector<int32_t> body;
        int32_t width, height, originX, originY;
    };
    // The body starts with left, top, right, bottom and the origin, in cells of 32 x 16 pixels.
    // The first case spans 4 - 2 = 2 by 3 - 1 = 2 cells, so 64 x 32, and its origin counts from
    // the left top cell: (3 - 2) * 32 = 32 and (2 - 1) * 16 = 16. An origin left of that cell is
    // negative: (1 - 5) * 32 = -128. The third case shows that the last magic byte and the last
    // four words do not matter.
    const SCase cases[] = {
        {"Kes_V2", {2, 1, 4, 3, 3, 2, 0, 0, 0, 0}, 64, 32, 32, 16},
        {"Kes_V3", {2, 1, 4, 3, 3, 2, 0, 0, 0, 0}, 64, 32, 32, 16},
        {std::string("Kes_V2\0\x7F", 8), {0, 0, 1, 1, 0, 0, 9, 9, 9, 9}, 32, 16, 0, 0},
        {"Kes_V3", {5, 5, 6, 7, 1, 9, 0, 0, 0, 0}, 32, 32, -128, 64},
        {"Kes_V2", {3, 3, 3, 5, 0, 0, 0, 0, 0, 0}, 0, 32, -96, -48},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.magic.c_str() << " " << c.width << "x" << c.height);
        CCanvas canvas;
        const SLoad result = Load(
            MakeKtr(c.magic, c.body, Planes(c.width * c.height, 0xA0, 0xB0, 0xC0, 0xD0)), canvas);
        ASSERT_TRUE(result.ok) << result.reason;
        ASSERT_EQ(canvas.GetWidth(), c.width);
        ASSERT_EQ(canvas.GetHeight(), c.height);
        EXPECT_EQ(result.originX, c.originX);
        EXPECT_EQ(result.originY, c.originY);
        // A picture of zero width loads successfully but has no last pixel to read.
        if (c.width > 0) {
            EXPECT_EQ(PixelAt(canvas, c.width - 1, c.height - 1), 0xDABC);
        }
    }
}

TEST(KtrReader, HeaderAccessors) {
    Graphics::CKTRHeader_v1 v1;
    // 70000 * 50000 is 3500000000, more than a signed 32-bit product can hold, so the count must
    // be formed in a wider type.
    v1.width = 70000;
    v1.height = 50000;
    v1.cellsX = 3;
    v1.cellsY = 4;
    const Graphics::AKTRHeader& a1 = v1;
    EXPECT_EQ(a1.GetPixelCount(), 3500000000LL);
    EXPECT_EQ(a1.GetCellCount(), 12);
    EXPECT_EQ(a1.GetOrigin(), Basic::CPoint(0, 0));

    Graphics::CKTRHeader_v2 v2;
    v2.left = 2;
    v2.top = 1;
    v2.right = 4;
    v2.bottom = 4;
    v2.originX = 3;
    v2.originY = 2;
    const Graphics::AKTRHeader& a2 = v2;
    EXPECT_EQ(a2.GetWidth(), 64);
    EXPECT_EQ(a2.GetHeight(), 48);
    EXPECT_EQ(a2.GetPixelCount(), 64 * 48);
    EXPECT_EQ(a2.GetCellsX(), 2);
    EXPECT_EQ(a2.GetCellsY(), 3);
    EXPECT_EQ(a2.GetCellCount(), 6);
    // The header gives its origin in cells, 3 - 2 and 2 - 1, where LoadKTR gives pixels.
    EXPECT_EQ(a2.GetOrigin(), Basic::CPoint(1, 1));
    EXPECT_EQ(a2.GetReservedNumber(), 0);
    EXPECT_EQ(a2.GetReservedPoint(), Basic::CPoint(0, 0));
}

struct SBadCase {
    const char* name;
    Bytes file;
    const char* reason;
};

Bytes Cut(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

TEST(KtrReader, RefusesBadFilesWithAReasonAndAnEmptyCanvas) {
    const Bytes v1 = MakeKtr("Kestrone", {2, 2, 0, 0, 0, 0, 0, 0}, Planes(4, 1, 2, 3, 4));
    // Where a later check could also refuse the file, the case is built to reach the one it names.
    // The 2048 bytes behind a wrong magic are a full 32 x 16 picture, so only the magic is at
    // fault. 65536 * 65536 * 4 would be 0 in 32 bits, and (2^27 + 1) * 32 would wrap to 32, a
    // width for which 8192 bytes are plenty.
    const std::vector<SBadCase> cases = {
        {"empty", {}, "ends inside its 8-byte magic"},
        {"short magic", Bytes{'K', 'e', 's'}, "ends inside its 8-byte magic"},
        {"unknown magic", MakeKtr("Garbage!", {}, Bytes(64, 0)), "unknown magic 'Garbage!'"},
        {"byte 6 not 0", MakeKtr("Kes_V2X", {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, Bytes(2048, 0)),
         "unknown magic 'Kes_V2X\\x00'"},
        {"upper case", MakeKtr("KES_V3", {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, Bytes(2048, 0)),
         "unknown magic"},
        {"v1 header cut", Cut(v1, 8 + 31), "ends inside its 32-byte header"},
        {"v2 header cut", Cut(MakeKtr("Kes_V3", {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {}), 47),
         "ends inside its 40-byte header"},
        {"planes cut", Cut(v1, v1.size() - 1), "ends before its pixel planes do"},
        {"v1 huge", MakeKtr("Kestrone", {65536, 65536, 0, 0, 0, 0, 0, 0}, Bytes(16, 0)),
         "a 65536 x 65536 image needs 17179869184 bytes"},
        {"v1 largest size", MakeKtr("Kestrone", {0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0, 0, 0}, {}),
         "ends before its pixel planes do"},
        {"v1 negative", MakeKtr("Kestrone", {-2, 2, 0, 0, 0, 0, 0, 0}, Bytes(64, 0)),
         "negative size (-2 x 2)"},
        {"v2 right of left", MakeKtr("Kes_V2", {4, 0, 2, 1, 0, 0, 0, 0, 0, 0}, Bytes(64, 0)),
         "negative size (-64 x 16)"},
        {"v2 wrapping cells",
         MakeKtr("Kes_V2", {0, 0, (1 << 27) + 1, 1, 0, 0, 0, 0, 0, 0}, Bytes(8192, 0)),
         "cell range is too large"},
    };
    for (const SBadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCanvas canvas;
        // The canvas starts with pixels, so that finding it empty afterwards is the work of the
        // failed load.
        ASSERT_TRUE(canvas.Create(4, 4, 16));
        const SLoad result = Load(c.file, canvas);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(canvas.GetWidth(), 0);
        EXPECT_EQ(canvas.GetSize(), 0);
        EXPECT_EQ(canvas.GetPixels(), nullptr);
        EXPECT_EQ(result.originX, -7) << "origin untouched";
    }
}

TEST(KtrReader, AMissingFileLeavesTheCanvasUntouched) {
    ZentabTest::CTempDir dir;
    CCanvas canvas;
    ASSERT_TRUE(canvas.Create(2, 2, 16));
    int32_t x = 5, y = 6;
    Basic::CCharString reason;
    EXPECT_FALSE(Graphics::LoadKTR(dir.File("missing.ktr").c_str(), canvas, x, y, &reason));
    EXPECT_NE(reason.Str().find("cannot open the file"), std::string::npos) << reason.GetText();
    // The 2 x 2 canvas keeps its 4 pixels of 2 bytes.
    EXPECT_EQ(canvas.GetSize(), 8);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(KtrReader, ReadsFromAMemoryStream) {
    Bytes file = MakeKtr("Kes_V3", {0, 0, 1, 1, 0, 1, 0, 0, 0, 0}, Planes(512, 0xF0, 0, 0, 0xF0));
    // The memory stream reads straight from the buffer, so file must outlive it and keep its size.
    std::FILE* memory = fmemopen(file.data(), file.size(), "rb");
    ASSERT_NE(memory, nullptr);
    Basic::CFileStream stream(memory);
    CCanvas canvas;
    int32_t x = 0, y = 0;
    Basic::CCharString reason;
    const bool loaded = Graphics::LoadKTR(stream, canvas, x, y, &reason);
    stream.Close();
    ASSERT_TRUE(loaded) << reason.GetText();
    ASSERT_EQ(canvas.GetWidth(), 32);
    ASSERT_EQ(canvas.GetHeight(), 16);
    // The origin is one cell below the top: (1 - 0) * 16.
    EXPECT_EQ(y, 16);
    EXPECT_EQ(PixelAt(canvas, 31, 15), 0xFF00);
}

} // namespace
