// The texture records in bulk: scrambled on worker threads and handed on in order, read back
// side by side straight into canvases. Every count and thread number gives the bytes and
// canvases of the one-thread run.
#include "editor/LibraryFormat.h"
#include "graphics/CCanvas.h"
#include "support/TempDir.h"
#ifndef _WIN32
#include "support/ThreadStartLimit.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace EditorBrin;
using Graphics::CCanvas;
using ZentabTest::CTempDir;

namespace {

std::vector<std::unique_ptr<CCanvas>> NoiseTextures(size_t count, bool is32Bit) {
    std::mt19937 random(static_cast<unsigned>(count * 2 + is32Bit));
    std::vector<std::unique_ptr<CCanvas>> textures;
    for (size_t t = 0; t < count; ++t) {
        auto texture = std::make_unique<CCanvas>();
        EXPECT_TRUE(STextureRecord{is32Bit}.Create(*texture));
        uint8_t* pixels = texture->Lock();
        for (int32_t b = 0; b < texture->GetSize(); ++b) {
            pixels[b] = static_cast<uint8_t>(random());
        }
        textures.push_back(std::move(texture));
    }
    return textures;
}

std::vector<const CCanvas*> Pointers(const std::vector<std::unique_ptr<CCanvas>>& textures) {
    std::vector<const CCanvas*> list;
    for (const auto& texture : textures) {
        list.push_back(texture.get());
    }
    return list;
}

/// The records one after another, as the one-thread Encode makes them.
std::vector<uint8_t> SerialRecords(const std::vector<std::unique_ptr<CCanvas>>& textures,
                                   bool is32Bit) {
    const STextureRecord record{is32Bit};
    std::vector<uint8_t> bytes;
    CCanvas scratch;
    EXPECT_TRUE(record.Create(scratch));
    for (const auto& texture : textures) {
        uint8_t header[STextureRecord::kHeaderSize];
        EXPECT_TRUE(record.Encode(*texture, scratch, header));
        bytes.insert(bytes.end(), header, header + sizeof header);
        bytes.insert(bytes.end(), scratch.GetPixels(), scratch.GetPixels() + scratch.GetSize());
    }
    return bytes;
}

struct SBulkCase {
    size_t textures;
    int threads;
};

class LibraryTexturesBulk : public testing::TestWithParam<SBulkCase> {};

} // namespace

