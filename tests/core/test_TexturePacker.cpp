/*
 * Tests PackTextures, which lays images onto 256 x 256 textures, against hand-worked placement
 * lists and against PackTexturesReference on random sets. The position in the returned list counts
 * as much as the coordinates, so both packers must agree on order as well as place. The expected
 * lists follow one order: larger area first, then the path in upper case, then the tie-break, then
 * the input index. A texture takes whatever still fits before the next one opens, so a small image
 * can precede a larger one that had to wait.
 */
#include "support/ReferencePacker.h"

#include "basic/CCharString.h"
#include "basic/CRect.h"
#include "editor/TexturePacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using Basic::CCharString;
using Basic::CRect;
using EditorBrin::PackTextures;
using EditorBrin::SPackItem;
using EditorBrin::SPlacement;
using ReferencePacking::PackTexturesReference;

namespace {

/// Items with the paths they point to (the items keep pointers into it).
struct SItemSet {
    // A deque, because appending to it leaves earlier elements where they are; a growing vector
    // would move the strings and leave the pointers in items dangling. Copying a set would leave
    // the copy's items pointing into the source's paths.
    std::deque<CCharString> paths;
    std::vector<SPackItem> items;

    void Add(int32_t w, int32_t h, const char* path, int32_t tieBreak = 0) {
        paths.emplace_back(path);
        items.push_back({w, h, &paths.back(), tieBreak});
    }
};

// The item field is an index into the input, while the place in the expected list gives the order
// of packing.
struct SExpected {
    int32_t item;
    int32_t texture;
    int32_t x;
    int32_t y;
};

// Depends on the order of the placements and of the four fields, as each step multiplies what came
// before. The unsigned product wraps modulo 2^64, and the cast keeps a negative value from being
// sign-extended to 64 bits.
uint64_t PlacementHash(const std::vector<SPlacement>& placements) {
    uint64_t hash = 1469598103934665603ULL;
    for (const SPlacement& p : placements) {
        for (const int32_t v : {p.item, p.texture, p.x, p.y}) {
            hash = (hash ^ static_cast<uint32_t>(v)) * 1099511628211ULL;
        }
    }
    return hash;
}

void ExpectPlacements(const std::vector<SPlacement>& actual,
                      const std::vector<SExpected>& expected) {
    // A failed ASSERT leaves this helper at once, so the loop never indexes past the shorter list;
    // the test that called it carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("placement " + std::to_string(i));
        EXPECT_EQ(actual[i].item, expected[i].item);
        EXPECT_EQ(actual[i].texture, expected[i].texture);
        EXPECT_EQ(actual[i].x, expected[i].x);
        EXPECT_EQ(actual[i].y, expected[i].y);
    }
}

/// Every item placed once, inside its texture, textures numbered without gaps, no two
/// images of one texture sharing a pixel, no 0 x 0 image strictly inside an earlier one.
void ExpectValidPacking(const std::vector<SPackItem>& items,
                        const std::vector<SPlacement>& placements) {
    // Equal counts, indexes in range and no repeats together prove that no item was left out.
    ASSERT_EQ(placements.size(), items.size());
    std::vector<bool> seen(items.size(), false);
    std::vector<std::vector<CRect>> byTexture;
    for (const SPlacement& p : placements) {
        ASSERT_GE(p.item, 0);
        ASSERT_LT(p.item, static_cast<int32_t>(items.size()));
        ASSERT_FALSE(seen[p.item]) << "item " << p.item << " placed twice";
        seen[p.item] = true;
        ASSERT_GE(p.texture, 0);
        // A number equal to the count so far opens the next texture; a larger one would leave a
        // gap. After texture 0, for instance, 0 or 1 may follow, but not 2.
        ASSERT_LE(p.texture, static_cast<int32_t>(byTexture.size()));
        if (p.texture == static_cast<int32_t>(byTexture.size())) {
            byTexture.emplace_back();
        }
        const SPackItem& item = items[p.item];
        // Uses the unclamped item size, so this check suits sets whose sizes lie within 0 to 256,
        // as those of MakeRandomSet do.
        const CRect r(p.x, p.y, p.x + item.width, p.y + item.height);
        ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 256 && r.bottom <= 256)
            << "item " << p.item << " leaves its texture";
        for (const CRect& u : byTexture[p.texture]) {
            // Right and bottom edges are exclusive, so images that touch share no pixel: one
            // ending at x = 100 and one starting there pass. The last four conditions leave out
            // rectangles without area, which would otherwise count as overlapping when they cross
            // an image.
            const bool sharePixel = r.left < u.right && u.left < r.right && r.top < u.bottom &&
                                    u.top < r.bottom && r.right > r.left && r.bottom > r.top &&
                                    u.right > u.left && u.bottom > u.top;
            ASSERT_FALSE(sharePixel) << "item " << p.item << " overlaps an earlier image";
            // The comparisons are strict, so a 0 x 0 image may lie on an edge or corner of
            // another.
            const bool pointInside = item.width == 0 && item.height == 0 && u.left < p.x &&
                                     p.x < u.right && u.top < p.y && p.y < u.bottom;
            ASSERT_FALSE(pointInside) << "0 x 0 item " << p.item << " inside an earlier image";
        }
        byTexture[p.texture].push_back(r);
    }
}

