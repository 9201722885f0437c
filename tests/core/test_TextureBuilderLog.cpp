/*
 * Checks how a list of lines becomes a log file on disk, and what is left behind when that write
 * fails. The success case compares exact bytes and looks for stray temporary files. The failure
 * cases put an obstacle in the way (a directory without write permission, a full or read-only file
 * system, a missing directory) and expect false together with a reason text. Where an older file
 * was present, it is read back afterwards and must be unchanged.
 */
#include "editor/BuildLogFile.h"

#include "support/PrivateMount.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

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
    // The empty middle entry must still become a line of its own, hence the two CR LF pairs in a
    // row in the expected bytes.
    const std::vector<Basic::CCharString> lines = {"Number of Images read: 2", "",
                                                   "Missing handle: 1"};
    Basic::CCharString reason;
    ASSERT_TRUE(EditorBrin::WriteBuildLogFile(path.c_str(), lines, &reason)) << reason.GetText();
    EXPECT_EQ(Text(ReadFileBytes(path)), "Number of Images read: 2\r\n\r\nMissing handle: 1\r\n");
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());

    // An empty list counts as success and leaves a zero-length file, not the previous contents.
    ASSERT_TRUE(EditorBrin::WriteBuildLogFile(path.c_str(), {}, &reason));
    EXPECT_EQ(ReadFileBytes(path).size(), 0u);
}

TEST(BuildLogFile, FailureLeavesTheFileAndSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: a read-only directory still takes new files";
#else
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    CTempDir dir;
    const std::string path = dir.Write("logs/buildlog.txt", std::string("kept\r\n"));
    // Without write permission no entry can be created, renamed or removed in the directory; the
    // mode of the log file itself is not touched.
    std::filesystem::permissions(dir.File("logs"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
    Basic::CCharString reason;
    EXPECT_FALSE(EditorBrin::WriteBuildLogFile(path.c_str(), {"new"}, &reason));
    EXPECT_TRUE(reason.HasText());
    // Write permission comes back so that the directory can be emptied again. The checks above use
    // EXPECT, because a failing ASSERT would return before this line.
    std::filesystem::permissions(dir.File("logs"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Text(ReadFileBytes(path)), "kept\r\n");
#endif
}

TEST(BuildLogFile, FullOrReadOnlyDiskLeavesTheFileAndSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no mount namespaces";
#else
    struct SCase {
        const char* name;
        bool readOnly;
    };
    // Each on a small private file system, which stops root as well.
    for (const SCase& c : {SCase{"full disk", false}, SCase{"read-only", true}}) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string mountPoint = dir.File("disk");
        std::filesystem::create_directory(mountPoint);
        // The callback reports through its return code, and the code becomes a test result only
        // after the call has returned.
        const int code = ZentabTest::RunOnPrivateTmpfs(mountPoint, "size=64k", [&] {
            const std::string path = mountPoint + "/buildlog.txt";
            std::ofstream(path, std::ios::binary) << "kept\r\n";
            // The remount has to follow the write of the old file, since nothing can be created
            // once the file system is read-only.
            if (c.readOnly &&
                mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                return ZentabTest::kCannotMount;
            }
            // 200 KiB, more than the disk holds.
            const std::vector<Basic::CCharString> lines(2000, std::string(100, 'x'));
            Basic::CCharString reason;
            if (EditorBrin::WriteBuildLogFile(path.c_str(), lines, &reason)) {
                return 1;
            }
            if (Text(ReadFileBytes(path)) != "kept\r\n") {
                return 2;
            }
            for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
                // Besides the log itself only its ".lock" file may remain; another name counts as
                // a leftover.
                if (entry.path().filename() != "buildlog.txt" &&
                    entry.path().filename() != "buildlog.txt.lock") {
                    return 3;
                }
            }
            return reason.HasText() ? 0 : 4;
        });
        // GTEST_SKIP returns from the test, so a failed mount in the first case also skips the
        // second.
        if (code == ZentabTest::kCannotMount) {
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace); "
                            "without root, FailureLeavesTheFileAndSaysWhy tests the failure";
        }
        EXPECT_EQ(code, 0) << "1 reported success, 2 old file changed, 3 a file left beside it, "
                              "4 no reason";
    }
#endif
}

// There is no old file to protect here. The writer must not create the missing parent directories,
// or the call would succeed.
TEST(BuildLogFile, MissingDirectoryIsAFailure) {
    CTempDir dir;
    Basic::CCharString reason;
    EXPECT_FALSE(EditorBrin::WriteBuildLogFile(dir.File("no/such/dir/buildlog.txt").c_str(), {"x"},
                                               &reason));
    EXPECT_TRUE(reason.HasText());
}

} // namespace
