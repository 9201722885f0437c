/*
 * Holds the forecast of what a rebuild will remove or add against expected counts and, for
 * removals, against real builds. The main test builds a library from one set of files, swaps the
 * files, and takes the estimate inside the confirmation callback of the second build, while the
 * library is still as it was. Once that build is done, it counts what was really lost and
 * compares. Other tests call the estimate directly on libraries assembled in memory, and the last
 * one refuses the build and checks that the library is unchanged.
 */
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/RemovalEstimate.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include "support/LibraryFixtures.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using EditorBrin::CGfxBuilder;
using EditorBrin::SRemovalEstimate;
using ZentabTest::CTempDir;

/// A library built from one set of sources, then rebuilt from another.
struct SRebuildCase {
    const char* name;
    bool largeImage;
    // Without a size the image is 4 by 4; "10.tga:300" writes 10.tga at 300 by 300. In a name like
    // 3a2_0.tga, 3 is the handle, 2 the frame count and 0 the frame index.
    std::vector<const char*> before; ///< sources of the first build ("name:size")
    std::vector<const char*> after;  ///< sources of the second build
    // Covers both ways to lose a sprite: its object is gone from the library, or it remains
    // without a placed image.
    int spritesRemoved;
    int animationsEmptied;
    int largeImagesEmptied;
    // True only above half of all objects: losing 1 of 2 is not most, losing 2 of 3 is.
    bool losesMost;
};

void PrintTo(const SRebuildCase& c, std::ostream* os) {
    *os << c.name;
}

/// Objects of library that have no placed image: sprites, animations, large images.
struct SEmptied {
    int sprites = 0;
    int animations = 0;
    int largeImages = 0;
};

// An image counts as placed once it has a texture; handle -1 means it has none. A missing image is
// treated the same as an unplaced one.
bool Placed(const GfxBrin::CImage* image) {
    return image != nullptr && image->GetTextureHandle() != -1;
}

// Measures the result of a build independently of the estimate. One placed frame or piece is
// enough to keep an animation or large image off the count, and one with no frames or pieces at
// all counts as emptied. Every other object type is counted as a sprite.
SEmptied CountEmptied(const CGfxBuilder& library) {
    SEmptied emptied;
    for (const auto& object : library.GetObjects()) {
        const int type = object->GetType();
        bool any = false;
        // The type has to be tested first, because the static_cast that follows does not check
        // what the object really is.
        if (GfxBrin::IsAnimationType(type)) {
            const auto* animation = static_cast<const GfxBrin::CAnimation*>(object.get());
            for (int32_t i = 0; i < animation->GetImageCount(); ++i) {
                any = any || Placed(animation->GetImageAt(i));
            }
            emptied.animations += any ? 0 : 1;
        } else if (type == GfxBrin::GFX_LARGEIMAGE) {
            const auto* large = static_cast<const GfxBrin::CLargeImage*>(object.get());
            for (int32_t i = 0; i < large->GetPieceCount(); ++i) {
                any = any || Placed(large->GetPieceAt(i));
            }
            emptied.largeImages += any ? 0 : 1;
        } else {
            emptied.sprites += Placed(object->GetImage()) ? 0 : 1;
        }
    }
    return emptied;
}

class RemovalEstimateTest : public testing::TestWithParam<SRebuildCase> {
protected:
    // Replaces the whole folder, so files of an earlier call cannot feed the next build. An empty
    // list leaves an existing but empty folder, which the "none" case relies on.
    void WriteSources(const std::vector<const char*>& names) {
        std::filesystem::remove_all(sources.Path());
        std::filesystem::create_directories(sources.Path());
        for (const std::string entry : names) {
            const size_t colon = entry.find(':');
            // With no colon, find gives npos, and the substr below then returns the whole entry as
            // the file name.
            const int size = colon == std::string::npos ? 4 : std::stoi(entry.substr(colon + 1));
            sources.Write(entry.substr(0, colon), ZentabTest::MakeTga(size, size, 0xFF808080u));
        }
    }
    EditorBrin::SBuildSettings Settings(bool largeImage) const {
        EditorBrin::SBuildSettings settings;
        settings.directory = sources.Path().string();
        settings.libraryKind =
            largeImage ? EditorBrin::ELibraryKind::LargeImage : EditorBrin::ELibraryKind::Interface;
        settings.threads = 1;
        return settings;
    }

