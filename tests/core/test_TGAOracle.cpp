// The TGA reader against an independent decoder (stb_image) on generated files of every
// supported depth, both origins, raw and run-length encoded, odd sizes: the oracle's pixels,
// put through the conversion table and the bottom-up row rule, must equal the canvas.
#include "graphics/CCanvas.h"
#include "graphics/TGAReader.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

using namespace Graphics;
using ZentabTest::Bytes;

/// Source pixels with runs, so that encoding uses both packet kinds and packets cross rows.
Bytes MakePixels(int count, int bytesPerPixel, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes pixels;
    while (static_cast<int>(pixels.size()) < count * bytesPerPixel) {
        Bytes pixel(static_cast<size_t>(bytesPerPixel));
        for (uint8_t& b : pixel) {
            b = static_cast<uint8_t>(random());
        }
        const int repeat = random() % 3 == 0 ? 1 + static_cast<int>(random() % 140) : 1;
        for (int i = 0; i < repeat; ++i) {
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    }
    pixels.resize(static_cast<size_t>(count * bytesPerPixel));
    return pixels;
}

/// stb widens 5-bit channels as c * 255 / 31; this maps its bytes back to the 5 bits.
std::array<int, 256> FiveBitInverse() {
    std::array<int, 256> inverse{};
    inverse.fill(-1);
    for (int c = 0; c < 32; ++c) {
        inverse[static_cast<size_t>(c * 255 / 31)] = c;
    }
    return inverse;
}

/// The canvas bytes the conversion table gives for one oracle pixel (R, G, B, A as stb
/// returns them; alpha is 255 for sources without one).
Bytes Expected(int depth, Graphics::EPixelFormat format, const uint8_t* rgba) {
    static const std::array<int, 256> inverse = FiveBitInverse();
    auto word = [](uint32_t w) { return Bytes{uint8_t(w), uint8_t(w >> 8)}; };
    if (depth == 16) {
        const auto r5 = static_cast<uint32_t>(inverse[rgba[0]]);
        const auto g5 = static_cast<uint32_t>(inverse[rgba[1]]);
        const auto b5 = static_cast<uint32_t>(inverse[rgba[2]]);
        switch (format) {
        case EPixelFormat::R5G6B5:
            return word(r5 << 11 | g5 << 6 | b5);
        case EPixelFormat::A4R4G4B4:
            return word((r5 >> 1) << 8 | (g5 >> 1) << 4 | b5 >> 1);
        default:
            return {0, uint8_t(r5 << 3), uint8_t(g5 << 3), uint8_t(b5 << 3)};
        }
    }
    const uint32_t r = rgba[0], g = rgba[1], b = rgba[2];
    const uint32_t a = depth == 32 ? rgba[3] : 0;
    switch (format) {
    case EPixelFormat::R5G6B5:
        return word((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    case EPixelFormat::A4R4G4B4:
        return word((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    case EPixelFormat::BytesBGRA:
        if (depth == 32) {
            return {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)};
        }
        [[fallthrough]];
    default:
        return {0, uint8_t(r), uint8_t(g), uint8_t(b)};
    }
}

TEST(TgaOracle, EveryDepthOriginAndEncodingMatchesStbImage) {
    ZentabTest::CTempDir dir;
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {7, 2}, {131, 3}};
    uint32_t seed = 1;
    for (int depth : {16, 24, 32}) {
        for (uint8_t descriptor : {uint8_t{0x00}, uint8_t{0x20}}) {
            for (int type : {2, 10}) {
                for (auto [width, height] : sizes) {
                    SCOPED_TRACE(testing::Message()
                                 << depth << " bits, descriptor " << int(descriptor) << ", type "
                                 << type << ", " << width << "x" << height);
                    const int bytesPerPixel = depth / 8;
                    const Bytes pixels = MakePixels(width * height, bytesPerPixel, seed++);
                    ZentabTest::STgaFields fields;
                    fields.width = width;
                    fields.height = height;
                    fields.depth = depth;
                    fields.type = type;
                    fields.descriptor = descriptor;
                    fields.idLength = width % 4;
                    const Bytes file = ZentabTest::MakeTga(
                        fields, type == 10 ? ZentabTest::EncodeRle(pixels, bytesPerPixel) : pixels);
                    const std::string path = dir.Write("oracle.tga", file);

                    int w = 0, h = 0, n = 0;
                    stbi_uc* oracle = stbi_load(path.c_str(), &w, &h, &n, 4);
                    ASSERT_NE(oracle, nullptr) << stbi_failure_reason();
                    ASSERT_EQ(w, width);
                    ASSERT_EQ(h, height);
                    for (Graphics::EPixelFormat format :
                         {EPixelFormat::R5G6B5, EPixelFormat::A4R4G4B4, EPixelFormat::Bytes0RGB,
                          EPixelFormat::BytesBGRA}) {
                        CCanvas canvas;
                        Basic::CCharString reason;
                        ASSERT_TRUE(LoadTGA(path.c_str(), canvas, format, &reason))
                            << reason.GetText();
                        const int texel = canvas.GetBitsPerPixel() / 8;
                        for (int y = 0; y < height; ++y) {
                            // stb gives the picture upright by the descriptor; the canvas is
                            // bottom-up from the file's first row, so a top-left file is flipped.
                            const int oracleRow = descriptor & 0x20 ? height - 1 - y : y;
                            for (int x = 0; x < width; ++x) {
                                const Bytes expected =
                                    Expected(depth, format, oracle + 4 * (oracleRow * width + x));
                                const uint8_t* got =
                                    canvas.GetPixels() + y * canvas.GetPitch() + x * texel;
                                ASSERT_EQ(Bytes(got, got + texel), expected)
                                    << "format " << FormatCode(format) << " at " << x << "," << y;
                            }
                        }
                    }
                    stbi_image_free(oracle);
                }
            }
        }
    }
}

} // namespace
