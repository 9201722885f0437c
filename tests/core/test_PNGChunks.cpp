// What the PNG decoder makes of chunks that a careful reader drops or refuses but stb alone
// would judge otherwise: it decodes only what counts and checks the chunks after the pixels.

#include "graphics/CCanvas.h"
#include "graphics/PNGReader.h"
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct SDecoded {
    bool ok = false;
    bool hasAlpha = false;
    std::string reason;
    Bytes pixels;
};

SDecoded Decode(const Bytes& file) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("image.png", file);
    Graphics::CCanvas canvas;
    Basic::CCharString reason;
    SDecoded decoded;
    decoded.ok = Graphics::LoadPNG(path.c_str(), canvas, Graphics::EPixelFormat::BytesBGRA, &reason,
                                   &decoded.hasAlpha);
    decoded.reason = reason.Str();
    decoded.pixels.assign(canvas.GetPixels(), canvas.GetPixels() + canvas.GetSize());
    return decoded;
}

/// Offset of the chunk (its length word) whose data starts at data.
size_t ChunkStart(size_t data) {
    return data - 8;
}

/// Inserts a chunk of type and data at offset at, with its CRC right unless damaged.
void InsertChunk(Bytes& png, size_t at, const char* type, const Bytes& data, bool damaged = false) {
    Bytes chunk;
    const auto length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk.push_back(static_cast<uint8_t>(length >> shift));
    }
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), 4, 0);
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    ZentabTest::FixPngCrc(png, at + 8);
    if (damaged) {
        png[at + 8 + data.size()] ^= 0x40;
    }
}

/// A colour picture without alpha, of more than one IDAT byte per row.
Bytes ColourPng() {
    return ZentabTest::MakePng(
        5, 4, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 40 + y * 9000); },
        false);
}

/// The chunk before the end chunk.
size_t EndChunk(const Bytes& png) {
    return ChunkStart(ZentabTest::FindPngChunk(png, "IEND"));
}

struct SChunkCase {
    const char* name;
    std::function<Bytes()> make;
    /// Empty: the file reads as the picture without the change; else a part of the reason.
    std::string refusal;
    bool hasAlpha = false;
};

void PrintTo(const SChunkCase& c, std::ostream* os) {
    *os << c.name;
}

class PngChunks : public testing::TestWithParam<SChunkCase> {};

TEST_P(PngChunks, OnlyWhatCountsIsDecoded) {
    const SChunkCase& c = GetParam();
    const Bytes file = c.make();
    ASSERT_FALSE(file.empty());
    const SDecoded decoded = Decode(file);
    if (!c.refusal.empty()) {
        EXPECT_FALSE(decoded.ok);
        EXPECT_NE(decoded.reason.find(c.refusal), std::string::npos) << decoded.reason;
        EXPECT_TRUE(decoded.pixels.empty());
        return;
    }
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.hasAlpha, c.hasAlpha);
    Graphics::SPNGInfo probed;
    ZentabTest::CTempDir dir;
    ASSERT_TRUE(Graphics::ProbePNG(dir.Write("probed.png", file).c_str(), probed));
    EXPECT_EQ(probed.hasAlpha, decoded.hasAlpha) << "the probe and the reader agree";
}

/// The change keeps the pixels: a case that reads gives those of the file without it.
TEST(PngChunks, DroppedChunksLeaveThePixels) {
    Bytes withText = ColourPng();
    InsertChunk(withText, EndChunk(withText), "tEXt", {'a', 0, 'b'}, true);
    const SDecoded plain = Decode(ColourPng());
    const SDecoded decoded = Decode(withText);
    ASSERT_TRUE(plain.ok) << plain.reason;
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.pixels, plain.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngChunks,
    testing::Values(
        SChunkCase{"damagedTextAfterThePixels",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, EndChunk(png), "tEXt", {'a', 0, 'b'}, true);
                       return png;
                   },
                   ""},
        SChunkCase{"unknownCriticalChunkAfterThePixels",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, EndChunk(png), "ZZZZ", {1, 2, 3});
                       return png;
                   },
                   "damaged PNG data (ZZZZ: out of place)"},
        SChunkCase{"paletteAfterThePixels",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, EndChunk(png), "PLTE", {1, 2, 3});
                       return png;
                   },
                   "damaged PNG data (PLTE: out of place)"},
        SChunkCase{"pixelDataSplitByAnotherChunk",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, EndChunk(png), "tEXt", {'a', 0, 'b'});
                       InsertChunk(png, EndChunk(png), "IDAT", {});
                       return png;
                   },
                   "damaged PNG data (Too many IDATs found)"},
        SChunkCase{"endChunkChecksum",
                   [] {
                       Bytes png = ColourPng();
                       png.back() ^= 0x01;
                       return png;
                   },
                   "damaged PNG data (IEND: CRC error)"},
        SChunkCase{"endChunkOfAnUnknownLetter",
                   [] {
                       Bytes png = ColourPng();
                       png[EndChunk(png) + 5] = '1';
                       ZentabTest::FixAllPngCrcs(png);
                       return png;
                   },
                   "damaged PNG data (invalid chunk type)"},
        // Transparency of the wrong length for grey is dropped, as is a damaged one.
        SChunkCase{"greyTransparencyOfAColourLength",
                   [] {
                       Bytes png = ZentabTest::MakeBlankPng(4, 3, PNG_COLOR_TYPE_GRAY);
                       InsertChunk(png, ChunkStart(ZentabTest::FindPngChunk(png, "IDAT")), "tRNS",
                                   {0, 1, 0, 2, 0, 3});
                       return png;
                   },
                   ""},
        SChunkCase{"damagedColourTransparency",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, ChunkStart(ZentabTest::FindPngChunk(png, "IDAT")), "tRNS",
                                   {0, 1, 0, 2, 0, 3}, true);
                       return png;
                   },
                   ""},
        SChunkCase{"colourTransparency",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, ChunkStart(ZentabTest::FindPngChunk(png, "IDAT")), "tRNS",
                                   {0, 1, 0, 2, 0, 3});
                       return png;
                   },
                   "", true},
        // A colour image may suggest a palette; one of a length no palette has is unused.
        SChunkCase{"suggestedPaletteOfAnOddLength",
                   [] {
                       Bytes png = ColourPng();
                       InsertChunk(png, ChunkStart(ZentabTest::FindPngChunk(png, "IDAT")), "PLTE",
                                   {1, 2, 3, 4});
                       return png;
                   },
                   ""}),
    [](const testing::TestParamInfo<SChunkCase>& param) { return param.param.name; });

} // namespace
