#include "basic/CSafeFileWriter.h"
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Basic::CSafeFileWriter;
using ZentabTest::CTempDir;
using ZentabTest::ReadFileBytes;
namespace fs = std::filesystem;

TEST(SafeFileWriter, CommitReplacesTheFileAndLeavesNoTemporary) {
    CTempDir dir;
    const std::string path = dir.Write("log.txt", std::string("old"));
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'o', 'l', 'd'}));
    ASSERT_TRUE(writer.GetStream().Write("new", 3));
    Basic::CCharString reason;
    ASSERT_TRUE(writer.Commit(&reason)) << reason.GetText();
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'n', 'e', 'w'}));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(writer.Commit(&reason)); // nothing left to commit
}

TEST(SafeFileWriter, AbandonedOrDestroyedWritersLeaveTheFileAlone) {
    CTempDir dir;
    const std::string path = dir.Write("log.txt", std::string("old"));
    {
        CSafeFileWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str()));
        writer.GetStream().Write("partial", 7);
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Abandon();
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'o', 'l', 'd'}));
}

TEST(SafeFileWriter, MissingDirectoryIsReported) {
    CTempDir dir;
    CSafeFileWriter writer;
    Basic::CCharString reason;
    EXPECT_FALSE(writer.Open(dir.File("missing/log.txt").c_str(), &reason));
    EXPECT_NE(reason.Str().find("missing/log.txt.tmp"), std::string::npos) << reason.GetText();
}
