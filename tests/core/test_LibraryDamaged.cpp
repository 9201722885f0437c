/*
 * Feeds CGfxBuilder::Load files that are cut short, altered, padded or not files at all, and
 * expects it to refuse them with a reason and an empty library. SmallLibraryFile saves a valid
 * library and returns its bytes; the tests change these, or build a file word by word, then load
 * the result and pass it to ExpectDamaged. One test turns this round and shows which alteration is
 * still accepted. Others check that a refused library cannot be saved over its file, and that Load
 * does not block on a FIFO.
 */
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryFormat.h"
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <vector>

using namespace EditorBrin;
using namespace ZentabTest;

namespace {

/// A saved library with every object type and one 16-bit texture.
std::vector<unsigned char> SmallLibraryFile(const CTempDir& dir) {
    const std::string path = dir.File("source.igcl");
    auto library = MakeFullLibrary(path, false, 1);
    library->SetPassword("");
    CNullProgress progress;
    // This has to be EXPECT_TRUE: the ASSERT macros return without a value and so do not compile
    // in a function that returns one.
    EXPECT_TRUE(library->Save(progress));
    return ReadFileBytes(path);
}

// Uses the same file name on each call, so a later call in the same directory replaces the earlier
// file.
SLoadResult LoadBytes(const CTempDir& dir, const std::vector<unsigned char>& bytes,
                      CGfxBuilder& library) {
    return library.Load(dir.Write("damaged.igcl", bytes).c_str(), "");
}

// Besides the status and a reason, this requires that no object or texture read before the damage
// was found stays in the library.
void ExpectDamaged(const CGfxBuilder& library, const SLoadResult& result, const std::string& what) {
    EXPECT_EQ(result.status, ELoadStatus::Damaged) << what;
    EXPECT_TRUE(result.reason.HasText()) << what;
    EXPECT_TRUE(library.GetObjects().empty()) << what;
    EXPECT_EQ(library.GetTextureCount(), 0) << what;
}

} // namespace

TEST(LibraryDamaged, EveryTruncationIsDamaged) {
    CTempDir dir;
    const std::vector<unsigned char> file = SmallLibraryFile(dir);
    const std::string path = dir.Write("cut.igcl", file);
    // Every cut inside the header, the tables and the records, then a stride through the
    // texture, cutting the file shorter step by step.
    const size_t recordsEnd = file.size() - STextureRecord{false}.Size();
    std::vector<size_t> lengths;
    // A cut at each byte of the texture would be over 131000 loads; steps of 251 bytes leave some
    // 520.
    for (size_t length = file.size() - 1; length > recordsEnd + 64; length -= 251) {
        lengths.push_back(length);
    }
    // Length 0 is tested too. The loop ends from inside, because an unsigned length is never below
    // 0 and counting down past it would wrap to a huge value.
    for (size_t length = recordsEnd + 64;; --length) {
        lengths.push_back(length);
        if (length == 0) {
            break;
        }
    }
    for (size_t length : lengths) {
        // The one file shrinks in place, so the lengths must fall from one step to the next.
        // Truncating to a greater length would extend the file with zeros instead of bringing its
        // bytes back.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);
        CGfxBuilder library;
        const SLoadResult result = library.Load(path.c_str(), "");
        ExpectDamaged(library, result, "cut at " + std::to_string(length));
    }
}

