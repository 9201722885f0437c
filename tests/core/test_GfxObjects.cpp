/*
 * Checks the graphics objects in two groups: their behaviour in memory, and the binary records
 * they write and read back. Small builders make objects with distinct field values, which are then
 * turned into bytes, compared with hand-made words or read into a fresh object from the factory.
 * Reading depends on the type code, because the object must exist before its record is read. The
 * last tests feed cut records and oversized counts, which a read has to refuse by returning false.
 */
#include "support/GfxRecordStreams.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace GfxBrin;
using ZentabTest::ReadStream;
using ZentabTest::WriteToBytes;

namespace {

// Gives the seven fields different values derived from the seed, so a swapped pair shows up. Seed
// 7 gives the record words 7, 8, 9, 10, 11, -12, 13; the negative origin checks that the sign
// survives.
std::unique_ptr<CImage> MakeImage(int32_t seed) {
    auto image = std::make_unique<CImage>();
    image->SetTextureHandle(seed);
    image->SetOffset(seed + 1, seed + 2);
    image->SetWidth(seed + 3);
    image->SetHeight(seed + 4);
    image->SetOrigin(-(seed + 5), seed + 6);
    return image;
}

// The expectation sits inside the callback, so a refused write fails the calling test even if it
// only looks at the bytes.
std::vector<unsigned char> RecordOf(const AGfxObject& object) {
    return WriteToBytes([&](Basic::CFileStream& s) { EXPECT_TRUE(object.Write(s)); });
}

// The stream is closed on success and on failure alike, and the result of Read is handed on for
// the caller to judge.
bool ReadRecord(AGfxObject& object, const std::vector<unsigned char>& bytes) {
    Basic::CFileStream stream = ReadStream(bytes);
    const bool ok = object.Read(stream);
    stream.Close();
    return ok;
}

// Lays out each word with its lowest byte first, whatever the byte order of the host: 0x80FF0000
// becomes 00 00 FF 80.
std::vector<unsigned char> Words(std::initializer_list<uint32_t> words) {
    std::vector<unsigned char> bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
        }
    }
    return bytes;
}

// Slot 1 stays empty although the last frame names it, and the middle frame carries a jump code
// instead of an image index. One record thus covers a present image, an absent one and a control
// frame.
std::unique_ptr<CAnimation> TwoImagesThreeFrames() {
    auto animation = std::make_unique<CAnimation>();
    animation->AddEmptyImages(2);
    animation->SetImageAt(0, MakeImage(10));
    animation->SetFrames({{0, 50, 0x80FF0000, 0x00102030}, {FRAME_JUMP, 0, 1, 2}, {1, 7, 3, 4}});
    return animation;
}

// The cells must number cellsX * cellsY, here 3 * 2 = 6. Only the first and last entries are
// non-zero, so the opposite corners (0, 0) and (2, 1) are set.
std::unique_ptr<CCellSprite> CellSpriteWithGrid() {
    auto sprite = std::make_unique<CCellSprite>();
    sprite->SetImage(MakeImage(1));
    CCellGrid& grid = sprite->GetGrid();
    grid.cellsX = 3;
    grid.cellsY = 2;
    grid.cellOffsetX = -4;
    grid.cellOffsetY = 9;
    grid.cells = {1, 0, 0, 0, 0, 2};
    return sprite;
}

// The slots have to be added before they can be filled. Seeds 0, 100, 200 and 300 keep the pieces'
// values apart.
std::unique_ptr<CLargeImage> FourPieces() {
    auto large = std::make_unique<CLargeImage>();
    large->AddEmptyPieces(4);
    for (int i = 0; i < 4; ++i) {
        large->SetPieceAt(i, MakeImage(100 * i));
    }
    large->SetColumns(2);
    return large;
}

} // namespace

TEST(GfxObjects, NewObjectsHaveTheirDefaults) {
    const CImage image;
    EXPECT_EQ(image.GetTextureHandle(), -1);
    EXPECT_EQ(image, (CImage{}));
    // The OR is 0 only if all four values are 0.
    EXPECT_EQ(image.GetWidth() | image.GetHeight() | image.GetOffsetX() | image.GetOriginY(), 0);

    CAnimation animation;
    EXPECT_EQ(animation.GetImageCount(), 0);
    // A new animation has one frame but no image, so its frame names an image that is not there
    // yet.
    ASSERT_EQ(animation.GetFrames().size(), 1u);
    EXPECT_EQ(animation.GetFrames()[0], (SFrame{0, 100, 0xFFFFFFFF, 0xFF000000}));
    EXPECT_EQ(animation.GetHandle(), -1);
    EXPECT_EQ(animation.GetFlags(), 0u);
}

