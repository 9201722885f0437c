/*
 * Checks the pixel format helpers one texel at a time, then by whole rows. A table of texels
 * drives one parameterized test that decodes, encodes and tests visibility on the same bytes, so
 * the conversions are held to each other as well as to the table. Separate tests cover the choice
 * of stored format, the widening of 4-bit channels and the stepping through a row. Output buffers
 * are filled beforehand with marker values, so a byte left unwritten, or in the row test a colour
 * written too far, shows up as a mismatch.
 */
#include "graphics/PixelFormat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace Graphics {
// Found by argument lookup when a comparison fails.
static void PrintTo(const SRgba& c, std::ostream* os) {
    *os << "{" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << "}";
}
} // namespace Graphics

namespace {

using Graphics::EPixelFormat;
using Graphics::SRgba;
using Bytes = std::vector<uint8_t>;

Bytes Encoded(EPixelFormat format, SRgba c) {
    // The buffer is exactly one texel long and starts as 0xAA. No texel in the table contains that
    // byte, so one that Encode leaves untouched, such as the unused first byte of Bytes0RGB, fails
    // the comparison.
    Bytes out(static_cast<size_t>(Graphics::BytesPerPixel(format)), 0xAA);
    Graphics::Encode(format, c, out.data());
    return out;
}

// One texel of each format: how it decodes, which wider colour encodes to it (the low bits a
// format cannot keep are dropped), whether the analysis sees it and how opaque it is.
struct STexelCase {
    const char* name;
    EPixelFormat format;
    Bytes texel;
    SRgba decoded;
    // Must encode to the same texel as decoded. Formats without alpha also get a different alpha
    // here than in decoded, which shows that Encode ignores it: R5G6B5 decodes to alpha 0xFF, yet
    // alpha 0x00 gives the same word.
    SRgba wide;
    bool visible;
    // Not always the decoded alpha: a 4-bit alpha of 1 decodes to 0x10 with its low bits clear,
    // but its opacity is 1 * 17 = 0x11, so that nibble 15 reaches a full 0xFF.
    uint8_t opacity;
};

// googletest finds this by argument lookup and shows the case name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const STexelCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelFormatTexel : public testing::TestWithParam<STexelCase> {};

TEST_P(PixelFormatTexel, DecodesEncodesAndTestsVisibility) {
    const STexelCase& c = GetParam();
    // Stops the test here on a wrong size, since the calls below read the texel through a bare
    // pointer and could run past its end.
    ASSERT_EQ(c.texel.size(), static_cast<size_t>(Graphics::BytesPerPixel(c.format)));
    EXPECT_EQ(Graphics::DecodeToRgba(c.format, c.texel.data()), c.decoded);
    EXPECT_EQ(Encoded(c.format, c.decoded), c.texel);
    EXPECT_EQ(Encoded(c.format, c.wide), c.texel);
    EXPECT_EQ(Graphics::IsVisible(c.format, c.texel.data()), c.visible);
    EXPECT_EQ(Graphics::Opacity(c.format, c.decoded), c.opacity);
}

// Without a name generator the tests are numbered by position, so the case names may contain
// spaces, and a case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, PixelFormatTexel,
                         testing::Values(
                             // Word 0xF84C: alpha 15, red 8, green 4, blue 12.
                             STexelCase{"A4R4G4B4 opaque",
                                        EPixelFormat::A4R4G4B4,
                                        {0x4C, 0xF8},
                                        {0x80, 0x40, 0xC0, 0xF0},
                                        {0x8F, 0x4F, 0xCF, 0xFF},
                                        true,
                                        0xFF},
                             STexelCase{"A4R4G4B4 colour without alpha",
                                        EPixelFormat::A4R4G4B4,
                                        {0xFF, 0x0F},
                                        {0xF0, 0xF0, 0xF0, 0x00},
                                        {0xFF, 0xFF, 0xFF, 0x0F},
                                        false,
                                        0x00},
                             STexelCase{"A4R4G4B4 least alpha",
                                        EPixelFormat::A4R4G4B4,
                                        {0x00, 0x10},
                                        {0x00, 0x00, 0x00, 0x10},
                                        {0x0F, 0x0F, 0x0F, 0x1F},
                                        true,
                                        0x11},
                             STexelCase{"R5G6B5 every bit",
                                        EPixelFormat::R5G6B5,
                                        {0xFF, 0xFF},
                                        {0xF8, 0xFC, 0xF8, 0xFF},
                                        {0xFF, 0xFF, 0xFF, 0x00},
                                        true,
                                        0xFF},
                             // Red 31, green 32, blue 0.
                             STexelCase{"R5G6B5 keeps the top bits",
                                        EPixelFormat::R5G6B5,
                                        {0x00, 0xFC},
                                        {0xF8, 0x80, 0x00, 0xFF},
                                        {0xFF, 0x83, 0x07, 0x00},
                                        true,
                                        0xFF},
                             STexelCase{"BGRA half alpha",
                                        EPixelFormat::BytesBGRA,
                                        {0x10, 0x20, 0x30, 0x80},
                                        {0x30, 0x20, 0x10, 0x80},
                                        {0x30, 0x20, 0x10, 0x80},
                                        true,
                                        0x80},
                             STexelCase{"BGRA colour without alpha",
                                        EPixelFormat::BytesBGRA,
                                        {0xFF, 0xFF, 0xFF, 0x00},
                                        {0xFF, 0xFF, 0xFF, 0x00},
                                        {0xFF, 0xFF, 0xFF, 0x00},
                                        false,
                                        0x00},
                             STexelCase{"0RGB drops alpha",
                                        EPixelFormat::Bytes0RGB,
                                        {0x00, 0xFF, 0x80, 0x01},
                                        {0xFF, 0x80, 0x01, 0xFF},
                                        {0xFF, 0x80, 0x01, 0x80},
                                        true,
                                        0xFF},
                             STexelCase{"0RGB black is visible",
                                        EPixelFormat::Bytes0RGB,
                                        {0x00, 0x00, 0x00, 0x00},
                                        {0x00, 0x00, 0x00, 0xFF},
                                        {0x00, 0x00, 0x00, 0x00},
                                        true,
                                        0xFF}));

