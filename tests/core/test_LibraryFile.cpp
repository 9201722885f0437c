/*
 * Pins the library file format byte by byte and the rules of loading and saving around it. Most
 * tests go the same way: Load on a missing path ties a library to a file name, the test fills it,
 * Save writes it, and the raw bytes or a second library loaded from the file are checked. Files
 * that Save does not produce, such as older versions or records in another order, are put together
 * by hand as little-endian words. Offsets are worked out from a 56-byte header, 16 bytes per
 * object entry and 8 per texture entry, so a change of layout shows up in many tests at once.
 */
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryFormat.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace EditorBrin;
using namespace ZentabTest;

namespace {

/// Records the positions Save reports.
class CRecordingProgress : public AProgressSink {
public:
    void SetMaximum(int maximum) override { maximum_ = maximum; }
    void SetPosition(int position) override { positions.push_back(position); }
    // Counts on from the last reported position; the first step of an empty list gives 1, since
    // back() must not be called on an empty vector.
    void Step() override { positions.push_back(positions.empty() ? 1 : positions.back() + 1); }
    void ShowStage(const char*) override {}
    int maximum_ = 0;
    std::vector<int> positions;
};

// Reports the reason for a failure here and also returns the result, because GoogleTest's ASSERT
// macros cannot be used in a function that returns a value. Callers wrap the call in ASSERT_TRUE
// to stop the test.
bool SaveLibrary(CGfxBuilder& library) {
    CNullProgress progress;
    Basic::CCharString reason;
    const bool saved = library.Save(progress, &reason);
    EXPECT_TRUE(saved) << reason.GetText();
    return saved;
}

/// The plain password block of a saved version 2 file.
std::vector<unsigned char> PlainPasswordBlock(const std::vector<unsigned char>& file) {
    std::vector<unsigned char> block;
    const size_t start = kHeaderLayout.passwordBlock;
    // Goes word by word because the key is a 32-bit word; the block size must therefore be a
    // multiple of 4, and the 32 bytes make 8 words.
    for (size_t i = start; i < start + kPasswordBlockSize; i += 4) {
        const uint32_t word = WordAt(file, i) ^ kPasswordKey;
        for (int b = 0; b < 4; ++b) {
            // Splits the word with the low byte first, the order in the file: 0x64636261 gives the
            // characters a, b, c, d.
            block.push_back(static_cast<unsigned char>(word >> (8 * b)));
        }
    }
    return block;
}

/// A saved version 2 file with its records laid out anew: the textures first, then the object
/// records, each group in reverse order, and the tables pointing at their new places.
std::vector<unsigned char> WithRecordsReordered(const std::vector<unsigned char>& saved) {
    const size_t objectCount = WordAt(saved, kHeaderLayout.objectCount);
    const size_t textureCount = WordAt(saved, kHeaderLayout.textureCount);
    const size_t objectTable = kHeaderLayout.size;
    const size_t textureTable = objectTable + SGfxObject::kSize * objectCount;
    // With one object and one texture the tables end at 56 + 16 + 8 = 80, where the first record
    // begins.
    const size_t recordsStart = textureTable + STextureObject::kSize * textureCount;
    // The offset words of the tables, the objects' first: a record ends where the next one
    // in the file begins.
    std::vector<size_t> offsetWords;
    for (size_t i = 0; i < objectCount; ++i) {
        offsetWords.push_back(objectTable + SGfxObject::kSize * i + SGfxObject::kRecordOffset);
    }
    for (size_t i = 0; i < textureCount; ++i) {
        offsetWords.push_back(textureTable + STextureObject::kSize * i +
                              STextureObject::kRecordOffset);
    }
    // Taken from the saved file up front, since the offsets in the new file are overwritten as
    // records move.
    std::vector<size_t> starts;
    for (size_t word : offsetWords) {
        starts.push_back(WordAt(saved, word));
    }
    std::vector<size_t> sorted = starts;
    // The file size serves as the end of the last record. Without it the search for the next start
    // would run off the list for that record.
    sorted.push_back(saved.size());
    std::sort(sorted.begin(), sorted.end());

    // Header and tables are taken over unchanged; only the offset words are patched later, so
    // handles, types, flags and the password block stay as saved.
    std::vector<unsigned char> file(saved.begin(), saved.begin() + static_cast<long>(recordsStart));
    const auto move = [&](size_t entry) {
        const size_t start = starts[entry];
        // The end is the first start strictly greater than this one. The tables hold no lengths,
        // so this works only while the records lie without gaps up to the end of the file.
        const size_t end = *std::upper_bound(sorted.begin(), sorted.end(), start);
        // Must come before the insert, because the present size of the file is the place where the
        // record will begin.
        PutWordAt(file, offsetWords[entry], static_cast<uint32_t>(file.size()));
        file.insert(file.end(), saved.begin() + static_cast<long>(start),
                    saved.begin() + static_cast<long>(end));
    };
    // The test-and-decrement form counts an unsigned index down to 0 without wrapping: a count of
    // 3 visits 2, 1, 0, and a count of 0 visits nothing.
    for (size_t i = textureCount; i-- > 0;) {
        // Textures follow the objects in offsetWords, hence the shift by objectCount.
        move(objectCount + i);
    }
    for (size_t i = objectCount; i-- > 0;) {
        move(i);
    }
    return file;
}

// The tests count on Create leaving every pixel zero, since the expected stored words follow from
// that.
std::unique_ptr<Graphics::CCanvas> ZeroTexture(int32_t depth) {
    auto texture = std::make_unique<Graphics::CCanvas>();
    texture->Create(256, 256, depth);
    return texture;
}

} // namespace

