/*
 * Checks that CSafeFileWriter collects new content in a temporary file beside the target and
 * replaces the target only on Commit. The tests go through Open, writes to the stream, then
 * Commit, Abandon or destruction, and compare the target's bytes and the list of its temporary
 * files along the way. They work on real files in a directory of their own. Two writers at once,
 * leftovers of killed writers, symbolic links and targets that Open must refuse are covered as
 * well.
 */
#include "basic/CSafeFileWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using Basic::CSafeFileWriter;
using ZentabTest::CTempDir;
using ZentabTest::ReadFileBytes;
using ZentabTest::TemporaryFilesOf;
namespace fs = std::filesystem;

TEST(SafeFileWriter, CommitReplacesTheFileAndLeavesNoTemporary) {
    CTempDir dir;
    const std::string path = dir.Write("log.txt", std::string("old"));
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    ASSERT_EQ(TemporaryFilesOf(path).size(), 1u);
    // The temporary has to be in the target's own directory, because a rename cannot cross file
    // systems.
    EXPECT_EQ(dir.File(TemporaryFilesOf(path)[0]), writer.GetTemporaryPath().Str());
    // Until Commit, readers of the path still get the old content.
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'o', 'l', 'd'}));
    ASSERT_TRUE(writer.GetStream().Write("new", 3));
    Basic::CCharString reason;
    ASSERT_TRUE(writer.Commit(&reason)) << reason.GetText();
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'n', 'e', 'w'}));
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
    EXPECT_FALSE(writer.Commit(&reason)); // nothing left to commit
}

TEST(SafeFileWriter, AbandonedOrDestroyedWritersLeaveTheFileAlone) {
    CTempDir dir;
    const std::string path = dir.Write("log.txt", std::string("old"));
    {
        // The block ends without a Commit, so the destructor alone has to remove the temporary and
        // its partial content.
        CSafeFileWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str()));
        writer.GetStream().Write("partial", 7);
    }
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Abandon();
    // This writer is still alive here, so it is Abandon and not the destructor that removed the
    // file.
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'o', 'l', 'd'}));
}

TEST(SafeFileWriter, MissingDirectoryIsReported) {
    CTempDir dir;
    CSafeFileWriter writer;
    Basic::CCharString reason;
    EXPECT_FALSE(writer.Open(dir.File("missing/log.txt").c_str(), &reason));
    // The text ends in a dot because a temporary's name continues the target's with a dot and
    // more.
    EXPECT_NE(reason.Str().find("missing/log.txt."), std::string::npos) << reason.GetText();
    EXPECT_NE(reason.Str().find("No such file"), std::string::npos) << reason.GetText();
}

namespace {

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Commit is not tried after a failed write. An empty text adds nothing and commits what the stream
// already holds.
bool WriteAndCommit(CSafeFileWriter& writer, const std::string& text) {
    Basic::CCharString reason;
    return writer.GetStream().Write(text.data(), text.size()) && writer.Commit(&reason);
}

} // namespace

TEST(SafeFileWriter, WritersOfOneFileAtOnceEachPutTheirOwnContentInPlace) {
    CTempDir dir;
    const std::string path = dir.Write("lib.igcl", std::string("old"));
    CSafeFileWriter first;
    CSafeFileWriter second;
    ASSERT_TRUE(first.Open(path.c_str()));
    ASSERT_TRUE(first.GetStream().Write("first, half", 11));
    // Opened while the first writer is halfway: this must neither truncate nor sweep away the
    // first one's temporary.
    ASSERT_TRUE(second.Open(path.c_str()));
    EXPECT_NE(first.GetTemporaryPath(), second.GetTemporaryPath());
    ASSERT_TRUE(first.GetStream().Write(" and whole", 10));
    ASSERT_TRUE(WriteAndCommit(first, ""));
    EXPECT_EQ(ReadFileBytes(path), Bytes("first, half and whole"));
    // The last commit wins as a whole; no byte of the first writer's 21 may remain.
    ASSERT_TRUE(WriteAndCommit(second, "second"));
    EXPECT_EQ(ReadFileBytes(path), Bytes("second"));
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
}

