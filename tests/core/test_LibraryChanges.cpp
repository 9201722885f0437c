// EditorBrin::CompareLibraries: objects matched by handle, and the hand edits a build kept
// told only where they differ from what a build into a new library gives.

#include "editor/CGfxBuilder.h"
#include "editor/LibraryChanges.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using EditorBrin::CGfxBuilder;
using EditorBrin::SLibraryChanges;
using EditorBrin::SObjectChange;

// Makes an image with a size and an origin only, which is as much as these comparisons look at.
std::unique_ptr<GfxBrin::CImage> Image(int32_t width, int32_t height, int32_t originX = 0,
                                       int32_t originY = 0) {
    auto image = std::make_unique<GfxBrin::CImage>();
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetOrigin(originX, originY);
    return image;
}

// Adds a sprite with one image, 4 high. Two libraries given the same handle but another width
// differ in that image's size.
void AddSprite(CGfxBuilder& library, int32_t handle, int32_t width, int32_t originX = 0,
               int32_t originY = 0) {
    auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
    sprite->SetHandle(handle);
    sprite->SetImage(Image(width, 4, originX, originY));
    library.AddObject(std::move(sprite));
}

// Joins the changes with ", " in the order of the list. No changes give an empty string, so one
// comparison checks both the number of entries and their wording.
std::string Texts(const std::vector<SObjectChange>& changes) {
    std::string text;
    for (const SObjectChange& change : changes) {
        text += (text.empty() ? "" : ", ") + change.Text();
    }
    return text;
}

// -1 is no handle: FindObject finds no object by it, so the change list must not pair two
// objects by it either. Paired, the second would be told as updated instead of added, and
// the first would not be told as removed.
TEST(LibraryChanges, ObjectsWithoutAHandleAreNeverPaired) {
    CGfxBuilder before;
    CGfxBuilder after;
    AddSprite(before, -1, 4);
    AddSprite(before, 5, 4);
    AddSprite(after, -1, 6);
    AddSprite(after, 5, 6);
    ASSERT_EQ(after.FindObject(-1), nullptr);
    const SLibraryChanges changes = EditorBrin::CompareLibraries(before, after);
    // A handle is told as an unsigned number, so -1 reads 4294967295.
    EXPECT_EQ(Texts(changes.added), "4294967295");
    EXPECT_EQ(Texts(changes.removed), "4294967295");
    EXPECT_EQ(Texts(changes.updated), "5: image 0: size");
}

// Makes the record a build leaves for one source file that it built. With a frame it stands for
// one picture of an animation of two, so a caller passes one record for frame 0 and one for frame
// 1.
EditorBrin::SSourceRecord BuiltSource(uint32_t handle, std::pair<int32_t, int32_t> origin,
                                      std::optional<int32_t> frame = std::nullopt) {
    EditorBrin::SSourceRecord source;
    source.handle = handle;
    source.outcome = EditorBrin::ESourceOutcome::Built;
    source.freshOrigin = origin;
    if (frame) {
        source.kind = EditorBrin::ESourceObjectKind::Animation;
        source.frameIndex = *frame;
        source.frameCount = 2;
    }
    return source;
}

// One pair of origins and whether the difference must be told as an edit.
struct SOriginCase {
    const char* name;
    std::pair<int32_t, int32_t> kept;  ///< the origin in the library, before and after
    std::pair<int32_t, int32_t> fresh; ///< the origin the source gives
    bool told;
};

// GoogleTest finds this by the type of the parameter and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const SOriginCase& c, std::ostream* os) {
    *os << c.name;
}

class LibraryChangesOrigins : public testing::TestWithParam<SOriginCase> {};

