#include "editor/CTextureBuilder.h"
#include "editor/LibraryKind.h"
#include "editor/SourceFormats.h"
#include "graphics/CCanvas.h"
#include "graphics/PNGReader.h"
#include "graphics/TGAReader.h"
#include "support/HeapMeter.h"
#include "support/PngFiles.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Graphics::CCanvas;
using Bytes = std::vector<uint8_t>;

struct SRead {
    bool ok = false;
    bool hasAlpha = false;
    std::string reason;
    Bytes pixels;
    int64_t peakHeap = 0;
};

SRead ReadPng(const Bytes& file, Graphics::EPixelFormat format, CCanvas& canvas) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("image.png", file);
    Basic::CCharString reason;
    SRead read;
    {
        ZentabTest::CHeapMeter meter;
        read.ok = Graphics::LoadPNG(path.c_str(), canvas, format, &reason, &read.hasAlpha);
        read.peakHeap = meter.Peak();
    }
    read.reason = reason.Str();
    read.pixels.assign(canvas.GetPixels(), canvas.GetPixels() + canvas.GetSize());
    return read;
}

SRead ReadPng(const Bytes& file,
              Graphics::EPixelFormat format = Graphics::EPixelFormat::BytesBGRA) {
    CCanvas canvas;
    return ReadPng(file, format, canvas);
}

Bytes ReadTga(const std::vector<unsigned char>& file, Graphics::EPixelFormat format) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("image.tga", file);
    CCanvas canvas;
    EXPECT_TRUE(Graphics::LoadTGA(path.c_str(), canvas, format));
    return Bytes(canvas.GetPixels(), canvas.GetPixels() + canvas.GetSize());
}

/// Every alpha from empty to opaque and colours that differ in every channel and row.
uint32_t Picture(int x, int y) {
    static const uint32_t alphas[] = {0x00, 0x01, 0x80, 0xFE, 0xFF};
    return alphas[(x + y) % 5] << 24 | static_cast<uint32_t>(x * 37 + 5) << 16 |
           static_cast<uint32_t>(y * 71 + 3) << 8 | static_cast<uint32_t>((x ^ y) * 29);
}

constexpr int kWidth = 7;
constexpr int kHeight = 5;

struct SSameAsTgaCase {
    const char* name;
    Graphics::EPixelFormat format;
    bool alpha;      ///< RGBA against a 32-bit TGA, else RGB against a 24-bit one
    bool interlaced; ///< read whole before converting
};

class PngSameAsTga : public testing::TestWithParam<SSameAsTgaCase> {};

// A PNG is the TGA of the same depth with its rows top-down: the same canvas in every
// target format, never flipped.
TEST_P(PngSameAsTga, GivesTheCanvasOfTheTgaOfTheSamePicture) {
    const SSameAsTgaCase& c = GetParam();
    ZentabTest::SPngPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.interlaced = c.interlaced;
    picture.colourType = c.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t argb = Picture(x, y);
            for (int shift : {16, 8, 0, 24}) {
                if (shift != 24 || c.alpha) {
                    picture.rows.push_back(static_cast<uint8_t>(argb >> shift));
                }
            }
        }
    }
    const SRead png = ReadPng(ZentabTest::MakePng(picture), c.format);
    ASSERT_TRUE(png.ok) << png.reason;
    EXPECT_EQ(png.hasAlpha, c.alpha);
    EXPECT_EQ(png.pixels,
              ReadTga(ZentabTest::MakeTga(kWidth, kHeight, Picture, c.alpha ? 32 : 24), c.format));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PngSameAsTga,
    testing::Values(
        SSameAsTgaCase{"rgba16Opaque", Graphics::EPixelFormat::R5G6B5, true, false},
        SSameAsTgaCase{"rgba16Alpha", Graphics::EPixelFormat::A4R4G4B4, true, false},
        SSameAsTgaCase{"rgba32Opaque", Graphics::EPixelFormat::Bytes0RGB, true, false},
        SSameAsTgaCase{"rgba32Alpha", Graphics::EPixelFormat::BytesBGRA, true, false},
        SSameAsTgaCase{"rgb16Opaque", Graphics::EPixelFormat::R5G6B5, false, false},
        SSameAsTgaCase{"rgb16Alpha", Graphics::EPixelFormat::A4R4G4B4, false, false},
        SSameAsTgaCase{"rgb32Opaque", Graphics::EPixelFormat::Bytes0RGB, false, false},
        SSameAsTgaCase{"rgb32Alpha", Graphics::EPixelFormat::BytesBGRA, false, false},
        SSameAsTgaCase{"interlaced16Alpha", Graphics::EPixelFormat::A4R4G4B4, true, true},
        SSameAsTgaCase{"interlaced32Alpha", Graphics::EPixelFormat::BytesBGRA, true, true},
        SSameAsTgaCase{"interlacedRgb32Opaque", Graphics::EPixelFormat::Bytes0RGB, false, true}),
    [](const testing::TestParamInfo<SSameAsTgaCase>& param) { return param.param.name; });