// Sprites are codes 0, 3 and 5, animations 1, 4 and 6, which leaves 2 for the large image. The
// cell queries can be made on all seven types through the base and answer 0 or false where no grid
// has been filled.
TEST(GfxObjects, TypeCodesAndFactory) {
    for (int code = 0; code <= 6; ++code) {
        auto object = CreateGfxObject(code);
        ASSERT_NE(object, nullptr) << code;
        EXPECT_EQ(object->GetType(), code);
        EXPECT_EQ(IsSpriteType(code), code == 0 || code == 3 || code == 5);
        EXPECT_EQ(IsAnimationType(code), code == 1 || code == 4 || code == 6);
        EXPECT_EQ(object->GetCellsX(), 0);
        EXPECT_FALSE(object->IsCellSet(0, 0));
    }
    EXPECT_EQ(CreateGfxObject(7), nullptr);
    EXPECT_EQ(CreateGfxObject(-1), nullptr);
    EXPECT_EQ(CreateGfxObject(255), nullptr);
}

TEST(GfxObjects, FlagsAndHandle) {
    CInterfaceSprite sprite;
    sprite.SetFlags(3);
    // Flags are tested as bits: 3 contains bit 1 but not bit 4.
    EXPECT_TRUE(sprite.HasFlag(1));
    EXPECT_FALSE(sprite.HasFlag(4));
    sprite.SetHandle(-7);
    EXPECT_EQ(sprite.GetHandle(), -7);
}

TEST(GfxObjects, GetImageIsNullWhereThereIsNone) {
    CAnimation animation;
    EXPECT_EQ(animation.GetImage(), nullptr); // first frame names image 0 of an empty list
    animation.AddEmptyImages(2);
    EXPECT_EQ(animation.GetImage(), nullptr); // entry 0 is empty
    animation.SetImageAt(1, MakeImage(1));
    // GetImage follows the first frame, so it is this index 1, and not the first filled slot, that
    // selects the image.
    animation.SetFrames({{1, 10, 0, 0}});
    ASSERT_NE(animation.GetImage(), nullptr);
    EXPECT_EQ(animation.GetImage()->GetTextureHandle(), 1);
    // Control codes are not image indexes, and with two slots index 2 is the first one out of
    // range.
    for (int32_t code : {int32_t{FRAME_STOP}, int32_t{FRAME_JUMP}, int32_t{FRAME_BREAK}, 2, 1000}) {
        animation.SetFrames({{code, 0, 0, 0}});
        EXPECT_EQ(animation.GetImage(), nullptr) << code;
    }
    animation.SetFrames({});
    EXPECT_EQ(animation.GetImage(), nullptr);
    EXPECT_EQ(animation.GetImageAt(-1), nullptr);
    EXPECT_EQ(animation.GetImageAt(2), nullptr);
    animation.SetImageAt(5, MakeImage(5)); // out of range: ignored
    EXPECT_EQ(animation.GetImageCount(), 2);

    CLargeImage large;
    EXPECT_EQ(large.GetImage(), nullptr);
    large.AddEmptyPieces(1);
    EXPECT_EQ(large.GetImage(), nullptr);
    EXPECT_EQ(large.GetPieceAt(1), nullptr);

    CSprite sprite;
    EXPECT_EQ(sprite.GetImage(), nullptr);
}

