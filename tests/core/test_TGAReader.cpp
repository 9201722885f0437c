/*
 * Checks the TGA reader on small files built in memory, where the expected canvas bytes or refusal
 * text can be worked out by hand. Most tests fill an STgaFields, turn it into file bytes with
 * MakeTga, pass them through the local Load helper, which writes a temporary file and calls
 * LoadTGA, and compare the whole canvas buffer. Refused files are instead built from a bare header
 * plus chosen bytes, so that the header can promise more than the file holds. A file that opens
 * but is refused empties the canvas, while one that cannot be opened leaves it as it was.
 */
#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/TGAReader.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Graphics::CCanvas;
using ZentabTest::Bytes;
using ZentabTest::MakeTga;
using ZentabTest::STgaFields;

struct SLoad {
    bool ok = false;
    std::string reason;
};

// The temporary folder lives only for this call, so the canvas must hold its own pixels by the
// time Load returns. The reason is handed back with the result so that a test can print it when a
// load fails unexpectedly.
SLoad Load(const Bytes& file, CCanvas& canvas, Graphics::EPixelFormat format) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("image.tga", file);
    Basic::CCharString reason;
    SLoad result;
    result.ok = Graphics::LoadTGA(path.c_str(), canvas, format, &reason);
    result.reason = reason.Str();
    return result;
}

// Takes the whole buffer in memory order, so canvas row 0, which is the file's last row, comes
// first.
Bytes CanvasBytes(const CCanvas& canvas) {
    return Bytes(canvas.GetPixels(), canvas.GetPixels() + canvas.GetSize());
}

