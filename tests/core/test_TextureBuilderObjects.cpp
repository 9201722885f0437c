/*
 * Runs complete interface builds on small TGA files and checks what happens to the library's
 * objects: created, updated, stripped of images or removed. The fixture keeps one library and one
 * log for the whole test, so a test can change the source directory between builds and see how the
 * next build treats what the last one left. File names steer the result: "305" is a sprite with
 * handle 305, "1200a3_2" is frame 2 of a 3-frame animation with handle 1200. Warnings are mostly
 * compared as exact text, so a changed wording breaks these tests.
 */
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using EditorBrin::CGfxBuilder;
using EditorBrin::CLineLog;
using GfxBrin::CImage;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;

// The top byte is alpha, so 0xFF there makes every pixel visible.
constexpr uint32_t kOpaque = 0xFF808080u;

/// Records the stages shown, in order.
class CStageLog : public EditorBrin::AProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void Step() override {}
    void ShowStage(const char* text) override { stages.emplace_back(text); }
    std::vector<std::string> stages;
};

// The constructor body runs after all members exist, so dir and library are ready when Load is
// called, whatever their order below.
class InterfaceBuild : public testing::Test {
protected:
    InterfaceBuild() { library.Load(dir.File("lib.igcl").c_str(), ""); }

    // Builds the current sources into the shared library. The tests rely on the log holding the
    // latest build only: a warning from one build is no longer there after the next.
    EditorBrin::SBuildSummary Build(bool analyse = false) {
        EditorBrin::SBuildSettings settings;
        settings.directory = sources.Path().string();
        settings.libraryKind = EditorBrin::ELibraryKind::Interface;
        settings.interfaceAnalyse = analyse;
        settings.threads = 1;
        EditorBrin::CNullProgress progress;
        return EditorBrin::GenerateTextures(settings, library, log, progress);
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (const auto& line : log.GetLines()) {
            // rfind with start position 0 can match only at the front, so this is a "starts with"
            // test.
            if (line.Str().rfind("SERIOUS WARNING", 0) == 0) {
                lines.push_back(line.Str());
            }
        }
        return lines;
    }
    void Source(const std::string& name, int w = 4, int h = 4) {
        sources.Write(name, MakeTga(w, h, kOpaque));
    }
    // Gives null both for an unknown handle and for an object of another type. The type is checked
    // before the static_cast, which would not notice a mismatch itself.
    GfxBrin::CAnimation* Animation(int32_t handle) const {
        GfxBrin::AGfxObject* object = library.FindObject(handle);
        return object && GfxBrin::IsAnimationType(object->GetType())
                   ? static_cast<GfxBrin::CAnimation*>(object)
                   : nullptr;
    }

    CTempDir dir;
    CTempDir sources;
    CGfxBuilder library;
    CLineLog log;
};

TEST_F(InterfaceBuild, StagesAndObjectsOfAFirstBuild) {
    Source("305.tga");
    Source("1200a3_0.tga", 8, 8);
    Source("1200a3_2.tga", 6, 6);
    // These settings leave the library kind at its default, and the interface object types
    // expected below depend on that default. Build() is not used because it hides the stages
    // behind a null progress sink.
    EditorBrin::SBuildSettings settings;
    settings.directory = sources.Path().string();
    CStageLog stages;
    const EditorBrin::SBuildSummary summary =
        EditorBrin::GenerateTextures(settings, library, log, stages);
    EXPECT_EQ(stages.stages,
              (std::vector<std::string>{"Reading TGA-files...", "Building Textures...",
                                        "Creating objects...", "Done"}));
    EXPECT_EQ(summary.sourceFiles, 3);
    // The pictures of 4x4, 8x8 and 6x6 share one texture, and the two frame files share handle
    // 1200, so three files give one texture and two objects.
    EXPECT_EQ(summary.textures, 1);
    EXPECT_EQ(summary.objects, 2);
    EXPECT_EQ(summary.warnings, 1);
    EXPECT_EQ(library.GetTextureCount(), 1);

    GfxBrin::AGfxObject* sprite = library.FindObject(305);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetType(), GfxBrin::GFX_INTERFACESPRITE);
    ASSERT_NE(sprite->GetImage(), nullptr);
    EXPECT_EQ(sprite->GetImage()->GetTextureHandle(), 0);

    GfxBrin::CAnimation* animation = Animation(1200);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetType(), GfxBrin::GFX_INTERFACEANIMATION);
    // The name promises three frames but only 0 and 2 have files. Slot 1 stays null so that frame
    // 2 keeps its index, and the gap costs one warning.
    ASSERT_EQ(animation->GetImageCount(), 3);
    EXPECT_NE(animation->GetImageAt(0), nullptr);
    EXPECT_EQ(animation->GetImageAt(1), nullptr);
    ASSERT_NE(animation->GetImageAt(2), nullptr);
    EXPECT_EQ(animation->GetImageAt(2)->GetWidth(), 6);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{"SERIOUS WARNING: [Handle 1200] Missing Frame ( 1 ) in "
                                        "animation-object. (No gfx)"}));
}