TEST_P(LibraryChangesOrigins, AKeptOriginIsAnEditWhenItIsNotTheSourcesOwn) {
    const SOriginCase& c = GetParam();
    CGfxBuilder before;
    CGfxBuilder after;
    // Both libraries hold the same origin, so nothing was updated. Only the origin in the source
    // record can show that the kept one was set by hand.
    AddSprite(before, 5, 4, c.kept.first, c.kept.second);
    AddSprite(after, 5, 4, c.kept.first, c.kept.second);
    const std::vector<EditorBrin::SSourceRecord> sources = {BuiltSource(5, c.fresh)};
    const SLibraryChanges changes = EditorBrin::CompareLibraries(before, after, &sources);
    EXPECT_EQ(Texts(changes.keptEdits), c.told ? "5: origins" : "");
    EXPECT_EQ(Texts(changes.updated), "");
}

// Either coordinate alone makes an edit, and zero counts as a value like others: a kept (0, 0) is
// told when the source gives (7, 3), but not when it gives (0, 0) too. The names become part of
// the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Origins, LibraryChangesOrigins,
    testing::Values(SOriginCase{"AsTheSourceGives", {7, 3}, {7, 3}, false},
                    SOriginCase{"ZeroAsGiven", {0, 0}, {0, 0}, false},
                    SOriginCase{"ZeroWhereTheSourceGivesAnother", {0, 0}, {7, 3}, true},
                    SOriginCase{"XOnlyDiffers", {0, 3}, {7, 3}, true},
                    SOriginCase{"YOnlyDiffers", {7, 0}, {7, 3}, true},
                    SOriginCase{"XZero", {0, 5}, {0, 0}, true},
                    SOriginCase{"YZero", {5, 0}, {0, 0}, true}),
    [](const testing::TestParamInfo<SOriginCase>& param) { return param.param.name; });

TEST(LibraryChanges, FramesAreAnEditOnlyWhenTheyAreNotANewAnimations) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        CGfxBuilder before;
        CGfxBuilder after;
        // Both libraries get the same animation, so a frame list that differs from a new one is a
        // kept edit and not an update.
        for (CGfxBuilder* library : {&before, &after}) {
            auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
            animation->SetHandle(7);
            animation->AddEmptyImages(2);
            animation->SetImageAt(0, Image(4, 4));
            animation->SetImageAt(1, Image(4, 4));
            if (edited) {
                // One frame for two images, which is not what a build would give a new animation
                // of two pictures.
                animation->SetFrames({{1, 40, 0xFFFFFFFF, 0xFF000000}});
            }
            library->AddObject(std::move(animation));
        }
        // Both records carry handle 7, since the two source pictures belong to one animation.
        const std::vector<EditorBrin::SSourceRecord> sources = {BuiltSource(7, {0, 0}, 0),
                                                                BuiltSource(7, {0, 0}, 1)};
        EXPECT_EQ(Texts(EditorBrin::CompareLibraries(before, after, &sources).keptEdits),
                  edited ? "7: frames" : "");
    }
}

// The pieces of a large image carry their place in the grid where others carry an origin,
// and a large image has no frame list.
TEST(LibraryChanges, ALargeImageHasNoOriginsOrFramesToKeep) {
    CGfxBuilder before;
    CGfxBuilder after;
    for (CGfxBuilder* library : {&before, &after}) {
        auto large = std::make_unique<GfxBrin::CLargeImage>();
        large->SetHandle(1);
        large->AddEmptyPieces(2);
        // The origin slots hold the index of the piece and the count of pieces, here (0, 2) and
        // (1, 2). Read as origins they would look like hand edits.
        large->SetPieceAt(0, Image(256, 256, 0, 2));
        large->SetPieceAt(1, Image(88, 256, 1, 2));
        large->SetColumns(2);
        library->AddObject(std::move(large));
    }
    // No source records are passed here, so the comparison has only the two libraries to go by.
    EXPECT_EQ(Texts(EditorBrin::CompareLibraries(before, after).keptEdits), "");
    // The flags change alike in both libraries, so they are a kept edit. The exact text also shows
    // that a large image does take part in the comparison, and that its pieces still add no
    // "origins".
    before.GetObjects().front()->SetFlags(2);
    after.GetObjects().front()->SetFlags(2);
    EXPECT_EQ(Texts(EditorBrin::CompareLibraries(before, after).keptEdits), "1: flags");
}

} // namespace
