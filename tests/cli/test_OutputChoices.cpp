#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"
#include "graphics/Quantize.h"
#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Graphics::EPixelFormat;
using Graphics::EQuantize;
using Graphics::SRgba;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

constexpr int kWidth = 40;
constexpr int kHeight = 14;
constexpr int kBorder = 3; ///< transparent columns on the left and rows on top

/// A soft gradient with a transparent border on the left and on top, then a row of alpha 8
/// (invisible when cut to 4 bits, whatever the colour) and a soft alpha ramp below it.
uint32_t SourcePixel(int x, int y) {
    if (x < kBorder || y < kBorder) {
        return 0x00FFFFFFu;
    }
    const uint32_t r = static_cast<uint32_t>(x * 255 / (kWidth - 1));
    const uint32_t g = static_cast<uint32_t>(y * 255 / (kHeight - 1));
    const uint32_t b = static_cast<uint32_t>((x * 37 + y * 11) % 256);
    const uint32_t a = y == kBorder ? 8u : static_cast<uint32_t>(40 + (x * 5) % 216);
    return a << 24 | r << 16 | g << 8 | b;
}

SRgba Wide(uint32_t argb) {
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
}

SCliRun Zentab(const CTempDir& work, std::vector<std::string> args) {
    args.insert(args.begin(), "build");
    return RunCliBinary(args, work.File(""));
}

struct SPlaced {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> words; ///< the texels of the image, rows top to bottom
};

/// The texels of the first image of the object with handle in the library at path.
SPlaced PlacedImage(const std::string& path, int32_t handle) {
    EditorBrin::CGfxBuilder library;
    library.Load(path.c_str(), "");
    SPlaced placed;
    GfxBrin::AGfxObject* object = library.FindObject(handle);
    if (object == nullptr || object->GetImageCount() < 1) {
        ADD_FAILURE() << "no image for handle " << handle << " in " << path;
        return placed;
    }
    const GfxBrin::CImage* image = object->GetImageAt(0);
    const Graphics::CCanvas* texture = library.GetTexture(image->GetTextureHandle());
    if (texture == nullptr || texture->GetBitsPerPixel() != 16) {
        ADD_FAILURE() << "no 16-bit texture for handle " << handle;
        return placed;
    }
    placed.width = image->GetWidth();
    placed.height = image->GetHeight();
    for (int32_t y = 0; y < placed.height; ++y) {
        for (int32_t x = 0; x < placed.width; ++x) {
            const uint8_t* texel = texture->GetPixels() +
                                   ((image->GetOffsetY() + y) * 256 + image->GetOffsetX() + x) * 2;
            placed.words.push_back(texel[0] | uint32_t{texel[1]} << 8);
        }
    }
    return placed;
}

struct SChoiceCase {
    const char* name;
    EQuantize rule;
    bool largeImage; ///< R5G6B5 textures, no cropping; else A4R4G4B4, cropped
    bool alpha;
};

std::string ChoiceName(const testing::TestParamInfo<SChoiceCase>& choice) {
    return choice.param.name;
}

class QuantizedBuild : public testing::TestWithParam<SChoiceCase> {};

