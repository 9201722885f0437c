/*
 * CFileLock guards a file by a second one beside it, named with ".lock" added, and these tests
 * watch both the result of Acquire and what is left on disk. They cover waiting and release, a
 * holder that is killed, paths where no lock file can be made or where something else already
 * stands, and two processes competing. Tests that need fork, symbolic links or a FIFO skip
 * themselves or leave out that part on Windows. The lock file must go away on Release, but only
 * when the releasing object held the lock.
 */
#include "basic/CFileLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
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
    // The target is relative and resolves from the link's own directory. The library file itself
    // is never created, so the lock has to work for a path where no file exists yet.
    fs::create_symlink("lib.igcl", link);
#endif
    CFileLock first;
    // A time of 0 ms means one try with no waiting.
    ASSERT_EQ(first.Acquire(path.c_str(), 0ms), CFileLock::EResult::Locked);
    EXPECT_TRUE(fs::exists(path + ".lock"));

    // Through a link it is the same lock.
    CFileLock second;
    // Counts the calls of the waiting callback, which must come once per Acquire and not once per
    // retry.
    int waits = 0;
    Basic::CCharString reason;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(link.c_str(), 100ms, &reason, [&] { ++waits; }),
              CFileLock::EResult::Busy);
    // Only the lower bound is checked; a busy machine may take longer, but giving up early would
    // be wrong.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 100ms);
    EXPECT_EQ(waits, 1);
    EXPECT_NE(reason.Str().find("lib.igcl.lock"), std::string::npos) << reason.GetText();
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(fs::exists(path + ".lock"));
    // The object that came back Busy can be used again for a new try.
    EXPECT_EQ(second.Acquire(link.c_str(), 0ms), CFileLock::EResult::Locked);
    // The lock file is named after the link's target, not after the link; otherwise the two paths
    // would lock separately.
    EXPECT_FALSE(fs::exists(dir.File("link.igcl.lock")));
}

TEST(FileLock, AKilledHolderLeavesItsLockFileButNoLock) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no fork";
#else
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    // The child reports through this pipe once it has tried the lock, so the parent does not test
    // before the lock is taken.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFileLock held;
        const bool locked = held.Acquire(path.c_str(), 0ms) == CFileLock::EResult::Locked;
        const char answer = locked ? 'y' : 'n';
        if (write(ready[1], &answer, 1) == 1) {
            // Keeps the child alive, and held in scope, until the parent kills it.
            pause();
        }
        // _exit ends the child without returning into GoogleTest, which would otherwise run the
        // remaining tests a second time in the copy.
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    CFileLock waiting;
    // Shows that the lock was really held while the child lived, so that getting it later is due
    // to the kill.
    EXPECT_EQ(waiting.Acquire(path.c_str(), 0ms), CFileLock::EResult::Busy);
    // SIGKILL cannot be caught, so no destructor runs in the child and its lock file stays behind.
    kill(child, SIGKILL);
    // Waiting for the child makes sure it has ended before the lock is tried again.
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
    // The directory "missing" does not exist, so no lock file can be created; this has its own
    // result, apart from Failed.
    EXPECT_EQ(lock.Acquire(dir.File("missing/lib.igcl").c_str(), 0ms, &reason),
              CFileLock::EResult::NoLockFile);
    EXPECT_NE(reason.Str().find("missing/lib.igcl.lock"), std::string::npos) << reason.GetText();
#ifndef _WIN32 // making a symbolic link needs a privilege there
    // A link where the lock file belongs could point anywhere: it is not used.
    fs::create_symlink(dir.File("elsewhere"), dir.File("lib.igcl.lock"));
    EXPECT_EQ(lock.Acquire(dir.File("lib.igcl").c_str(), 0ms, &reason), CFileLock::EResult::Failed);
    // Opening the link with permission to create would have made this file.
    EXPECT_FALSE(fs::exists(dir.File("elsewhere")));
#endif
}

