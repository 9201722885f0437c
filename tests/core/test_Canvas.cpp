/*
 * Checks how a canvas derives its pitch and size, when it refuses to be created, and how it is
 * stored in a stream. Create sets the shape and zeroes the pixels, Lock gives write access to
 * them, and Write and Read move a header and the pixels through a file stream. A failed Create and
 * a Clear must both leave the state of a new canvas, which ExpectEmpty spells out.
 */
#include "basic/CFileStream.h"
#include "support/TempDir.h"
#include "graphics/CCanvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Graphics::CCanvas;

void ExpectEmpty(const CCanvas& canvas) {
    EXPECT_EQ(canvas.GetWidth(), 0);
    EXPECT_EQ(canvas.GetHeight(), 0);
    EXPECT_EQ(canvas.GetBitsPerPixel(), 0);
    EXPECT_EQ(canvas.GetPitch(), 0);
    EXPECT_EQ(canvas.GetSize(), 0);
    EXPECT_EQ(canvas.GetPixels(), nullptr);
}

TEST(Canvas, NewCanvasIsEmpty) {
    CCanvas canvas;
    ExpectEmpty(canvas);
    EXPECT_EQ(canvas.Lock(), nullptr);
}

TEST(Canvas, CreateSetsFieldsAndClearsPixels) {
    struct SCase {
        int32_t width, height, bpp, pitch, size;
    };
    // Pitch is width times bytes per pixel and size is pitch times height: 5 x 7 at 32 bits gives
    // 5 * 4 = 20 and 20 * 7 = 140. With height 0 the pitch is still kept, 9 * 4 = 36, while the
    // size is 0.
    const SCase cases[] = {{3, 2, 16, 6, 12},
                           {5, 7, 32, 20, 140},
                           {256, 256, 32, 1024, 262144},
                           {0, 9, 16, 0, 0},
                           {9, 0, 32, 36, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        CCanvas canvas;
        ASSERT_TRUE(canvas.Create(4, 4, 32));
        // Fills all 4 * 4 * 4 = 64 bytes with a nonzero value, so that old pixels surviving the
        // second Create would show up in the zero check.
        std::memset(canvas.Lock(), 0xAB, 64);
        ASSERT_TRUE(canvas.Create(c.width, c.height, c.bpp));
        EXPECT_EQ(canvas.GetWidth(), c.width);
        EXPECT_EQ(canvas.GetHeight(), c.height);
        EXPECT_EQ(canvas.GetBitsPerPixel(), c.bpp);
        EXPECT_EQ(canvas.GetPitch(), c.pitch);
        EXPECT_EQ(canvas.GetSize(), c.size);
        EXPECT_EQ(canvas.GetPixelCount(), c.width * c.height);
        const uint8_t* pixels = canvas.Lock();
        for (int32_t i = 0; i < c.size; ++i) {
            ASSERT_EQ(pixels[i], 0) << i;
        }
        canvas.Unlock();
    }
}

TEST(Canvas, CreateRefusesNegativeAndOverflowingSizes) {
    struct SCase {
        int32_t width, height, bpp;
    };
    // Bytes and pixels must each fit a signed 32-bit count. 46341 * 46341 is 2147488281, just
    // above 2147483647; 100000 x 100000 at 0 bits needs no bytes but has too many pixels;
    // 0x7FFFFFFF x 1 has few enough pixels, but four bytes for each overflow the pitch.
    const SCase cases[] = {{-1, 4, 16},        {4, -1, 16},       {4, 4, -8},
                           {65536, 65536, 32}, {46341, 46341, 8}, {100000, 100000, 0},
                           {0x7FFFFFFF, 1, 32}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        CCanvas canvas;
        // The canvas starts out filled, so the refusal must also drop the earlier image and not
        // just leave a new canvas untouched.
        ASSERT_TRUE(canvas.Create(2, 2, 16));
        EXPECT_FALSE(canvas.Create(c.width, c.height, c.bpp));
        ExpectEmpty(canvas);
    }
}

TEST(Canvas, ClearFreesEverything) {
    CCanvas canvas;
    ASSERT_TRUE(canvas.Create(8, 8, 16));
    canvas.Clear();
    ExpectEmpty(canvas);
}

TEST(Canvas, RecordRoundTripsAndRefusesAMismatch) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.File("canvas.bin");
    CCanvas source;
    ASSERT_TRUE(source.Create(3, 2, 16));
    uint8_t* pixels = source.Lock();
    for (int i = 0; i < source.GetSize(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    Basic::CFileStream out(path.c_str(), "wb");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_TRUE(source.Write(out));
    out.Close();

    const std::vector<unsigned char> bytes = ZentabTest::ReadFileBytes(path);
    // Five little-endian 32-bit values: width 3, height 2, depth 16, pitch 6, size 12. The 12
    // pixel bytes follow.
    const std::vector<unsigned char> head = {3, 0, 0, 0, 2, 0, 0,  0, 16, 0,
                                             0, 0, 6, 0, 0, 0, 12, 0, 0,  0};
    ASSERT_EQ(bytes.size(), 20u + 12u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20), head);

    CCanvas same;
    ASSERT_TRUE(same.Create(3, 2, 16));
    Basic::CFileStream in(path.c_str(), "rb");
    EXPECT_TRUE(same.Read(in));
    in.Close();
    EXPECT_EQ(std::memcmp(same.GetPixels(), source.GetPixels(), 12), 0);

    CCanvas other;
    // Also 12 bytes of pixels, so only the comparison of the shape can refuse this record.
    ASSERT_TRUE(other.Create(2, 3, 16));
    Basic::CFileStream in2(path.c_str(), "rb");
    EXPECT_FALSE(other.Read(in2));
    in2.Close();

    const std::string cut =
        dir.Write("cut.bin", std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
    CCanvas shortRead;
    ASSERT_TRUE(shortRead.Create(3, 2, 16));
    Basic::CFileStream in3(cut.c_str(), "rb");
    EXPECT_FALSE(shortRead.Read(in3));
    in3.Close();
}

} // namespace
