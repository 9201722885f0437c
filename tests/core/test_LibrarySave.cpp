/*
 * Checks that saving a library either puts the complete new file in place or reports a reason and
 * keeps the old one. Most tests build a subject bound to a path, write a different old library
 * there and save the subject under some hindrance: an injected fault, a full disk, missing
 * permissions or incomplete content. They then compare the file with the old bytes or reload it,
 * and look for stray temporary files. The subject is made before the old file, and the mount tests
 * report through a return code.
 */
#include "basic/CFileStream.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CLargeImage.h"
#include "support/LibraryFixtures.h"
#include "support/PrivateMount.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#ifndef _WIN32
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace EditorBrin;
using namespace ZentabTest;
namespace fs = std::filesystem;

namespace {

/// Saves a small library with a password "old" at path and returns its bytes.
std::vector<unsigned char> WriteOldLibrary(const std::string& path) {
    auto old = MakeFullLibrary(path, false, 1);
    // A password other than the subject's "secret", so the old file cannot pass for the new one
    // when it is reloaded.
    old->SetPassword("old");
    CNullProgress progress;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(old->Save(progress));
    return ReadFileBytes(path);
}

bool SaveOf(CGfxBuilder& library, Basic::CCharString& reason) {
    CNullProgress progress;
    return library.Save(progress, &reason);
}

/// Counts write-side operations and fails the one numbered faultAt (from 1).
int faultCalls = 0;
// Both counters sit at file scope because the hook takes no arguments. faultCalls must be set back
// to 0 before each save; with faultAt at 3 the calls then return false, false, true and false
// again.
int faultAt = 0;
bool FailNth() {
    return ++faultCalls == faultAt;
}

} // namespace

TEST(LibrarySave, EveryFailingStepLeavesTheOldFileOrReportsWhereItStopped) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto subject = MakeFullLibrary(path, true, 2); // bound to path before the old file exists
    const std::vector<unsigned char> old = WriteOldLibrary(path);

    int points = 0;
    // Each round fails the next operation of the same save, until a save needs fewer operations
    // than faultAt. The limit of 10000 keeps the loop finite should that not happen.
    for (faultAt = 1; faultAt < 10000; ++faultAt) {
        faultCalls = 0;
        Basic::CFileStream::SetFaultHook(FailNth);
        Basic::CCharString reason;
        const bool saved = SaveOf(*subject, reason);
        // The hook goes before anything is checked, so that reading the files back is neither
        // counted nor made to fail.
        Basic::CFileStream::SetFaultHook(nullptr);
        // The count stayed below faultAt, so the hook did not fire and this save ran undisturbed.
        if (faultCalls < faultAt) {
            ASSERT_TRUE(saved) << reason.GetText(); // every step passed: the save is done
            break;
        }
        ++points;
        EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>()) << "fault " << faultAt;
        ASSERT_FALSE(saved) << "fault " << faultAt << " was not reported";
        EXPECT_TRUE(reason.HasText());
        // The reason text tells the two outcomes apart: after the rename the old bytes are gone,
        // so this case must skip the comparison with them below.
        if (reason.Str().find("directory could not be synced") != std::string::npos) {
            // Only the very last step fails after the rename: the new library is in place.
            CGfxBuilder reloaded;
            ASSERT_EQ(reloaded.Load(path.c_str(), "secret").status, ELoadStatus::Opened);
            EXPECT_EQ(CompareLibraries(reloaded, *subject), "");
            continue;
        }
        ASSERT_EQ(ReadFileBytes(path), old) << "fault " << faultAt << ": " << reason.GetText();
    }
    // Guards against a hook that is hardly called: the loop would then end at once and pass
    // without having tested any fault.
    EXPECT_GT(points, 20);
    CGfxBuilder reloaded;
    ASSERT_EQ(reloaded.Load(path.c_str(), "secret").status, ELoadStatus::Opened);
    EXPECT_EQ(CompareLibraries(reloaded, *subject), "");
}

TEST(LibrarySave, ATemporaryFileLeftByAKilledSaveIsRemovedByTheNext) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto subject = MakeFullLibrary(path, false, 1);
    WriteOldLibrary(path);
    // Follows the pattern of the library's name, eight characters and .tmp, which marks it as a
    // leftover of this library's save.
    dir.Write("lib.igcl.a1B2c3D4.tmp", std::string("half a library"));
    Basic::CCharString reason;
    ASSERT_TRUE(SaveOf(*subject, reason)) << reason.GetText();
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
}

