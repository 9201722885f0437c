// DiffLibraries, the text form for version control and the pictures of a change, on a library
// with every object type: one edit of the new library against the old per case.
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

#include "editor/CGfxBuilder.h"
#include "editor/LibraryDiff.h"
#include "gfx/CAnimation.h"
#include "gfx/CCellGridObject.h"
#include "gfx/CImage.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"
#include "graphics/CCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using EditorBrin::CGfxBuilder;
using EditorBrin::ELibraryKind;

// Each call builds a separate library with the same contents and file name, so a test can edit one
// and keep the other as the old state. The case without an edit holds only because two calls give
// equal libraries.
std::unique_ptr<CGfxBuilder> Full(const ZentabTest::CTempDir& dir, bool is32Bit = false,
                                  int textures = 2) {
    return ZentabTest::MakeFullLibrary(dir.File("lib.igcl"), is32Bit, textures);
}

// Keeps the order of diff.lines, so comparing the result with a list pins the order of the report
// as well as its wording.
std::vector<std::string> Texts(const EditorBrin::SLibraryDiff& diff) {
    std::vector<std::string> texts;
    for (const EditorBrin::SDiffLine& line : diff.lines) {
        texts.push_back(line.text);
    }
    return texts;
}

/// Copies the w x h texels at (x, y) of texture from to (toX, toY) of texture to (16-bit).
void CopyTexels(CGfxBuilder& library, int from, int x, int y, int to, int toX, int toY, int w,
                int h) {
    // Nothing is clipped, so both rectangles must lie inside their textures; the one use here ends
    // at 200 + 17 and 200 + 10, within 256.
    const Graphics::CCanvas& source = *library.GetTexture(from);
    Graphics::CCanvas& target = *library.GetTexture(to);
    for (int row = 0; row < h; ++row) {
        // Rows are copied one at a time because the rectangle is narrower than the pitch. With a
        // pitch of 512, target (200, 200) starts at byte 200 * 512 + 200 * 2 = 102800, and 17
        // texels take 34 bytes. The factor 2 holds for 16-bit textures only.
        std::memcpy(target.Lock() + (toY + row) * target.GetPitch() + toX * 2,
                    source.GetPixels() + (y + row) * source.GetPitch() + x * 2,
                    static_cast<size_t>(w) * 2);
    }
}

// One row of the case table. The edit runs on the second of two equal libraries, and the other two
// fields are what the diff must then report. The name also becomes part of the test's name, so it
// has to be unique and free of spaces and punctuation.
struct SDiffCase {
    const char* name;
    std::function<void(CGfxBuilder&)> edit;
    std::vector<std::string> lines;
    // Handles of the objects whose pixels differ. In the cases below an image that is added,
    // removed or resized counts, while a changed origin, or a move that takes the same texels
    // along, does not.
    std::vector<uint32_t> pixelsChanged;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SDiffCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SDiffCase& diffCase, std::ostream* out) {
    *out << diffCase.name;
}

class LibraryDiffCase : public ::testing::TestWithParam<SDiffCase> {};

TEST_P(LibraryDiffCase, TellsEachChangeOnALineOfItsOwn) {
    ZentabTest::CTempDir dir;
    const std::unique_ptr<CGfxBuilder> before = Full(dir);
    const std::unique_ptr<CGfxBuilder> after = Full(dir);
    GetParam().edit(*after);
    // The order of the arguments gives the direction: values of the first library stand left of
    // the arrow, and an object found only in the second is reported as added.
    const EditorBrin::SLibraryDiff diff =
        EditorBrin::DiffLibraries(*before, *after, ELibraryKind::Interface);
    EXPECT_EQ(Texts(diff), GetParam().lines);
    EXPECT_EQ(diff.pixelsChanged, GetParam().pixelsChanged);
    // Same() has to agree with the list of lines, so it is true for the case without an edit and
    // false for the others.
    EXPECT_EQ(diff.Same(), GetParam().lines.empty());
}