TEST(FileLock, OnlyAnEmptyFileIsTakenForALockFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    struct SCase {
        const char* name;
        std::string content;
        bool locks;
    };
    // One byte is the smallest content that must be refused. The first case ends with its file
    // removed; the others leave theirs, and the next round writes over it.
    const SCase cases[] = {
        {"empty, as a killed holder leaves it", "", true},
        {"one byte", "x", false},
        {"someone's notes", "notes of mine\n", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("lib.igcl.lock", c.content);
        CFileLock lock;
        Basic::CCharString reason;
        const CFileLock::EResult result = lock.Acquire(path.c_str(), 0ms, &reason);
        if (c.locks) {
            EXPECT_EQ(result, CFileLock::EResult::Locked) << reason.GetText();
            lock.Release();
            EXPECT_FALSE(fs::exists(path + ".lock"));
            continue;
        }
        EXPECT_EQ(result, CFileLock::EResult::Failed);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_NE(reason.Str().find(path + ".lock"), std::string::npos) << reason.GetText();
        EXPECT_NE(reason.Str().find("no lock file"), std::string::npos) << reason.GetText();
        // Release on an object that holds nothing must not delete the file, which belongs to
        // someone else; the checks after it compare existence and size.
        lock.Release();
        ASSERT_TRUE(fs::exists(path + ".lock"));
        EXPECT_EQ(fs::file_size(path + ".lock"), c.content.size());
    }
}

TEST(FileLock, ALinkOrAFifoAtTheLockPathIsRefusedAndLeftAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: making a symbolic link needs a privilege, no FIFO at a path";
#else
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    const std::string lockPath = path + ".lock";
    struct SCase {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing. An ASSERT
        // inside one leaves only that lambda, not the test.
        void (*make)(const std::string& at, const std::string& target);
        const char* fragment;
    };
    // The link to an empty file matters because an empty regular file would be accepted: the link
    // itself has to be the reason for refusal. A FIFO can block whoever opens it until another
    // process opens the other end, so Acquire has to come back with Failed instead of hanging.
    const SCase cases[] = {
        {"a link to a missing file",
         [](const std::string& at, const std::string& target) { fs::create_symlink(target, at); },
         "is a symbolic link; remove it"},
        {"a link to an empty file",
         [](const std::string& at, const std::string& target) {
             fs::create_symlink(target, at);
             std::FILE* file = std::fopen(target.c_str(), "w");
             ASSERT_NE(file, nullptr);
             std::fclose(file);
         },
         "is a symbolic link; remove it"},
        {"a FIFO",
         [](const std::string& at, const std::string&) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
         "is not a regular file"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.File("elsewhere");
        c.make(lockPath, target);
        CFileLock lock;
        Basic::CCharString reason;
        EXPECT_EQ(lock.Acquire(path.c_str(), 0ms, &reason), CFileLock::EResult::Failed);
        EXPECT_NE(reason.Str().find(lockPath), std::string::npos) << reason.GetText();
        EXPECT_NE(reason.Str().find(c.fragment), std::string::npos) << reason.GetText();
        // "Too many levels" is the system's own wording for a link that was not followed; it would
        // mislead the reader, so the reason must not pass it on.
        EXPECT_EQ(reason.Str().find("Too many levels"), std::string::npos) << reason.GetText();
        // symlink_status looks at the link itself. fs::exists would follow it and call a link to a
        // missing file absent.
        EXPECT_TRUE(fs::symlink_status(lockPath).type() != fs::file_type::not_found);
        fs::remove(lockPath);
        // Removes nothing, without an error, in the cases that never made the target.
        fs::remove(target);
    }
#endif
}

TEST(FileLock, TwoProcessesAcquiringAndReleasingNeverHoldItAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no fork";
#else
    // A holder removes the lock file on release; a waiter that opened it before then must
    // not keep a lock on the removed file while the other locks the next one. A marker
    // created exclusively while held and removed before the release shows two holders.
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    const std::string marker = dir.File("held");
    constexpr int kRounds = 3000;
    // Each child stops at 3000 rounds or after 4 seconds, whichever comes first, so a slow machine
    // does not stretch the test.
    const auto deadline = std::chrono::steady_clock::now() + 4s;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int rounds = 0;
            for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
                CFileLock lock;
                if (lock.Acquire(path.c_str(), 5s) != CFileLock::EResult::Locked) {
                    _exit(2);
                }
                // O_CREAT with O_EXCL fails when the file exists, and does so in one step, so two
                // holders cannot both create the marker.
                const int fd = open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
                if (fd < 0) {
                    _exit(1); // the other process holds it too
                }
                close(fd);
                // The marker has to go before the lock does. In the other order the next holder
                // could still find it and report two holders where there was one.
                unlink(marker.c_str());
                lock.Release();
            }
            // At least 200 rounds are required, so that a run with hardly any contention does not
            // pass. The exit code is the child's only report: 1 for two holders, 2 for no lock in
            // time, 3 for too few rounds.
            _exit(rounds >= 200 ? 0 : 3);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code to read, so that is ruled out first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 1) << "two processes held the lock at once";
        EXPECT_NE(WEXITSTATUS(status), 2) << "a process could not get the lock in 5 s";
        EXPECT_NE(WEXITSTATUS(status), 3) << "a process got the lock fewer than 200 times";
    }
    EXPECT_FALSE(fs::exists(marker));
#endif
}