TEST(GfxObjects, EveryTypeWalksItsImageSlotsThroughTheBase) {
    for (int code = 0; code <= 6; ++code) {
        SCOPED_TRACE(code);
        std::unique_ptr<AGfxObject> object = CreateGfxObject(code);
        // What the base must show: slot i holds the image of seed 10 + i, slot 1 is empty.
        std::vector<int32_t> seeds;
        // The static_casts below rely on the type code alone, so the three branches have to agree
        // with the classes the factory creates.
        if (IsSpriteType(code)) {
            EXPECT_EQ(object->GetImageCount(), 1); // one slot, empty until an image is set
            EXPECT_EQ(object->GetImageAt(0), nullptr);
            static_cast<CSprite&>(*object).SetImage(MakeImage(10));
            seeds = {10};
        } else if (IsAnimationType(code)) {
            EXPECT_EQ(object->GetImageCount(), 0);
            auto& animation = static_cast<CAnimation&>(*object);
            animation.AddEmptyImages(3);
            animation.SetImageAt(0, MakeImage(10));
            animation.SetImageAt(2, MakeImage(12));
            // -1 marks a slot expected to be empty. The gap in the middle shows that empty slots
            // are counted and do not shift the later ones.
            seeds = {10, -1, 12};
        } else {
            EXPECT_EQ(object->GetImageCount(), 0);
            auto& large = static_cast<CLargeImage&>(*object);
            large.AddEmptyPieces(3);
            large.SetPieceAt(0, MakeImage(10));
            large.SetPieceAt(2, MakeImage(12));
            seeds = {10, -1, 12};
        }
        const AGfxObject& base = *object;
        ASSERT_EQ(base.GetImageCount(), static_cast<int32_t>(seeds.size()));
        for (int32_t i = 0; i < base.GetImageCount(); ++i) {
            const CImage* image = base.GetImageAt(i);
            if (seeds[static_cast<size_t>(i)] < 0) {
                EXPECT_EQ(image, nullptr) << i;
            } else {
                ASSERT_NE(image, nullptr) << i;
                EXPECT_EQ(image->GetTextureHandle(), seeds[static_cast<size_t>(i)]) << i;
            }
        }
        EXPECT_EQ(base.GetImageAt(-1), nullptr);
        // The count itself is one past the last slot and must give null, like a negative index.
        EXPECT_EQ(base.GetImageAt(base.GetImageCount()), nullptr);
    }
}

// The grid is 3 wide and 2 high, so x = 3, y = 2 and x = -1 lie just outside and read as not set.
// The cell at (2, 1) holds 2, so a value other than 1 counts as set too.
TEST(GfxObjects, CellGridAnswersOnlyInside) {
    auto sprite = CellSpriteWithGrid();
    EXPECT_EQ(sprite->GetCellsX(), 3);
    EXPECT_EQ(sprite->GetCellsY(), 2);
    EXPECT_EQ(sprite->GetCellOffsetX(), -4);
    EXPECT_EQ(sprite->GetCellOffsetY(), 9);
    EXPECT_TRUE(sprite->IsCellSet(0, 0));
    EXPECT_FALSE(sprite->IsCellSet(1, 0));
    EXPECT_TRUE(sprite->IsCellSet(2, 1));
    EXPECT_FALSE(sprite->IsCellSet(3, 0));
    EXPECT_FALSE(sprite->IsCellSet(0, 2));
    EXPECT_FALSE(sprite->IsCellSet(-1, 0));
}

// An image takes 7 words, 28 bytes, and sprites and animations put a 4-byte present word before
// it. The animation is 4 + 32 + 4 + 4 + 3 * 16 = 92: image count, first image, absent image, frame
// count, frames. The large image is 4 + 4 * 28 + 4 = 120, with no present words. The cell sprite
// is 32 + 16 + 6 = 54, at one byte per cell.
TEST(GfxRecords, SizesFollowTheirCounts) {
    struct SCase {
        const char* name;
        // The lambdas return pointers to different classes; this function type converts them all
        // to the base pointer.
        std::function<std::unique_ptr<AGfxObject>()> make;
        size_t size;
    };
    const SCase cases[] = {
        {"sprite without image", [] { return std::make_unique<CSprite>(); }, 4},
        {"interface sprite with image",
         [] {
             auto s = std::make_unique<CInterfaceSprite>();
             s->SetImage(MakeImage(0));
             return s;
         },
         32},
        {"animation 2 images (1 missing), 3 frames", [] { return TwoImagesThreeFrames(); }, 92},
        {"new animation", [] { return std::make_unique<CInterfaceAnimation>(); }, 24},
        {"large image of four pieces", [] { return FourPieces(); }, 120},
        {"cell sprite with a 3 x 2 grid", [] { return CellSpriteWithGrid(); }, 54},
        {"cell animation with an empty grid", [] { return std::make_unique<CCellAnimation>(); },
         24 + 16},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(RecordOf(*c.make()).size(), c.size) << c.name;
    }
}

