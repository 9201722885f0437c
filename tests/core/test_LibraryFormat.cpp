/*
 * Pins the stored form of a library header and of scrambled texture words. The header test fills a
 * header, writes it, compares the bytes with a word list spelled out by hand, checks the offsets
 * from Layout() and reads the bytes back through a stream. The scrambling test recomputes the
 * stored words one at a time and then undoes the scrambling. Both compare exact stored values, so
 * a change made alike to writer and reader still fails.
 */
#include "support/GfxRecordStreams.h"
#include "support/LibraryFixtures.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace EditorBrin;
using namespace ZentabTest;

namespace {

struct SLayoutCase {
    const char* name;
    bool hasMagic;
    int32_t version;
    std::vector<uint32_t> words; ///< the header in file order, for "pw", 3 objects, 5 textures
};

/// The stored password block of "pw" with zero filler.
std::vector<uint32_t> StoredPw() {
    // The eight words are 32 password bytes. A zero byte XORed with the key leaves the key, so
    // just word 0 differs: 'p' is 0x70 and 'w' is 0x77, which makes it kPasswordKey ^ 0x7770.
    std::vector<uint32_t> words(8, kPasswordKey);
    words[0] ^= uint32_t{'p'} | uint32_t{'w'} << 8;
    return words;
}

std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LibraryHeaderLayout : public testing::TestWithParam<SLayoutCase> {};

} // namespace

// Each layout written word for word in file order, read back through the reader, and the
// named offsets pointing at the words they name: tests of the files rely on them.
TEST_P(LibraryHeaderLayout, WritesReadsAndNamesEveryWord) {
    const SLayoutCase& c = GetParam();
    SLibraryHeader header;
    header.hasMagic = c.hasMagic;
    header.version = c.version;
    header.objectCount = 3;
    std::strcpy(header.password.plain, "pw");
    header.largestHandle = 0xA1;
    header.textureCount = 5;
    header.is32Bit = true;
    // The size depends on the hasMagic and version set above: the 14 words of v2 need 56 bytes,
    // the three of v0 need 12.
    std::vector<unsigned char> bytes(static_cast<size_t>(header.Size()));
    header.Write(bytes.data());
    EXPECT_EQ(bytes, LeWords(c.words));

    const SHeaderLayout layout = header.Layout();
    EXPECT_EQ(layout.size, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(WordAt(bytes, layout.objectCount), 3u);
    EXPECT_EQ(WordAt(bytes, layout.largestHandle), 0xA1u);
    EXPECT_EQ(WordAt(bytes, layout.textureCount), 5u);
    // A negative offset means that the layout has no such word, as for the flag in v0 and
    // magic_v0.
    if (layout.flag >= 0) {
        EXPECT_EQ(WordAt(bytes, layout.flag), 1u);
    }
    if (layout.passwordBlock >= 0) {
        EXPECT_EQ(WordAt(bytes, layout.passwordBlock), StoredPw()[0]);
    }

    Basic::CFileStream stream = ReadStream(bytes);
    SLibraryHeader read;
    Basic::CCharString reason;
    // ReadCounts carries on where ReadStart leaves the stream, so their order matters; together
    // they must stop right behind the header.
    ASSERT_TRUE(read.ReadStart(stream, reason)) << reason.GetText();
    ASSERT_TRUE(read.ReadCounts(stream, reason)) << reason.GetText();
    EXPECT_EQ(stream.Tell(), header.Size());
    stream.Close();
    EXPECT_EQ(read.hasMagic, c.hasMagic);
    EXPECT_EQ(read.version, c.version);
    EXPECT_EQ(read.objectCount, 3);
    EXPECT_EQ(read.largestHandle, 0xA1u);
    EXPECT_EQ(read.textureCount, 5);
    // The header was written as 32-bit in every case, but a layout without the flag word cannot
    // store that and reads back as false.
    EXPECT_EQ(read.is32Bit, layout.flag >= 0);
    EXPECT_STREQ(read.password.plain, read.HasPasswordBlock() ? "pw" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LibraryHeaderLayout,
    testing::Values(
        SLayoutCase{"v2", true, 2, Join(Join({123456, 2, 3}, StoredPw()), {0xA1, 5, 1})},
        SLayoutCase{"v7_as_v2", true, 7, Join(Join({123456, 7, 3}, StoredPw()), {0xA1, 5, 1})},
        SLayoutCase{"v1", true, 1, {123456, 1, 3, 0xA1, 5, 1}},
        SLayoutCase{"magic_v0", true, 0, {123456, 0, 3, 0xA1, 5}},
        SLayoutCase{"v0", false, 0, {3, 0xA1, 5}}),
    [](const testing::TestParamInfo<SLayoutCase>& param) { return std::string(param.param.name); });

// The fast scrambling works on groups of words; checked against the word-by-word rule on
// noise, where a wrong carry between groups would still round-trip.
TEST(LibraryTextureScrambling, MatchesTheWordByWordRule) {
    for (const bool is32Bit : {false, true}) {
        const size_t wordBytes = is32Bit ? 4 : 2;
        // Fixed seeds give the same noise in each run, so a failure can be repeated.
        std::mt19937 random(is32Bit ? 32 : 16);
        std::vector<uint8_t> plain(kTexturePixels * wordBytes);
        for (uint8_t& b : plain) {
            b = static_cast<uint8_t>(random());
        }
        std::vector<uint8_t> stored(plain.size());
        ScrambleTexture(plain.data(), stored.data(), is32Bit);

        // Builds word i from its bytes, low byte first: the bytes 34 12 give 0x1234.
        const auto word = [&](const std::vector<uint8_t>& bytes, size_t i) {
            uint32_t w = 0;
            for (size_t b = 0; b < wordBytes; ++b) {
                w |= uint32_t{bytes[i * wordBytes + b]} << (8 * b);
            }
            return w;
        };
        uint32_t previous = is32Bit ? kTextureSeed32 : kTextureSeed16;
        // Counting gives one failure per depth instead of one for each wrong word.
        size_t mismatches = 0;
        for (size_t i = 0; i < kTexturePixels; ++i) {
            // A stored word is the plain word XORed with the stored word before it, starting from
            // the seed: plain a, b become a ^ seed, b ^ a ^ seed.
            const uint32_t expected = word(plain, i) ^ previous;
            mismatches += word(stored, i) != expected;
            // Carries the expected word on, so the reference chain does not depend on what
            // ScrambleTexture stored.
            previous = expected;
        }
        EXPECT_EQ(mismatches, 0u) << is32Bit;

        UnscrambleTexture(stored.data(), is32Bit);
        EXPECT_EQ(stored, plain) << is32Bit;
    }
}