struct SExpandCase {
    const char* name;
    ZentabTest::SPngPicture picture;
    std::vector<uint32_t> argb; ///< the pixels expected, left to right, top to bottom
    bool hasAlpha;
};

class PngExpands : public testing::TestWithParam<SExpandCase> {};

// Grey, palette and 16-bit images arrive as the 8-bit colour they stand for; read in
// EPixelFormat::BytesBGRA, with alpha B, G, R, A, without 0, R, G, B.
TEST_P(PngExpands, ToTheColourItStandsFor) {
    const SExpandCase& c = GetParam();
    const SRead read = ReadPng(ZentabTest::MakePng(c.picture));
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.hasAlpha, c.hasAlpha);
    Bytes expected;
    for (const uint32_t argb : c.argb) {
        const uint8_t a = static_cast<uint8_t>(argb >> 24);
        const uint8_t r = static_cast<uint8_t>(argb >> 16);
        const uint8_t g = static_cast<uint8_t>(argb >> 8);
        const uint8_t b = static_cast<uint8_t>(argb);
        if (c.hasAlpha) {
            expected.insert(expected.end(), {b, g, r, a});
        } else {
            expected.insert(expected.end(), {0, r, g, b});
        }
    }
    EXPECT_EQ(read.pixels, expected);
}

/// What ProbePNG makes of file, with its reason.
struct SProbe {
    bool ok = false;
    Graphics::SPNGInfo info;
    std::string reason;
};

SProbe ProbePng(const Bytes& file) {
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("image.png", file);
    Basic::CCharString reason;
    SProbe probe;
    probe.ok = Graphics::ProbePNG(path.c_str(), probe.info, &reason);
    probe.reason = reason.Str();
    return probe;
}

// The header alone gives the size and the alpha the reader gives, for every colour type.
TEST_P(PngExpands, TheProbeGivesTheSizeAndAlphaOfTheRead) {
    const SExpandCase& c = GetParam();
    const Bytes file = ZentabTest::MakePng(c.picture);
    const SProbe probe = ProbePng(file);
    ASSERT_TRUE(probe.ok) << probe.reason;
    EXPECT_EQ(probe.info.width, static_cast<uint32_t>(c.picture.width));
    EXPECT_EQ(probe.info.height, static_cast<uint32_t>(c.picture.height));
    EXPECT_EQ(probe.info.hasAlpha, c.hasAlpha);
    EXPECT_FALSE(probe.info.interlaced);
}

ZentabTest::SPngPicture Png(int w, int h, int colourType, int depth, Bytes rows, Bytes palette = {},
                            Bytes paletteAlpha = {}) {
    ZentabTest::SPngPicture picture;
    picture.width = w;
    picture.height = h;
    picture.colourType = colourType;
    picture.bitDepth = depth;
    picture.rows = std::move(rows);
    picture.palette = std::move(palette);
    picture.paletteAlpha = std::move(paletteAlpha);
    return picture;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngExpands,
    testing::Values(
        SExpandCase{"grey8",
                    Png(2, 2, PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x80, 0xFF, 0x12}),
                    {0x000000, 0x808080, 0xFFFFFF, 0x121212},
                    false},
        SExpandCase{"grey1",
                    Png(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10100000}),
                    {0xFFFFFF, 0x000000, 0xFFFFFF},
                    false},
        SExpandCase{"greyAlpha8",
                    Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80, 0xC0, 0xFF}),
                    {0x80404040, 0xFFC0C0C0},
                    true},
        SExpandCase{"grey16",
                    Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0xFE, 0x01, 0x00, 0xFF}),
                    {0xFEFEFE, 0x000000},
                    false},
        SExpandCase{"palette8",
                    Png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0, 1}, {10, 20, 30, 40, 50, 60}),
                    {0x28323C, 0x0A141E, 0x28323C},
                    false},
        SExpandCase{"palette2WithTransparency",
                    Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00011000},
                        {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0x00, 0x80}),
                    {0x000A141E, 0x8028323C, 0xFF46505A, 0x000A141E},
                    true},
        SExpandCase{"rgba16",
                    Png(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                        {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0x80, 0x01, 0xFF, 0xFF, 0x00, 0x00,
                         0x7F, 0xFF, 0x00, 0x01}),
                    {0x8012AB00, 0x00FF007F},
                    true},
        SExpandCase{"rgb16",
                    Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}),
                    {0x12AB00},
                    false}),
    [](const testing::TestParamInfo<SExpandCase>& param) { return param.param.name; });

