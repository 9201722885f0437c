/*
 * Exercises the transaction that ties the lock, the load and the save of one library file
 * together. Mostly a library is first written to a temporary directory, then a transaction on its
 * path is locked, loaded and saved in that order, while small helpers look at the file and its
 * lock from outside. The tests pin when the lock is let go, when the file may be written, and that
 * bytes and time stamp stay put when it may not.
 */
#include "basic/CFileLock.h"
#include "basic/FileIdentity.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryTransaction.h"
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Basic::CFileLock;
using EditorBrin::CGfxBuilder;
using EditorBrin::CLibraryTransaction;
using EditorBrin::ELoadStatus;
using EditorBrin::SResult;
using ZentabTest::CTempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a comparison means
// something only if the file is known to exist.
std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Iterators do not convert to char, so the braces pick the range constructor and not a list of
    // two elements.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Opening truncates what was there, and the temporary stream is closed at the end of the
    // statement, so the bytes are in the file on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Writes a library with objects and textures, protected by password, at path.
void SaveFullLibrary(const std::string& path, const char* password = "") {
    const auto library = ZentabTest::MakeFullLibrary(path, false);
    library->SetPassword(password);
    EditorBrin::CNullProgress quiet;
    // A fatal assertion leaves only this helper; the calling test runs on and meets the missing
    // file itself.
    ASSERT_TRUE(library->Save(quiet));
}

/// Whether another holder could take the lock of path right now.
bool LockIsFree(const std::string& path) {
    CFileLock other;
    // With no time to wait this is a probe. Any result but Locked counts as not free, an error
    // included.
    return other.Acquire(path.c_str(), 0ms) == CFileLock::EResult::Locked;
}

} // namespace

TEST(LibraryTransaction, TheLockIsHeldFromTheLoadThroughTheWorkAndTheSaveUntilTheEnd) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    SaveFullLibrary(path);
    EditorBrin::CNullProgress quiet;
    {
        CGfxBuilder library;
        // The library is declared first so that it outlives the transaction working on it.
        CLibraryTransaction transaction(library, path.c_str());
        ASSERT_TRUE(transaction.Lock(0ms).ok);
        EXPECT_TRUE(transaction.IsLocked());
        ASSERT_TRUE(transaction.CheckReplaceable().ok);
        ASSERT_EQ(transaction.Load("").status, ELoadStatus::Opened);

        // The caller's work: another build of the file waits for it and is told why.
        CGfxBuilder second;
        CLibraryTransaction rival(second, path.c_str());
        int waits = 0;
        const SResult refused = rival.Lock(50ms, [&waits] { ++waits; });
        EXPECT_FALSE(refused.ok);
        // The callback runs once for the whole wait, not once per attempt.
        EXPECT_EQ(waits, 1);
        EXPECT_NE(refused.reason.Str().find("lib.igcl.lock"), std::string::npos)
            << refused.reason.GetText();
        EXPECT_FALSE(rival.IsLocked());
        library.MarkAllImagesUnplaced();

        // Starts as the opposite of the expected answer, so that the check below proves the call
        // set it.
        bool upToDate = true;
        ASSERT_TRUE(transaction.SaveIfChanged(quiet, upToDate).ok);
        EXPECT_FALSE(upToDate);
        // What follows the save (a log, a depfile) is still in the order of the saves.
        EXPECT_FALSE(LockIsFree(path)) << "the lock was dropped by the save";
    }
    EXPECT_TRUE(LockIsFree(path)) << "the lock outlived the transaction";
    // The probe above took the lock too, so its lock file must be gone as well.
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

TEST(LibraryTransaction, ARefusedLoadReleasesTheLockAndTheFileIsNeverReplaced) {
    struct SCase {
        const char* name;
        const char* password; ///< the password the load gives
        bool damage;          ///< the file's bytes are cut short before the load
        ELoadStatus status;
    };
    // The damaged case gives the right password, so only the missing bytes can cause its refusal.
    const std::vector<SCase> cases = {
        {"wrong password", "other", false, ELoadStatus::WrongPassword},
        {"damaged", "secret", true, ELoadStatus::Damaged},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("lib.igcl");
        SaveFullLibrary(path, "secret");
        if (c.damage) {
            const std::vector<char> whole = ReadBytes(path);
            // Half is rounded down: 1001 bytes would leave 500.
            WriteBytes(path, std::string(whole.begin(), whole.begin() + whole.size() / 2));
        }
        const std::vector<char> before = ReadBytes(path);
        // Taken after the damage, so it describes the file the load will meet.
        const Basic::SFileStamp stampBefore = Basic::StampOfPath(path.c_str());

        CGfxBuilder library;
        CLibraryTransaction transaction(library, path.c_str());
        ASSERT_TRUE(transaction.Lock(0ms).ok);
        ASSERT_EQ(transaction.Load(c.password).status, c.status);
        EXPECT_EQ(transaction.GetLoadResult().status, c.status);
        // Nobody need wait for a library that will not be saved.
        EXPECT_FALSE(transaction.IsLocked()) << "a refused load keeps the lock";
        EXPECT_TRUE(LockIsFree(path)) << "another build still waits for a refused load";

        // Whatever the caller does next, the unread file stays as it is.
        EditorBrin::CNullProgress quiet;
        bool upToDate = false;
        const SResult changed = transaction.SaveIfChanged(quiet, upToDate);
        EXPECT_FALSE(changed.ok);
        EXPECT_TRUE(changed.reason.HasText());
        const SResult saved = transaction.Save(quiet);
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.reason.HasText());
        EXPECT_EQ(ReadBytes(path), before) << "the unread library replaced the file";
        // Equal bytes alone would not reveal a rewrite with the same content; the stamp does.
        EXPECT_EQ(Basic::StampOfPath(path.c_str()), stampBefore);
    }
}