TEST(LibrarySave, ReadOnlyDirectoryLeavesTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: a read-only directory still takes new files";
#else
    // Permission bits do not stop root, so the save would succeed and the test would fail for no
    // reason.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only directory";
    }
    CTempDir dir;
    const std::string path = dir.File("ro/lib.igcl");
    fs::create_directory(dir.File("ro"));
    auto subject = MakeFullLibrary(path, false, 1);
    const std::vector<unsigned char> old = WriteOldLibrary(path);
    // Read and execute let the directory be listed and entered, but no new entry can be made in
    // it. This comes after the old library is written, which still needs the write permission.
    fs::permissions(dir.File("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    Basic::CCharString reason;
    EXPECT_FALSE(SaveOf(*subject, reason));
    // Given back before the checks, so that the directory's content can be deleted again
    // afterwards.
    fs::permissions(dir.File("ro"), fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
#endif
}

TEST(LibrarySave, FullDiskLeavesTheOldFile) {
    CTempDir dir;
    const std::string mountPoint = dir.File("disk");
    fs::create_directory(mountPoint);
    // The checks inside return a number instead of asserting; the meaning of each is spelled out
    // with the final EXPECT_EQ.
    const int code = RunOnPrivateTmpfs(mountPoint, "size=1m", [&mountPoint] {
        const std::string path = mountPoint + "/lib.igcl";
        // Eight textures of 256 x 256 pixels at 4 bytes are 8 x 256 KiB, twice what the 1 MiB disk
        // holds. The old library has a single 16-bit texture of 128 KiB and fits.
        auto subject = MakeFullLibrary(path, true, 8); // 2 MiB of textures
        const std::vector<unsigned char> old = WriteOldLibrary(path);
        Basic::CCharString reason;
        // Without an old file the comparison further down would prove nothing.
        if (old.empty()) {
            return 1;
        }
        if (SaveOf(*subject, reason)) {
            return 2;
        }
        if (ReadFileBytes(path) != old) {
            return 3;
        }
        if (!TemporaryFilesOf(path).empty()) {
            return 4;
        }
        // The text must carry the system's own message for a full disk, not just say that the save
        // failed.
        return reason.Str().find("No space") == std::string::npos ? 5 : 0;
    });
    if (code == kCannotMount) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace)";
    }
    EXPECT_EQ(code, 0)
        << "1 old file not written, 2 save reported success, 3 old file changed, 4 stray "
           "temporary file, 5 reason does not name the full disk";
}

TEST(LibrarySave, AReadOnlyMountIsNamedAsTheReason) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no mount namespaces";
#else
    CTempDir dir;
    const std::string mountPoint = dir.File("ro");
    fs::create_directory(mountPoint);
    const int code = RunOnPrivateTmpfs(mountPoint, "size=1m", [&mountPoint] {
        const std::string path = mountPoint + "/lib.igcl";
        auto subject = MakeFullLibrary(path, false, 1);
        // Turns the mounted tmpfs read-only once the subject exists. If the remount is refused,
        // the code leads to a skip and not to a failure.
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return kCannotMount;
        }
        Basic::CCharString reason;
        if (SaveOf(*subject, reason)) {
            return 1;
        }
        // No temporary file was there: the reason is the file system, not an old file.
        const bool named = reason.Str().find("Read-only file system") != std::string::npos &&
                           reason.Str().find("old temporary") == std::string::npos;
        return named ? 0 : 2;
    });
    if (code == kCannotMount) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root and a mount namespace)";
    }
    EXPECT_EQ(code, 0) << "1 the save reported success, 2 the reason does not name the read-only "
                          "file system";
#endif
}

TEST(LibrarySave, IncompleteContentIsRefusedBeforeTouchingTheFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.lgcl");
    // Two subjects, each to be spoilt in its own way. Both are made before the old file is written
    // to the path they share.
    auto missingPiece = MakeFullLibrary(path, false, 1);
    auto wrongTexture = MakeFullLibrary(path, false, 1);
    const std::vector<unsigned char> old = WriteOldLibrary(path);

    for (const auto& object : missingPiece->GetObjects()) {
        if (auto* large = dynamic_cast<GfxBrin::CLargeImage*>(object.get())) {
            // Leaves a gap at piece 1 of each large image, content that cannot be stored.
            large->SetPieceAt(1, nullptr);
        }
    }
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(std::make_unique<Graphics::CCanvas>());
    // Half the width of the 256 x 256 textures used elsewhere, so it does not fit a texture
    // record.
    textures.back()->Create(128, 256, 16);
    wrongTexture->SetTextures(std::move(textures));

    for (CGfxBuilder* library : {missingPiece.get(), wrongTexture.get()}) {
        Basic::CCharString reason;
        EXPECT_FALSE(SaveOf(*library, reason));
        EXPECT_TRUE(reason.HasText());
        EXPECT_EQ(ReadFileBytes(path), old) << reason.GetText();
        EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
    }
}