// One source pixel read into each target format; the values come from the conversion table.
struct SPixelCase {
    int depth;
    // Bytes in file order: blue, green, red and then alpha, or a 16-bit word with its low byte
    // first.
    Bytes source;
    Graphics::EPixelFormat format;
    // Canvas bytes as they lie in memory, so a 16-bit result also has its low byte first.
    Bytes expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter,
// so it must stay in the namespace of SPixelCase.
void PrintTo(const SPixelCase& c, std::ostream* os) {
    *os << c.depth << "-bit to format " << Graphics::FormatCode(c.format);
}

class TgaPixel : public testing::TestWithParam<SPixelCase> {};

TEST_P(TgaPixel, ConvertsByTheTable) {
    const SPixelCase& c = GetParam();
    STgaFields fields;
    // Width and height keep their STgaFields defaults, which must describe a single pixel to match
    // the one source pixel of a case.
    fields.depth = c.depth;
    CCanvas canvas;
    const SLoad result = Load(MakeTga(fields, c.source), canvas, c.format);
    ASSERT_TRUE(result.ok) << result.reason;
    // This relies on the numeric order of the enumerators: the 16-bit formats must not come after
    // A4R4G4B4, and the 32-bit ones must. A new format needs a look at this line.
    EXPECT_EQ(canvas.GetBitsPerPixel(), c.format <= Graphics::EPixelFormat::A4R4G4B4 ? 16 : 32);
    EXPECT_EQ(CanvasBytes(canvas), c.expected);
}

using namespace Graphics;
// Worked examples: B, G, R, A = 10 20 30 80 in R5G6B5 is red 6, green 8, blue 2, so the word
// 0x3102, stored as 02 31. In A4R4G4B4 the top four bits of each channel give 0x8321, stored as 21
// 83. The 16-bit word 0x4545 has red 17, green 10, blue 5; green is doubled to fill six bits,
// giving 0x8A85, stored as 85 8A.
INSTANTIATE_TEST_SUITE_P(
    Table, TgaPixel,
    testing::Values(
        // 32-bit B, G, R, A = 10 20 30 80
        SPixelCase{32, {0x10, 0x20, 0x30, 0x80}, EPixelFormat::R5G6B5, {0x02, 0x31}},
        SPixelCase{32, {0x10, 0x20, 0x30, 0x80}, EPixelFormat::A4R4G4B4, {0x21, 0x83}},
        SPixelCase{32, {0x10, 0x20, 0x30, 0x80}, EPixelFormat::Bytes0RGB, {0x00, 0x30, 0x20, 0x10}},
        SPixelCase{32, {0x10, 0x20, 0x30, 0x80}, EPixelFormat::BytesBGRA, {0x10, 0x20, 0x30, 0x80}},
        // 24-bit R = FF, G = 80, B = 01: R5G6B5 red 31 green 32 blue 0; A4R4G4B4 0 15 8 0
        SPixelCase{24, {0x01, 0x80, 0xFF}, EPixelFormat::R5G6B5, {0x00, 0xFC}},
        SPixelCase{24, {0x01, 0x80, 0xFF}, EPixelFormat::A4R4G4B4, {0x80, 0x0F}},
        SPixelCase{24, {0x01, 0x80, 0xFF}, EPixelFormat::Bytes0RGB, {0x00, 0xFF, 0x80, 0x01}},
        SPixelCase{24, {0x01, 0x80, 0xFF}, EPixelFormat::BytesBGRA, {0x00, 0xFF, 0x80, 0x01}},
        // 16-bit word FFFF: bit 15 ignored; R5G6B5 loses bit 5
        SPixelCase{16, {0xFF, 0xFF}, EPixelFormat::R5G6B5, {0xDF, 0xFF}},
        SPixelCase{16, {0xFF, 0xFF}, EPixelFormat::A4R4G4B4, {0xFF, 0x0F}},
        SPixelCase{16, {0xFF, 0xFF}, EPixelFormat::Bytes0RGB, {0x00, 0xF8, 0xF8, 0xF8}},
        SPixelCase{16, {0xFF, 0xFF}, EPixelFormat::BytesBGRA, {0x00, 0xF8, 0xF8, 0xF8}},
        // 16-bit red 0x11, green 0x0A, blue 0x05 (word 0x4545)
        SPixelCase{16, {0x45, 0x45}, EPixelFormat::R5G6B5, {0x85, 0x8A}},
        SPixelCase{16, {0x45, 0x45}, EPixelFormat::A4R4G4B4, {0x52, 0x08}},
        SPixelCase{16, {0x45, 0x45}, EPixelFormat::BytesBGRA, {0x00, 0x88, 0x50, 0x28}}));

// The pixels start after the 18-byte header, the ID and the map, so a wrong skip would shift them
// and change the colours. The cases include the longest ID a length byte can state, 255, and
// 15-bit map entries, which take two bytes each in TGA: five entries are 10 bytes, not 75 bits
// rounded down to 9.
TEST(TgaReader, SkipsTheImageIdAndAColourMap) {
    struct SCase {
        int idLength, mapType, mapLength, mapEntrySize;
    };
    // A colour map is skipped only when the colour-map type says one is present.
    const SCase cases[] = {{0, 0, 0, 0},    {1, 0, 0, 0},  {255, 0, 0, 0}, {0, 1, 3, 24},
                           {6, 1, 256, 32}, {2, 1, 5, 15}, {0, 0, 7, 24}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.idLength << " " << c.mapType << " " << c.mapLength);
        STgaFields fields;
        fields.width = 2;
        fields.idLength = c.idLength;
        fields.colourMapType = c.mapType;
        fields.colourMapLength = c.mapLength;
        fields.colourMapEntrySize = c.mapEntrySize;
        CCanvas canvas;
        const SLoad result = Load(MakeTga(fields, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), canvas,
                                  EPixelFormat::Bytes0RGB);
        ASSERT_TRUE(result.ok) << result.reason;
        // The bytes 1 2 3 are blue, green, red, so they come out as 0 3 2 1.
        EXPECT_EQ(CanvasBytes(canvas), (Bytes{0, 3, 2, 1, 0, 6, 5, 4}));
    }
}