TEST_F(InterfaceBuild, EditedOriginsSurviveAndLostImagesAreReported) {
    Source("305.tga");
    Source("7a2_0.tga");
    Source("7a2_1.tga");
    Build();
    // These origins are set on the library's images and not in the files, so the next build can
    // keep them only by carrying them over, per handle and per frame.
    library.FindObject(305)->GetImage()->SetOrigin(4, 9);
    Animation(7)->GetImageAt(1)->SetOrigin(2, 3);

    Build();
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(library.FindObject(305)->GetImage()->GetOriginX(), 4);
    EXPECT_EQ(library.FindObject(305)->GetImage()->GetOriginY(), 9);
    EXPECT_EQ(Animation(7)->GetImageAt(1)->GetOriginX(), 2);
    EXPECT_EQ(Animation(7)->GetImageAt(1)->GetOriginY(), 3);

    std::filesystem::remove(sources.File("305.tga"));
    std::filesystem::remove(sources.File("7a2_1.tga"));
    Build();
    // A sprite that loses its only picture disappears from the library, while an animation stays
    // and just gets an empty slot.
    EXPECT_EQ(library.FindObject(305), nullptr);
    ASSERT_NE(Animation(7), nullptr);
    EXPECT_EQ(Animation(7)->GetImageAt(1), nullptr);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "SERIOUS WARNING: [Handle 305] Updated sprite-object does not have 'gfx' "
                  "anymore. Removing Imageobject...",
                  "SERIOUS WARNING: [Handle 7] Updated animation-object does not have 'gfx' for "
                  "frame ( 1 ) anymore. Removing Imageobject..."}));
    // The loss itself is reported once. With the files unchanged, the next build is silent about
    // the removed sprite and reports the hole in the animation as a missing frame.
    Build();
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"SERIOUS WARNING: [Handle 7] Missing Frame "
                                                    "( 1 ) in animation-object. (No gfx)"}));
}

TEST_F(InterfaceBuild, EmptyDirectoryStripsEverything) {
    Source("3.tga");
    Source("4a2_0.tga");
    Source("4a2_1.tga");
    Build();
    // remove_all deletes the directory as well, so it is created again and the build sees an empty
    // directory, not a missing one.
    std::filesystem::remove_all(sources.Path());
    std::filesystem::create_directories(sources.Path());
    const EditorBrin::SBuildSummary summary = Build();
    EXPECT_EQ(summary.textures, 0);
    EXPECT_EQ(library.GetTextureCount(), 0);
    EXPECT_EQ(library.FindObject(3), nullptr);
    // One warning for the sprite and one for each of the two animation frames.
    EXPECT_EQ(summary.warnings, 3);
    EXPECT_EQ(log.GetLines()[0].Str(), "Number of Images read: 0");
    // The sprite is gone by now, but the animation is still there with two empty slots, which
    // gives two missing-frame warnings.
    Build();
    EXPECT_EQ(Warnings().size(), 2u);
}

