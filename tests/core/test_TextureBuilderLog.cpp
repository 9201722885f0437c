#include "editor/BuildLogFile.h"

#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using ZentabTest::CTempDir;
using ZentabTest::ReadFileBytes;
using ZentabTest::TemporaryFilesOf;

std::string Text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(BuildLogFile, EveryLineEndsInCrLfAndTheOldFileIsReplaced) {
    CTempDir dir;
    const std::string path = dir.Write("buildlog.txt", std::string("an older, longer log file\n"));
    const std::vector<Basic::CCharString> lines = {"Number of Images read: 2", "",
                                                   "Missing handle: 1"};
    Basic::CCharString reason;
    ASSERT_TRUE(EditorBrin::WriteBuildLogFile(path.c_str(), lines, &reason)) << reason.GetText();
    EXPECT_EQ(Text(ReadFileBytes(path)), "Number of Images read: 2\r\n\r\nMissing handle: 1\r\n");
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());

    ASSERT_TRUE(EditorBrin::WriteBuildLogFile(path.c_str(), {}, &reason));
    EXPECT_EQ(ReadFileBytes(path).size(), 0u);
}

TEST(BuildLogFile, FailureLeavesTheFileAndSaysWhy) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    CTempDir dir;
    const std::string path = dir.Write("logs/buildlog.txt", std::string("kept\r\n"));
    std::filesystem::permissions(dir.File("logs"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
    Basic::CCharString reason;
    EXPECT_FALSE(EditorBrin::WriteBuildLogFile(path.c_str(), {"new"}, &reason));
    EXPECT_TRUE(reason.HasText());
    std::filesystem::permissions(dir.File("logs"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Text(ReadFileBytes(path)), "kept\r\n");
}

TEST(BuildLogFile, MissingDirectoryIsAFailure) {
    CTempDir dir;
    Basic::CCharString reason;
    EXPECT_FALSE(EditorBrin::WriteBuildLogFile(dir.File("no/such/dir/buildlog.txt").c_str(), {"x"},
                                               &reason));
    EXPECT_TRUE(reason.HasText());
}

} // namespace