TEST(TgaReader, FirstFileRowIsTheBottomRowWhateverTheDescriptor) {
    // 2 x 3 image, 24-bit; file rows hold the pixel values 1 2 | 3 4 | 5 6 in file order.
    Bytes pixels;
    for (uint8_t v = 1; v <= 6; ++v) {
        // All three channels are equal, so only the order of pixels and rows can make this test
        // fail, not the order of channels.
        pixels.insert(pixels.end(), {v, v, v});
    }
    const Bytes expected = {0, 5, 5, 5, 0, 6, 6, 6, 0, 3, 3, 3, 0, 4, 4, 4, 0, 1, 1, 1, 0, 2, 2, 2};
    // Bit 5 (0x20) marks a top-left origin, and 0x28 also states eight alpha bits in the low
    // nibble. Neither may change the result: the rows stay as stored and the 24-bit pixels still
    // get a leading 0.
    for (uint8_t descriptor : {uint8_t{0x00}, uint8_t{0x20}, uint8_t{0x28}}) {
        for (bool rle : {false, true}) {
            SCOPED_TRACE(testing::Message() << "descriptor " << int(descriptor) << " rle " << rle);
            STgaFields fields;
            fields.width = 2;
            fields.height = 3;
            fields.descriptor = descriptor;
            fields.type = rle ? 10 : 2;
            CCanvas canvas;
            const SLoad result =
                Load(MakeTga(fields, rle ? ZentabTest::EncodeRle(pixels, 3) : pixels), canvas,
                     EPixelFormat::BytesBGRA);
            ASSERT_TRUE(result.ok) << result.reason;
            EXPECT_EQ(CanvasBytes(canvas), expected);
        }
    }
}

// A packet byte holds its pixel count less one in the low seven bits, and its top bit marks a run.
// 0x83 is thus a run of 3 + 1 = 4 pixels, and 0x01 is two literal pixels. The fourth pixel of the
// run opens file row 1, so the decoder has to carry a packet over the row end.
TEST(TgaReader, DecodesRunLengthPacketsAcrossRows) {
    // 3 x 2, 24-bit: a run of 4 (crossing the row end), then a raw packet of 2.
    const Bytes data = {0x83, 9, 8, 7, 0x01, 1, 2, 3, 4, 5, 6};
    STgaFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.type = 10;
    CCanvas canvas;
    const SLoad result = Load(MakeTga(fields, data), canvas, EPixelFormat::Bytes0RGB);
    ASSERT_TRUE(result.ok) << result.reason;
    // File row 0 (7 8 9 three times) is the bottom row.
    EXPECT_EQ(CanvasBytes(canvas), (Bytes{0, 7, 8, 9, 0, 3, 2, 1, 0, 6, 5, 4, //
                                          0, 7, 8, 9, 0, 7, 8, 9, 0, 7, 8, 9}));
}

// A zero side is a success, not a refusal: no pixel data is needed, and a run-length-encoded file
// must not be expected to hold even one packet.
TEST(TgaReader, EmptyImagesAreRead) {
    struct SCase {
        int width, height, type;
        Graphics::EPixelFormat format;
    };
    const SCase cases[] = {{0, 5, 2, EPixelFormat::A4R4G4B4},
                           {5, 0, 2, EPixelFormat::BytesBGRA},
                           {0, 0, 10, EPixelFormat::R5G6B5},
                           {7, 0, 10, EPixelFormat::Bytes0RGB}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << c.type);
        STgaFields fields;
        fields.width = c.width;
        fields.height = c.height;
        fields.type = c.type;
        CCanvas canvas;
        const SLoad result = Load(MakeTga(fields, {}), canvas, c.format);
        ASSERT_TRUE(result.ok) << result.reason;
        // The sides are kept as the file states them although there are no pixels. This tells an
        // empty image from a refused one, whose sides are both 0.
        EXPECT_EQ(canvas.GetWidth(), c.width);
        EXPECT_EQ(canvas.GetHeight(), c.height);
        EXPECT_EQ(canvas.GetSize(), 0);
    }
}

