#include "graphics/PixelFormat.h"
#include "graphics/Quantize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Graphics::EPixelFormat;
using Graphics::EQuantize;
using Graphics::SRgba;

struct SImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<SRgba> texels;
};

/// A smooth horizontal ramp in each channel, alpha falling from top to bottom, a few random
/// texels mixed in: every level boundary is crossed somewhere.
SImage TestImage(int32_t width, int32_t height, uint32_t seed) {
    SImage image{width, height, {}};
    std::mt19937 random(seed);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            SRgba c;
            c.r = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            c.g = static_cast<uint8_t>(255 - c.r);
            c.b = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            c.a = static_cast<uint8_t>(255 - y * 255 / std::max(1, height - 1));
            if (random() % 5 == 0) {
                c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                     static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
            }
            image.texels.push_back(c);
        }
    }
    return image;
}

std::vector<uint8_t> QuantizeImage(const SImage& image, EPixelFormat format, EQuantize rule,
                                   bool alpha) {
    std::vector<uint8_t> out(image.texels.size() * 2, 0xAA);
    Graphics::QuantizeTexels(image.texels.data(), image.width, image.height, format, rule, alpha,
                             out.data());
    return out;
}

uint32_t WordAt(const std::vector<uint8_t>& words, size_t i) {
    return words[2 * i] | uint32_t{words[2 * i + 1]} << 8;
}

// Channel geometry of the two 16-bit formats, written out here from their layouts.
struct SChannel {
    int32_t max;
    int32_t shift;
};
std::vector<SChannel> ColourChannels(EPixelFormat format) {
    if (format == EPixelFormat::R5G6B5) {
        return {{31, 11}, {63, 5}, {31, 0}};
    }
    return {{15, 8}, {15, 4}, {15, 0}};
}
uint8_t ChannelOf(const SRgba& c, size_t i) {
    return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a;
}

/// The level the rule gives one channel value at (x, y), for the rules without memory.
int32_t ExpectedLevel(EQuantize rule, int32_t v, int32_t max, int32_t x, int32_t y) {
    switch (rule) {
    case EQuantize::Truncate: {
        const int bits = max == 15 ? 4 : max == 31 ? 5 : 6;
        return v >> (8 - bits);
    }
    case EQuantize::Round:
        return static_cast<int32_t>(std::lround(v * max / 255.0));
    case EQuantize::Ordered: {
        // The level below v, and one more when v's distance above it plus the threshold
        // (t + 0.5) / 64 reaches a whole level; compared in whole numbers.
        const int32_t below = v * max / 255;
        const int32_t distance = v * max - below * 255; // in 1/255 of a level
        const int32_t t = Graphics::BayerThreshold(x, y);
        const bool up = distance * 128 + (2 * t + 1) * 255 >= 255 * 128;
        return std::min(max, below + (up ? 1 : 0));
    }
    case EQuantize::Diffusion:
        break;
    }
    ADD_FAILURE() << "no memoryless level for diffusion";
    return 0;
}