// Counts around the textures one worker takes and around the ring of held records.
TEST_P(LibraryTexturesBulk, WritesTheSerialBytesInOrderAndReadsThemBack) {
    const SBulkCase c = GetParam();
    for (const bool is32Bit : {false, true}) {
        const auto textures = NoiseTextures(c.textures, is32Bit);
        std::vector<uint8_t> written;
        size_t calls = 0;
        ASSERT_TRUE(WriteTextureRecords(
            Pointers(textures), is32Bit,
            [&](const uint8_t* data, size_t size) {
                ++calls;
                EXPECT_EQ(size, static_cast<size_t>(STextureRecord{is32Bit}.Size()));
                written.insert(written.end(), data, data + size);
                return true;
            },
            c.threads));
        EXPECT_EQ(calls, c.textures);
        ASSERT_EQ(written, SerialRecords(textures, is32Bit)) << is32Bit;

        // Behind 7 bytes of something else, so that no record starts at offset 0.
        CTempDir dir;
        std::vector<unsigned char> file(7 + written.size(), 0xEE);
        std::copy(written.begin(), written.end(), file.begin() + 7);
        const std::string path = dir.Write("records.bin", file);
        std::vector<int64_t> positions;
        for (size_t t = 0; t < c.textures; ++t) {
            positions.push_back(7 + static_cast<int64_t>(t) * STextureRecord{is32Bit}.Size());
        }
        std::FILE* stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        std::vector<std::unique_ptr<CCanvas>> read;
        const STextureReadEnd end = ReadTextureRecords(stream, positions, is32Bit, read, c.threads);
        std::fclose(stream);
        EXPECT_EQ(end.failed, c.textures);
        ASSERT_EQ(read.size(), c.textures);
        for (size_t t = 0; t < c.textures; ++t) {
            ASSERT_EQ(read[t]->GetBitsPerPixel(), is32Bit ? 32 : 16);
            const std::vector<uint8_t> got(read[t]->GetPixels(),
                                           read[t]->GetPixels() + read[t]->GetSize());
            const std::vector<uint8_t> want(textures[t]->GetPixels(),
                                            textures[t]->GetPixels() + textures[t]->GetSize());
            EXPECT_EQ(got, want) << "texture " << t << (is32Bit ? " of 32 bits" : " of 16 bits");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, LibraryTexturesBulk,
                         testing::Values(SBulkCase{0, 0}, SBulkCase{1, 0}, SBulkCase{3, 8},
                                         SBulkCase{4, 8}, SBulkCase{5, 2}, SBulkCase{9, 2},
                                         SBulkCase{17, 4}, SBulkCase{33, 0}, SBulkCase{33, 1}),
                         [](const testing::TestParamInfo<SBulkCase>& param) {
                             return std::to_string(param.param.textures) + "_textures_" +
                                    std::to_string(param.param.threads) + "_threads";
                         });

// A refused write ends the writing: nothing is handed on after it, whatever the workers did.
TEST(LibraryTextures, StopsAtTheFirstRefusedWrite) {
    const auto textures = NoiseTextures(40, false);
    for (const size_t refuse : {size_t{0}, size_t{7}, size_t{39}}) {
        size_t calls = 0;
        EXPECT_FALSE(WriteTextureRecords(
            Pointers(textures), false, [&](const uint8_t*, size_t) { return calls++ != refuse; },
            8));
        EXPECT_EQ(calls, refuse + 1);
    }
}

// A texture that does not fit the depth is refused, and nothing from it on is handed on.
TEST(LibraryTextures, RefusesATextureOfAnotherDepth) {
    auto textures = NoiseTextures(20, false);
    ASSERT_TRUE(textures[11]->Create(256, 256, 32));
    size_t calls = 0;
    EXPECT_FALSE(WriteTextureRecords(
        Pointers(textures), false,
        [&](const uint8_t*, size_t) {
            ++calls;
            return true;
        },
        4));
    EXPECT_EQ(calls, 11u);
}

// The first record that cannot be read is named, however the workers shared the records; a
// damaged header and a record cut short by the end of the file both count.
TEST(LibraryTextures, NamesTheFirstRecordThatCannotBeRead) {
    const auto textures = NoiseTextures(24, false);
    const std::vector<uint8_t> records = SerialRecords(textures, false);
    const int64_t size = STextureRecord{false}.Size();
    struct SDamage {
        const char* what;
        size_t damaged; ///< the record to spoil
        bool cut;       ///< cut the file inside it rather than spoil its header
    };
    for (const SDamage d : {SDamage{"pitch word", 5, false}, SDamage{"first record", 0, false},
                            SDamage{"cut short", 23, true}}) {
        std::vector<unsigned char> file(records.begin(), records.end());
        if (d.cut) {
            file.resize(static_cast<size_t>(size * static_cast<int64_t>(d.damaged) + 100));
        } else {
            file[static_cast<size_t>(size * static_cast<int64_t>(d.damaged)) +
                 STextureRecord::kPitchOffset] ^= 1;
        }
        // A later record spoilt too: the first one must still be the one named.
        if (d.damaged + 3 < textures.size()) {
            file[static_cast<size_t>(size * static_cast<int64_t>(d.damaged + 3))] ^= 1;
        }
        CTempDir dir;
        const std::string path = dir.Write("records.bin", file);
        std::vector<int64_t> positions;
        for (size_t t = 0; t < textures.size(); ++t) {
            positions.push_back(static_cast<int64_t>(t) * size);
        }
        for (const int threads : {1, 6}) {
            std::FILE* stream = std::fopen(path.c_str(), "rb");
            ASSERT_NE(stream, nullptr);
            std::vector<std::unique_ptr<CCanvas>> read;
            const STextureReadEnd end = ReadTextureRecords(stream, positions, false, read, threads);
            std::fclose(stream);
            EXPECT_EQ(end.failed, d.damaged) << d.what << ", " << threads << " threads";
            EXPECT_FALSE(end.noMemory) << d.what;
            EXPECT_TRUE(read.empty()) << d.what;
        }
    }
}

#ifndef _WIN32 // the thread start limit stands in for pthread_create, which Windows has not
// Where no worker thread can start, the calling thread does all the work.
TEST(LibraryTextures, WorksWithoutWorkerThreads) {
    const auto textures = NoiseTextures(12, true);
    std::vector<uint8_t> written;
    {
        const ZentabTest::CThreadStartLimit limit(0);
        ASSERT_TRUE(WriteTextureRecords(
            Pointers(textures), true,
            [&](const uint8_t* data, size_t size) {
                written.insert(written.end(), data, data + size);
                return true;
            },
            8));
    }
    EXPECT_EQ(written, SerialRecords(textures, true));
}
#endif