// The texels of the library are the rule applied to the source's own pixels after
// cropping, and cropping is the one of the cut build.
TEST_P(QuantizedBuild, TexelsFollowTheRuleAfterTheCutBuildsCrop) {
    const SChoiceCase& c = GetParam();
    CTempDir work;
    work.Write("src/1.tga", MakeTga(kWidth, kHeight, SourcePixel));
    const std::string library = c.largeImage ? "out.lgcl" : "out.igcl";
    const std::string cut = c.largeImage ? "cut.lgcl" : "cut.igcl";
    std::vector<std::string> args = {"src", library, "--quantize", Graphics::QuantizeName(c.rule)};
    if (c.alpha) {
        args.push_back("--quantize-alpha");
    }
    if (!c.largeImage) {
        args.push_back("--crop");
    }
    const SCliRun run = Zentab(work, args);
    ASSERT_EQ(run.code, 0) << run.err;
    const SCliRun plain =
        Zentab(work, c.largeImage ? std::vector<std::string>{"src", cut}
                                  : std::vector<std::string>{"src", cut, "--crop"});
    ASSERT_EQ(plain.code, 0) << plain.err;

    const SPlaced placed = PlacedImage(work.File(library), 1);
    const SPlaced cutPlaced = PlacedImage(work.File(cut), 1);
    // The crop keeps one empty column and row before the visible pixels; the row of alpha 8
    // is empty.
    const int left = c.largeImage ? 0 : kBorder - 1;
    const int top = c.largeImage ? 0 : kBorder;
    ASSERT_EQ(placed.width, kWidth - left);
    ASSERT_EQ(placed.height, kHeight - top);
    EXPECT_EQ(cutPlaced.width, placed.width);
    EXPECT_EQ(cutPlaced.height, placed.height);

    std::vector<SRgba> part;
    for (int y = top; y < kHeight; ++y) {
        for (int x = left; x < kWidth; ++x) {
            SRgba texel = Wide(SourcePixel(x, y));
            if (c.largeImage) {
                texel.a = 0;
            }
            part.push_back(texel);
        }
    }
    const EPixelFormat format = c.largeImage ? EPixelFormat::R5G6B5 : EPixelFormat::A4R4G4B4;
    std::vector<uint8_t> expected(part.size() * 2);
    Graphics::QuantizeTexels(part.data(), placed.width, placed.height, format, c.rule, c.alpha,
                             expected.data());
    std::vector<uint8_t> truncated(part.size() * 2);
    Graphics::QuantizeTexels(part.data(), placed.width, placed.height, format, EQuantize::Truncate,
                             false, truncated.data());
    size_t differFromCut = 0;
    for (size_t i = 0; i < placed.words.size(); ++i) {
        const uint32_t want = expected[2 * i] | uint32_t{expected[2 * i + 1]} << 8;
        ASSERT_EQ(placed.words[i], want) << "texel " << i % static_cast<size_t>(placed.width)
                                         << ", " << i / static_cast<size_t>(placed.width);
        // The cut build's texels are the readers' own conversion.
        ASSERT_EQ(cutPlaced.words[i], truncated[2 * i] | uint32_t{truncated[2 * i + 1]} << 8)
            << "cut texel " << i;
        // Visible where the cut build's texel is.
        if (!c.largeImage) {
            ASSERT_EQ((placed.words[i] >> 12) != 0, (cutPlaced.words[i] >> 12) != 0) << i;
        }
        differFromCut += placed.words[i] != cutPlaced.words[i] ? 1 : 0;
    }
    if (c.rule != EQuantize::Truncate) {
        EXPECT_GT(differFromCut, 0u) << "the rule changed no texel";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, QuantizedBuild,
                         testing::ValuesIn(std::vector<SChoiceCase>{
                             {"TruncateInterface", EQuantize::Truncate, false, false},
                             {"RoundInterface", EQuantize::Round, false, false},
                             {"RoundInterfaceAlpha", EQuantize::Round, false, true},
                             {"OrderedInterface", EQuantize::Ordered, false, false},
                             {"OrderedInterfaceAlpha", EQuantize::Ordered, false, true},
                             {"DiffusionInterface", EQuantize::Diffusion, false, false},
                             {"DiffusionInterfaceAlpha", EQuantize::Diffusion, false, true},
                             {"TruncateLarge", EQuantize::Truncate, true, false},
                             {"RoundLarge", EQuantize::Round, true, false},
                             {"OrderedLarge", EQuantize::Ordered, true, false},
                             {"DiffusionLarge", EQuantize::Diffusion, true, false},
                         }),
                         ChoiceName);

/// Several sources of different sizes, so that packing has choices.
void WriteSources(const CTempDir& work) {
    for (int i = 1; i <= 40; ++i) {
        const int w = 10 + (i * 37) % 90;
        const int h = 10 + (i * 53) % 90;
        work.Write("src/" + std::to_string(i) + ".tga", MakeTga(w, h, [i](int x, int y) {
                       return 0xFF000000u |
                              static_cast<uint32_t>((x * 5 + i) << 16 | (y * 3) << 8 | (x + y + i));
                   }));
    }
}

std::vector<unsigned char> Built(const CTempDir& work, const std::string& name,
                                 const std::vector<std::string>& options,
                                 const std::string& config = "") {
    work.Write("zentab_config.txt", config);
    std::vector<std::string> args = {"src", name, "--config", "zentab_config.txt"};
    args.insert(args.end(), options.begin(), options.end());
    const SCliRun run = Zentab(work, args);
    EXPECT_EQ(run.code, 0) << run.err;
    return ReadFileBytes(work.File(name));
}

// The default choices, named or not, on the command line or in the configuration, give the
// bytes of a build without them; a 32-bit build ignores the quantize choice.
TEST(OutputChoices, DefaultsAndThirtyTwoBitsKeepEveryByte) {
    CTempDir work;
    WriteSources(work);
    const std::vector<unsigned char> plain = Built(work, "plain.igcl", {});
    ASSERT_GT(plain.size(), 100u);
    EXPECT_EQ(Built(work, "named.igcl", {"--quantize", "truncate", "--pack", "exact"}), plain);
    EXPECT_EQ(Built(work, "config.igcl", {}, "quantize: truncate\npack: exact\n"), plain);
    EXPECT_EQ(Built(work, "unknown.igcl", {}, "quantize: sharpest\npack: tightest\n"), plain);
    const std::vector<unsigned char> wide = Built(work, "wide.igcl", {"--32bit"});
    EXPECT_EQ(Built(work, "wide-diffused.igcl",
                    {"--32bit", "--quantize", "diffusion", "--quantize-alpha"}),
              wide);
}

// The same choice gives the same bytes twice, and the configuration key the bytes of the
// option; the option overrides the key.
TEST(OutputChoices, ChoicesAreReproducibleAndReadFromTheConfiguration) {
    CTempDir work;
    WriteSources(work);
    const std::vector<unsigned char> plain = Built(work, "plain.igcl", {});
    for (const char* rule : {"round", "ordered", "diffusion"}) {
        SCOPED_TRACE(rule);
        const std::vector<unsigned char> once =
            Built(work, std::string(rule) + "1.igcl", {"--quantize", rule, "--pack", "dense"});
        EXPECT_NE(once, plain);
        EXPECT_EQ(
            Built(work, std::string(rule) + "2.igcl", {"--quantize", rule, "--pack", "dense"}),
            once);
        EXPECT_EQ(Built(work, std::string(rule) + "3.igcl", {},
                        std::string("quantize: ") + rule + "\npack: dense\ninterface: TGA false\n"),
                  once);
        EXPECT_EQ(Built(work, std::string(rule) + "4.igcl",
                        {"--quantize", "truncate", "--pack", "exact"},
                        std::string("quantize: ") + rule + "\npack: dense\n"),
                  plain);
    }
}

// The dense packer gives a library that loads, every image with the pixels the default
// packer's build gives it, in no more textures.
TEST(OutputChoices, DensePackingKeepsEveryImage) {
    CTempDir work;
    WriteSources(work);
    Built(work, "plain.igcl", {});
    Built(work, "dense.igcl", {"--pack", "dense"});
    EditorBrin::CGfxBuilder plain;
    plain.Load(work.File("plain.igcl").c_str(), "");
    EditorBrin::CGfxBuilder dense;
    dense.Load(work.File("dense.igcl").c_str(), "");
    EXPECT_LE(dense.GetTextureCount(), plain.GetTextureCount());
    for (int32_t handle = 1; handle <= 40; ++handle) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        const SPlaced a = PlacedImage(work.File("plain.igcl"), handle);
        const SPlaced b = PlacedImage(work.File("dense.igcl"), handle);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.words, b.words);
    }
}