// Damaged, unsupported and lying files: false, a reason, and an empty canvas.
struct SBadCase {
    const char* name;
    Bytes file;
    // A part of the expected reason, matched anywhere in the text.
    const char* reason;
};

Bytes Header(int type, int width, int height, int depth, int idLength = 0) {
    STgaFields fields;
    fields.type = type;
    fields.width = width;
    fields.height = height;
    fields.depth = depth;
    fields.idLength = idLength;
    Bytes file = MakeTga(fields, {});
    // Cutting back to the 18 header bytes drops the ID that MakeTga adds, so a nonzero idLength
    // promises bytes the file does not have.
    file.resize(18);
    return file;
}

// The file is taken by value, so the caller's header is left unchanged.
Bytes Append(Bytes file, const Bytes& more) {
    file.insert(file.end(), more.begin(), more.end());
    return file;
}

std::vector<SBadCase> BadCases() {
    // The fields are set in the finished header, so no map bytes follow: 200 entries of 3 bytes
    // promise 600 bytes that are not there.
    Bytes mapPastEnd = Header(2, 1, 1, 24);
    mapPastEnd[1] = 1;   // colour map present
    mapPastEnd[5] = 200; // 200 entries
    mapPastEnd[7] = 24;
    // Some cases fix the order of checks: "p_8 alike" also lacks its ID, yet must be refused for
    // its depth. "raw huge" needs 17179344900 bytes, which would wrap to a negative number in 32
    // bits. The truncated run-length cases hold 11 and 9 bytes, more than the 8 in which two runs
    // could fill 200 pixels, so they get as far as decoding. In the last case 0x84 is a run of
    // five in an image of four pixels.
    return {
        {"empty", {}, "ends inside its 18-byte header"},
        {"short header", Bytes(10, 0), "ends inside its 18-byte header"},
        {"no image data", Header(0, 1, 1, 24), "image type 0 (no image data)"},
        {"colour-mapped", Header(1, 1, 1, 8), "image type 1 (colour-mapped)"},
        {"grey", Header(3, 1, 1, 8), "image type 3 (grey)"},
        {"rle colour-mapped", Header(9, 1, 1, 8), "image type 9 (run-length-encoded colour"},
        {"rle grey", Header(11, 1, 1, 8), "image type 11 (run-length-encoded grey)"},
        {"unknown type", Header(77, 1, 1, 24), "image type 77 (unknown)"},
        {"8-bit true colour", Append(Header(2, 1, 1, 8), {1}), "pixel depth 8"},
        {"15-bit", Append(Header(2, 1, 1, 15), {1, 2}), "pixel depth 15"},
        {"p_8 alike", Header(2, 128, 128, 8, 30), "pixel depth 8"},
        {"id past end 24", Header(2, 1, 1, 24, 30), "ends inside its image-ID field"},
        {"map past end", mapPastEnd, "image-ID field or colour map"},
        {"raw truncated", Append(Header(2, 2, 2, 24), Bytes(11, 1)), "too short for a 2 x 2"},
        {"raw huge", Append(Header(2, 65535, 65535, 32), Bytes(12, 0)), "too short"},
        {"rle huge", Append(Header(10, 65535, 65535, 32), Bytes(12, 0)), "too short"},
        {"rle truncated run",
         Append(Header(10, 200, 1, 24), {0x80, 1, 2, 3, 0x80, 1, 2, 3, 0xFF, 1, 2}),
         "ends inside its run-length-encoded pixels"},
        {"rle truncated raw", Append(Header(10, 200, 1, 24), {0xFF, 1, 2, 3, 0x47, 1, 2, 3, 4}),
         "ends inside its run-length-encoded pixels"},
        {"rle packet past image", Append(Header(10, 2, 2, 24), {0x84, 1, 2, 3, 0, 0, 0, 0}),
         "runs past the end of the image"},
    };
}