// The sweep happens in Open, and a file must both have the temporary's name shape and be held by
// nobody to be removed.
TEST(SafeFileWriter, StaleTemporaryFilesGoButNotThoseOfWritersAtWork) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: making a symbolic link needs a privilege";
#endif
    CTempDir dir;
    const std::string path = dir.Write("lib.igcl", std::string("old"));
    // Left by a writer that was killed: nobody holds it.
    const std::string stale = dir.Write("lib.igcl.K1lledAb.tmp", std::string("half"));
    // A link of that shape is no writer's file: neither followed nor removed.
    const std::string victim = dir.Write("victim.txt", std::string("keep me"));
    fs::create_symlink(victim, dir.File("lib.igcl.L1nkedAb.tmp"));
    // Files of other names stay whatever they look like.
    const std::string other = dir.Write("lib.igcl.notours.txt", std::string("other"));
    CSafeFileWriter atWork;
    ASSERT_TRUE(atWork.Open(path.c_str()));

    // The first Open may already have removed the stale file. This second one shows that a live
    // writer's temporary survives a sweep.
    CSafeFileWriter next;
    ASSERT_TRUE(next.Open(path.c_str()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(atWork.GetTemporaryPath().Str()));
    EXPECT_TRUE(fs::is_symlink(dir.File("lib.igcl.L1nkedAb.tmp")));
    // Unchanged content shows that the link was not followed to its target.
    EXPECT_EQ(ReadFileBytes(victim), Bytes("keep me"));
    EXPECT_TRUE(fs::exists(other));
    ASSERT_TRUE(WriteAndCommit(next, "next"));
    // Committing the older writer last proves that its temporary stayed usable through the other's
    // Open and Commit.
    ASSERT_TRUE(WriteAndCommit(atWork, "at work"));
    EXPECT_EQ(ReadFileBytes(path), Bytes("at work"));
}

TEST(SafeFileWriter, ALinkIsWrittenThroughAndStays) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: making a symbolic link needs a privilege";
#endif
    CTempDir dir;
    const std::string target = dir.Write("real/lib.igcl", std::string("old"));
    // A relative link is resolved from the directory that holds it, not from the working
    // directory. The chain runs from first.igcl over second.igcl to real/lib.igcl.
    fs::create_symlink("real/lib.igcl", dir.File("second.igcl"));
    fs::create_symlink(dir.File("second.igcl"), dir.File("first.igcl"));
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.File("first.igcl").c_str()));
    ASSERT_TRUE(WriteAndCommit(writer, "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("first.igcl")));
    EXPECT_TRUE(fs::is_symlink(dir.File("second.igcl")));
    EXPECT_EQ(ReadFileBytes(target), Bytes("new"));
    // Both directories are checked, since a temporary could be left beside the real file or beside
    // the link.
    EXPECT_EQ(TemporaryFilesOf(target), std::vector<std::string>());
    EXPECT_EQ(TemporaryFilesOf(dir.File("first.igcl")), std::vector<std::string>());
}

TEST(SafeFileWriter, ReadOnlyFilesAndOtherKindsOfFileAreNotReplaced) {
    CTempDir dir;
    const std::string readOnly = dir.Write("readonly.igcl", std::string("old"));
    // Root may write whatever the mode says, so for root the refusal has to come from the mode
    // bits and not from a failed open.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::others_read); // 0444, as root sees it too
    // An ordinary open of a FIFO for writing blocks until a reader comes, so a writer that did not
    // look at the kind of file first could hang here.
    ASSERT_EQ(mkfifo(dir.File("fifo.igcl").c_str(), 0644), 0);
    fs::create_directory(dir.File("folder.igcl"));
    const struct {
        std::string path;
        const char* fragment;
    } cases[] = {{readOnly, "read-only"},
                 {dir.File("fifo.igcl"), "not a regular file"},
                 {dir.File("folder.igcl"), "not a regular file"}};
    for (const auto& c : cases) {
        CSafeFileWriter writer;
        Basic::CCharString reason;
        EXPECT_FALSE(writer.Open(c.path.c_str(), &reason)) << c.path;
        EXPECT_NE(reason.Str().find(c.fragment), std::string::npos) << reason.GetText();
        // A refused Open must not leave a temporary behind either.
        EXPECT_EQ(TemporaryFilesOf(c.path), std::vector<std::string>());
    }
    EXPECT_EQ(ReadFileBytes(readOnly), Bytes("old"));
#ifndef _WIN32 // no FIFO there: a directory stands in for it
    // A rename over the FIFO would have succeeded and turned the path into a regular file.
    EXPECT_EQ(fs::status(dir.File("fifo.igcl")).type(), fs::file_type::fifo);
#endif
}