// Each case gets its own fresh pair of libraries, so edits do not add up and the cases can be
// reordered freely. The last lambda names the tests after the cases instead of by index.
INSTANTIATE_TEST_SUITE_P(
    Edits, LibraryDiffCase,
    ::testing::Values(
        SDiffCase{"none", [](CGfxBuilder&) {}, {}, {}},
        SDiffCase{"flags",
                  [](CGfxBuilder& l) { l.FindObject(9)->SetFlags(0); },
                  {"9: flags 0x80000001 -> 0x00000000"},
                  {}},
        SDiffCase{"type",
                  [](CGfxBuilder& l) {
                      auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
                      sprite->SetHandle(5);
                      // The image is copied while sprite 5 is still in the library. With handle,
                      // flags and image equal, the type is the only difference left to report.
                      sprite->SetImage(
                          std::make_unique<GfxBrin::CImage>(*l.FindObject(5)->GetImageAt(0)));
                      l.RemoveObject(5);
                      l.AddObject(std::move(sprite));
                  },
                  {"5: type CSprite -> CInterfaceSprite"},
                  {}},
        SDiffCase{"removedAndAdded",
                  [](CGfxBuilder& l) {
                      l.RemoveObject(2);
                      auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
                      // The handle is above the int32_t range and is stored as -294967296. The
                      // report must print it unsigned, and list it after handle 2.
                      sprite->SetHandle(static_cast<int32_t>(4000000000u));
                      l.AddObject(std::move(sprite));
                  },
                  {"2: removed CInterfaceSprite", "4000000000: added CInterfaceSprite"},
                  {}},
        SDiffCase{"secondObjectOfAHandle",
                  [](CGfxBuilder& l) {
                      // The first of handle 5 meets the first, the second is new.
                      auto sprite = std::make_unique<GfxBrin::CSprite>();
                      sprite->SetHandle(5);
                      l.AddObject(std::move(sprite));
                      // Two objects now share handle 5 and the lookup returns the older one, which
                      // is why the expected lines show a flag change on the first and a plain
                      // addition for the second.
                      l.FindObject(5)->SetFlags(2);
                  },
                  {"5: flags 0x00000000 -> 0x00000002", "5: added CSprite"},
                  {}},
        SDiffCase{"grid",
                  [](CGfxBuilder& l) {
                      // The cast relies on object 9 being a CCellSprite. Cells are printed in
                      // index order, so setting index 1 turns 101001 into 111001.
                      static_cast<GfxBrin::CCellSprite&>(*l.FindObject(9)).GetGrid().cells[1] = 1;
                  },
                  {"9: grid 3 x 2 at -5, 7, cells 101001 -> 3 x 2 at -5, 7, cells 111001"},
                  {}},
        SDiffCase{"origin",
                  [](CGfxBuilder& l) { l.FindObject(100)->GetImageAt(2)->SetOrigin(4, -4); },
                  {"100 image 2: origin -70, 40 -> 4, -4"},
                  {}},
        SDiffCase{"frames",
                  [](CGfxBuilder& l) {
                      auto& animation = static_cast<GfxBrin::CAnimation&>(*l.FindObject(100));
                      // This is a copy of the frame list; the edits below reach the animation only
                      // through SetFrames.
                      std::vector<GfxBrin::SFrame> frames = animation.GetFrames();
                      // For a jump frame the delay field holds the target frame, so 0 here reads
                      // as "jump to 0" and not as a duration.
                      frames[3].delay = 0;
                      // Drops frame 4, the stop, so the report has one changed and one removed
                      // frame.
                      frames.pop_back();
                      animation.SetFrames(frames);
                  },
                  {"100 frame 3: jump to 1 -> jump to 0", "100 frame 4: removed stop"},
                  {}},
        SDiffCase{"slotFilled",
                  [](CGfxBuilder& l) {
                      // Slot 1 is empty before this. The copied image still refers to texture 0 at
                      // 1, 2, so no texel changes and no texture line is expected, yet the
                      // object's own pixels do change.
                      static_cast<GfxBrin::CAnimation&>(*l.FindObject(100))
                          .SetImageAt(1, std::make_unique<GfxBrin::CImage>(
                                             *l.FindObject(5)->GetImageAt(0)));
                  },
                  {"100 image 1: added, texture 0 at 1, 2, size 17 x 10"},
                  {100}},
        SDiffCase{
            "pieceRemovedAndColumns",
            [](CGfxBuilder& l) {
                auto& large = static_cast<GfxBrin::CLargeImage&>(*l.FindObject(300));
                // A null piece empties the slot, and the report then describes what was there
                // before.
                large.SetPieceAt(2, nullptr);
                large.SetColumns(3);
            },
            {"300: columns 2 -> 3", "300 piece 2: removed, was texture 0 at 20, 0, size 36 x 8"},
            {300}},
        SDiffCase{"moved",
                  [](CGfxBuilder& l) {
                      // Sprite 5 (17 x 10 at 1, 2 of texture 0) to 200, 200 of texture 1.
                      CopyTexels(l, 0, 1, 2, 1, 200, 200, 17, 10);
                      // The texels were copied first, so the new placement shows the same picture:
                      // the report says "moved" and not "placement", and no handle is listed as
                      // changed. Texture 1 itself differs in 17 * 10 = 170 texels.
                      l.FindObject(5)->GetImageAt(0)->SetTextureHandle(1);
                      l.FindObject(5)->GetImageAt(0)->SetOffset(200, 200);
                  },
                  {"5 image 0: moved texture 0 at 1, 2 -> texture 1 at 200, 200",
                   "texture 1: 170 texels differ"},
                  {}},
        SDiffCase{"placedElsewhereWithOtherPixels",
                  [](CGfxBuilder& l) { l.FindObject(5)->GetImageAt(0)->SetOffset(200, 200); },
                  {"5 image 0: placement texture 0 at 1, 2 -> texture 0 at 200, 200",
                   "5 image 0: pixels changed"},
                  {5}},
        SDiffCase{"size",
                  [](CGfxBuilder& l) { l.FindObject(5)->GetImageAt(0)->SetWidth(9); },
                  {"5 image 0: size 17 x 10 -> 9 x 10"},
                  {5}},
        SDiffCase{"oneTexel",
                  [](CGfxBuilder& l) {
                      // Sprite 5's first texel (1, 2).
                      l.GetTexture(0)->Lock()[2 * (256 * 2 + 1)] ^= 0x11;
                  },
                  // Large-image piece 0 lies there too.
                  {"5 image 0: pixels changed", "300 piece 0: pixels changed",
                   "texture 0: 1 texel differs"},
                  {5, 300}},
        SDiffCase{"textureAdded",
                  [](CGfxBuilder& l) {
                      std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
                      // SetTextures takes the whole list, so the two present textures are rebuilt
                      // too. The index i % 2 gives 0, 1, 0: the first two are exact copies and
                      // cause no texel lines, and the third is new.
                      for (int i = 0; i < 3; ++i) {
                          auto texture = std::make_unique<Graphics::CCanvas>();
                          texture->Create(256, 256, 16);
                          std::memcpy(texture->Lock(), l.GetTexture(i % 2)->GetPixels(),
                                      static_cast<size_t>(texture->GetSize()));
                          textures.push_back(std::move(texture));
                      }
                      // The old textures are replaced only after the loop, which still reads from
                      // them.
                      l.SetTextures(std::move(textures));
                  },
                  {"textures: 2 -> 3", "texture 2: added"},
                  {}}),
    [](const ::testing::TestParamInfo<SDiffCase>& param) { return param.param.name; });