/// Serpentine error diffusion written out over a whole grid of carried error, in 1/256 of
/// an 8-bit step: 7/16 ahead, 3/16 behind below, 5/16 below, the rest ahead below.
std::vector<std::vector<int32_t>> ExpectedDiffusionLevels(const SImage& image, size_t channel,
                                                          int32_t max) {
    const int32_t w = image.width;
    const int32_t h = image.height;
    std::vector<std::vector<int64_t>> carried(static_cast<size_t>(h + 1),
                                              std::vector<int64_t>(static_cast<size_t>(w + 2), 0));
    std::vector<std::vector<int32_t>> levels(static_cast<size_t>(h),
                                             std::vector<int32_t>(static_cast<size_t>(w), 0));
    for (int32_t y = 0; y < h; ++y) {
        const bool forward = y % 2 == 0;
        for (int32_t n = 0; n < w; ++n) {
            const int32_t x = forward ? n : w - 1 - n;
            const int32_t dir = forward ? 1 : -1;
            const int64_t value =
                ChannelOf(image.texels[static_cast<size_t>(y * w + x)], channel) * 256 +
                carried[static_cast<size_t>(y)][static_cast<size_t>(x + 1)];
            const int64_t wanted = std::min<int64_t>(std::max<int64_t>(value, 0), 255 * 256);
            // Nearest level: the one whose value (q * 255 / max, rounded) lies closest,
            // by the midpoint of the exact levels.
            int64_t q = (wanted * max + 255 * 128) / (255 * 256);
            q = std::min<int64_t>(std::max<int64_t>(q, 0), max);
            levels[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<int32_t>(q);
            const auto error = static_cast<int32_t>(
                wanted - Graphics::LevelValue(static_cast<int32_t>(q), max) * 256);
            const int32_t a = error * 7 / 16;
            const int32_t b = error * 3 / 16;
            const int32_t c = error * 5 / 16;
            carried[static_cast<size_t>(y)][static_cast<size_t>(x + 1 + dir)] += a;
            carried[static_cast<size_t>(y + 1)][static_cast<size_t>(x + 1 - dir)] += b;
            carried[static_cast<size_t>(y + 1)][static_cast<size_t>(x + 1)] += c;
            carried[static_cast<size_t>(y + 1)][static_cast<size_t>(x + 1 + dir)] +=
                error - a - b - c;
        }
    }
    return levels;
}

struct SRuleCase {
    EQuantize rule;
    EPixelFormat format;
    bool alpha;
};

std::string CaseName(const testing::TestParamInfo<SRuleCase>& info) {
    return std::string(Graphics::QuantizeName(info.param.rule)) +
           (info.param.format == EPixelFormat::R5G6B5 ? "_R5G6B5" : "_A4R4G4B4") +
           (info.param.alpha ? "_alpha" : "");
}

class QuantizeRule : public testing::TestWithParam<SRuleCase> {};

// Every word of every rule and 16-bit format is the one the rule gives, channel by channel.
TEST_P(QuantizeRule, EveryTexelFollowsTheRule) {
    const SRuleCase& param = GetParam();
    const SImage image = TestImage(37, 11, 7);
    const std::vector<uint8_t> words = QuantizeImage(image, param.format, param.rule, param.alpha);
    std::vector<SChannel> channels = ColourChannels(param.format);
    const bool withAlpha = param.format == EPixelFormat::A4R4G4B4;
    std::vector<std::vector<std::vector<int32_t>>> diffused;
    if (param.rule == EQuantize::Diffusion) {
        for (size_t i = 0; i < channels.size(); ++i) {
            diffused.push_back(ExpectedDiffusionLevels(image, i, channels[i].max));
        }
        if (withAlpha && param.alpha) {
            diffused.push_back(ExpectedDiffusionLevels(image, 3, 15));
        }
    }
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t at = static_cast<size_t>(y * image.width + x);
            const SRgba& c = image.texels[at];
            uint32_t expected = 0;
            for (size_t i = 0; i < channels.size(); ++i) {
                const int32_t q =
                    param.rule == EQuantize::Diffusion
                        ? diffused[i][static_cast<size_t>(y)][static_cast<size_t>(x)]
                        : ExpectedLevel(param.rule, ChannelOf(c, i), channels[i].max, x, y);
                expected |= static_cast<uint32_t>(q) << channels[i].shift;
            }
            if (withAlpha) {
                int32_t a = c.a >> 4;
                if (param.alpha) {
                    a = param.rule == EQuantize::Diffusion
                            ? diffused[3][static_cast<size_t>(y)][static_cast<size_t>(x)]
                            : ExpectedLevel(param.rule, c.a, 15, x, y);
                    // Visible exactly where the cut alpha is.
                    a = c.a < 16 ? 0 : std::max(a, 1);
                }
                expected |= static_cast<uint32_t>(a) << 12;
            }
            ASSERT_EQ(WordAt(words, at), expected)
                << "texel (" << x << ", " << y << ") of r " << int{c.r} << " g " << int{c.g}
                << " b " << int{c.b} << " a " << int{c.a};
        }
    }
}

// The alpha nibble is 0 exactly where the cut gives 0: no rule changes what is visible.
TEST_P(QuantizeRule, VisibleTexelsAreThoseOfTheCut) {
    const SRuleCase& param = GetParam();
    if (param.format != EPixelFormat::A4R4G4B4) {
        GTEST_SKIP() << "R5G6B5 has no alpha";
    }
    const SImage image = TestImage(64, 64, 11);
    const std::vector<uint8_t> words = QuantizeImage(image, param.format, param.rule, param.alpha);
    for (size_t i = 0; i < image.texels.size(); ++i) {
        ASSERT_EQ((WordAt(words, i) >> 12) != 0, image.texels[i].a >= 16) << "texel " << i;
    }
}