    CTempDir dir;
    // Kept apart from dir, which holds the library file, because WriteSources deletes everything
    // in this folder.
    CTempDir sources;
    EditorBrin::CLineLog log;
    EditorBrin::CNullProgress progress;
};

// The estimate made from the gathered names matches what the build then really does.
TEST_P(RemovalEstimateTest, PredictsWhatTheBuildTakes) {
    const SRebuildCase& c = GetParam();
    CGfxBuilder library;
    library.Load(dir.File(c.largeImage ? "lib.lgcl" : "lib.igcl").c_str(), "");
    WriteSources(c.before);
    EditorBrin::GenerateTextures(Settings(c.largeImage), library, log, progress);
    // The later count must show only what the second build took away, so no sprite may lack its
    // image beforehand.
    ASSERT_EQ(CountEmptied(library).sprites, 0);

    WriteSources(c.after);
    EditorBrin::SBuildSettings settings = Settings(c.largeImage);
    std::optional<SRemovalEstimate> estimate;
    std::vector<int32_t> handlesBefore;
    // Taken before the second build, as an object that the build removes can afterwards be
    // recognized only by its old handle.
    library.GetHandles(handlesBefore);
    const int objectsBefore = static_cast<int>(handlesBefore.size());
    // GenerateTextures calls this with the gathered file names before it changes the library,
    // which is why the estimate can still see the old objects. Returning true lets the build go
    // on.
    settings.confirmSources = [&](const std::vector<Basic::CCharString>& files) {
        // An ASSERT would not compile here: it returns without a value, and this lambda returns
        // bool.
        EXPECT_EQ(files.size(), c.after.size());
        estimate = EditorBrin::EstimateRemovals(library, files, settings.libraryKind);
        return true;
    };
    EditorBrin::GenerateTextures(settings, library, log, progress);
    // Proves that the callback ran, even for an empty folder, before the estimate is dereferenced
    // below.
    ASSERT_TRUE(estimate.has_value());

    const SEmptied emptied = CountEmptied(library);
    int removed = 0;
    for (const int32_t handle : handlesBefore) {
        // Only objects that disappeared are counted here; those that stayed without an image are
        // in emptied, and the two sums do not overlap.
        removed += library.FindObject(handle) == nullptr ? 1 : 0;
    }
    EXPECT_EQ(estimate->objects, objectsBefore);
    EXPECT_EQ(estimate->spritesRemoved, c.spritesRemoved);
    // Holds because only sprites vanish as objects in these cases. Animations and large images
    // that lose their sources stay in the library empty, and are compared through emptied below.
    EXPECT_EQ(estimate->spritesRemoved, removed + emptied.sprites);
    EXPECT_EQ(estimate->animationsEmptied, c.animationsEmptied);
    EXPECT_EQ(estimate->animationsEmptied, emptied.animations);
    EXPECT_EQ(estimate->largeImagesEmptied, c.largeImagesEmptied);
    EXPECT_EQ(estimate->largeImagesEmptied, emptied.largeImages);
    EXPECT_EQ(estimate->LosesMostObjects(), c.losesMost);
}

