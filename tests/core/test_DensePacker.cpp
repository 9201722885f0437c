/*
 * Checks the dense texture packer on generated lists and on small cases with a known answer.
 * MakeList turns a seed into a repeatable list of sizes, PackTexturesDense places them on 256 x
 * 256 textures, and CheckPacking redraws the result pixel by pixel to prove that nothing overlaps
 * or is lost. The texture count it returns is then held against the total area and against the
 * count of the default packer.
 */
#include "basic/CCharString.h"
#include "editor/DensePacker.h"
#include "editor/TexturePacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

using EditorBrin::PackTextures;
using EditorBrin::PackTexturesDense;
using EditorBrin::SPackItem;
using EditorBrin::SPlacement;

namespace {

// Describes a list to generate. With the Mixed values, about 25 of 100 sides come from 64 to 256
// and the rest from 1 to 64.
struct SListCase {
    const char* name;
    int32_t count;
    int32_t minSide;
    int32_t maxSide;
    /// Share (of 100) of sides drawn from bigSide .. 256 instead.
    int32_t bigShare;
    int32_t bigSide;
};

std::vector<SPackItem> MakeList(const SListCase& c, uint32_t seed) {
    // The standard fixes the output of mt19937 for a given seed but not that of its distributions,
    // so the sides are taken with a plain remainder to get the same lists with every standard
    // library.
    std::mt19937 random(seed);
    auto side = [&] {
        if (c.bigShare > 0 && static_cast<int32_t>(random() % 100) < c.bigShare) {
            // The remainder by 257 - bigSide makes 256 the largest result: for bigSide 64 it runs
            // from 0 to 192, giving 64 to 256. bigSide must therefore stay at or below 256.
            return c.bigSide +
                   static_cast<int32_t>(random() % static_cast<uint32_t>(257 - c.bigSide));
        }
        return c.minSide +
               static_cast<int32_t>(random() % static_cast<uint32_t>(c.maxSide - c.minSide + 1));
    };
    std::vector<SPackItem> items;
    for (int32_t i = 0; i < c.count; ++i) {
        const int32_t w = side();
        items.push_back({w, side(), nullptr, 0});
    }
    return items;
}

/// Every item placed exactly once, inside its texture, no two sharing a pixel, textures
/// numbered from 0 without a gap; returns the number of textures.
int32_t CheckPacking(const std::vector<SPackItem>& items,
                     const std::vector<SPlacement>& placements) {
    std::vector<int> seen(items.size(), 0);
    int32_t textures = 0;
    for (const SPlacement& p : placements) {
        textures = std::max(textures, p.texture + 1);
    }
    // One cell per pixel of each texture, holding the index of the item that covers it, or -1
    // while it is free.
    std::vector<std::vector<int32_t>> owner(static_cast<size_t>(textures),
                                            std::vector<int32_t>(256 * 256, -1));
    std::vector<bool> textureUsed(static_cast<size_t>(textures), false);
    for (const SPlacement& p : placements) {
        EXPECT_GE(p.item, 0);
        EXPECT_LT(p.item, static_cast<int32_t>(items.size()));
        // The expectations above only record a failure, and the fatal ASSERT macros can't be used
        // in a function that returns a value. This return keeps a bad index from reaching the
        // arrays below; callers see -1.
        if (p.item < 0 || p.item >= static_cast<int32_t>(items.size())) {
            return -1;
        }
        ++seen[static_cast<size_t>(p.item)];
        const SPackItem& item = items[static_cast<size_t>(p.item)];
        EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + item.width <= 256 && p.y + item.height <= 256)
            << "item " << p.item << " (" << item.width << " x " << item.height << ") at (" << p.x
            << ", " << p.y << ") lies outside texture " << p.texture;
        textureUsed[static_cast<size_t>(p.texture)] = true;
        // The upper limit is clamped so that an item reaching past the right or bottom edge,
        // already reported above, doesn't write outside the grid. An item with a zero side covers
        // no cell but still counts as placed.
        for (int32_t y = p.y; y < std::min(256, p.y + item.height); ++y) {
            for (int32_t x = p.x; x < std::min(256, p.x + item.width); ++x) {
                int32_t& cell =
                    owner[static_cast<size_t>(p.texture)][static_cast<size_t>(y * 256 + x)];
                if (cell != -1) {
                    ADD_FAILURE() << "items " << cell << " and " << p.item << " overlap at (" << x
                                  << ", " << y << ") of texture " << p.texture;
                    // Stops at the first shared pixel; two overlapping images could otherwise
                    // report thousands.
                    return -1;
                }
                cell = p.item;
            }
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(seen[i], 1) << "item " << i << " placed " << seen[i] << " times";
    }
    // The count is the highest texture number plus one, so a skipped number shows up here as a
    // texture without items.
    for (int32_t t = 0; t < textures; ++t) {
        EXPECT_TRUE(textureUsed[static_cast<size_t>(t)]) << "texture " << t << " is empty";
    }
    return textures;
}

class DensePackerList : public testing::TestWithParam<SListCase> {};

// Valid, reproducible, and never more textures than the default packer.
TEST_P(DensePackerList, PlacesEveryImageOnceWithoutOverlap) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<SPackItem> items = MakeList(GetParam(), seed);
        const std::vector<SPlacement> dense = PackTexturesDense(items);
        const int32_t textures = CheckPacking(items, dense);
        ASSERT_GE(textures, 0);
        int64_t area = 0;
        for (const SPackItem& item : items) {
            area += int64_t{item.width} * item.height;
        }
        // A lower bound that holds for any valid packing: the textures together must have at least
        // as many pixels as the images.
        EXPECT_GE(int64_t{textures} * 65536, area);
        const std::vector<SPlacement> exact = PackTextures(items);
        // Takes the texture of the last placement as the highest, so it depends on PackTextures
        // listing its placements in texture order.
        const int32_t exactTextures = exact.empty() ? 0 : exact.back().texture + 1;
        EXPECT_LE(textures, exactTextures);

