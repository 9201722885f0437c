/*
 * Checks the byte stream over real files and over a C FILE handed to it part-way, then the helpers
 * that look up, match and list files. The stream tests put known bytes into a temporary directory
 * and compare words, integers and positions with values worked out by hand. Reads advance one
 * position in the stream, so checks within a test depend on their order. The parameterized suite
 * runs one body over several start offsets and byte order marks.
 */
#include "basic/CFileStream.h"
#include "basic/Directory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

using Basic::CFileStream;
using ZentabTest::CTempDir;

namespace {

// The 'Z' filling makes a missing terminator visible: a word is taken up to the first zero byte,
// so leftover Z characters would appear in it. maxLength counts the terminator, so 4 leaves room
// for three characters.
std::vector<std::string> ReadWords(CFileStream& stream, int count, int maxLength = 256) {
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        std::vector<char> buffer(static_cast<size_t>(maxLength), 'Z');
        stream.ReadWord(buffer.data(), maxLength);
        words.emplace_back(buffer.data());
    }
    return words;
}

} // namespace

TEST(CFileStream, MissingFileIsNotOpen) {
    CTempDir dir;
    CFileStream s(dir.File("missing").c_str(), "rb");
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.GetSize(), 0);
}

// Opening consumes the mark FF FE, so reading starts at position 2, yet the size still counts all
// four bytes.
TEST(CFileStream, SkipsByteOrderMark) {
    CTempDir dir;
    CFileStream s(dir.Write("bom", std::vector<unsigned char>{0xFF, 0xFE, 'A', 'B'}).c_str(), "rb");
    ASSERT_TRUE(s.IsOpen());
    EXPECT_TRUE(s.HasBom());
    EXPECT_EQ(s.Tell(), 2);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(ReadWords(s, 1), std::vector<std::string>{"AB"});
    s.Close();
}

// One delimiter ends one word and is consumed with it. The first space ends "outputpath:", the
// second ends an empty word at once, \r ends "C:/out" and \n ends another empty word, which makes
// four.
TEST(CFileStream, ReadsWordsUpToEachDelimiter) {
    CTempDir dir;
    CFileStream s(dir.Write("cfg", std::string("outputpath:  C:/out\r\n")).c_str(), "rb");
    ASSERT_TRUE(s.IsOpen());
    EXPECT_EQ(ReadWords(s, 4), (std::vector<std::string>{"outputpath:", "", "C:/out", ""}));
    // The four words used up the last byte, so the end is reported without a failed read first.
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(ReadWords(s, 2), (std::vector<std::string>{"", ""}));
    s.Close();
}

// "bcd" is cut by the length and not by a delimiter, so 'e' has to stay in the stream to start the
// next word.
TEST(CFileStream, ByteFFEndsAWordAndLongWordsAreSplit) {
    CTempDir dir;
    CFileStream s(
        dir.Write("w", std::vector<unsigned char>{'a', 0xFF, 'b', 'c', 'd', 'e', 'f'}).c_str(),
        "rb");
    ASSERT_TRUE(s.IsOpen());
    EXPECT_EQ(ReadWords(s, 3, 4), (std::vector<std::string>{"a", "bcd", "ef"}));
    s.Close();
}

TEST(CFileStream, IntegersAreLittleEndianAndShortReadsGiveZero) {
    CTempDir dir;
    const std::string path = dir.File("ints");
    CFileStream w(path.c_str(), "wb");
    ASSERT_TRUE(w.IsOpen());
    EXPECT_EQ(w.WriteInt(0x01020304), 1);
    EXPECT_EQ(w.WriteInt(-2), 1);
    EXPECT_EQ(w.WriteByte(7), 1);
    EXPECT_TRUE(w.Sync());
    w.Close();
    EXPECT_EQ(ZentabTest::ReadFileBytes(path),
              (std::vector<unsigned char>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 7}));

    CFileStream r(path.c_str(), "rb");
    EXPECT_EQ(r.ReadInt(), 0x01020304);
    // The file holds 4 + 4 + 1 = 9 bytes, so position 6 leaves three.
    EXPECT_TRUE(r.Seek(6));
    EXPECT_EQ(r.ReadInt(), 0) << "only 3 bytes left";
    r.Close();

    // A partial integer is dropped whole: 1, 2, 3 give 0 and not 0x030201.
    CFileStream r3(dir.Write("three", std::vector<unsigned char>{1, 2, 3}).c_str(), "rb");
    EXPECT_EQ(r3.ReadInt(), 0);
    r3.Close();
}

// A stream adopted part-way into a file counts every position from there.
constexpr size_t kNoMark = 100;

struct SAdoptedCase {
    const char* name;
    size_t markAt; // where FF FE is written into the bytes 0, 1, 2, ..., 19; or kNoMark
    // The test body seeks to position 3 and to size - 1, so at least four bytes must follow this
    // offset.
    long adoptAt;
    bool hasBom;
    // Counted from adoptAt: 2 where a mark was skipped, otherwise 0.
    int64_t tellAfterOpen;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const SAdoptedCase& c, std::ostream* out) {
    *out << c.name;
}

class CFileStreamAdopted : public testing::TestWithParam<SAdoptedCase> {};