TEST(LibraryDiff, LibrariesOfTwoDepthsCompareByDecodedPixels) {
    ZentabTest::CTempDir dir;
    const std::unique_ptr<CGfxBuilder> narrow = Full(dir, false);
    const std::unique_ptr<CGfxBuilder> wide = Full(dir, true);
    const EditorBrin::SLibraryDiff diff =
        EditorBrin::DiffLibraries(*narrow, *wide, ELibraryKind::Interface);
    // The test looks up two lines instead of comparing the whole list, so other lines caused by
    // the change of depth are not pinned here.
    const std::vector<std::string> texts = Texts(diff);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "textures: 16-bit -> 32-bit"), texts.end());
    // The same texel bytes decode to other colours in another depth.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5 image 0: pixels changed"), texts.end());
}

TEST(LibraryDiff, TextFormIsStableAndChangesOnlyTheChangedObjectsLine) {
    ZentabTest::CTempDir dir;
    const std::unique_ptr<CGfxBuilder> library = Full(dir);
    const std::vector<std::string> text =
        EditorBrin::LibraryTextForm(*library, ELibraryKind::Interface);
    // Index 0 is the library, 1 to 7 are the objects by ascending unsigned handle, and 8 and 9 are
    // the textures. The fixed indices below depend on this layout.
    ASSERT_EQ(text.size(), 1u + 7u + 2u); // the library, 7 objects, 2 textures
    EXPECT_EQ(text[0], "library: interface, 16-bit, 7 objects, 2 textures");
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the line open.
    EXPECT_EQ(text[1].rfind("object 2: CInterfaceSprite, flags 0x00000000; image 0: none", 0), 0u);
    // Handle -1 is written unsigned, which also sorts it last.
    EXPECT_EQ(text[7].rfind("object 4294967295: CAnimation", 0), 0u) << text[7];
    EXPECT_NE(text[5].find("; frames: image 0, 120 ms, diffuse 0xFFFFFFFF, specular 0xFF000000 | "
                           "image 2, 80 ms, diffuse 0x80FF00FF, specular 0x00123456 | break | "
                           "jump to 1 | stop"),
              std::string::npos)
        << text[5];

    // The same objects in another order give the same text.
    const std::unique_ptr<CGfxBuilder> reordered = Full(dir);
    auto moved = std::make_unique<GfxBrin::CSprite>();
    moved->SetHandle(5);
    // The copy is taken before the removal; adding the sprite again changes its place among the
    // objects but not its contents.
    moved->SetImage(std::make_unique<GfxBrin::CImage>(*reordered->FindObject(5)->GetImageAt(0)));
    reordered->RemoveObject(5);
    reordered->AddObject(std::move(moved));
    EXPECT_EQ(EditorBrin::LibraryTextForm(*reordered, ELibraryKind::Interface), text);

    // A flag is one changed line; a texel is its object's line and its texture's.
    reordered->FindObject(300)->SetFlags(4);
    // Byte 2 * (256 * 100 + 100) = 51400 is the low byte of texel (100, 100) in a 16-bit texture
    // 256 wide.
    reordered->GetTexture(1)->Lock()[2 * (256 * 100 + 100)] ^= 1; // only animation 100 there
    const std::vector<std::string> changed =
        EditorBrin::LibraryTextForm(*reordered, ELibraryKind::Interface);
    ASSERT_EQ(changed.size(), text.size());
    std::vector<size_t> differ;
    // Comparing by index is valid because the sizes were asserted equal just above.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != changed[i]) {
            differ.push_back(i);
        }
    }
    EXPECT_EQ(differ, (std::vector<size_t>{5, 6, 9})); // object 100, object 300, texture 1
}