TEST(LibraryFile, EmptyLibraryIs56Bytes) {
    CTempDir dir;
    CGfxBuilder library;
    // Nothing is on disk yet, so this only reports a new file and gives the library the name Save
    // will use.
    EXPECT_EQ(library.Load(dir.File("empty.igcl").c_str(), "").status, ELoadStatus::NewFile);
    CRecordingProgress progress;
    ASSERT_TRUE(library.Save(progress));
    EXPECT_EQ(progress.maximum_, 4);
    // Save reports each step up to the maximum and then goes back to 0.
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2, 3, 4, 0}));

    const std::vector<unsigned char> file = ReadFileBytes(dir.File("empty.igcl"));
    ASSERT_EQ(file.size(), 56u);
    // Magic, version, object count, the 32-byte password block, then the largest handle,
    // the texture count and the 32-bit flag.
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + 12), LeWords({123456, 2, 0}));
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 12 + 32, file.end()), LeWords({0, 0, 0}));
    // Only the first byte is checked: with an empty password it is the terminator, and the bytes
    // after it are filler.
    EXPECT_EQ(PlainPasswordBlock(file)[0], 0); // empty password
    // No temporary file may be left next to the library once Save has succeeded.
    EXPECT_EQ(TemporaryFilesOf(dir.File("empty.igcl")), std::vector<std::string>());
}

TEST(LibraryFile, OneObjectAndOneTextureLieAt80And116) {
    CTempDir dir;
    CGfxBuilder library;
    library.Load(dir.File("one.lgcl").c_str(), "");
    auto large = std::make_unique<GfxBrin::CLargeImage>();
    large->SetHandle(42);
    // The slot has to exist before SetPieceAt can fill it.
    large->AddEmptyPieces(1);
    large->SetPieceAt(0, std::make_unique<GfxBrin::CImage>());
    library.AddObject(std::move(large)); // a 36-byte record
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(ZeroTexture(16));
    library.SetTextures(std::move(textures));
    ASSERT_TRUE(SaveLibrary(library));

    const std::vector<unsigned char> file = ReadFileBytes(dir.File("one.lgcl"));
    // The texture starts at 80 + 36 = 116, has five words (20 bytes) in front, and then 256 * 256
    // * 2 = 131072 bytes of pixels.
    ASSERT_EQ(file.size(), 116u + 20 + 131072);
    // After the 56-byte header: handle, type, flags and offset of the object, then index and
    // offset of the texture.
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 56, file.begin() + 80),
              LeWords({42, 2, 0, 80, 0, 116}));
    EXPECT_EQ(WordAt(file, kHeaderLayout.largestHandle), 42u);
    EXPECT_EQ(LeWords({256, 256, 16, 512, 131072}),
              std::vector<unsigned char>(file.begin() + 116, file.begin() + 136));
}