// The same input gives the same bytes, and the output does not depend on what the buffer held.
TEST_P(QuantizeRule, Reproducible) {
    const SRuleCase& param = GetParam();
    const SImage image = TestImage(50, 20, 3);
    const std::vector<uint8_t> first = QuantizeImage(image, param.format, param.rule, param.alpha);
    std::vector<uint8_t> second(first.size(), 0x55);
    Graphics::QuantizeTexels(image.texels.data(), image.width, image.height, param.format,
                             param.rule, param.alpha, second.data());
    EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(AllRules, QuantizeRule,
                         testing::ValuesIn(std::vector<SRuleCase>{
                             {EQuantize::Truncate, EPixelFormat::A4R4G4B4, false},
                             {EQuantize::Truncate, EPixelFormat::A4R4G4B4, true},
                             {EQuantize::Truncate, EPixelFormat::R5G6B5, false},
                             {EQuantize::Round, EPixelFormat::A4R4G4B4, false},
                             {EQuantize::Round, EPixelFormat::A4R4G4B4, true},
                             {EQuantize::Round, EPixelFormat::R5G6B5, false},
                             {EQuantize::Ordered, EPixelFormat::A4R4G4B4, false},
                             {EQuantize::Ordered, EPixelFormat::A4R4G4B4, true},
                             {EQuantize::Ordered, EPixelFormat::R5G6B5, false},
                             {EQuantize::Diffusion, EPixelFormat::A4R4G4B4, false},
                             {EQuantize::Diffusion, EPixelFormat::A4R4G4B4, true},
                             {EQuantize::Diffusion, EPixelFormat::R5G6B5, false},
                         }),
                         CaseName);

// Truncate is the readers' conversion: the bytes of Encode, alpha cut too.
TEST(Quantize, TruncateIsTheEncoding) {
    const SImage image = TestImage(31, 9, 5);
    for (const EPixelFormat format : {EPixelFormat::A4R4G4B4, EPixelFormat::R5G6B5}) {
        for (const bool alpha : {false, true}) {
            const std::vector<uint8_t> words =
                QuantizeImage(image, format, EQuantize::Truncate, alpha);
            for (size_t i = 0; i < image.texels.size(); ++i) {
                uint8_t encoded[4] = {};
                Graphics::Encode(format, image.texels[i], encoded);
                ASSERT_EQ(words[2 * i], encoded[0]) << "texel " << i;
                ASSERT_EQ(words[2 * i + 1], encoded[1]) << "texel " << i;
            }
        }
    }
}

// Worked values: 0x6F = 111 lies nearer level 7 (119) than level 6 (102), where the cut
// takes 6; 0x88 = 136 is level 8 itself.
TEST(Quantize, RoundTakesTheNearestLevel) {
    const SImage image{2, 1, {{0x6F, 0x88, 0xF8, 0xFF}, {0x08, 0x09, 0x00, 0x10}}};
    const std::vector<uint8_t> cut =
        QuantizeImage(image, EPixelFormat::A4R4G4B4, EQuantize::Truncate, false);
    const std::vector<uint8_t> round =
        QuantizeImage(image, EPixelFormat::A4R4G4B4, EQuantize::Round, false);
    EXPECT_EQ(WordAt(cut, 0), 0xF68Fu);
    EXPECT_EQ(WordAt(round, 0), 0xF78Fu);
    EXPECT_EQ(WordAt(cut, 1), 0x1000u);
    EXPECT_EQ(WordAt(round, 1), 0x1010u); // 9 is nearer 17 than 0, 8 nearer 0
}

// Ordered dithering decides every texel by itself: one changed texel changes one word.
TEST(Quantize, OrderedChangesOnlyTheEditedTexel) {
    SImage image = TestImage(24, 24, 9);
    const std::vector<uint8_t> before =
        QuantizeImage(image, EPixelFormat::R5G6B5, EQuantize::Ordered, false);
    image.texels[10 * 24 + 13].r ^= 0x5A;
    const std::vector<uint8_t> after =
        QuantizeImage(image, EPixelFormat::R5G6B5, EQuantize::Ordered, false);
    for (size_t i = 0; i < image.texels.size(); ++i) {
        if (i != 10 * 24 + 13) {
            ASSERT_EQ(WordAt(before, i), WordAt(after, i)) << "texel " << i;
        }
    }
    EXPECT_NE(WordAt(before, 10 * 24 + 13), WordAt(after, 10 * 24 + 13));
}

// An even grey between two levels comes out, on average, at its own value under the
// dithering rules, where the cut is biased a whole step down.
TEST(Quantize, DitheringKeepsTheMeanOfAFlatArea) {
    const uint8_t grey = 0x78; // 120, between levels 7 (119) and 8 (136) of 4 bits; 0.94 of 7
    const SImage image{32, 32, std::vector<SRgba>(32 * 32, SRgba{grey, 100, 200, 255})};
    for (const EQuantize rule : {EQuantize::Ordered, EQuantize::Diffusion}) {
        const std::vector<uint8_t> words =
            QuantizeImage(image, EPixelFormat::A4R4G4B4, rule, false);
        double sum = 0;
        for (size_t i = 0; i < image.texels.size(); ++i) {
            sum += (WordAt(words, i) >> 8 & 0xF) * 17.0;
        }
        EXPECT_NEAR(sum / static_cast<double>(image.texels.size()), grey, 1.0)
            << Graphics::QuantizeName(rule);
    }
}

TEST(Quantize, NamesReadBack) {
    for (const EQuantize rule :
         {EQuantize::Truncate, EQuantize::Round, EQuantize::Ordered, EQuantize::Diffusion}) {
        EXPECT_EQ(Graphics::ParseQuantize(Graphics::QuantizeName(rule)), rule);
    }
    EXPECT_FALSE(Graphics::ParseQuantize("Round"));
    EXPECT_FALSE(Graphics::ParseQuantize("dither"));
    EXPECT_FALSE(Graphics::ParseQuantize(""));
}

} // namespace
