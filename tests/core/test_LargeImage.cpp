#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "gfx/CLargeImage.h"

#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using EditorBrin::CGfxBuilder;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;

class LargeImageBuild : public testing::Test {
protected:
    LargeImageBuild() { library.Load(dir.File("lib.lgcl").c_str(), ""); }

    EditorBrin::SBuildSummary Build() {
        EditorBrin::SBuildSettings settings;
        settings.directory = sources.Path().string();
        settings.libraryKind = EditorBrin::ELibraryKind::LargeImage;
        // Cropping, an interface setting, does not apply to large images.
        settings.interfaceAnalyse = true;
        EditorBrin::CNullProgress progress;
        return EditorBrin::GenerateTextures(settings, library, log, progress);
    }
    GfxBrin::CLargeImage* Large(int32_t handle) const {
        GfxBrin::AGfxObject* object = library.FindObject(handle);
        return object && object->GetType() == GfxBrin::GFX_LARGEIMAGE
                   ? static_cast<GfxBrin::CLargeImage*>(object)
                   : nullptr;
    }
    /// Every slot is filled and each piece's origin reads (index, count).
    void ExpectGrid(int32_t handle, int32_t count, int32_t columns) const {
        GfxBrin::CLargeImage* large = Large(handle);
        ASSERT_NE(large, nullptr) << handle;
        ASSERT_EQ(large->GetPieceCount(), count) << handle;
        EXPECT_EQ(large->GetColumns(), columns) << handle;
        for (int32_t i = 0; i < large->GetPieceCount(); ++i) {
            const GfxBrin::CImage* piece = large->GetPieceAt(i);
            ASSERT_NE(piece, nullptr) << i;
            EXPECT_EQ(piece->GetOriginX(), i);
            EXPECT_EQ(piece->GetOriginY(), count);
            EXPECT_GE(piece->GetTextureHandle(), 0);
        }
    }

    CTempDir dir;
    CTempDir sources;
    CGfxBuilder library;
    EditorBrin::CLineLog log;
};

TEST_F(LargeImageBuild, GridsOfCutPictures) {
    sources.Write("10-sky.tga", MakeTga(600, 300, 0xFF3060C0u));
    sources.Write("20.tga", MakeTga(512, 512, 0xFF10A010u));
    sources.Write("30a2_7.tga", MakeTga(40, 30, 0xFFFFFFFFu));
    sources.Write("40.ktr", std::string("ignored"));
    const EditorBrin::SBuildSummary summary = Build();
    EXPECT_EQ(summary.sourceFiles, 3);
    EXPECT_EQ(summary.objects, 3);
    EXPECT_EQ(summary.errors, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(10, 6, 3));
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(20, 9, 3));
    // A picture that fits one texture is a one-piece grid.
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(30, 1, 1));
    const GfxBrin::CLargeImage* sky = Large(10);
    EXPECT_EQ(sky->GetPieceAt(2)->GetWidth(), 88);
    EXPECT_EQ(sky->GetPieceAt(5)->GetHeight(), 44);
    const GfxBrin::CLargeImage* field = Large(20);
    EXPECT_EQ(field->GetPieceAt(8)->GetWidth(), 0);
    EXPECT_EQ(field->GetPieceAt(8)->GetHeight(), 0);
    // Full pieces take a texture each; 600 x 300 gives two full, 512 x 512 four. The cut
    // edges and the small picture fill two more: no 256-wide edge fits beside the 88 x 256 one.
    EXPECT_EQ(summary.textures, 8);
}

TEST_F(LargeImageBuild, PictureThatGrewGetsTheSlotsOfItsNewGrid) {
    sources.Write("5.tga", MakeTga(300, 200, 0xFF0000FFu));
    Build();
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(5, 2, 2));
    sources.Write("5.tga", MakeTga(600, 300, 0xFF0000FFu));
    Build();
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(5, 6, 3));
    // An untouched large image keeps its pieces, unplaced and unreported.
    std::filesystem::remove(sources.File("5.tga"));
    const EditorBrin::SBuildSummary summary = Build();
    EXPECT_EQ(summary.warnings, 0);
    ASSERT_NE(Large(5), nullptr);
    ASSERT_NE(Large(5)->GetPieceAt(0), nullptr);
    EXPECT_EQ(Large(5)->GetPieceAt(0)->GetTextureHandle(), -1);
}

} // namespace