// A stored word is the previous stored word XOR the plain one, starting from the seed. Zero pixels
// change nothing along the way, so the seed repeats through the whole texture.
TEST(LibraryFile, ZeroTexturesAreStoredAsSeedWords) {
    for (const bool is32Bit : {false, true}) {
        CTempDir dir;
        CGfxBuilder library;
        library.Load(dir.File("zero.igcl").c_str(), "");
        if (is32Bit) {
            library.Set32Bit();
        }
        std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
        textures.push_back(ZeroTexture(is32Bit ? 32 : 16));
        library.SetTextures(std::move(textures));
        ASSERT_TRUE(SaveLibrary(library));
        const std::vector<unsigned char> file = ReadFileBytes(dir.File("zero.igcl"));
        // Without objects the single texture entry ends at 56 + 8 = 64, and the pixels follow the
        // 20-byte head of the record.
        const size_t pixels = 64 + 20;
        ASSERT_EQ(file.size(), pixels + 65536u * (is32Bit ? 4 : 2));
        EXPECT_EQ(WordAt(file, kHeaderLayout.flag), is32Bit ? 1u : 0u);
        EXPECT_EQ(WordAt(file, 64 + STextureRecord::kPitchOffset), is32Bit ? 1024u : 512u);
        // Counting the mismatches gives one failure message instead of up to 65536.
        size_t mismatches = 0;
        for (size_t i = 0; i < 65536; ++i) {
            const uint32_t word =
                is32Bit
                    ? WordAt(file, pixels + 4 * i)
                    : static_cast<uint32_t>(file[pixels + 2 * i] | file[pixels + 2 * i + 1] << 8);
            mismatches += word != (is32Bit ? kTextureSeed32 : kTextureSeed16);
        }
        EXPECT_EQ(mismatches, 0u) << is32Bit;
    }
}

TEST(LibraryFile, TextureWordsChainFromTheSeed) {
    CTempDir dir;
    CGfxBuilder library;
    library.Load(dir.File("chain.igcl").c_str(), "");
    auto texture = ZeroTexture(16);
    texture->Lock()[0] = 0x01; // word 0 = 0x0001
    // Byte 5 is the high byte of word 2, as words are stored with the low byte first.
    texture->Lock()[5] = 0x80; // word 2 = 0x8000
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(std::move(texture));
    library.SetTextures(std::move(textures));
    ASSERT_TRUE(SaveLibrary(library));
    const std::vector<unsigned char> file = ReadFileBytes(dir.File("chain.igcl"));
    // Pixels begin at 56 + 8 + 20 = 84, and each stored word takes two bytes.
    const auto stored = [&](size_t i) {
        return static_cast<uint16_t>(file[84 + 2 * i] | file[84 + 2 * i + 1] << 8);
    };
    EXPECT_EQ(stored(0), kTextureSeed16 ^ 0x0001);
    EXPECT_EQ(stored(1), stored(0));
    EXPECT_EQ(stored(2), stored(1) ^ 0x8000);
    // The plain words after word 2 are zero, so its stored value is carried to the last one, 256 *
    // 256 - 1.
    EXPECT_EQ(stored(65535), stored(2));
}

TEST(LibraryFile, LargestHandleIsComparedUnsigned) {
    CTempDir dir;
    CGfxBuilder library;
    library.Load(dir.File("handles.igcl").c_str(), "");
    for (int32_t handle : {5, 2, 9}) {
        auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
        sprite->SetHandle(handle);
        library.AddObject(std::move(sprite));
    }
    ASSERT_TRUE(SaveLibrary(library));
    EXPECT_EQ(WordAt(ReadFileBytes(dir.File("handles.igcl")), kHeaderLayout.largestHandle), 9u);
    auto none = std::make_unique<GfxBrin::CInterfaceSprite>();
    // As a signed number -1 is below 9, and a signed comparison would leave 9 in the header. Taken
    // as unsigned it is 0xFFFFFFFF, the largest handle there is.
    none->SetHandle(-1);
    library.AddObject(std::move(none));
    ASSERT_TRUE(SaveLibrary(library));
    EXPECT_EQ(WordAt(ReadFileBytes(dir.File("handles.igcl")), kHeaderLayout.largestHandle),
              0xFFFFFFFFu);
}