/// A noisy RGBA picture, so that its compressed data is long enough to damage in the middle.
Bytes NoisyPng() {
    return ZentabTest::MakePng(32, 32, [](int x, int y) {
        return static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u) ^ (x * y * 97u));
    });
}

void PutBigEndian(Bytes& png, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        png[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

Bytes WithSize(uint32_t width, uint32_t height) {
    Bytes png = NoisyPng();
    const size_t ihdr = ZentabTest::FindPngChunk(png, "IHDR");
    PutBigEndian(png, ihdr, width);
    PutBigEndian(png, ihdr + 4, height);
    ZentabTest::FixPngCrc(png, ihdr);
    return png;
}

struct SDamageCase {
    const char* name;
    Bytes file;
    const char* reason; ///< a part of the reason
    /// The chunks before the pixels show it, so ProbePNG refuses it with the same reason.
    bool inHeader = true;
};

class PngDamaged : public testing::TestWithParam<SDamageCase> {};

// Refused with a reason, leaving the canvas empty, and before anything of the size the
// header claims is allocated.
TEST_P(PngDamaged, IsRefusedWithAReason) {
    const SDamageCase& c = GetParam();
    CCanvas canvas;
    ASSERT_TRUE(canvas.Create(4, 4, 32));
    const SRead read = ReadPng(c.file, Graphics::EPixelFormat::BytesBGRA, canvas);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
    EXPECT_EQ(canvas.GetSize(), 0);
    EXPECT_EQ(canvas.GetWidth(), 0);
    EXPECT_LT(read.peakHeap, ZentabTest::kHeapSlack);
}

Bytes Truncated() {
    Bytes png = NoisyPng();
    png.resize(ZentabTest::FindPngChunk(png, "IDAT") + 100);
    return png;
}

/// The data of chunk intact, its CRC wrong.
Bytes BadCrc(const char* chunk) {
    Bytes png = NoisyPng();
    const size_t data = ZentabTest::FindPngChunk(png, chunk);
    const size_t length = static_cast<size_t>(png[data - 8]) << 24 | png[data - 7] << 16 |
                          png[data - 6] << 8 | png[data - 5];
    png[data + length] ^= 0x40;
    return png;
}

Bytes BrokenDeflate() {
    Bytes png = NoisyPng();
    const size_t idat = ZentabTest::FindPngChunk(png, "IDAT");
    for (size_t i = 2; i < 40; ++i) {
        png[idat + i] = 0xFF;
    }
    ZentabTest::FixPngCrc(png, idat);
    return png;
}

Bytes WithoutEnd() {
    Bytes png = NoisyPng();
    png.resize(ZentabTest::FindPngChunk(png, "IEND") - 8);
    return png;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngDamaged,
    testing::Values(
        SDamageCase{"notAPng", ZentabTest::MakeTga(2, 2, 0xFF102030u), "not a PNG file"},
        SDamageCase{"empty", {}, "not a PNG file"},
        SDamageCase{"truncatedInsideIdat", Truncated(), "the file ends inside its PNG data", false},
        SDamageCase{"endChunkMissing", WithoutEnd(), "the file ends inside its PNG data", false},
        SDamageCase{"badHeaderCrc", BadCrc("IHDR"), "IHDR: CRC error"},
        SDamageCase{"badDataCrc", BadCrc("IDAT"), "IDAT: CRC error", false},
        SDamageCase{"brokenDeflate", BrokenDeflate(), "damaged PNG data (IDAT: ", false},
        SDamageCase{"widerThanATga", WithSize(65536, 1), "at most 65535 x 65535"},
        SDamageCase{"higherThanATga", WithSize(1, 65536), "at most 65535 x 65535"},
        SDamageCase{"absurdHeight", WithSize(1, 2000000000), "at most 65535 x 65535"},
        // libpng would allocate its row buffers for the width claimed.
        SDamageCase{"absurdWidth", WithSize(2000000000, 1), "at most 65535 x 65535"},
        SDamageCase{"absurdSize", WithSize(60000, 60000),
                    "the file is too short for a 60000 x 60000 image"}),
    [](const testing::TestParamInfo<SDamageCase>& param) { return param.param.name; });

// What the chunks before the pixels show the probe refuses as the reader does; damage in the
// pixel data it cannot see.
TEST_P(PngDamaged, TheProbeRefusesWhatTheHeaderShows) {
    const SDamageCase& c = GetParam();
    const SProbe probe = ProbePng(c.file);
    if (c.inHeader) {
        EXPECT_FALSE(probe.ok) << "passed: " << probe.info.width << " x " << probe.info.height;
        EXPECT_EQ(probe.reason, ReadPng(c.file).reason);
        EXPECT_NE(probe.reason.find(c.reason), std::string::npos) << probe.reason;
    } else {
        EXPECT_TRUE(probe.ok) << probe.reason;
        EXPECT_EQ(probe.info.width, 32u);
        EXPECT_EQ(probe.info.height, 32u);
    }
}

// Both sides are held to the limit, alone and together, at its edge and far beyond.
TEST(PngReader, EverySideAboveTheLimitIsRefusedByReaderAndProbe) {
    const struct {
        uint32_t width;
        uint32_t height;
    } sizes[] = {{65536, 1},      {1, 65536},      {65536, 65536},   {1, Graphics::kMaxPngSide + 1},
                 {2000000000, 1}, {1, 2000000000}, {1, 0x7FFFFFFFu}, {0x7FFFFFFFu, 1}};
    for (const auto& size : sizes) {
        const Bytes file = WithSize(size.width, size.height);
        const std::string limit = "the image is " + std::to_string(size.width) + " x " +
                                  std::to_string(size.height) +
                                  " pixels; at most 65535 x 65535 are supported";
        const SRead read = ReadPng(file);
        EXPECT_FALSE(read.ok) << size.width << " x " << size.height;
        EXPECT_EQ(read.reason, limit);
        EXPECT_LT(read.peakHeap, ZentabTest::kHeapSlack) << size.width << " x " << size.height;
        const SProbe probe = ProbePng(file);
        EXPECT_FALSE(probe.ok) << size.width << " x " << size.height;
        EXPECT_EQ(probe.reason, limit);
    }
    // The limit itself passes the probe on both sides (the short file stops the reader).
    for (const auto& [width, height] : {std::pair{65535u, 1u}, std::pair{1u, 65535u}}) {
        const SProbe probe = ProbePng(WithSize(width, height));
        EXPECT_TRUE(probe.ok) << width << " x " << height << ": " << probe.reason;
        EXPECT_EQ(probe.info.width, width);
        EXPECT_EQ(probe.info.height, height);
    }
}

// A header that claims a picture of a gigabyte in a file that holds it is read without
// inflating a byte: the probe's answer costs no memory of the picture's size.
TEST(PngReader, TheProbeOfAHugePictureNeedsNoMemoryOfItsSize) {
    const std::vector<uint8_t> file = ZentabTest::MakeBlankPng(16384, 16384, PNG_COLOR_TYPE_GRAY);
    ASSERT_FALSE(file.empty());
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("big.png", file);
    Graphics::SPNGInfo info;
    Basic::CCharString reason;
    bool ok = false;
    int64_t peak = 0;
    {
        ZentabTest::CHeapMeter meter;
        ok = Graphics::ProbePNG(path.c_str(), info, &reason);
        peak = meter.Peak();
    }
    ASSERT_TRUE(ok) << reason.Str();
    EXPECT_EQ(info.width, 16384u);
    EXPECT_EQ(info.height, 16384u);
    EXPECT_FALSE(info.hasAlpha);
    EXPECT_LT(peak, ZentabTest::kHeapSlack);
}

struct SBudgetCase {
    const char* name;
    std::string file; ///< below the case's directory
    EditorBrin::EImageKind imageKind;
    EditorBrin::ELibraryKind libraryKind;
    bool use32Bit;
    bool analyse;
    std::optional<int64_t> bytes; ///< what the read stage counts against its budget
};

class PngReadBudget : public testing::TestWithParam<SBudgetCase> {};

// The read stage counts a PNG by the pixels its header claims, not by its small file; one
// it drops as too big without decoding counts nothing, one a crop may save counts in full.
TEST_P(PngReadBudget, CountsTheDecodedSizeBeforeDecoding) {
    const SBudgetCase& c = GetParam();
    ZentabTest::CTempDir dir;
    // Only the case's file is made: the huge one takes a moment.
    const std::string& f = c.file;
    Bytes bytes;
    if (f == "rgb.png" || f == "rgba.png" || f == "small.png" || f == "tall.png") {
        const int width = f == "small.png" ? 100 : f == "tall.png" ? 10 : 300;
        const int height = f == "small.png" ? 50 : f == "tall.png" ? 257 : 200;
        bytes = ZentabTest::MakeBlankPng(
            width, height, f == "rgba.png" ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    } else if (f == "tRNS.png") {
        bytes = ZentabTest::MakeBlankPng(300, 200, PNG_COLOR_TYPE_GRAY, true);
    } else if (f == "huge.png") {
        bytes = ZentabTest::MakeBlankPng(16384, 16384, PNG_COLOR_TYPE_GRAY);
    } else if (f == "damaged.png") {
        bytes = WithSize(1, 65536);
    } else if (f == "rgb.tga") {
        const std::vector<unsigned char> tga = ZentabTest::MakeTga(300, 200, 0xFF102030u, 24);
        bytes.assign(tga.begin(), tga.end());
    } else if (f == "fifo.png") {
        ASSERT_EQ(mkfifo(dir.File(f).c_str(), 0600), 0);
    }
    if (!bytes.empty()) {
        dir.Write(f, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    EditorBrin::SBuildSettings settings;
    settings.sourceKind = c.imageKind;
    settings.libraryKind = c.libraryKind;
    settings.is32Bit = c.use32Bit;
    settings.interfaceAnalyse = c.analyse;
    EXPECT_EQ(EditorBrin::CTextureBuilder::DecodedBytes(dir.File(c.file).c_str(), settings),
              c.bytes);
}

constexpr auto kInterface = EditorBrin::ELibraryKind::Interface;
constexpr auto kLarge = EditorBrin::ELibraryKind::LargeImage;
constexpr EditorBrin::EImageKind kPng = EditorBrin::EImageKind::Png;

INSTANTIATE_TEST_SUITE_P(
    Sources, PngReadBudget,
    testing::Values(
        // Too big for a texture whatever the pixels: dropped unread.
        SBudgetCase{"tooBigUncropped", "rgb.png", kPng, kInterface, false, false, 0},
        SBudgetCase{"tallUncropped", "tall.png", kPng, kInterface, false, false, 0},
        SBudgetCase{"tooBigWithAlphaUncropped", "rgba.png", kPng, kInterface, true, false, 0},
        SBudgetCase{"tooBigOpaqueIn32Bit", "rgb.png", kPng, kInterface, true, true, 0},
        // The crop may make these fit, so they are decoded.
        SBudgetCase{"croppedWithoutAlphaIn16Bit", "rgb.png", kPng, kInterface, false, true,
                    300 * 200 * 2},
        SBudgetCase{"croppedWithAlpha", "rgba.png", kPng, kInterface, true, true, 300 * 200 * 4},
        SBudgetCase{"croppedWithTransparency", "tRNS.png", kPng, kInterface, true, true,
                    300 * 200 * 4},
        SBudgetCase{"fitsATexture", "small.png", kPng, kInterface, false, false, 100 * 50 * 2},
        // Large images accept any size: their pixels count in full.
        SBudgetCase{"largeImage16Bit", "rgb.png", kPng, kLarge, false, false, 300 * 200 * 2},
        SBudgetCase{"largeImage32Bit", "rgb.png", kPng, kLarge, true, false, 300 * 200 * 4},
        SBudgetCase{"hugeLargeImage", "huge.png", kPng, kLarge, true, false,
                    int64_t{16384} * 16384 * 4},
        SBudgetCase{"hugeInterfaceImage", "huge.png", kPng, kInterface, true, false, 0},
        // A TGA is always decoded, so it counts even when it is too big.
        SBudgetCase{"tga", "rgb.tga", EditorBrin::EImageKind::Tga, kInterface, false, false,
                    300 * 200 * 2},
        // The reader refuses these before it allocates; their files count, if anything.
        SBudgetCase{"refusedHeader", "damaged.png", kPng, kLarge, false, false, std::nullopt},
        SBudgetCase{"fifo", "fifo.png", kPng, kLarge, false, false, std::nullopt},
        SBudgetCase{"missing", "none.png", kPng, kLarge, false, false, std::nullopt}),
    [](const testing::TestParamInfo<SBudgetCase>& param) { return param.param.name; });

TEST(PngReader, FileThatCannotBeOpenedLeavesTheCanvasUntouched) {
    CCanvas canvas;
    ASSERT_TRUE(canvas.Create(3, 2, 16));
    Basic::CCharString reason;
    EXPECT_FALSE(Graphics::LoadPNG("/no/such/dir/image.png", canvas,
                                   Graphics::EPixelFormat::A4R4G4B4, &reason));
    EXPECT_EQ(canvas.GetWidth(), 3);
    EXPECT_NE(reason.Str().find("cannot open the file"), std::string::npos) << reason.Str();
}

} // namespace