TEST(LibraryDamaged, BadWordsAreDamagedWithAReason) {
    CTempDir dir;
    const std::vector<unsigned char> file = SmallLibraryFile(dir);
    const size_t objectCount = kHeaderLayout.objectCount;
    const size_t textureCount = kHeaderLayout.textureCount;
    const uint32_t objects = WordAt(file, objectCount);
    // The object table follows the header directly and the texture table follows the object table,
    // so its place depends on the object count. The offsets below point at the first entry of each
    // table.
    const size_t objectTable = kHeaderLayout.size;
    const size_t textureTable = objectTable + SGfxObject::kSize * objects;
    const size_t objectType = objectTable + SGfxObject::kTypeOffset;
    const size_t objectOffset = objectTable + SGfxObject::kRecordOffset;
    const size_t textureEntryOffset = textureTable + STextureObject::kRecordOffset;
    const uint32_t size = static_cast<uint32_t>(file.size());
    const uint32_t textureOffset = WordAt(file, textureEntryOffset);
    struct SCase {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* fragment;
    };
    // Each case overwrites one word and names a part of the reason, so that the file is refused by
    // the intended check. Counts with the top bit set must be read as negative. An offset of size
    // - 2 lies inside the file but leaves no room for a whole word. 0xFFFFFFEC is -20, and adding
    // the 20 bytes of a texture record's five leading words would wrap to 0 in 32 bits. Type 0x3FF
    // is told as 255, its low byte.
    const SCase cases[] = {
        {"object count 0x7FFFFFFF", objectCount, 0x7FFFFFFF, "tables"},
        {"object count -1", objectCount, 0xFFFFFFFF, "negative"},
        {"object count 0x80000000", objectCount, 0x80000000, "negative"},
        {"object count 0x10000", objectCount, 0x10000, "tables"},
        {"texture count 0x7FFFFFFF", textureCount, 0x7FFFFFFF, "tables"},
        {"texture count -1", textureCount, 0xFFFFFFFF, "negative"},
        {"texture count + 1", textureCount, 2, "textures need more bytes"},
        {"texture count 0x1000", textureCount, 0x1000, "textures need more bytes"},
        {"object offset = size", objectOffset, size, "outside the file"},
        {"object offset -1", objectOffset, 0xFFFFFFFF, "outside the file"},
        {"object offset 0x7FFFFFFF", objectOffset, 0x7FFFFFFF, "outside the file"},
        {"object offset at the end of a texture", objectOffset, size - 2,
         "past the end of the file"},
        {"unknown type 7", objectType, 7, "unknown type code 7"},
        {"unknown type 255", objectType, 0x3FF, "unknown type code 255"},
        {"texture offset past the end", textureEntryOffset, size - 100, "past the end"},
        {"texture offset -20", textureEntryOffset, 0xFFFFFFEC, "past the end"},
        {"texture offset off by two", textureEntryOffset, textureOffset - 2, "not a 256 x 256"},
        {"texture width 512", textureOffset, 512, "not a 256 x 256"},
        {"texture size 262144", textureOffset + STextureRecord::kSizeOffset, 262144,
         "not a 256 x 256"},
        {"second object reads the first's larger record too", objectOffset + SGfxObject::kSize,
         WordAt(file, objectOffset), "overlaps"},
    };
    for (const SCase& c : cases) {
        // Each case starts from the intact bytes, so damages do not add up.
        std::vector<unsigned char> bytes = file;
        PutWordAt(bytes, c.offset, c.value);
        CGfxBuilder library;
        const SLoadResult result = LoadBytes(dir, bytes, library);
        ExpectDamaged(library, result, c.name);
        EXPECT_NE(result.reason.Str().find(c.fragment), std::string::npos)
            << c.name << ": " << result.reason.GetText();
    }
}

TEST(LibraryDamaged, TypeCodesKeepTheirLowByte) {
    CTempDir dir;
    std::vector<unsigned char> file = SmallLibraryFile(dir);
    const size_t type = kHeaderLayout.size + SGfxObject::kTypeOffset;
    // Sets bits in the second and third byte only. A type word of 1 would become 0xABCD01 and must
    // still be read as 1.
    PutWordAt(file, type, WordAt(file, type) | 0xABCD00);
    CGfxBuilder library;
    EXPECT_EQ(LoadBytes(dir, file, library).status, ELoadStatus::Opened);
}

