/*
 * Exercises CGfxBuilder mostly in memory: its list of owned objects, its textures and its
 * password. Objects go in through AddObject, which takes ownership, and the tests keep plain
 * pointers to tell apart objects that share a handle. Handles need not be unique, so lookup and
 * removal work on the first match in the order of adding. The last test goes through a file, to
 * see which password a load leaves behind.
 */
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace GfxBrin;
using EditorBrin::CGfxBuilder;

namespace {

// The image gets the same number as its texture handle, so a sprite made with 3 starts out as
// placed on texture 3 and a later reset to -1 can be seen.
std::unique_ptr<AGfxObject> Sprite(int32_t handle) {
    auto sprite = std::make_unique<CInterfaceSprite>();
    sprite->SetHandle(handle);
    auto image = std::make_unique<CImage>();
    image->SetTextureHandle(handle);
    sprite->SetImage(std::move(image));
    return sprite;
}

std::unique_ptr<Graphics::CCanvas> Texture(int32_t depth) {
    auto texture = std::make_unique<Graphics::CCanvas>();
    texture->Create(256, 256, depth);
    return texture;
}

} // namespace

TEST(LibraryModel, FindObjectAnswersTheFirstMatchAndNeverMinusOne) {
    CGfxBuilder library;
    library.AddObject(Sprite(-1));
    library.AddObject(Sprite(4));
    // Points at the object itself, not at the list entry, so it stays valid when the next
    // AddObject makes the list grow.
    AGfxObject* first = library.GetObjects()[1].get();
    library.AddObject(Sprite(4));
    // An object with handle -1 is in the list, yet a search for -1 must not return it.
    EXPECT_EQ(library.FindObject(-1), nullptr);
    EXPECT_EQ(library.FindObject(4), first);
    EXPECT_EQ(library.FindObject(5), nullptr);
}

TEST(LibraryModel, AddObjectIgnoresNullAndTheSameObjectTwice) {
    CGfxBuilder library;
    // A null must not leave an empty slot behind; the size of 1 at the end counts on that.
    library.AddObject(nullptr);
    library.AddObject(Sprite(1));
    // A second owner of a listed object would destroy it twice; the library keeps one.
    library.AddObject(std::unique_ptr<AGfxObject>(library.GetObjects()[0].get()));
    EXPECT_EQ(library.GetObjects().size(), 1u);
}