INSTANTIATE_TEST_SUITE_P(
    Rebuilds, RemovalEstimateTest,
    testing::Values(
        SRebuildCase{"same",
                     false,
                     {"1.tga", "2.tga", "3a2_0.tga"},
                     {"1.tga", "2.tga", "3a2_1.tga"},
                     0,
                     0,
                     0,
                     false},
        SRebuildCase{"none", false, {"1.tga", "2.tga", "3a2_0.tga"}, {}, 2, 1, 0, true},
        SRebuildCase{"half", false, {"1.tga", "2.tga"}, {"1.tga"}, 1, 0, 0, false},
        SRebuildCase{"most", false, {"1.tga", "2.tga", "3a2_0.tga"}, {"1.tga"}, 1, 1, 0, true},
        // A sprite's handle now named as an animation frame, a frame beyond its count.
        SRebuildCase{"wrong names",
                     false,
                     {"1.tga", "2.tga", "3a2_0.tga"},
                     {"1a1_0.tga", "2-copy.tga", "3a2_5.tga"},
                     1,
                     1,
                     0,
                     true},
        // A frame index equal to the frame count lies outside the animation: refused when
        // read, it feeds nothing; one below it does.
        SRebuildCase{"frame at the count",
                     false,
                     {"1.tga", "3a2_0.tga", "3a2_1.tga"},
                     {"1.tga", "3a2_2.tga"},
                     0,
                     1,
                     0,
                     false},
        SRebuildCase{"last frame",
                     false,
                     {"1.tga", "3a2_0.tga", "3a2_1.tga"},
                     {"1.tga", "3a2_1.tga"},
                     0,
                     0,
                     0,
                     false},
        SRebuildCase{
            "large kept", true, {"10.tga:300", "11.tga"}, {"10.tga:40", "11.tga"}, 0, 0, 0, false},
        SRebuildCase{"large gone", true, {"10.tga:300", "11.tga"}, {"12.tga"}, 0, 0, 2, true}));

// No build runs here, so the estimate has to work from object types, handles and file names alone.
// Each handle has a matching file name, yet in an interface library neither a plain sprite nor a
// large image can take one, and of two sprites sharing handle 3 only one is fed. Both twins still
// count towards the four objects.
TEST(RemovalEstimate, ObjectsOfAnotherKindOrAHandleTakenTwiceGetNothing) {
    CGfxBuilder library;
    auto sprite = std::make_unique<GfxBrin::CSprite>(); // not an interface sprite
    sprite->SetHandle(1);
    library.AddObject(std::move(sprite));
    auto large = std::make_unique<GfxBrin::CLargeImage>();
    large->SetHandle(2);
    library.AddObject(std::move(large));
    for (int i = 0; i < 2; ++i) {
        auto twin = std::make_unique<GfxBrin::CInterfaceSprite>();
        twin->SetHandle(3);
        library.AddObject(std::move(twin));
    }
    const std::vector<Basic::CCharString> files = {"1.tga", "2.tga", "3.tga"};
    const SRemovalEstimate estimate =
        EditorBrin::EstimateRemovals(library, files, EditorBrin::ELibraryKind::Interface);
    EXPECT_EQ(estimate.objects, 4);
    EXPECT_EQ(estimate.spritesRemoved, 2); // the plain sprite and the second 3
    EXPECT_EQ(estimate.largeImagesEmptied, 1);
    // The sum of the three kinds of loss: 2 sprites, 0 animations and 1 large image.
    EXPECT_EQ(estimate.Losing(), 3);
}

// The additions: handles of the sources that the library has no object for, counted once
// each; a library is asked about only when the build more than doubles it by 200 or more.
struct SAdditionCase {
    const char* name;
    int librarySprites; ///< interface sprites of handles 1..n
    int newSprites;     ///< sprite files of handles above the library's
    bool animations;    ///< the new handles come as two-frame animations instead
    int added;
    // Needs at least 200 new objects, more of them than the library already has, and a library
    // that is not empty: 200 into 3 asks, 300 into 300 does not, and 5000 into an empty one does
    // not.
    bool addsMany;
};

void PrintTo(const SAdditionCase& c, std::ostream* os) {
    *os << c.name;
}

class AdditionEstimateTest : public ::testing::TestWithParam<SAdditionCase> {};