TEST(LibraryDamaged, SharedRecordsCannotMultiplyMemory) {
    CTempDir dir;
    // 4096 texture entries that all name one texture record: 4096 x 128 KiB if believed.
    std::vector<uint32_t> words = {123456, 1, 0, 0, 4096, 0};
    // The header is six words and each entry two, so the shared record starts right behind the
    // table, at 24 + 8 * 4096 = 32792.
    const uint32_t record =
        static_cast<uint32_t>(HeaderLayoutOf(1, true).size + STextureObject::kSize * 4096);
    for (uint32_t i = 0; i < 4096; ++i) {
        words.insert(words.end(), {i, record});
    }
    // The head of a 256 x 256 texture of 16 bits: 512 bytes a row, 131072 bytes in all.
    words.insert(words.end(), {256, 256, 16, 512, 131072});
    std::vector<unsigned char> file = LeWords(words);
    // Adds 2 MiB, the pixels of 16 textures. A single record would fit, so the file can only be
    // refused by looking at the entries together.
    file.resize(file.size() + 131072 * 4096 / 256); // far too short for 4096 records
    CGfxBuilder library;
    ExpectDamaged(library, LoadBytes(dir, file, library), "texture entries sharing a record");

    // Object entries that all name one large animation record.
    std::vector<uint32_t> objects = {123456, 1, 2048, 0, 0, 0};
    // An object entry has four words, the last one being the offset of its record.
    const uint32_t animation =
        static_cast<uint32_t>(HeaderLayoutOf(1, true).size + SGfxObject::kSize * 2048);
    for (uint32_t i = 0; i < 2048; ++i) {
        objects.insert(objects.end(), {i, 1, 0, animation});
    }
    // The record holds 8192 entries of 32 bytes, 256 KiB in the file. Read once for each of the
    // 2048 objects it would come to 512 MiB.
    objects.push_back(8192);
    for (int i = 0; i < 8192; ++i) {
        objects.insert(objects.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    }
    objects.push_back(0);
    CGfxBuilder second;
    ExpectDamaged(second, LoadBytes(dir, LeWords(objects), second), "objects sharing a record");
}

TEST(LibraryDamaged, OddFilesAreDamagedNotNew) {
    CTempDir dir;
    CGfxBuilder empty;
    const SLoadResult emptyResult = empty.Load(dir.Write("empty.igcl", std::string()).c_str(), "");
    ExpectDamaged(empty, emptyResult, "empty file");
    // A directory exists at the path but has no bytes to read as a library, so it must be refused
    // as well.
    std::filesystem::create_directory(dir.File("folder.igcl"));
    CGfxBuilder folder;
    ExpectDamaged(folder, folder.Load(dir.File("folder.igcl").c_str(), ""), "a directory");
    CGfxBuilder shortFile;
    // These are the low three bytes of 123456 (0x0001E240), the word a library starts with, so the
    // file ends one byte before that word is complete.
    ExpectDamaged(shortFile, LoadBytes(dir, {0x40, 0xE2, 0x01}, shortFile), "three bytes");
    // A password block without a terminator cannot hold a password.
    std::vector<unsigned char> block = LeWords({123456, 2, 0});
    for (int i = 0; i < 8; ++i) {
        // With the key applied again each word is four letters 'A', so the block decodes to 32
        // characters without a zero byte among them.
        const std::vector<unsigned char> word = LeWords({0x41414141u ^ kPasswordKey});
        block.insert(block.end(), word.begin(), word.end());
    }
    const std::vector<unsigned char> rest = LeWords({0, 0, 0});
    block.insert(block.end(), rest.begin(), rest.end());
    CGfxBuilder noTerminator;
    ExpectDamaged(noTerminator, LoadBytes(dir, block, noTerminator), "unterminated password");
}

TEST(LibraryDamaged, ADamagedLibraryIsNeverSavedOverItsFile) {
    CTempDir dir;
    std::vector<unsigned char> file = SmallLibraryFile(dir);
    // Gives the first object a type code that Load refuses. The rest of the file stays intact, so
    // there is something worth keeping on disk.
    PutWordAt(file, kHeaderLayout.size + SGfxObject::kTypeOffset, 9);
    const std::string path = dir.Write("damaged.igcl", file);
    CGfxBuilder library;
    ASSERT_EQ(library.Load(path.c_str(), "").status, ELoadStatus::Damaged);
    CNullProgress progress;
    Basic::CCharString reason;
    EXPECT_FALSE(library.Save(progress, &reason));
    EXPECT_NE(reason.Str().find("not overwritten"), std::string::npos) << reason.GetText();
    // A refused Save must leave the bytes as they were, and the next check wants no temporary file
    // left beside them.
    EXPECT_EQ(ReadFileBytes(path), file);
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
}

TEST(LibraryDamaged, BytesThatNoRecordUsesAreDamaged) {
    CTempDir dir;
    const std::vector<unsigned char> file = SmallLibraryFile(dir);
    // Zeroed, the first 12 bytes read as a version 0 library without objects or textures.
    std::vector<unsigned char> zeroed = file;
    std::fill(zeroed.begin(), zeroed.begin() + 12, 0);
    // Here all records are valid and one byte is left over at the end.
    std::vector<unsigned char> longer = file;
    longer.push_back(0);
    // No textures in the header: the texture table and record become unused bytes.
    std::vector<unsigned char> noTextures = file;
    PutWordAt(noTextures, kHeaderLayout.textureCount, 0);
    const struct {
        const char* name;
        // A reference, so the vectors above must outlive the table. It spares a copy of the whole
        // file for each case.
        const std::vector<unsigned char>& bytes;
        std::string fragment;
    } cases[] = {
        {"zeroed header", zeroed, std::to_string(file.size() - 12) + " of its bytes"},
        {"one byte appended", longer, "1 of its bytes"},
        {"texture count 0", noTextures,
         std::to_string(STextureObject::kSize + STextureRecord{false}.Size()) + " of its"}};
    for (const auto& c : cases) {
        CGfxBuilder library;
        const SLoadResult result = LoadBytes(dir, c.bytes, library);
        ExpectDamaged(library, result, c.name);
        EXPECT_NE(result.reason.Str().find(c.fragment), std::string::npos)
            << c.name << ": " << result.reason.GetText();
    }
}

TEST(LibraryDamaged, AFifoIsRefusedWithoutWaitingForAWriter) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no fork, no FIFO at a path";
#else
    CTempDir dir;
    const std::string path = dir.File("fifo.igcl");
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // In a child, so that a Load that blocks cannot hang the tests: it is killed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CGfxBuilder library;
        const SLoadResult result = library.Load(path.c_str(), "");
        const bool refused = result.status == ELoadStatus::Damaged &&
                             result.reason.Str().find("not a regular file") != std::string::npos;
        // A failed expectation in the child would not reach the parent, so the result travels as
        // the exit status. _exit skips the exit handlers and the output buffers copied from the
        // parent, which would otherwise run or be written twice.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    // waitpid returns 0 while the child still runs, so this polls up to 500 times, 10 ms apart,
    // which is about 5 s.
    for (int i = 0; i < 500 && ended == 0; ++i) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) {
            usleep(10000);
        }
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        // The killed child still has to be waited for, or it would remain as a zombie. FAIL comes
        // last because it returns from the test.
        waitpid(child, &status, 0);
        FAIL() << "Load waited on the FIFO for 5 s";
    }
    // A child ended by a signal, as in a crash, has no exit status, so this is checked before the
    // status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the FIFO was not refused as not a regular file";
#endif
}