TEST(PixelFormat, TargetsNameTheirLayoutAndDepth) {
    struct SCase {
        EPixelFormat target;
        // Matters for BytesBGRA alone: without source alpha it is stored as Bytes0RGB, while
        // A4R4G4B4 keeps its layout either way.
        bool sourceHasAlpha;
        EPixelFormat stored;
        int32_t depth;
    };
    const SCase cases[] = {
        {Graphics::EPixelFormat::R5G6B5, true, EPixelFormat::R5G6B5, 16},
        {Graphics::EPixelFormat::A4R4G4B4, false, EPixelFormat::A4R4G4B4, 16},
        {Graphics::EPixelFormat::A4R4G4B4, true, EPixelFormat::A4R4G4B4, 16},
        {Graphics::EPixelFormat::Bytes0RGB, true, EPixelFormat::Bytes0RGB, 32},
        {Graphics::EPixelFormat::BytesBGRA, false, EPixelFormat::Bytes0RGB, 32},
        {Graphics::EPixelFormat::BytesBGRA, true, EPixelFormat::BytesBGRA, 32},
    };
    for (const SCase& c : cases) {
        const int32_t code = Graphics::FormatCode(c.target);
        const EPixelFormat stored = Graphics::StoredFormat(c.target, c.sourceHasAlpha);
        EXPECT_EQ(stored, c.stored) << code << " " << c.sourceHasAlpha;
        EXPECT_EQ(Graphics::CanvasDepth(c.target), c.depth) << code;
        // The stored layout may differ from the target but must keep its depth: BytesBGRA stored
        // as Bytes0RGB is still 4 bytes, 32 bits.
        EXPECT_EQ(Graphics::BytesPerPixel(stored) * 8, c.depth) << code;
    }
    // Values that name no format must give depth 0 rather than a plausible default.
    for (int32_t unknown : {0, 3, 6, -1}) {
        EXPECT_EQ(Graphics::CanvasDepth(static_cast<EPixelFormat>(unknown)), 0) << unknown;
    }
}

TEST(PixelFormat, WideningGivesEachNibbleTimesSeventeenInItsChannel) {
    for (uint32_t n = 0; n < 16; ++n) {
        // Times 17 repeats the nibble in both halves of the byte: 8 becomes 0x88, and 15 becomes
        // 0xFF, so full intensity stays full.
        const auto v = static_cast<uint8_t>(n * 17);
        const struct {
            uint32_t word;
            SRgba wide;
        } channels[] = {{n << 8, {v, 0, 0, 0}},
                        {n << 4, {0, v, 0, 0}},
                        {n, {0, 0, v, 0}},
                        {n << 12, {0, 0, 0, v}}};
        for (const auto& c : channels) {
            // The word is stored low byte first, whatever the host's byte order: 0xF000 becomes
            // 0x00, 0xF0.
            const uint8_t texel[2] = {static_cast<uint8_t>(c.word),
                                      static_cast<uint8_t>(c.word >> 8)};
            EXPECT_EQ(Graphics::WidenA4R4G4B4(texel), c.wide) << std::hex << c.word;
        }
    }
    // The words are 0xF84C, 0x0123 and 0. WidenRow writes blue, green, red, alpha, so 0xF84C gives
    // CC 44 88 FF. The second word has alpha 0 and must still keep its colour.
    const Bytes row = {0x4C, 0xF8, 0x23, 0x01, 0x00, 0x00};
    Bytes wide(12, 0xAA);
    Graphics::WidenRow(row.data(), 3, wide.data());
    EXPECT_EQ(wide, (Bytes{0xCC, 0x44, 0x88, 0xFF, 0x33, 0x22, 0x11, 0x00, 0, 0, 0, 0}));
}

TEST(PixelFormat, RowDecodingStepsByTheTexelSize) {
    // Twelve bytes divide evenly by both texel sizes: six texels of 2 bytes or three of 4.
    const Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0x1E, 0x2D, 0x3C};
    for (EPixelFormat format : {EPixelFormat::A4R4G4B4, EPixelFormat::R5G6B5,
                                EPixelFormat::BytesBGRA, EPixelFormat::Bytes0RGB}) {
        const size_t step = static_cast<size_t>(Graphics::BytesPerPixel(format));
        const size_t count = bytes.size() / step;
        // One element more than the row needs. Its odd colour must survive the call, which catches
        // a write past count.
        std::vector<SRgba> row(count + 1, SRgba{1, 2, 3, 4});
        Graphics::DecodeRow(format, bytes.data(), count, row.data());
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(row[i], Graphics::DecodeToRgba(format, bytes.data() + i * step))
                << static_cast<int>(format) << " texel " << i;
        }
        EXPECT_EQ(row[count], (SRgba{1, 2, 3, 4})) << "written past the row";
    }
}

} // namespace
