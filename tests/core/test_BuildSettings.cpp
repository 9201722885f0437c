// The typed settings of a build: what decides the textures' depth, the read format and which
// sources a build lists.

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/TextureFormat.h"

#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using EditorBrin::ELibraryKind;
using Graphics::EPixelFormat;

// The library holds textures of one depth; settings that say otherwise must not mix them.
TEST(BuildSettings, TheLibraryDecidesTheDepthOfItsTextures) {
    for (const bool library32Bit : {false, true}) {
        SCOPED_TRACE(library32Bit);
        ZentabTest::CTempDir dir;
        dir.Write("src/1.tga", ZentabTest::MakeTga(4, 4, 0xFF808080u));
        EditorBrin::CGfxBuilder library;
        library.Load(dir.File("lib.igcl").c_str(), "");
        if (library32Bit) {
            ASSERT_TRUE(library.Set32Bit());
        }
        EditorBrin::SBuildSettings settings;
        settings.directory = dir.File("src");
        settings.is32Bit = !library32Bit;
        EditorBrin::CLineLog log;
        EditorBrin::CNullProgress progress;
        const EditorBrin::SBuildSummary summary =
            EditorBrin::GenerateTextures(settings, library, log, progress);
        ASSERT_FALSE(summary.failed) << summary.failure.Str();
        ASSERT_EQ(library.GetTextureCount(), 1);
        EXPECT_EQ(library.GetTexture(0)->GetBitsPerPixel(), library32Bit ? 32 : 16);
        EXPECT_EQ(summary.textureBytes, int64_t{256} * 256 * (library32Bit ? 4 : 2));
    }
}

// Only the settings' one source format is listed, whatever else lies in the directory.
TEST(BuildSettings, TheSourceKindChoosesTheFilesABuildReads) {
    ZentabTest::CTempDir dir;
    dir.Write("src/1.tga", ZentabTest::MakeTga(4, 4, 0xFF808080u));
    dir.Write("src/2.png", "not read by a TGA build");
    for (const auto& [kind, listed] : {std::pair{EditorBrin::EImageKind::Tga, "1.tga"},
                                       std::pair{EditorBrin::EImageKind::Png, "2.png"}}) {
        EditorBrin::CGfxBuilder library;
        library.Load(dir.File("lib.lgcl").c_str(), "");
        EditorBrin::SBuildSettings settings;
        settings.directory = dir.File("src");
        settings.libraryKind = ELibraryKind::LargeImage;
        settings.sourceKind = kind;
        EditorBrin::CLineLog log;
        EditorBrin::CNullProgress progress;
        const EditorBrin::SBuildSummary summary =
            EditorBrin::GenerateTextures(settings, library, log, progress);
        ASSERT_EQ(summary.sourcePaths.size(), 1u) << listed;
        EXPECT_EQ(summary.sourcePaths[0].Str(), dir.File("src") + "/" + listed);
    }
}

TEST(BuildSettings, ReadFormatFollowsTheLibraryKindAndDepth) {
    const struct {
        ELibraryKind kind;
        bool is32Bit;
        EPixelFormat read;
    } cases[] = {
        {ELibraryKind::Interface, false, EPixelFormat::A4R4G4B4},
        {ELibraryKind::Interface, true, EPixelFormat::BytesBGRA},
        {ELibraryKind::LargeImage, false, EPixelFormat::R5G6B5},
        {ELibraryKind::LargeImage, true, EPixelFormat::Bytes0RGB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorBrin::ReadFormatOf(c.kind, c.is32Bit), c.read)
            << static_cast<int>(c.kind) << " " << c.is32Bit;
        // A 16-bit read is the layout the textures are shown in; the depths always agree.
        EXPECT_EQ(Graphics::CanvasDepth(c.read),
                  Graphics::BytesPerPixel(EditorBrin::TextureFormat(c.is32Bit, c.kind)) * 8);
    }
}

TEST(BuildSettings, OnlyInterfaceBuildsCrop) {
    EditorBrin::SBuildSettings settings;
    settings.interfaceAnalyse = true;
    EXPECT_TRUE(settings.Analyses());
    settings.libraryKind = ELibraryKind::LargeImage;
    EXPECT_FALSE(settings.Analyses());
}

} // namespace