TEST(GfxRecords, BytesAreTheFieldsInOrder) {
    CSprite sprite;
    sprite.SetImage(MakeImage(7));
    EXPECT_EQ(RecordOf(sprite), Words({1, 7, 8, 9, 10, 11, static_cast<uint32_t>(-12), 13}));

    const auto animation = TwoImagesThreeFrames();
    // The absent image is the single 0 after 16, followed by the frame count 3. The jump code is
    // stored as -2 in the frame's first word.
    EXPECT_EQ(RecordOf(*animation),
              Words({2,  1, 10, 11, 12, 13,         14,         static_cast<uint32_t>(-15),
                     16, 0, 3,  0,  50, 0x80FF0000, 0x00102030, static_cast<uint32_t>(-2),
                     0,  1, 2,  1,  7,  3,          4}));

    const auto cell = CellSpriteWithGrid();
    std::vector<unsigned char> expected =
        Words({1, 1, 2, 3, 4, 5, static_cast<uint32_t>(-6), 7, 3, 2, static_cast<uint32_t>(-4), 9});
    // Cells follow the four grid words as single bytes and keep their value: the 2 is not reduced
    // to 1.
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 2});
    EXPECT_EQ(RecordOf(*cell), expected);

    CLargeImage large;
    large.AddEmptyPieces(1);
    large.SetPieceAt(0, MakeImage(0));
    large.SetColumns(1);
    // The words are piece count, seven image words and columns. The 0 after the count is the
    // texture handle of seed 0, not a present word.
    EXPECT_EQ(RecordOf(large), Words({1, 0, 1, 2, 3, 4, static_cast<uint32_t>(-5), 6, 1}));
}

// Equality is judged by writing the copy again and comparing bytes, so it covers only what the
// record holds. Flags and the object's own handle are not part of it and would not be noticed
// here.
TEST(GfxRecords, EveryTypeReadsBackEqual) {
    auto sprite = std::make_unique<CSprite>();
    sprite->SetImage(MakeImage(3));
    std::vector<std::unique_ptr<AGfxObject>> objects;
    objects.push_back(std::move(sprite));
    objects.push_back(std::make_unique<CInterfaceSprite>());
    objects.push_back(CellSpriteWithGrid());
    objects.push_back(TwoImagesThreeFrames());
    auto cellAnimation = std::make_unique<CCellAnimation>();
    cellAnimation->AddEmptyImages(3);
    cellAnimation->SetImageAt(2, MakeImage(2));
    cellAnimation->GetGrid() = CCellGrid{2, 2, 1, -1, {0, 1, 1, 0}};
    objects.push_back(std::move(cellAnimation));
    objects.push_back(std::make_unique<CInterfaceAnimation>());
    objects.push_back(FourPieces());

    for (const auto& original : objects) {
        const std::vector<unsigned char> bytes = RecordOf(*original);
        auto copy = CreateGfxObject(original->GetType());
        ASSERT_TRUE(ReadRecord(*copy, bytes)) << int(original->GetType());
        EXPECT_EQ(RecordOf(*copy), bytes) << int(original->GetType());
        EXPECT_EQ(copy->GetCellsX(), original->GetCellsX());
    }
}

// The record has 0 images and 2 frames. A result of three frames would mean that the read had
// added to the default frame instead of replacing it.
TEST(GfxRecords, ReadingReplacesTheDefaultFrame) {
    CAnimation animation;
    ASSERT_TRUE(ReadRecord(animation, Words({0, 2, 1, 2, 3, 4, 5, 6, 7, 8})));
    ASSERT_EQ(animation.GetFrames().size(), 2u);
    EXPECT_EQ(animation.GetFrames()[0], (SFrame{1, 2, 3, 4}));
    EXPECT_EQ(animation.GetFrames()[1], (SFrame{5, 6, 7, 8}));
}