TEST(OutputChoices, UnknownWordsAreUsageErrors) {
    CTempDir work;
    WriteSources(work);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--quantize", "dither"}, {"--pack", "tight"}}) {
        std::vector<std::string> args = {"src", "x.igcl"};
        args.insert(args.end(), bad.begin(), bad.end());
        const SCliRun run = Zentab(work, args);
        EXPECT_EQ(run.code, 2) << bad[0];
        EXPECT_FALSE(std::filesystem::exists(work.File("x.igcl")));
    }
}

} // namespace

namespace {

// check builds with the same choices as build: the library just built with them is up to
// date, and without them it would change.
TEST(OutputChoices, CheckTakesTheChoicesOfBuild) {
    CTempDir work;
    WriteSources(work);
    const std::vector<std::string> choices = {"--quantize", "ordered", "--pack", "dense",
                                              "--alias-identical"};
    Built(work, "ui.igcl", choices);
    std::vector<std::string> check = {"check", "src", "ui.igcl", "--config", "zentab_config.txt"};
    std::vector<std::string> same = check;
    same.insert(same.end(), choices.begin(), choices.end());
    const SCliRun upToDate = RunCliBinary(same, work.File(""));
    EXPECT_EQ(upToDate.code, 0) << upToDate.out << upToDate.err;
    const SCliRun other = RunCliBinary(check, work.File(""));
    EXPECT_EQ(other.code, 3) << other.out << other.err;
    // watch takes them too.
    const SCliRun help = RunCliBinary({"watch", "--help"}, work.File(""));
    for (const char* option : {"--quantize", "--quantize-alpha", "--pack", "--alias-identical"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

} // namespace