TEST(TgaReader, RefusesBadFilesWithAReasonAndAnEmptyCanvas) {
    for (const SBadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        for (Graphics::EPixelFormat format : {EPixelFormat::R5G6B5, EPixelFormat::A4R4G4B4,
                                              EPixelFormat::Bytes0RGB, EPixelFormat::BytesBGRA}) {
            CCanvas canvas;
            // The canvas starts with pixels of its own, so the checks below prove that a refusal
            // clears the old picture and not merely that nothing was loaded.
            ASSERT_TRUE(canvas.Create(4, 4, 16));
            const SLoad result = Load(c.file, canvas, format);
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
            EXPECT_EQ(canvas.GetWidth(), 0);
            EXPECT_EQ(canvas.GetHeight(), 0);
            EXPECT_EQ(canvas.GetSize(), 0);
            EXPECT_EQ(canvas.GetPixels(), nullptr);
        }
    }
}

TEST(TgaReader, RefusesAnUnknownTargetFormat) {
    CCanvas canvas;
    // The file itself is a valid 1 x 1 image, which leaves the target format as the only cause for
    // refusal.
    const SLoad result = Load(Append(Header(2, 1, 1, 24), {1, 2, 3}), canvas,
                              static_cast<Graphics::EPixelFormat>(3));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("target format 3"), std::string::npos) << result.reason;
}

TEST(TgaReader, AMissingFileLeavesTheCanvasUntouched) {
    ZentabTest::CTempDir dir;
    CCanvas canvas;
    // Nonzero sides let the test tell an untouched canvas from an emptied one: 3 x 3 pixels of 4
    // bytes are the 36 bytes expected at the end.
    ASSERT_TRUE(canvas.Create(3, 3, 32));
    Basic::CCharString reason;
    EXPECT_FALSE(Graphics::LoadTGA(dir.File("missing.tga").c_str(), canvas, EPixelFormat::BytesBGRA,
                                   &reason));
    EXPECT_NE(reason.Str().find("cannot open the file"), std::string::npos) << reason.GetText();
    EXPECT_EQ(reason.Str().find("missing.tga"), std::string::npos) << "callers add the path";
    EXPECT_EQ(canvas.GetWidth(), 3);
    EXPECT_EQ(canvas.GetSize(), 36);
}

TEST(TgaReader, AFileBeginningLikeAByteOrderMarkIsReadFromItsFirstByte) {
    // ID length 0xFF and colour-map type 0xFE are the bytes FF FE.
    STgaFields fields;
    // A stream that took FF FE for a UTF-16 mark and skipped it would read the header fields two
    // bytes too late.
    fields.idLength = 0xFF;
    fields.colourMapType = 0xFE;
    CCanvas canvas;
    const SLoad result = Load(MakeTga(fields, {0x10, 0x20, 0x30}), canvas, EPixelFormat::Bytes0RGB);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(CanvasBytes(canvas), (Bytes{0, 0x30, 0x20, 0x10}));
}

TEST(TgaReader, ReadsFromAMemoryStream) {
    STgaFields fields;
    fields.width = 2;
    fields.depth = 32;
    Bytes file = MakeTga(fields, {1, 2, 3, 4, 5, 6, 7, 8});
    // The stream reads straight from the vector's storage, so file must outlive it and must not be
    // resized while it is open.
    std::FILE* memory = fmemopen(file.data(), file.size(), "rb");
    ASSERT_NE(memory, nullptr);
    Basic::CFileStream stream(memory);
    CCanvas canvas;
    Basic::CCharString reason;
    EXPECT_TRUE(Graphics::LoadTGA(stream, canvas, EPixelFormat::BytesBGRA, &reason))
        << reason.GetText();
    // The canvas is compared after the stream is closed, so its pixels may not depend on the
    // stream.
    stream.Close();
    EXPECT_EQ(CanvasBytes(canvas), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

} // namespace
