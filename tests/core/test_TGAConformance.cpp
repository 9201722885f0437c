// Public TGA samples read in place from the shared test data (never copied into the project);
// the tests skip themselves when the folder is not there.
#include "basic/Directory.h"
#include "graphics/CCanvas.h"
#include "graphics/TGAReader.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Graphics;
using Bytes = std::vector<uint8_t>;

// An empty name gives the sample folder itself with a trailing slash, which the skip message
// relies on.
std::string Sample(const std::string& name) {
    return std::string(ZENTAB_SHARED_TESTDATA_DIR) + "/tga/" + name;
}

// GTEST_SKIP in SetUp keeps the test body from running, so without the folder the tests report as
// skipped, not failed.
class TgaConformance : public testing::Test {
protected:
    void SetUp() override {
        if (!Basic::DirectoryExists((std::string(ZENTAB_SHARED_TESTDATA_DIR) + "/tga").c_str())) {
            GTEST_SKIP() << "no shared TGA samples at " << Sample("");
        }
    }

    // ASSERT_TRUE needs a void function, so the picture comes back through canvas. A failed load
    // returns from Load only, not from the calling test, which goes on to its own checks of the
    // canvas.
    static void Load(const std::string& name, CCanvas& canvas, Graphics::EPixelFormat format) {
        Basic::CCharString reason;
        ASSERT_TRUE(LoadTGA(Sample(name).c_str(), canvas, format, &reason))
            << name << ": " << reason.GetText();
    }
};

struct SDecoded {
    // The last argument 0 of stbi_load asks for no conversion, so channels is the file's own
    // count: 3 for RGB, 4 for RGBA.
    int width = 0, height = 0, channels = 0;
    Bytes pixels;
};

/// A sample decoded by stb_image (upright by the file's descriptor), in its own channels.
SDecoded Decode(const std::string& name) {
    SDecoded d;
    stbi_uc* data = stbi_load(Sample(name).c_str(), &d.width, &d.height, &d.channels, 0);
    // A file stb_image cannot read leaves pixels empty. Callers must assert that it is not empty
    // before they compare.
    if (data) {
        // The pixels are copied so that stb's buffer can be freed here and the result owns its
        // memory.
        d.pixels.assign(data, data + d.width * d.height * d.channels);
        stbi_image_free(data);
    }
    return d;
}

/// Compares a EPixelFormat::BytesBGRA canvas with a reference picture: an RGBA reference must be
/// held as B, G, R, A, an RGB one as 0, R, G, B. flipped: the canvas is the reference upside down.
void ExpectEqualsReference(const CCanvas& canvas, const SDecoded& reference, bool flipped) {
    // The sizes are asserted first because the loops index both buffers with the reference's width
    // and height, and the 4-byte step holds only for 32 bits per pixel.
    ASSERT_EQ(canvas.GetWidth(), reference.width);
    ASSERT_EQ(canvas.GetHeight(), reference.height);
    ASSERT_EQ(canvas.GetBitsPerPixel(), 32);
    for (int y = 0; y < reference.height; ++y) {
        // In a flipped picture 32 rows high, canvas row 0 is compared with reference row 31.
        const int ry = flipped ? reference.height - 1 - y : y;
        for (int x = 0; x < reference.width; ++x) {
            // Canvas rows are stepped by the pitch, while stb's rows are packed with no gap
            // between them.
            const uint8_t* p = canvas.GetPixels() + y * canvas.GetPitch() + 4 * x;
            const uint8_t* q =
                reference.pixels.data() + (ry * reference.width + x) * reference.channels;
            // An RGBA pixel 1 2 3 4 must be held as 3 2 1 4, and an RGB pixel 1 2 3 as 0 1 2 3:
            // without alpha the order of the colours changes too, not just the first byte.
            const Bytes expected = reference.channels == 4 ? Bytes{q[2], q[1], q[0], q[3]}
                                                           : Bytes{0, q[0], q[1], q[2]};
            ASSERT_EQ(Bytes(p, p + 4), expected) << "at " << x << "," << y;
        }
    }
}

TEST_F(TgaConformance, RawAndRunLengthSamplesEqualTheirPngs) {
    struct SCase {
        const char* tga;
        const char* png;
        bool flipped;
    };
    // The canvas ignores the origin and keeps the file's first row at the bottom. A bottom-left
    // (bl) file therefore matches its upright PNG, and a top-left (tl) one is upside down.
    const SCase cases[] = {
        {"tga_common_200x32_rgb_bl_raw.tga", "tga_common_200x32_rgb.png", false},
        {"tga_common_200x32_rgb_bl_rle.tga", "tga_common_200x32_rgb.png", false},
        {"tga_common_200x32_rgb_tl_raw.tga", "tga_common_200x32_rgb.png", true},
        {"tga_common_200x32_rgba_bl_raw.tga", "tga_common_200x32_rgba.png", false},
        {"tga_common_200x32_rgba_bl_rle.tga", "tga_common_200x32_rgba.png", false},
        {"tga_common_200x32_rgba_tl_raw.tga", "tga_common_200x32_rgba.png", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tga);
        CCanvas canvas;
        Load(c.tga, canvas, EPixelFormat::BytesBGRA);
        const SDecoded png = Decode(c.png);
        ASSERT_FALSE(png.pixels.empty()) << c.png;
        ExpectEqualsReference(canvas, png, c.flipped);
    }
}