        // The same list must give the same placements in the same order, not just the same number
        // of textures.
        const std::vector<SPlacement> again = PackTexturesDense(items);
        ASSERT_EQ(again.size(), dense.size());
        for (size_t i = 0; i < dense.size(); ++i) {
            ASSERT_TRUE(again[i].item == dense[i].item && again[i].texture == dense[i].texture &&
                        again[i].x == dense[i].x && again[i].y == dense[i].y)
                << "placement " << i << " differs on the second run";
        }
    }
}

std::string ListName(const testing::TestParamInfo<SListCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lists, DensePackerList,
                         testing::ValuesIn(std::vector<SListCase>{
                             {"Small", 600, 8, 64, 0, 0},
                             {"Mixed", 400, 1, 64, 25, 64},
                             {"Big", 60, 100, 256, 0, 0},
                             {"Tiny", 3000, 1, 6, 0, 0},
                             {"Thin", 500, 1, 3, 30, 120},
                             {"WithEmpty", 300, 0, 40, 0, 0},
                         }),
                         ListName);

TEST(DensePacker, EdgeCases) {
    EXPECT_TRUE(PackTexturesDense({}).empty());
    // Whole textures each take one; zero-sized images need no room.
    const std::vector<SPackItem> full = {
        {256, 256, nullptr, 0}, {0, 0, nullptr, 0}, {256, 256, nullptr, 0}, {0, 17, nullptr, 0}};
    EXPECT_EQ(CheckPacking(full, PackTexturesDense(full)), 2);
    // Four quarters make one texture, as do 256 columns of one pixel.
    const std::vector<SPackItem> quarters(4, SPackItem{128, 128, nullptr, 0});
    // 4 * 128 * 128 is 65536, exactly one texture, so a single wasted pixel would need a second
    // one. The columns below fill theirs just as tightly, 256 * 256.
    EXPECT_EQ(CheckPacking(quarters, PackTexturesDense(quarters)), 1);
    const std::vector<SPackItem> columns(256, SPackItem{1, 256, nullptr, 0});
    EXPECT_EQ(CheckPacking(columns, PackTexturesDense(columns)), 1);
    // Sizes beyond a texture are packed as if clamped, like the default packer does.
    const std::vector<SPackItem> over = {{300, 10, nullptr, 0}, {-4, 10, nullptr, 0}};
    const std::vector<SPlacement> placed = PackTexturesDense(over);
    // Only the count is checked: CheckPacking uses the unclamped sizes and would report the 300
    // pixel width as outside the texture.
    ASSERT_EQ(placed.size(), 2u);
}

// Equal sizes go by path, ignoring case, whatever order they were listed in.
TEST(DensePacker, EqualSizesGoByPath) {
    std::deque<Basic::CCharString> paths = {"d/b.tga", "d/A.tga", "d/c.tga"};
    std::vector<SPackItem> items;
    for (const Basic::CCharString& path : paths) {
        // The item keeps a pointer to the path, so the container must outlive the packing and must
        // not move its elements.
        items.push_back({200, 200, &path, 0});
    }
    const std::vector<SPlacement> placed = PackTexturesDense(items);
    ASSERT_EQ(placed.size(), 3u);
    // Two squares of 200 can't share a 256 texture, so each gets its own and the order of the
    // placements shows the order of sorting: A, b, c, which are items 1, 0, 2.
    EXPECT_EQ(placed[0].item, 1);
    EXPECT_EQ(placed[1].item, 0);
    EXPECT_EQ(placed[2].item, 2);
}

} // namespace