TEST(LibrarySave, ALinkedLibraryIsSavedThroughTheLink) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: making a symbolic link needs a privilege";
#else
    CTempDir dir;
    const std::string target = dir.File("store/lib.igcl");
    fs::create_directory(dir.File("store"));
    const std::string link = dir.File("lib.igcl");
    // The link's target is relative and is resolved from the directory of the link, so it leads to
    // store/lib.igcl inside dir.
    fs::create_symlink("store/lib.igcl", link);
    auto subject = MakeFullLibrary(link, true, 2); // bound to the link before the file exists
    WriteOldLibrary(target);
    Basic::CCharString reason;
    ASSERT_TRUE(SaveOf(*subject, reason)) << reason.GetText();
    // A rename onto the link's own path would replace the link with a plain file and leave the
    // target old, so the save has to work on the target.
    EXPECT_TRUE(fs::is_symlink(link));
    CGfxBuilder reloaded;
    ASSERT_EQ(reloaded.Load(target.c_str(), "secret").status, ELoadStatus::Opened);
    EXPECT_EQ(CompareLibraries(reloaded, *subject), "");
    // The temporary file could have been made beside the target or beside the link, so both places
    // are searched.
    EXPECT_EQ(TemporaryFilesOf(target), std::vector<std::string>());
    EXPECT_EQ(TemporaryFilesOf(link), std::vector<std::string>());
#endif
}

TEST(LibrarySave, AReadOnlyLibraryIsNotReplaced) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto subject = MakeFullLibrary(path, false, 1);
    const std::vector<unsigned char> old = WriteOldLibrary(path);
    // 0444, as version control leaves a file that is not checked out; root is refused too.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Basic::CCharString reason;
    // A rename needs write permission on the directory, not on the file it replaces. The mode of
    // the file alone would not stop the save, so the refusal has to be a check of its own.
    EXPECT_FALSE(SaveOf(*subject, reason));
    EXPECT_NE(reason.Str().find("read-only"), std::string::npos) << reason.GetText();
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(TemporaryFilesOf(path), std::vector<std::string>());
}

TEST(LibrarySave, LoadAndSaveRecordTheStampOfTheFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    WriteOldLibrary(path);
    CGfxBuilder library;
    ASSERT_EQ(library.Load(path.c_str(), "old").status, ELoadStatus::Opened);
    EXPECT_TRUE(library.GetFileStamp().exists);
    EXPECT_EQ(library.GetFileStamp(), Basic::StampOfPath(path.c_str()));
    CGfxBuilder other; // another program saves it
    ASSERT_EQ(other.Load(path.c_str(), "old").status, ELoadStatus::Opened);
    CNullProgress progress;
    ASSERT_TRUE(other.Save(progress));
    // The library still holds the stamp from its own load, and the difference shows that the file
    // has changed since.
    EXPECT_NE(library.GetFileStamp(), Basic::StampOfPath(path.c_str()));
    Basic::CCharString reason;
    // The outdated stamp does not hold up Save; a successful save records the stamp of the file it
    // has just written.
    ASSERT_TRUE(SaveOf(library, reason)) << reason.GetText();
    EXPECT_EQ(library.GetFileStamp(), Basic::StampOfPath(path.c_str()));

    CGfxBuilder fresh;
    // Loading a path where no file exists is not an error: it gives status NewFile and a stamp
    // that says so.
    ASSERT_EQ(fresh.Load(dir.File("new.igcl").c_str(), "").status, ELoadStatus::NewFile);
    EXPECT_FALSE(fresh.GetFileStamp().exists);
}

TEST(LibrarySave, ReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no POSIX permission bits";
#else
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto subject = MakeFullLibrary(path, false, 0);
    WriteOldLibrary(path);
    // Mode 0640, set after the old file is written. The save puts a new file in its place, so the
    // mode has to be carried over on purpose.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Basic::CCharString reason;
    ASSERT_TRUE(SaveOf(*subject, reason)) << reason.GetText();
    // The mask keeps the nine read, write and execute bits and drops special bits such as
    // set-user-ID.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
}

TEST(LibrarySave, ALibraryWithoutFileNameIsNotSaved) {
    // Built without a path and not loaded, so there is nowhere to save to; this must end in a
    // reason and not in a file.
    CGfxBuilder library;
    Basic::CCharString reason;
    EXPECT_FALSE(SaveOf(library, reason));
    EXPECT_TRUE(reason.HasText());
}