TEST_F(TgaConformance, OtherReadableSamplesAgreeWithStbImage) {
    // The canvas is the file's first row at the bottom: a top-left file comes out flipped.
    struct SCase {
        const char* tga;
        int width, height;
        bool topLeft;
    };
    // The sizes are written out so that they are checked on their own, not only against what
    // stb_image makes of the same file.
    const SCase cases[] = {
        {"utc24.tga", 128, 128, false},        {"utc32.tga", 128, 128, false},
        {"ctc24.tga", 128, 128, false},        {"tga_id_field.tga", 100, 100, false},
        {"stopsignsmall.tga", 216, 480, true}, {"font.tga", 192, 256, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tga);
        CCanvas canvas;
        Load(c.tga, canvas, EPixelFormat::BytesBGRA);
        EXPECT_EQ(canvas.GetWidth(), c.width);
        EXPECT_EQ(canvas.GetHeight(), c.height);
        const SDecoded reference = Decode(c.tga);
        ASSERT_FALSE(reference.pixels.empty());
        ExpectEqualsReference(canvas, reference, c.topLeft);
    }
}

TEST_F(TgaConformance, TruevisionDepthsGiveTheSamePicture) {
    // At A4R4G4B4 precision the 16-, 24- and 32-bit samples hold the same colours, and the
    // run-length-encoded ctc24 the same pixels as utc24.
    CCanvas c16, c24, c32, rle24;
    Load("utc16.tga", c16, EPixelFormat::A4R4G4B4);
    Load("utc24.tga", c24, EPixelFormat::A4R4G4B4);
    Load("utc32.tga", c32, EPixelFormat::A4R4G4B4);
    Load("ctc24.tga", rle24, EPixelFormat::A4R4G4B4);
    // Two bytes per pixel and no padding between rows: 32768 bytes. The loop below depends on this
    // when it walks the buffer as one run of 16-bit words.
    ASSERT_EQ(c16.GetSize(), 128 * 128 * 2);
    for (const CCanvas* other : {&c16, &c32, &rle24}) {
        ASSERT_EQ(other->GetSize(), c24.GetSize());
        for (int i = 0; i < c24.GetSize(); i += 2) {
            // The low byte comes first. The mask drops the top four bits, which hold alpha: a
            // 32-bit source fills them from its own alpha, while a 24-bit source has none to give.
            // A word 0xF123 and a word 0x0123 therefore count as the same colour.
            const int a = (c24.GetPixels()[i] | c24.GetPixels()[i + 1] << 8) & 0x0FFF;
            const int b = (other->GetPixels()[i] | other->GetPixels()[i + 1] << 8) & 0x0FFF;
            ASSERT_EQ(a, b) << "pixel " << i / 2;
        }
    }
}

TEST_F(TgaConformance, SixteenBitSampleIgnoresBit15) {
    // Words 541F (red 21, blue 31) and 83EA (bit 15, green 31, blue 10).
    CCanvas canvas;
    Load("rgba16.tga", canvas, EPixelFormat::R5G6B5);
    ASSERT_EQ(canvas.GetSize(), 4);
    const uint8_t* p = canvas.GetPixels();
    // Two bytes per pixel, low byte first: red 21 goes to bits 11 to 15 and blue 31 to the lowest
    // five, which gives 0xA81F.
    EXPECT_EQ(p[0] | p[1] << 8, 21 << 11 | 31);
    // Five-bit green is shifted by 6, not 5, because the green field is six bits wide and its
    // lowest bit stays 0. The result is 0x07CA; a bit 15 that leaked through would show up in red.
    EXPECT_EQ(p[2] | p[3] << 8, 31 << 6 | 10);
}

TEST_F(TgaConformance, ColourMappedAndGreySamplesAreRefused) {
    struct SCase {
        const char* tga;
        const char* reason;
    };
    const SCase cases[] = {
        {"ucm8.tga", "image type 1 (colour-mapped)"},
        {"ccm8.tga", "image type 9 (run-length-encoded colour-mapped)"},
        {"p_8.tga", "image type 1 (colour-mapped)"},
        {"cross_scan_line_truncated.tga", "image type 9"},
        {"ubw8.tga", "image type 3 (grey)"},
        {"cbw8.tga", "image type 11 (run-length-encoded grey)"},
        {"tga_common_200x32_l_bl_raw.tga", "image type 3 (grey)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tga);
        // One 16-bit and one 32-bit target, since the refusal must not depend on the format asked
        // for.
        for (Graphics::EPixelFormat format : {EPixelFormat::A4R4G4B4, EPixelFormat::BytesBGRA}) {
            CCanvas canvas;
            Basic::CCharString reason;
            EXPECT_FALSE(LoadTGA(Sample(c.tga).c_str(), canvas, format, &reason));
            // Only part of the reason has to match. The opening bracket after the number matters:
            // it keeps type 1 from matching the text for type 11.
            EXPECT_NE(reason.Str().find(c.reason), std::string::npos) << reason.GetText();
            EXPECT_EQ(canvas.GetSize(), 0);
            EXPECT_EQ(canvas.GetPixels(), nullptr);
        }
    }
}

} // namespace