TEST(LibraryFile, PasswordBlockHoldsTerminatorAndFiller) {
    // The block has 32 bytes and one goes to the terminator, so 31 characters is the longest
    // password that fits and leaves no room for filler.
    const std::string longest(31, 'p');
    for (const std::string& password : {std::string(), longest, std::string("b1rch7om")}) {
        CTempDir dir;
        const std::string path = dir.File("pw.igcl");
        CGfxBuilder library;
        library.Load(path.c_str(), "");
        library.SetPassword(password.c_str());
        ASSERT_TRUE(SaveLibrary(library));
        const std::vector<unsigned char> block = PlainPasswordBlock(ReadFileBytes(path));
        EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<long>(password.size())),
                  password);
        // For the longest password this is index 31, the last byte of the block.
        EXPECT_EQ(block[password.size()], 0);
        EXPECT_STREQ(library.GetPassword(), password.c_str()); // the filler is not the text

        CGfxBuilder reopened;
        EXPECT_EQ(reopened.Load(path.c_str(), password.c_str()).status, ELoadStatus::Opened);
        EXPECT_STREQ(reopened.GetPassword(), password.c_str());
    }
}

TEST(LibraryFile, WrongPasswordLeavesTheLibraryEmptyAndTheFileAlone) {
    CTempDir dir;
    const std::string path = dir.File("full.igcl");
    ASSERT_TRUE(SaveLibrary(*MakeFullLibrary(path, false)));
    const std::vector<unsigned char> before = ReadFileBytes(path);

    CGfxBuilder library;
    // The text differs from the stored password only in the case of one letter, so the comparison
    // must be case-sensitive.
    const SLoadResult result = library.Load(path.c_str(), "Secret");
    EXPECT_EQ(result.status, ELoadStatus::WrongPassword);
    // The version is still reported, although the contents are withheld.
    EXPECT_EQ(result.version, 2);
    EXPECT_TRUE(library.GetObjects().empty());
    EXPECT_EQ(library.GetTextureCount(), 0);
    EXPECT_STREQ(library.GetPassword(), ""); // the stored password is not handed out
    EXPECT_EQ(library.GetFileName(), path.c_str());

    CNullProgress progress;
    Basic::CCharString reason;
    // The library is empty but still carries the file name, so a Save that went through would
    // replace the full file with an empty one. It has to refuse and give a reason.
    EXPECT_FALSE(library.Save(progress, &reason));
    EXPECT_TRUE(reason.HasText());
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(LibraryFile, EveryObjectTypeAndDepthRoundTrips) {
    for (const bool is32Bit : {false, true}) {
        CTempDir dir;
        const std::string path = dir.File("full.igcl");
        auto original = MakeFullLibrary(path, is32Bit, 3);
        ASSERT_TRUE(SaveLibrary(*original));
        CGfxBuilder loaded;
        const SLoadResult result = loaded.Load(path.c_str(), "secret");
        ASSERT_EQ(result.status, ELoadStatus::Opened) << result.reason.GetText();
        EXPECT_EQ(result.version, 2);
        // CompareLibraries returns an empty string for equal libraries, so any difference appears
        // as text in the failure message.
        EXPECT_EQ(CompareLibraries(*original, loaded), "") << is32Bit;
    }
}

TEST(LibraryFile, RecordsInAnotherOrderThanSaveWritesOpen) {
    CTempDir dir;
    const std::string path = dir.File("saved.igcl");
    auto original = MakeFullLibrary(path, false, 3);
    ASSERT_TRUE(SaveLibrary(*original));
    const std::vector<unsigned char> saved = ReadFileBytes(path);
    const std::vector<unsigned char> reordered = WithRecordsReordered(saved);
    // Records were only moved, so no byte may be gained or lost.
    ASSERT_EQ(reordered.size(), saved.size());
    // Guards the test itself: if the shuffle changed nothing, opening the file would prove nothing
    // about the order of records.
    ASSERT_NE(reordered, saved);

    CGfxBuilder loaded;
    const SLoadResult result =
        loaded.Load(dir.Write("reordered.igcl", reordered).c_str(), "secret");
    ASSERT_EQ(result.status, ELoadStatus::Opened) << result.reason.GetText();
    EXPECT_EQ(CompareLibraries(*original, loaded), "");
}

TEST(LibraryFile, SavingTwiceGivesTheSameFileAndTheFillerFollowsTheContents) {
    CTempDir dir;
    const std::string path = dir.File("twice.igcl");
    auto library = MakeFullLibrary(path, false);
    ASSERT_TRUE(SaveLibrary(*library));
    const std::vector<unsigned char> first = ReadFileBytes(path);
    ASSERT_TRUE(SaveLibrary(*library));
    // The filler cannot be random, or two saves of the same contents would differ.
    EXPECT_EQ(ReadFileBytes(path), first);

    // One handle more: the filler differs too, and the password still reads back.
    library->GetObjects().front()->SetHandle(4242);
    ASSERT_TRUE(SaveLibrary(*library));
    const std::vector<unsigned char> a = PlainPasswordBlock(first);
    const std::vector<unsigned char> b = PlainPasswordBlock(ReadFileBytes(path));
    EXPECT_EQ(std::vector<unsigned char>(a.begin(), a.begin() + 7),
              std::vector<unsigned char>(b.begin(), b.begin() + 7)); // "secret" + terminator
    // The first seven bytes were just found equal, so the difference must lie in the filler after
    // the terminator.
    EXPECT_NE(a, b);
    CGfxBuilder reopened;
    EXPECT_EQ(reopened.Load(path.c_str(), "secret").status, ELoadStatus::Opened);
}

TEST(LibraryFile, SaveIfChangedLeavesAnEqualFileAlone) {
    CTempDir dir;
    const std::string path = dir.File("same.igcl");
    auto library = MakeFullLibrary(path, true, 2);
    ASSERT_TRUE(SaveLibrary(*library));
    const std::vector<unsigned char> saved = ReadFileBytes(path);
    // Whole seconds: Windows file times set through the C library keep no fraction.
    const std::filesystem::file_time_type old = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    // Setting the time back by a day makes any rewrite visible, even one that writes the same
    // bytes.
    std::filesystem::last_write_time(path, old);

    CNullProgress progress;
    // Starts as false, so the true expected below has to come from the call.
    bool upToDate = false;
    ASSERT_TRUE(library->SaveIfChanged(progress, upToDate));
    EXPECT_TRUE(upToDate);
    EXPECT_EQ(std::filesystem::last_write_time(path), old);
    EXPECT_EQ(ReadFileBytes(path), saved);

    // The password is part of the file, so changing it alone must cause a write.
    library->SetPassword("other");
    ASSERT_TRUE(library->SaveIfChanged(progress, upToDate));
    EXPECT_FALSE(upToDate);
    EXPECT_NE(std::filesystem::last_write_time(path), old);
    CGfxBuilder reopened;
    ASSERT_EQ(reopened.Load(path.c_str(), "other").status, ELoadStatus::Opened);
    EXPECT_EQ(CompareLibraries(*library, reopened), "");
}

TEST(LibraryFile, VersionOneAndZeroFilesOpen) {
    CTempDir dir;
    // One interface sprite (handle 7) and one 16-bit texture whose stored words all equal
    // the seed, i.e. an all-zero texture.
    const std::vector<unsigned char> spriteRecord = LeWords({1, 0, 3, 4, 10, 12, 1, 2});
    std::vector<unsigned char> texture = LeWords({256, 256, 16, 512, 131072});
    // Low byte first, 65536 words, to match the 131072 bytes given in the texture's head.
    for (int i = 0; i < 65536; ++i) {
        texture.push_back(static_cast<unsigned char>(kTextureSeed16));
        texture.push_back(static_cast<unsigned char>(kTextureSeed16 >> 8));
    }
    // Builds both old layouts. Version 1 has six header words, while version 0 has three, with no
    // magic, version or flag, so the flag argument is unused there.
    const auto build = [&](int version, uint32_t flag) {
        std::vector<uint32_t> header;
        if (version == 1) {
            header = {123456, 1, 1, 7, 1, flag};
        } else {
            header = {1, 7, 1};
        }
        // Despite its name this is the offset just behind the tables, where the sprite record
        // begins: 24 + 16 + 8 = 48 for version 1 and 12 + 24 = 36 for version 0. The texture
        // follows 32 bytes later, at 80 or 68.
        const uint32_t tables = static_cast<uint32_t>(header.size() * 4 + 16 + 8);
        header.insert(header.end(), {7, 0x305, 0x1, tables, 0,
                                     tables + static_cast<uint32_t>(spriteRecord.size())});
        std::vector<unsigned char> file = LeWords(header);
        file.insert(file.end(), spriteRecord.begin(), spriteRecord.end());
        file.insert(file.end(), texture.begin(), texture.end());
        return file;
    };

    const std::string v1 = dir.Write("v1.igcl", build(1, 0));
    CGfxBuilder library;
    library.SetPassword("typed");
    // A version 1 file stores no password, so the typed one is not checked, and the default in the
    // third argument replaces the one set before.
    const SLoadResult result = library.Load(v1.c_str(), "anything at all", "house-default");
    ASSERT_EQ(result.status, ELoadStatus::Opened) << result.reason.GetText();
    EXPECT_EQ(result.version, 1);
    EXPECT_STREQ(library.GetPassword(), "house-default");
    ASSERT_EQ(library.GetObjects().size(), 1u);
    const GfxBrin::AGfxObject& sprite = *library.GetObjects()[0];
    EXPECT_EQ(sprite.GetType(), GfxBrin::GFX_INTERFACESPRITE); // low 8 bits of 0x305
    EXPECT_EQ(sprite.GetHandle(), 7);
    EXPECT_EQ(sprite.GetFlags(), 1u);
    ASSERT_EQ(library.GetTextureCount(), 1);
    // The last byte of the texture; reading 0 there shows that the chain was decoded to its end.
    EXPECT_EQ(library.GetTexture(0)->GetPixels()[131071], 0);
    // Saved again it becomes a version 2 file carrying the default password.
    ASSERT_TRUE(SaveLibrary(library));
    CGfxBuilder again;
    EXPECT_EQ(again.Load(v1.c_str(), "house-default").status, ELoadStatus::Opened);
    // The file now has a password block, so the empty password that a version 1 file would have
    // accepted is refused.
    EXPECT_EQ(again.Load(v1.c_str(), "").status, ELoadStatus::WrongPassword);

    const std::string v0 = dir.Write("v0.igcl", build(0, 0));
    CGfxBuilder old;
    old.SetPassword("kept");
    const SLoadResult oldResult = old.Load(v0.c_str(), "");
    ASSERT_EQ(oldResult.status, ELoadStatus::Opened) << oldResult.reason.GetText();
    EXPECT_EQ(oldResult.version, 0);
    // No default is passed for this load, and the password set beforehand stays in place.
    EXPECT_STREQ(old.GetPassword(), "kept");
    EXPECT_FALSE(old.Is32Bit());
    EXPECT_EQ(old.GetObjects().size(), 1u);
    EXPECT_EQ(old.GetTexture(0)->GetBitsPerPixel(), 16);
}

TEST(LibraryFile, VersionZeroCountsComeFromTheFirstWord) {
    CTempDir dir;
    // Three sprites without images, no textures.
    std::vector<uint32_t> words = {3, 9, 0};
    // The records start behind 12 header bytes and three 16-byte entries, at 60; each is a single
    // word, so the offsets are 60, 64 and 68.
    const uint32_t records = 12 + 3 * 16;
    for (uint32_t i = 0; i < 3; ++i) {
        words.insert(words.end(), {i + 1, 0, 0, records + 4 * i});
    }
    // One zero word per sprite is the whole record of a sprite without an image.
    words.insert(words.end(), {0, 0, 0});
    CGfxBuilder library;
    const SLoadResult result = library.Load(dir.Write("three.igcl", LeWords(words)).c_str(), "");
    ASSERT_EQ(result.status, ELoadStatus::Opened) << result.reason.GetText();
    EXPECT_EQ(library.GetObjects().size(), 3u);
    EXPECT_EQ(library.GetObjects()[2]->GetHandle(), 3);
}

TEST(LibraryFile, MissingFileIsANewLibraryThatSaveCreates) {
    CTempDir dir;
    const std::string path = dir.File("new.igcl");
    CGfxBuilder library;
    ASSERT_TRUE(library.Set32Bit());
    library.SetPassword("pw");
    // With no file to read, the password argument has no effect, and the depth and password chosen
    // beforehand must survive the call.
    const SLoadResult result = library.Load(path.c_str(), "ignored");
    EXPECT_EQ(result.status, ELoadStatus::NewFile);
    EXPECT_TRUE(library.Is32Bit());
    EXPECT_STREQ(library.GetPassword(), "pw");
    ASSERT_TRUE(SaveLibrary(library));
    // The depth set before Load reaches the header of the file that Save creates.
    EXPECT_EQ(WordAt(ReadFileBytes(path), kHeaderLayout.flag), 1u);
}
