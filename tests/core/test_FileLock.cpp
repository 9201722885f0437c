#include "basic/CFileLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using Basic::CFileLock;
using ZentabTest::CTempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileLock, ASecondHolderWaitsItsTimeThenGetsTheLockOnceItIsFree) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
#ifdef _WIN32
    const std::string link = path; // making a symbolic link needs a privilege there
#else
    const std::string link = dir.File("link.igcl");
    fs::create_symlink("lib.igcl", link);
#endif
    CFileLock first;
    ASSERT_EQ(first.Acquire(path.c_str(), 0ms), CFileLock::EResult::Locked);
    EXPECT_TRUE(fs::exists(path + ".lock"));

    // Through a link it is the same lock.
    CFileLock second;
    int waits = 0;
    Basic::CCharString reason;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(link.c_str(), 100ms, &reason, [&] { ++waits; }),
              CFileLock::EResult::Busy);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 100ms);
    EXPECT_EQ(waits, 1);
    EXPECT_NE(reason.Str().find("lib.igcl.lock"), std::string::npos) << reason.GetText();
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(fs::exists(path + ".lock"));
    EXPECT_EQ(second.Acquire(link.c_str(), 0ms), CFileLock::EResult::Locked);
    EXPECT_FALSE(fs::exists(dir.File("link.igcl.lock")));
}

TEST(FileLock, AKilledHolderLeavesItsLockFileButNoLock) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no fork";
#else
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFileLock held;
        const bool locked = held.Acquire(path.c_str(), 0ms) == CFileLock::EResult::Locked;
        const char answer = locked ? 'y' : 'n';
        if (write(ready[1], &answer, 1) == 1) {
            pause();
        }
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    CFileLock waiting;
    EXPECT_EQ(waiting.Acquire(path.c_str(), 0ms), CFileLock::EResult::Busy);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(fs::exists(path + ".lock"));
    EXPECT_EQ(waiting.Acquire(path.c_str(), 1s), CFileLock::EResult::Locked);
#endif
}

TEST(FileLock, AMissingDirectoryIsToldApartFromOtherFailures) {
    CTempDir dir;
    CFileLock lock;
    Basic::CCharString reason;
    EXPECT_EQ(lock.Acquire(dir.File("missing/lib.igcl").c_str(), 0ms, &reason),
              CFileLock::EResult::NoLockFile);
    EXPECT_NE(reason.Str().find("missing/lib.igcl.lock"), std::string::npos) << reason.GetText();
#ifndef _WIN32 // making a symbolic link needs a privilege there
    // A link where the lock file belongs could point anywhere: it is not used.
    fs::create_symlink(dir.File("elsewhere"), dir.File("lib.igcl.lock"));
    EXPECT_EQ(lock.Acquire(dir.File("lib.igcl").c_str(), 0ms, &reason), CFileLock::EResult::Failed);
    EXPECT_FALSE(fs::exists(dir.File("elsewhere")));
#endif
}