TEST(LibraryModel, RemoveObjectRemovesOnlyTheFirstOfSharedHandles) {
    CGfxBuilder library;
    library.AddObject(Sprite(1));
    library.AddObject(Sprite(2));
    library.AddObject(Sprite(1));
    library.AddObject(Sprite(3));
    // The later of the two objects with handle 1, which must survive the removal and then be the
    // one FindObject answers.
    AGfxObject* second = library.GetObjects()[2].get();
    library.RemoveObject(1);
    std::vector<int32_t> handles;
    library.GetHandles(handles);
    // From 1, 2, 1, 3 the front entry goes and the rest keep their order.
    EXPECT_EQ(handles, (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(library.FindObject(1), second);
    // An unknown handle changes nothing.
    library.RemoveObject(99);
    EXPECT_EQ(library.GetObjects().size(), 3u);
}

TEST(LibraryModel, GetHandlesAppends) {
    CGfxBuilder library;
    // The 7 already in the vector shows that GetHandles does not clear it. Unlike FindObject, it
    // does report a handle of -1.
    std::vector<int32_t> handles{7};
    library.GetHandles(handles);
    EXPECT_EQ(handles, (std::vector<int32_t>{7}));
    library.AddObject(Sprite(-1));
    library.GetHandles(handles);
    EXPECT_EQ(handles, (std::vector<int32_t>{7, -1}));
}

TEST(LibraryModel, MarkAllImagesUnplacedReachesEveryImage) {
    CGfxBuilder library;
    library.AddObject(Sprite(3));
    library.AddObject(std::make_unique<CSprite>()); // no image
    auto animation = std::make_unique<CCellAnimation>();
    // Three slots of which 0 and 2 are filled, so the walk has to step over an empty one and still
    // reach the image behind it. The large image below does the same with an empty piece 0.
    animation->AddEmptyImages(3);
    for (int i : {0, 2}) {
        auto image = std::make_unique<CImage>();
        image->SetTextureHandle(5);
        image->SetOffset(1, 2);
        animation->SetImageAt(i, std::move(image));
    }
    library.AddObject(std::move(animation));
    auto large = std::make_unique<CLargeImage>();
    large->AddEmptyPieces(2);
    auto piece = std::make_unique<CImage>();
    piece->SetTextureHandle(8);
    large->SetPieceAt(1, std::move(piece));
    library.AddObject(std::move(large));

    library.MarkAllImagesUnplaced();
    // Positions follow the order of adding: 0 the sprite, 1 the sprite without image, 2 the
    // animation, 3 the large image.
    const auto& objects = library.GetObjects();
    EXPECT_EQ(objects[0]->GetImage()->GetTextureHandle(), -1);
    auto* cell = static_cast<CAnimation*>(objects[2].get());
    EXPECT_EQ(cell->GetImageAt(0)->GetTextureHandle(), -1);
    EXPECT_EQ(cell->GetImageAt(0)->GetOffsetX(), 1); // nothing else changes
    EXPECT_EQ(cell->GetImageAt(2)->GetTextureHandle(), -1);
    EXPECT_EQ(static_cast<CLargeImage*>(objects[3].get())->GetPieceAt(1)->GetTextureHandle(), -1);
}

TEST(LibraryModel, TexturesAndThe32BitSwitch) {
    CGfxBuilder library;
    EXPECT_FALSE(library.Is32Bit());
    EXPECT_EQ(library.GetTexture(0), nullptr);
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(Texture(16));
    // Taken before the move, since the vector is given away; it shows later that the library kept
    // this very canvas and not a copy.
    Graphics::CCanvas* first = textures[0].get();
    library.SetTextures(std::move(textures));
    EXPECT_EQ(library.GetTextureCount(), 1);
    EXPECT_EQ(library.GetTexture(0), first);
    EXPECT_EQ(library.GetTexture(1), nullptr);
    EXPECT_EQ(library.GetTexture(-1), nullptr);
    // With a texture in place the switch is refused and the depth stays as it was; a library
    // without textures accepts it.
    EXPECT_FALSE(library.Set32Bit());
    EXPECT_FALSE(library.Is32Bit());

    CGfxBuilder empty;
    EXPECT_TRUE(empty.Set32Bit());
    EXPECT_TRUE(empty.Is32Bit());
}

TEST(LibraryModel, PasswordKeepsAtMost31Characters) {
    CGfxBuilder library;
    EXPECT_STREQ(library.GetPassword(), "");
    library.SetPassword("0123456789012345678901234567890123456789");
    // Of the 40 characters 31 remain: three runs of ten digits and one more 0.
    EXPECT_STREQ(library.GetPassword(), "0123456789012345678901234567890");
    library.SetPassword(nullptr);
    EXPECT_STREQ(library.GetPassword(), "");
}

TEST(LibraryModel, DefaultPackagePasswordIsGivenToEachLoad) {
    ZentabTest::CTempDir dir;
    // An empty version 1 library, which carries no password of its own.
    const std::string path = dir.Write("v1.igcl", ZentabTest::LeWords({123456, 1, 0, 0, 0, 0}));
    const auto passwordAfterLoad = [&](const char* defaultPassword) {
        CGfxBuilder library;
        // A null selects the call without a third argument, so that the built-in default is what
        // gets tested.
        const EditorBrin::SLoadResult result = defaultPassword
                                                   ? library.Load(path.c_str(), "", defaultPassword)
                                                   : library.Load(path.c_str(), "");
        EXPECT_EQ(result.status, EditorBrin::ELoadStatus::Opened) << result.reason.GetText();
        return std::string(library.GetPassword());
    };
    EXPECT_EQ(passwordAfterLoad(nullptr), "b1rch7om");
    EXPECT_EQ(passwordAfterLoad("other"), "other");
    EXPECT_EQ(passwordAfterLoad(nullptr), "b1rch7om"); // one load's default is not the next's
    // The default is cut to 31 characters just as in SetPassword. The temporary string lives until
    // the end of the whole expression, so its pointer is valid during the load.
    EXPECT_EQ(passwordAfterLoad(std::string(40, 'd').c_str()), std::string(31, 'd'));
}