TEST(LibraryDiff, PictureShowsOldNewAndDifferenceOnACheckerboard) {
    EditorBrin::SRgbaPicture before{2, 1, {{0, 0, 0, 0}, {0, 0, 255, 255}}};
    EditorBrin::SRgbaPicture after{2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}};
    const EditorBrin::SRgbaPicture picture = EditorBrin::ComposeDiffPicture(before, after);
    // Three panels of width 2 with two gaps of 4 make 14, so the old picture starts at x = 0, the
    // new one at 6 and the difference at 12.
    ASSERT_EQ(picture.width, 3 * 2 + 2 * 4);
    ASSERT_EQ(picture.height, 1);
    // Uses x alone as the index, which is right only because the picture is one row high.
    const auto at = [&](int x) { return picture.pixels[static_cast<size_t>(x)]; };
    EXPECT_EQ(at(0), (Graphics::SRgba{255, 255, 255, 255})); // transparent: the checkerboard
    EXPECT_EQ(at(1), (Graphics::SRgba{0, 0, 255, 255}));
    EXPECT_EQ(at(2), (Graphics::SRgba{64, 64, 64, 255})); // the gap
    EXPECT_EQ(at(6), (Graphics::SRgba{255, 0, 0, 255}));
    EXPECT_EQ(at(12), (Graphics::SRgba{255, 0, 255, 255})); // changed
    EXPECT_NE(at(13), (Graphics::SRgba{255, 0, 255, 255})); // the same: dimmed
    // Pictures of two sizes share the larger one; what one lacks is transparent.
    const EditorBrin::SRgbaPicture grown =
        EditorBrin::ComposeDiffPicture(before, {3, 2, std::vector<Graphics::SRgba>(6)});
    // The common size is 3 x 2, the larger of each dimension, so the width is 3 * 3 + 8 = 17.
    EXPECT_EQ(grown.width, 3 * 3 + 2 * 4);
    EXPECT_EQ(grown.height, 2);
}

TEST(LibraryDiff, ObjectPictureLaysOutSlots) {
    ZentabTest::CTempDir dir;
    const std::unique_ptr<CGfxBuilder> library = Full(dir);
    // Animation 100: images 0 (16 x 8 + 50, 8 + 60) and 2 (86 x 88) side by side.
    const EditorBrin::SRgbaPicture animation =
        EditorBrin::ObjectPicture(*library, ELibraryKind::Interface, 100);
    // The empty slot 1 takes no width. The height is that of the taller image: 88 against 8 + 60 =
    // 68.
    EXPECT_EQ(animation.width, 66 + 86);
    EXPECT_EQ(animation.height, 88);
    // Large image 300: pieces of 16, 26, 36 wide in 2 columns of 256.
    const EditorBrin::SRgbaPicture large =
        EditorBrin::ObjectPicture(*library, ELibraryKind::Interface, 300);
    // Pieces 0 and 1 fill the first row and piece 2 starts the second. The width is one column
    // step plus piece 1, 256 + 26 = 282, and the height one row step plus 8.
    EXPECT_EQ(large.width, 256 + 26);
    EXPECT_EQ(large.height, 256 + 8);
    // A handle the library does not hold gives an empty picture, not a failure.
    EXPECT_EQ(EditorBrin::ObjectPicture(*library, ELibraryKind::Interface, 12345).width, 0);
}

} // namespace