TEST(LibraryTransaction, UpToDateLeavesTheFileAndItsTimeStampAlone) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    SaveFullLibrary(path);
    // An old time stamp, so that a rewrite could not keep it by chance.
    fs::last_write_time(path, fs::last_write_time(path) - 1h);
    // Must follow the back-dating, or the stamp would hold the time of the first save.
    const Basic::SFileStamp stampBefore = Basic::StampOfPath(path.c_str());
    const std::vector<char> before = ReadBytes(path);
    EditorBrin::CNullProgress quiet;

    CGfxBuilder library;
    CLibraryTransaction transaction(library, path.c_str());
    ASSERT_TRUE(transaction.Lock(0ms).ok);
    ASSERT_EQ(transaction.Load("").status, ELoadStatus::Opened);
    bool matches = false;
    ASSERT_TRUE(transaction.Matches(quiet, matches).ok);
    EXPECT_TRUE(matches);
    bool upToDate = false;
    ASSERT_TRUE(transaction.SaveIfChanged(quiet, upToDate).ok);
    EXPECT_TRUE(upToDate);
    EXPECT_EQ(Basic::StampOfPath(path.c_str()), stampBefore)
        << "a library that holds the file's bytes rewrote the file";
    EXPECT_EQ(ReadBytes(path), before);

    // A change is written, and a save that has nothing to compare writes too.
    library.SetPassword("changed");
    // The password alone makes the difference here; no image has been touched.
    ASSERT_TRUE(transaction.Matches(quiet, matches).ok);
    EXPECT_FALSE(matches);
    ASSERT_TRUE(transaction.SaveIfChanged(quiet, upToDate).ok);
    EXPECT_FALSE(upToDate);
    EXPECT_NE(Basic::StampOfPath(path.c_str()).modifiedNs, stampBefore.modifiedNs);
    EXPECT_NE(ReadBytes(path), before);
}

TEST(LibraryTransaction, AFileThatMayNotBeReplacedIsToldBeforeAnyWork) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    fs::create_directory(path);
    CGfxBuilder library;
    CLibraryTransaction transaction(library, path.c_str());
    // The lock is a separate file beside the path, so a directory in the library's place does not
    // hinder it.
    ASSERT_TRUE(transaction.Lock(0ms).ok);
    const SResult replaceable = transaction.CheckReplaceable();
    EXPECT_FALSE(replaceable.ok);
    EXPECT_NE(replaceable.reason.Str().find("lib.igcl"), std::string::npos)
        << replaceable.reason.GetText();
    EXPECT_TRUE(fs::is_directory(path));

    // A file that does not exist yet may be made.
    CLibraryTransaction fresh(library, dir.File("new.igcl").c_str());
    // The first transaction still holds its lock; another path has a lock of its own.
    ASSERT_TRUE(fresh.Lock(0ms).ok);
    EXPECT_TRUE(fresh.CheckReplaceable().ok);
    // A new file is not a refusal: the lock stays held, because a save is still to come.
    EXPECT_EQ(fresh.Load("").status, ELoadStatus::NewFile);
    EXPECT_TRUE(fresh.IsLocked());
}

TEST(LibraryTransaction, SaveAsWritesTheNewPathAndMakesItTheLibrarysFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    SaveFullLibrary(path);
    const std::vector<char> original = ReadBytes(path);
    CGfxBuilder library;
    {
        CLibraryTransaction opening(library, path.c_str());
        ASSERT_TRUE(opening.Lock(0ms).ok);
        ASSERT_EQ(opening.Load("").status, ELoadStatus::Opened);
    }
    const std::string copy = dir.File("copy.igcl");
    // This transaction never loads. The library keeps what the first one read, although that one
    // has ended and released its lock.
    CLibraryTransaction transaction(library, copy.c_str());
    ASSERT_TRUE(transaction.Lock(0ms).ok);
    EXPECT_FALSE(LockIsFree(copy));
    EXPECT_TRUE(LockIsFree(path));
    EditorBrin::CNullProgress quiet;
    ASSERT_TRUE(transaction.SaveAs(quiet).ok);
    EXPECT_EQ(library.GetFileName().Str(), copy);
    // Loading and saving under another name reproduces the bytes exactly, so the file's content
    // does not depend on its path.
    EXPECT_EQ(ReadBytes(copy), original);
}