TEST(GfxRecords, AnyNonZeroPresentWordMeansAnImage) {
    CSprite sprite;
    ASSERT_TRUE(ReadRecord(sprite, Words({5, 1, 2, 3, 4, 5, 6, 7})));
    ASSERT_NE(sprite.GetImage(), nullptr);
    EXPECT_EQ(sprite.GetImage()->GetOriginY(), 7);

    CAnimation animation;
    // Two slots: 0 means absent, 0xFFFFFFFF means present and is followed by the seven words 1 to
    // 7. The closing 0 is the frame count, which leaves the list empty, without even the default
    // frame.
    ASSERT_TRUE(ReadRecord(animation, Words({2, 0, 0xFFFFFFFF, 1, 2, 3, 4, 5, 6, 7, 0})));
    EXPECT_EQ(animation.GetImageAt(0), nullptr);
    ASSERT_NE(animation.GetImageAt(1), nullptr);
    EXPECT_TRUE(animation.GetFrames().empty());
}

// A piece has no present word in the record, so a gap could not be expressed. The write must
// refuse before its first byte, or a caller would be left with a partial record in the stream.
TEST(GfxRecords, LargeImageWithAMissingPieceIsNotWritten) {
    auto large = FourPieces();
    large->SetPieceAt(2, nullptr);
    const std::vector<unsigned char> bytes =
        WriteToBytes([&](Basic::CFileStream& s) { EXPECT_FALSE(large->Write(s)); });
    EXPECT_TRUE(bytes.empty());
}

TEST(GfxRecords, EveryCutRecordIsRefused) {
    std::vector<std::unique_ptr<AGfxObject>> objects;
    objects.push_back(TwoImagesThreeFrames());
    objects.push_back(CellSpriteWithGrid());
    objects.push_back(FourPieces());
    auto cellAnimation = std::make_unique<CCellAnimation>();
    cellAnimation->GetGrid() = CCellGrid{1, 3, 0, 0, {1, 1, 1}};
    objects.push_back(std::move(cellAnimation));
    for (const auto& original : objects) {
        const std::vector<unsigned char> bytes = RecordOf(*original);
        // Tries every proper prefix, from no bytes to one byte short; for the 92-byte animation
        // these are lengths 0 to 91. A new object for each cut keeps one failed read from
        // affecting the next.
        for (size_t length = 0; length < bytes.size(); ++length) {
            auto copy = CreateGfxObject(original->GetType());
            EXPECT_FALSE(ReadRecord(*copy, {bytes.begin(), bytes.begin() + length}))
                << int(original->GetType()) << " cut at " << length;
        }
    }
}

// The counts are chosen to mislead 32-bit arithmetic. 0x10000000 frames of 16 bytes make 2^32,
// which wraps to 0, as do 0x10000 * 0x10000 cells and 0x80000000 * 2. 0x7FFFFFFF squared wraps to
// 1, and 0xFFFFFFFF read as signed gives -1 * -1 = 1. A check on the product alone would therefore
// accept huge or negative sizes; each factor has to be checked against the bytes left.
TEST(GfxRecords, CountsBeyondTheStreamAreRefusedBeforeAllocating) {
    struct SCase {
        int type;
        std::vector<unsigned char> bytes;
    };
    const SCase cases[] = {
        {GFX_ANIMATION, Words({0x7FFFFFFF, 0, 0})},
        {GFX_ANIMATION, Words({0x80000000, 0})},
        {GFX_ANIMATION, Words({0, 0x10000000, 1, 2, 3, 4})},
        {GFX_ANIMATION, Words({0, 0xFFFFFFFF})},
        {GFX_LARGEIMAGE, Words({0x7FFFFFFF, 0})},
        {GFX_LARGEIMAGE, Words({0xFFFFFFFF, 0})},
        {GFX_CELLSPRITE, Words({0, 0x10000, 0x10000, 0, 0})},
        {GFX_CELLSPRITE, Words({0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0})},
        {GFX_CELLSPRITE, Words({0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0})},
        {GFX_CELLANIMATION, Words({0, 0, 0x80000000, 2, 0, 0})},
    };
    for (const SCase& c : cases) {
        auto object = CreateGfxObject(c.type);
        EXPECT_FALSE(ReadRecord(*object, c.bytes)) << c.type;
        // A refused grid must not leave its claimed dimensions behind, since callers would take
        // them as the extent of cells that were not read.
        EXPECT_EQ(object->GetCellsX() * object->GetCellsY(), 0);
    }
}