TEST_F(InterfaceBuild, OnlyInterfaceObjectsAreUpdated) {
    auto cell = std::make_unique<GfxBrin::CCellSprite>();
    cell->SetHandle(50);
    // The cell sprite gets an image with texture handle 0, whereas the piece of the large image
    // below keeps the handle of a fresh CImage, which still reads -1 after the build.
    auto placed = std::make_unique<CImage>();
    placed->SetTextureHandle(0);
    cell->SetImage(std::move(placed));
    library.AddObject(std::move(cell));
    auto large = std::make_unique<GfxBrin::CLargeImage>();
    large->SetHandle(60);
    large->AddEmptyPieces(1);
    large->SetPieceAt(0, std::make_unique<CImage>());
    library.AddObject(std::move(large));
    Source("50.tga");
    Source("100.tga");
    Build();
    // The cell sprite is not updated by its file, so it is reported and removed; the large
    // image is neither updated nor reported.
    EXPECT_EQ(library.FindObject(50), nullptr);
    ASSERT_NE(library.FindObject(60), nullptr);
    EXPECT_EQ(library.FindObject(60)->GetImage()->GetTextureHandle(), -1);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "SERIOUS WARNING: [Handle 50] Updated sprite-object does not have "
                              "'gfx' anymore. Removing Imageobject..."}));

    // A sprite whose file became an animation frame: the frame belongs to no object yet.
    std::filesystem::rename(sources.File("100.tga"), sources.File("100a2_0.tga"));
    // Handle 100 still belongs to the sprite when this build starts. The sprite loses its picture
    // and is removed with one warning, and only the following build creates the animation.
    Build();
    EXPECT_EQ(library.FindObject(100), nullptr);
    EXPECT_EQ(Warnings().size(), 1u);
    Build();
    ASSERT_NE(Animation(100), nullptr);
    EXPECT_EQ(Animation(100)->GetImageCount(), 2);
    // The first build freed handle 50, so 50.tga could later become an interface sprite in place
    // of the cell sprite.
    ASSERT_NE(library.FindObject(50), nullptr);
    EXPECT_EQ(library.FindObject(50)->GetType(), GfxBrin::GFX_INTERFACESPRITE);
}

TEST_F(InterfaceBuild, AnimationGrowsToTheFrameCountOfItsNewFiles) {
    Source("7a4_0.tga");
    Source("7a4_3.tga");
    Build();
    ASSERT_EQ(Animation(7)->GetImageCount(), 4);
    // The "7a4" files stay in the directory, so names with counts 4 and 6 meet in one build. The
    // list must grow to 6 for index 5 to exist, without losing frame 3.
    Source("7a6_5.tga");
    Build();
    ASSERT_EQ(Animation(7)->GetImageCount(), 6);
    ASSERT_NE(Animation(7)->GetImageAt(5), nullptr);
    EXPECT_EQ(Animation(7)->GetImageAt(5)->GetTextureHandle(), 0);
    EXPECT_NE(Animation(7)->GetImageAt(3), nullptr);
    // A smaller count in a later name does not shrink the list.
    Source("7a2_1.tga");
    Build();
    EXPECT_EQ(Animation(7)->GetImageCount(), 6);
    EXPECT_NE(Animation(7)->GetImageAt(1), nullptr);
}

TEST_F(InterfaceBuild, InvisibleImageUnderAnalysisIsOneTransparentPixel) {
    // The pixels are white with alpha 0, so nothing is visible. Analysis then keeps a 1x1 image,
    // not an empty one, and the object still has something to point at.
    sources.Write("9.tga", MakeTga(5, 5, 0x00FFFFFFu));
    Build(true);
    const CImage* image = library.FindObject(9)->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 1);
    EXPECT_EQ(image->GetHeight(), 1);
    const Graphics::CCanvas* texture = library.GetTexture(0);
    ASSERT_NE(texture, nullptr);
    // A row has 256 pixels of 2 bytes, so 512 bytes, and the final + 1 picks the high byte of the
    // little-endian pixel. An image placed at (3, 2) would be checked at byte 2 * 512 + 3 * 2 + 1
    // = 1031.
    EXPECT_EQ(texture->GetPixels()[image->GetOffsetY() * 512 + image->GetOffsetX() * 2 + 1], 0);
}

} // namespace