TEST(TexturePacker, WorkedExampleGivesItsPlacements) {
    SItemSet set;
    set.Add(200, 100, "ui/a.tga"); // 0
    set.Add(100, 100, "ui/b.tga"); // 1
    set.Add(60, 50, "ui/c.tga");   // 2
    set.Add(60, 50, "ui/d.tga");   // 3
    set.Add(256, 100, "ui/e.tga"); // 4
    set.Add(30, 200, "ui/f.tga");  // 5
    // Items 4 and 0 fill the rows from 0 to 200. Item 1 comes next by area but would end at y =
    // 300 below them, or at x = 300 beside item 0, and item 5 is too tall as well. The two 60 x 50
    // images still fit at y = 200, ending at 250, so they are placed before items 1 and 5 open
    // texture 1.
    const std::vector<SExpected> expected = {
        {4, 0, 0, 0}, {0, 0, 0, 100}, {2, 0, 0, 200}, {3, 0, 60, 200}, {1, 1, 0, 0}, {5, 1, 100, 0},
    };
    {
        SCOPED_TRACE("production");
        ExpectPlacements(PackTextures(set.items), expected);
    }
    {
        SCOPED_TRACE("reference");
        ExpectPlacements(PackTexturesReference(set.items), expected);
    }
}

TEST(TexturePacker, SmallCases) {
    struct SCase {
        const char* name;
        // Width, height, path and tie-break, in the order SItemSet::Add takes them.
        std::vector<std::tuple<int32_t, int32_t, const char*, int32_t>> items;
        std::vector<SExpected> expected;
    };
    // Most cases isolate one ordering rule. Without case folding 'B' (66) would sort before 'a'
    // (97), and folding to lower case would put '_' (95) before 'z' (122) instead of after 'Z'
    // (90). In the three-way tie, items 1 and 2 share tie-break 1 and keep their input order, then
    // item 0 with tie-break 2 follows at x = 32. A corner at x = 256 lies on the texture's edge,
    // so an image of zero width still fits there.
    const std::vector<SCase> cases = {
        {"nothing to pack", {}, {}},
        {"one full texture", {{256, 256, "x.tga", 0}}, {{0, 0, 0, 0}}},
        {"two full textures keep the piece order",
         {{256, 256, "big.tga", 1}, {256, 256, "big.tga", 0}},
         {{1, 0, 0, 0}, {0, 1, 0, 0}}},
        {"equal areas: the path order ignores letter case",
         {{20, 10, "d/B.tga", 0}, {10, 20, "d/a.tga", 0}},
         {{1, 0, 0, 0}, {0, 0, 10, 0}}},
        {"upper-case folding puts '_' after the letters",
         {{8, 8, "a_b.tga", 0}, {8, 8, "aZb.tga", 0}},
         {{1, 0, 0, 0}, {0, 0, 8, 0}}},
        {"equal area and path: piece index, then input order",
         {{16, 16, "p.tga", 2}, {16, 16, "p.tga", 1}, {16, 16, "p.tga", 1}},
         {{1, 0, 0, 0}, {2, 0, 16, 0}, {0, 0, 32, 0}}},
        {"a 0 x 0 image takes the first corner",
         {{100, 40, "a.tga", 0}, {0, 0, "z.tga", 0}},
         {{0, 0, 0, 0}, {1, 0, 100, 0}}},
        {"a 0 x 0 image opens a texture and joins the next one's corner",
         {{0, 0, "z.tga", 0}, {0, 0, "z.tga", 1}},
         {{0, 0, 0, 0}, {1, 0, 0, 0}}},
        {"equal corner keys: (256, 0) was appended before (0, 1)",
         {{256, 1, "a.tga", 0}, {0, 10, "line.tga", 0}},
         {{0, 0, 0, 0}, {1, 0, 256, 0}}},
        {"zero-area images come after every other and take the first corner",
         {{256, 100, "a.tga", 0}, {0, 50, "line.tga", 0}, {10, 10, "s.tga", 0}},
         {{0, 0, 0, 0}, {2, 0, 0, 100}, {1, 0, 256, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SItemSet set;
        for (const auto& [w, h, path, tieBreak] : c.items) {
            set.Add(w, h, path, tieBreak);
        }
        ExpectPlacements(PackTextures(set.items), c.expected);
        ExpectPlacements(PackTexturesReference(set.items), c.expected);
    }
}

TEST(TexturePacker, EmptyPiecesOfALargeImageJoinTheFirstTexture) {
    // The pieces of a 512 x 512 image: four full ones and five of zero width or height.
    SItemSet set;
    const int32_t sizes[9][2] = {{256, 256}, {256, 256}, {0, 256}, {256, 256}, {256, 256},
                                 {0, 256},   {256, 0},   {256, 0}, {0, 0}};
    for (int32_t i = 0; i < 9; ++i) {
        set.Add(sizes[i][0], sizes[i][1], "big/300_back.tga", i);
    }
    // Item 0 fills texture 0, yet its edges still admit the empty pieces: zero width at x = 256
    // and zero height at y = 256. These go in before items 1, 3 and 4, although those are larger,
    // because each of the three needs a texture to itself.
    const std::vector<SExpected> expected = {
        {0, 0, 0, 0},   {2, 0, 256, 0}, {5, 0, 256, 0}, {6, 0, 0, 256}, {7, 0, 0, 256},
        {8, 0, 256, 0}, {1, 1, 0, 0},   {3, 2, 0, 0},   {4, 3, 0, 0},
    };
    ExpectPlacements(PackTextures(set.items), expected);
    ExpectPlacements(PackTexturesReference(set.items), expected);
}

TEST(TexturePacker, ImagesTakeCornersOpenedByEmptyRectangles) {
    // The 86 x 0 and 144 x 0 lines on the top edge leave corners further right, where the
    // narrow images fit after every empty one before them was placed.
    SItemSet set;
    const std::tuple<int32_t, int32_t, const char*, int32_t> items[] = {
        {17, 186, "B", 2}, {8, 44, "B", 2},   {256, 0, "B", 2}, {0, 82, "b", 1},
        {86, 0, "B", 1},   {18, 184, "a", 1}, {0, 234, "a", 2}, {144, 0, "a", 2},
        {184, 42, "B", 0}, {97, 126, "B", 1}, {0, 254, "c", 2},
    };
    for (const auto& [w, h, path, tieBreak] : items) {
        set.Add(w, h, path, tieBreak);
    }
    // Item 8 covers x 0 to 184 and y 126 to 168, which blocks the tall items 5, 0 and 6 at x = 97
    // and 105. Item 7 then runs from 105 to 249 and opens the corner where item 6 fits. Item 4
    // ends at 105 + 86 = 191, so item 5 goes there, and item 0 follows at 191 + 18 = 209. The
    // expected order shows that a waiting image is tried again after each placement, ahead of
    // smaller ones.
    const std::vector<SExpected> expected = {
        {9, 0, 0, 0},   {8, 0, 0, 126},  {1, 0, 97, 0},  {7, 0, 105, 0},
        {6, 0, 249, 0}, {3, 0, 105, 0},  {4, 0, 105, 0}, {5, 0, 191, 0},
        {0, 0, 209, 0}, {10, 0, 226, 0}, {2, 1, 0, 0},
    };
    ExpectPlacements(PackTextures(set.items), expected);
    ExpectPlacements(PackTexturesReference(set.items), expected);
}

TEST(TexturePacker, SizesOutsideTheTextureArePackedAsIfClamped) {
    SItemSet set;
    // The width counts as 256 and the height of -4 as 0. Neither 10 x 0 image fits at x = 256, so
    // both take (0, 10).
    set.Add(300, 10, "wide.tga");
    set.Add(10, -4, "negative.tga");
    set.Add(10, 0, "empty.tga");
    // 256 x 10 first; then the two 10 x 0 images by path: "EMPTY" before "NEGATIVE".
    ExpectPlacements(PackTextures(set.items), {{0, 0, 0, 0}, {2, 0, 0, 10}, {1, 0, 0, 10}});
}

TEST(TexturePacker, MoreThan1023ImagesShareATextureRowByRow) {
    SItemSet set;
    for (int32_t i = 0; i < 3000; ++i) {
        set.Add(1, 1, "dot.tga", i);
    }
    std::vector<SExpected> expected;
    for (int32_t i = 0; i < 3000; ++i) {
        // The rising tie-break keeps the input order, and a row holds 256 dots: item 2999 lands at
        // x = 183, y = 11.
        expected.push_back({i, 0, i % 256, i / 256});
    }
    ExpectPlacements(PackTextures(set.items), expected);
}

enum class EShape {
    ManyEqual,
    AllSmall,
    AllLarge,
    Mixed,
    Cropped,
    WithEmpty,
    LinesAndBlocks,
    Thousands,
    Tiny ///< hundreds to a texture, where the first fitting corner of the first image matters most
};

struct SRandomCase {
    const char* name;
    EShape shape;
    int32_t count;
    uint32_t seed;
};

/// Sizes as the build hands them over, with paths from a small pool (in varying letter
/// case) so that equal areas often meet equal paths.
SItemSet MakeRandomSet(const SRandomCase& c) {
    std::mt19937 random(c.seed);
    // Every draw advances the same generator, so adding, removing or reordering calls changes all
    // later images of a set. The standard does not fix the distribution's algorithm, so the sets
    // may differ between standard libraries; no expected values are stored for them.
    const auto uniform = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    // The first two names differ only in case and so tie once folded, which leaves seven distinct
    // paths.
    static const char* const kNames[] = {"ui/btn_ok.tga", "UI/Btn_OK.tga", "ui/icon.tga",
                                         "ui/icon_2.tga", "ui/Icon2.tga",  "ui/panel.tga",
                                         "ui/a.tga",      "ui/_z.tga"};
    SItemSet set;
    for (int32_t i = 0; i < c.count; ++i) {
        int32_t w = 0;
        int32_t h = 0;
        switch (c.shape) {
        case EShape::ManyEqual: {
            // Four of these sizes have an area of 512 but different shapes, so the path and
            // tie-break decide between them. With 8 sizes, 7 folded paths and 4 tie-breaks there
            // are 224 combinations, so 1000 images must also fall back on the input order.
            static const int32_t kPalette[][2] = {{16, 16}, {32, 16}, {16, 32}, {24, 24},
                                                  {8, 64},  {64, 8},  {32, 32}, {48, 40}};
            const auto& s = kPalette[uniform(0, 7)];
            w = s[0];
            h = s[1];
            break;
        }
        case EShape::AllSmall:
        case EShape::Thousands:
            w = uniform(8, 64);
            h = uniform(8, 64);
            break;
        case EShape::Tiny:
            w = uniform(4, 16);
            h = uniform(4, 16);
            break;
        case EShape::AllLarge:
            w = uniform(100, 256);
            h = uniform(100, 256);
            break;
        case EShape::Mixed:
            // Each side is drawn large one time in four, independently, which also gives long thin
            // images.
            w = uniform(0, 3) == 0 ? uniform(64, 256) : uniform(1, 64);
            h = uniform(0, 3) == 0 ? uniform(64, 256) : uniform(1, 64);
            break;
        case EShape::Cropped: {
            // Icons, buttons, bars, font glyphs and the odd panel, cropped to odd sizes.
            switch (uniform(0, 4)) {
            case 0:
                w = uniform(20, 48);
                h = w + uniform(-3, 3);
                break;
            case 1:
                w = uniform(80, 160);
                h = uniform(20, 40);
                break;
            case 2:
                w = uniform(2, 12);
                h = uniform(100, 256);
                break;
            case 3:
                w = uniform(5, 16);
                h = uniform(9, 18);
                break;
            default:
                w = uniform(150, 256);
                h = uniform(100, 220);
                break;
            }
            break;
        }
        case EShape::LinesAndBlocks:
            // Lines of zero width or height among blocks that leave pockets between them.
            if (uniform(0, 2) == 0) {
                w = 0;
                h = uniform(0, 256);
                if (uniform(0, 1) == 0) {
                    std::swap(w, h);
                }
            } else {
                w = uniform(20, 160);
                h = uniform(20, 160);
            }
            break;
        case EShape::WithEmpty:
            w = uniform(0, 40);
            h = uniform(0, 40);
            if (uniform(0, 4) == 0) {
                (uniform(0, 1) == 0 ? w : h) = 0;
            }
            break;
        }
        const std::string path = std::string(kNames[uniform(0, 7)]);
        set.Add(w, h, path.c_str(), uniform(0, 3));
    }
    return set;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SRandomCase.
void PrintTo(const SRandomCase& c, std::ostream* out) {
    *out << c.name << " (" << c.count << " images, seed " << c.seed << ")";
}

class TexturePackerRandom : public testing::TestWithParam<SRandomCase> {};

TEST_P(TexturePackerRandom, MatchesTheReferencePlacementForPlacement) {
    // The set must outlive both calls, since its items point to path strings it owns.
    const SItemSet set = MakeRandomSet(GetParam());
    const std::vector<SPlacement> fast = PackTextures(set.items);
    const std::vector<SPlacement> reference = PackTexturesReference(set.items);
    ExpectValidPacking(set.items, fast);
    ASSERT_EQ(fast.size(), reference.size());
    for (size_t i = 0; i < fast.size(); ++i) {
        const SPlacement& a = fast[i];
        const SPlacement& b = reference[i];
        // Stops at the first difference, as one misplaced image shifts the corners for those after
        // it.
        if (a.item != b.item || a.texture != b.texture || a.x != b.x || a.y != b.y) {
            ADD_FAILURE() << "first difference at placement " << i << ": item " << a.item << " in "
                          << a.texture << " at (" << a.x << ", " << a.y << "), reference item "
                          << b.item << " in " << b.texture << " at (" << b.x << ", " << b.y << ")";
            break;
        }
    }
    EXPECT_EQ(PlacementHash(fast), PlacementHash(reference));
}

// The lambda turns each case's name into part of the test name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sets, TexturePackerRandom,
    testing::Values(SRandomCase{"ManyEqual", EShape::ManyEqual, 1000, 11},
                    SRandomCase{"AllSmall", EShape::AllSmall, 800, 12},
                    SRandomCase{"AllLarge", EShape::AllLarge, 300, 13},
                    SRandomCase{"Mixed", EShape::Mixed, 600, 14},
                    SRandomCase{"Cropped", EShape::Cropped, 700, 15},
                    SRandomCase{"WithEmpty", EShape::WithEmpty, 300, 16},
                    SRandomCase{"LinesAndBlocks", EShape::LinesAndBlocks, 400, 20},
                    SRandomCase{"Thousands", EShape::Thousands, 1500, 17},
                    SRandomCase{"ManyEqualOther", EShape::ManyEqual, 1200, 18},
                    SRandomCase{"MixedOther", EShape::Mixed, 400, 19},
                    SRandomCase{"Tiny", EShape::Tiny, 900, 21}),
    [](const testing::TestParamInfo<SRandomCase>& param) { return std::string(param.param.name); });

} // namespace
