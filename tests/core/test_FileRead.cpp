// Whole-file reads into a reused buffer, and streams over bytes in memory: the readers see a
// file read this way exactly as they saw the C library's stream over it.
#include "basic/CFileStream.h"
#include "basic/FileRead.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using Basic::CFileStream;
using Basic::CWholeFileReader;
using Basic::EWholeRead;
using ZentabTest::CTempDir;

namespace {

std::vector<unsigned char> Bytes(size_t size, unsigned char seed) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
    }
    return bytes;
}

std::vector<unsigned char> Got(const CWholeFileReader& reader) {
    return std::vector<unsigned char>(reader.Data(), reader.Data() + reader.Size());
}

} // namespace

// One reader, files of every size in turn: each read gives exactly that file, never the
// tail of a longer one read before it.
TEST(WholeFileReader, ReusesItsBufferForFilesOfDifferentSizes) {
    CTempDir dir;
    CWholeFileReader reader;
    size_t largest = 0;
    for (const size_t size : {size_t{5000}, size_t{0}, size_t{1}, size_t{70000}, size_t{3},
                              size_t{4096}, size_t{4097}}) {
        const auto bytes = Bytes(size, static_cast<unsigned char>(size));
        const std::string path = dir.Write("f" + std::to_string(size), bytes);
        ASSERT_EQ(reader.Read(path.c_str()), EWholeRead::Read) << size;
        EXPECT_EQ(Got(reader), bytes) << size;
        largest = std::max(largest, size);
        EXPECT_GE(reader.Capacity(), largest) << "the buffer is kept, not made anew";
    }
}

// The size comes from the open; the reads go to the end of the file as it is then.
TEST(WholeFileReader, FileThatGrowsOrShrinksAfterTheOpenIsReadAsItIsAtTheRead) {
    CTempDir dir;
    const auto bytes = Bytes(10000, 1);
    struct SCase {
        const char* what;
        size_t finalSize;
    };
    for (const SCase c : {SCase{"grows", 25000}, SCase{"grows by one byte", 10001},
                          SCase{"shrinks", 300}, SCase{"empties", 0}}) {
        const std::string path = dir.Write("changing", bytes);
        CWholeFileReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), EWholeRead::Read) << c.what;
        EXPECT_EQ(reader.OpenedSize(), 10000) << c.what;
        const auto changed = Bytes(c.finalSize, 9);
        {
            // Rewritten in place, so the open file sees it.
            std::FILE* file = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            std::filesystem::resize_file(path, c.finalSize);
            if (!changed.empty()) {
                std::fwrite(changed.data(), 1, changed.size(), file);
            }
            std::fclose(file);
        }
        ASSERT_EQ(reader.Read(path.c_str()), EWholeRead::Read) << c.what;
        EXPECT_EQ(Got(reader), changed) << c.what;
    }
}

// An Open of one path does not hand its file to a Read of another.
TEST(WholeFileReader, ReadOfAnotherPathOpensThatPath) {
    CTempDir dir;
    const std::string a = dir.Write("a", Bytes(100, 1));
    const std::string b = dir.Write("b", Bytes(200, 2));
    CWholeFileReader reader;
    ASSERT_EQ(reader.Open(a.c_str()), EWholeRead::Read);
    ASSERT_EQ(reader.Read(b.c_str()), EWholeRead::Read);
    EXPECT_EQ(Got(reader), Bytes(200, 2));
}

// What is no regular file is told without waiting on it (a FIFO without a writer would
// block an ordinary open for ever); a missing file fails with its errno.
TEST(WholeFileReader, RefusesWhatIsNoRegularFile) {
    CTempDir dir;
    CWholeFileReader reader;
    EXPECT_EQ(reader.Read(dir.Path().string().c_str()), EWholeRead::NotRegular);
    const std::string fifo = dir.File("pipe.tga");
    if (mkfifo(fifo.c_str(), 0600) == 0) {
        EXPECT_EQ(reader.Read(fifo.c_str()), EWholeRead::NotRegular);
    }
    EXPECT_EQ(reader.Read(dir.File("missing").c_str()), EWholeRead::Failed);
    EXPECT_EQ(reader.Error(), ENOENT);
}

// A stream over memory behaves as one over a file with the same bytes, at the end too.
TEST(CFileStreamInMemory, MatchesAFileStreamOverTheSameBytes) {
    CTempDir dir;
    const std::vector<unsigned char> bytes = {'a', 'b', ' ', 'c', 0xFF, 'd', 1, 2, 3, 4, 5};
    const std::string path = dir.Write("bytes", bytes);
    CFileStream file(path.c_str(), "rb");
    CFileStream memory(bytes.data(), bytes.size());
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(memory.IsOpen());
    EXPECT_EQ(memory.GetSize(), file.GetSize());
    for (CFileStream* stream : {&file, &memory}) {
        char word[8];
        stream->ReadWord(word, sizeof word);
        EXPECT_STREQ(word, "ab");
        stream->ReadWord(word, sizeof word);
        EXPECT_STREQ(word, "c");
        EXPECT_EQ(stream->Tell(), 5);
        EXPECT_TRUE(stream->Skip(1));
        EXPECT_EQ(stream->ReadInt(), 0x04030201);
        EXPECT_FALSE(stream->IsEof());
        unsigned char rest[4] = {9, 9, 9, 9};
        EXPECT_FALSE(stream->Read(rest, sizeof rest)) << "one byte left";
        EXPECT_EQ(rest[0], 5) << "what there was still arrives";
        EXPECT_TRUE(stream->IsEof());
        EXPECT_EQ(stream->Tell(), 11);
        EXPECT_TRUE(stream->Seek(3));
        EXPECT_EQ(stream->ReadInt(), 0x0164FF63);
        stream->Seek(3);
        unsigned char four[4];
        EXPECT_TRUE(stream->Read(four, 4));
        EXPECT_EQ(four[0], 'c');
        EXPECT_EQ(four[3], 1);
        EXPECT_TRUE(stream->Seek(40)) << "a position past the end is taken";
        EXPECT_FALSE(stream->Read(four, 1));
    }
    EXPECT_FALSE(memory.Write("x", 1)) << "a stream over memory is read-only";
    EXPECT_TRUE(memory.Close());
    EXPECT_FALSE(memory.IsOpen());
    file.Close();
}