TEST_P(AdditionEstimateTest, CountsTheObjectsTheBuildCreates) {
    const SAdditionCase& c = GetParam();
    CGfxBuilder library;
    std::vector<Basic::CCharString> files;
    // Every existing sprite also gets its file, so nothing is lost and any difference comes from
    // the additions alone.
    for (int handle = 1; handle <= c.librarySprites; ++handle) {
        auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
        sprite->SetHandle(handle);
        library.AddObject(std::move(sprite));
        files.emplace_back(std::to_string(handle) + ".tga");
    }
    for (int i = 1; i <= c.newSprites; ++i) {
        // New handles start right above the existing ones, so they never collide: with 3 sprites
        // and 200 new ones they run from 4 to 203.
        const std::string handle = std::to_string(c.librarySprites + i);
        // Two files share each handle, so 300 animations give 600 file names but must add only 300
        // objects.
        if (c.animations) {
            files.emplace_back(handle + "a2_0.tga");
            files.emplace_back(handle + "a2_1.tga");
        } else {
            files.emplace_back(handle + ".tga");
        }
    }
    const SRemovalEstimate estimate =
        EditorBrin::EstimateRemovals(library, files, EditorBrin::ELibraryKind::Interface);
    EXPECT_EQ(estimate.added, c.added);
    EXPECT_EQ(estimate.AddsMany(), c.addsMany);
    EXPECT_EQ(estimate.Losing(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdditionEstimateTest,
    ::testing::Values(SAdditionCase{"8000 into 3", 3, 8000, false, 8000, true},
                      SAdditionCase{"frames count once", 3, 300, true, 300, true},
                      SAdditionCase{"199 into 3", 3, 199, false, 199, false},
                      SAdditionCase{"200 into 3", 3, 200, false, 200, true},
                      SAdditionCase{"doubling exactly", 300, 300, false, 300, false},
                      SAdditionCase{"more than doubling", 300, 301, false, 301, true},
                      SAdditionCase{"new library", 0, 5000, false, 5000, false},
                      SAdditionCase{"rebuild adds nothing", 50, 0, false, 0, false}),
    [](const ::testing::TestParamInfo<SAdditionCase>& param) {
        // googletest accepts only letters, digits and underscores in a test name and wants each
        // name unique, so "8000 into 3" becomes 8000_into_3. Two case names that differ only in
        // punctuation would clash.
        std::string name = param.param.name;
        for (char& ch : name) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char may hold.
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// A declined build stops after gathering: the library keeps every object and texture.
TEST(RemovalEstimate, DeclinedBuildChangesNothing) {
    CTempDir dir;
    CTempDir sources;
    sources.Write("1.tga", ZentabTest::MakeTga(4, 4, 0xFF808080u));
    // Only frame 0 of the two is supplied; the animation is created all the same, which makes two
    // objects with the sprite.
    sources.Write("2a2_0.tga", ZentabTest::MakeTga(4, 4, 0xFF808080u));
    CGfxBuilder library;
    library.Load(dir.File("lib.igcl").c_str(), "");
    EditorBrin::SBuildSettings settings;
    settings.directory = sources.Path().string();
    EditorBrin::CLineLog log;
    EditorBrin::CNullProgress progress;
    EditorBrin::GenerateTextures(settings, library, log, progress);
    ASSERT_EQ(library.GetObjects().size(), 2u);

    CGfxBuilder copy;
    // Saving and loading again gives an independent snapshot to compare with. It has to happen
    // before the second build, and the copy is opened with the password the library itself holds.
    ASSERT_TRUE(library.Save(progress));
    copy.Load(dir.File("lib.igcl").c_str(), library.GetPassword());

    // Without this file a build that went ahead would take the image of sprite 1, so an ignored
    // refusal would show in the comparison.
    std::filesystem::remove(sources.File("1.tga"));
    int asked = 0;
    settings.confirmSources = [&](const std::vector<Basic::CCharString>& files) {
        // Counted so that the test fails if the question is never put, or is put again after the
        // refusal.
        ++asked;
        EXPECT_EQ(files.size(), 1u);
        return false;
    };
    EditorBrin::GenerateTextures(settings, library, log, progress);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ZentabTest::CompareLibraries(library, copy), "");
}

} // namespace