TEST_P(CFileStreamAdopted, TellSeekSizeAndEndCountFromTheAdoptedPosition) {
    const SAdoptedCase& c = GetParam();
    std::vector<unsigned char> bytes(20);
    std::iota(bytes.begin(), bytes.end(), 0);
    if (c.markAt != kNoMark) {
        bytes[c.markAt] = 0xFF;
        bytes[c.markAt + 1] = 0xFE;
    }
    // fmemopen reads from the vector's own storage, so bytes must outlive the stream.
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, c.adoptAt, SEEK_SET), 0);
    CFileStream s(file);
    const auto size = static_cast<int64_t>(bytes.size()) - c.adoptAt;
    EXPECT_EQ(s.HasBom(), c.hasBom);
    EXPECT_EQ(s.Tell(), c.tellAfterOpen);
    EXPECT_EQ(s.GetSize(), size);

    // With adoptAt 10 the size is 10 and Seek(3) must deliver bytes[13]. Position 0 is the adopted
    // position itself, so after a skipped mark it leads back to the mark's 0xFF.
    for (const int64_t position : {int64_t{0}, int64_t{3}, size - 1}) {
        ASSERT_TRUE(s.Seek(position));
        EXPECT_EQ(s.Tell(), position);
        EXPECT_FALSE(s.IsEof()) << position;
        unsigned char byte = 0;
        ASSERT_TRUE(s.Read(&byte, 1));
        EXPECT_EQ(byte, bytes[static_cast<size_t>(c.adoptAt + position)]) << position;
    }
    ASSERT_TRUE(s.Seek(1));
    ASSERT_TRUE(s.Skip(2));
    EXPECT_EQ(s.Tell(), 3);
    // Seeking to the size is enough to be at the end; no read has to fail first.
    ASSERT_TRUE(s.Seek(size));
    EXPECT_TRUE(s.IsEof());
    s.Close();
}

INSTANTIATE_TEST_SUITE_P(Offsets, CFileStreamAdopted,
                         testing::Values(SAdoptedCase{"AtStart", kNoMark, 0, false, 0},
                                         SAdoptedCase{"AtTen", kNoMark, 10, false, 0},
                                         SAdoptedCase{"MarkAtStart", 0, 0, true, 2},
                                         SAdoptedCase{"MarkAtTheAdoptedPosition", 10, 10, true, 2},
                                         SAdoptedCase{"MarkBeforeTheAdoptedPosition", 0, 10, false,
                                                      0}),
                         [](const testing::TestParamInfo<SAdoptedCase>& param) {
                             // GoogleTest builds the test name from this, so names must be unique
                             // and use only letters, digits and underscores.
                             return std::string(param.param.name);
                         });

TEST(Directory, ExistsChecks) {
    CTempDir dir;
    const std::string file = dir.Write("f.txt", std::string("x"));
    EXPECT_TRUE(Basic::FileExists(file.c_str()));
    EXPECT_FALSE(Basic::FileExists(dir.File("nope").c_str()));
    EXPECT_TRUE(Basic::DirectoryExists(dir.Path().string().c_str()));
    EXPECT_FALSE(Basic::DirectoryExists(file.c_str()));
    EXPECT_FALSE(Basic::DirectoryExists(""));
}

// The pattern has to cover the whole name, so "a.tgax" fails "*.tga". '?' stands for exactly one
// character, while '*' may span dots, as in "a.b.tga".
TEST(Directory, PatternMatchIgnoresCase) {
    struct {
        const char* name;
        const char* pattern;
        bool match;
    } const cases[] = {{"A.TGA", "*.tga", true},
                       {"a.tga", "*.TGA", true},
                       {"a.tgax", "*.tga", false},
                       {"x.tga.bak", "*.tga", false},
                       {"abc", "a?c", true},
                       {"ac", "a?c", false},
                       {"", "*", true},
                       {"a.b.tga", "*.tga", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(Basic::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
    }
}

TEST(Directory, ListFilesVisitsSubDirectoriesFirstAndSkipsHidden) {
    CTempDir dir;
    dir.Write("a/x.tga", std::string("1"));
    dir.Write(".h/y.tga", std::string("1"));
    dir.Write("z.tga", std::string("1"));
    dir.Write("note.txt", std::string("1"));
    const std::string d = dir.Path().string();
    std::vector<Basic::CCharString> files;
    Basic::ListFiles(files, d.c_str(), "*.tga", true);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].Str(), d + "/a/x.tga");
    EXPECT_EQ(files[1].Str(), d + "/z.tga");
}

// '_' is 0x5F, after 'Z' (0x5A) but before 'a' (0x61), so its place at the end shows that names
// are compared in upper case.
TEST(Directory, ListFilesSortsCaseInsensitivelyAndMatchesCase) {
    CTempDir dir;
    for (const char* name : {"b.tga", "A.TGA", "c.Tga", "_1.tga"}) {
        dir.Write(name, std::string("1"));
    }
    std::filesystem::create_directories(dir.Path() / "sub.tga");
    const std::string d = dir.Path().string();
    std::vector<Basic::CCharString> files;
    Basic::ListFiles(files, d.c_str(), "*.tga", false);
    std::vector<std::string> names;
    for (const auto& f : files) {
        names.push_back(f.Str().substr(d.size() + 1));
    }
    // Directories match the pattern too; '_' folds after every letter.
    EXPECT_EQ(names, (std::vector<std::string>{"A.TGA", "b.tga", "c.Tga", "sub.tga", "_1.tga"}));
}

// Results are appended, so the entry already in the list must survive.
TEST(Directory, ListFilesOfMissingDirectoryAddsNothing) {
    std::vector<Basic::CCharString> files{"kept"};
    Basic::ListFiles(files, "/nonexistent/zentab/dir", "*.tga", true);
    EXPECT_EQ(files.size(), 1u);
}
