#include "basic/CFileStream.h"
#include "core/LibraryFixtures.h"
#include "core/PrivateMount.h"
#include "core/TempDir.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CLargeImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
    old->SetPassword("old");
    CNullProgress progress;
    EXPECT_TRUE(old->Save(progress));
    return ReadFileBytes(path);
}

bool SaveOf(CGfxBuilder& library, Basic::CCharString& reason) {
    CNullProgress progress;
    return library.Save(progress, &reason);
}

/// Counts write-side operations and fails the one numbered faultAt (from 1).
int faultCalls = 0;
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
    for (faultAt = 1; faultAt < 10000; ++faultAt) {
        faultCalls = 0;
        Basic::CFileStream::SetFaultHook(FailNth);
        Basic::CCharString reason;
        const bool saved = SaveOf(*subject, reason);
        Basic::CFileStream::SetFaultHook(nullptr);
        if (faultCalls < faultAt) {
            ASSERT_TRUE(saved) << reason.GetText(); // every step passed: the save is done
            break;
        }
        ++points;
        EXPECT_FALSE(fs::exists(path + ".tmp")) << "fault " << faultAt;
        ASSERT_FALSE(saved) << "fault " << faultAt << " was not reported";
        EXPECT_TRUE(reason.HasText());
        if (reason.Str().find("directory could not be synced") != std::string::npos) {
            // Only the very last step fails after the rename: the new library is in place.
            CGfxBuilder reloaded;
            ASSERT_EQ(reloaded.Load(path.c_str(), "secret").status, ELoadStatus::Opened);
            EXPECT_EQ(CompareLibraries(reloaded, *subject), "");
            continue;
        }
        ASSERT_EQ(ReadFileBytes(path), old) << "fault " << faultAt << ": " << reason.GetText();
    }
    EXPECT_GT(points, 20);
    CGfxBuilder reloaded;
    ASSERT_EQ(reloaded.Load(path.c_str(), "secret").status, ELoadStatus::Opened);
    EXPECT_EQ(CompareLibraries(reloaded, *subject), "");
}

TEST(LibrarySave, UnwritableTemporaryFileLeavesTheOldFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto subject = MakeFullLibrary(path, false, 1);
    const std::vector<unsigned char> old = WriteOldLibrary(path);
    // A directory where the temporary file belongs cannot be replaced, even by root.
    fs::create_directory(path + ".tmp");
    Basic::CCharString reason;
    EXPECT_FALSE(SaveOf(*subject, reason));
    EXPECT_NE(reason.Str().find(".tmp"), std::string::npos) << reason.GetText();
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_TRUE(fs::is_directory(path + ".tmp"));
}

TEST(LibrarySave, ReadOnlyDirectoryLeavesTheOldFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only directory";
    }
    CTempDir dir;
    const std::string path = dir.File("ro/lib.igcl");
    fs::create_directory(dir.File("ro"));
    auto subject = MakeFullLibrary(path, false, 1);
    const std::vector<unsigned char> old = WriteOldLibrary(path);
    fs::permissions(dir.File("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    Basic::CCharString reason;
    EXPECT_FALSE(SaveOf(*subject, reason));
    fs::permissions(dir.File("ro"), fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(LibrarySave, FullDiskLeavesTheOldFile) {
    CTempDir dir;
    const std::string mountPoint = dir.File("disk");
    fs::create_directory(mountPoint);
    const int code = RunOnPrivateTmpfs(mountPoint, "size=1m", [&mountPoint] {
        const std::string path = mountPoint + "/lib.igcl";
        auto subject = MakeFullLibrary(path, true, 8); // 2 MiB of textures
        const std::vector<unsigned char> old = WriteOldLibrary(path);
        Basic::CCharString reason;
        if (old.empty()) {
            return 1;
        }
        if (SaveOf(*subject, reason)) {
            return 2;
        }
        if (ReadFileBytes(path) != old) {
            return 3;
        }
        if (fs::exists(path + ".tmp")) {
            return 4;
        }
        return reason.Str().find("No space") == std::string::npos ? 5 : 0;
    });
    if (code == kCannotMount) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace)";
    }
    EXPECT_EQ(code, 0)
        << "1 old file not written, 2 save reported success, 3 old file changed, 4 stray "
           "temporary file, 5 reason does not name the full disk";
}

TEST(LibrarySave, IncompleteContentIsRefusedBeforeTouchingTheFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.lgcl");
    auto missingPiece = MakeFullLibrary(path, false, 1);
    auto wrongTexture = MakeFullLibrary(path, false, 1);
    const std::vector<unsigned char> old = WriteOldLibrary(path);

    for (const auto& object : missingPiece->GetObjects()) {
        if (auto* large = dynamic_cast<GfxBrin::CLargeImage*>(object.get())) {
            large->SetPieceAt(1, nullptr);
        }
    }
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(std::make_unique<Graphics::CCanvas>());
    textures.back()->Create(128, 256, 16);
    wrongTexture->SetTextures(std::move(textures));

    for (CGfxBuilder* library : {missingPiece.get(), wrongTexture.get()}) {
        Basic::CCharString reason;
        EXPECT_FALSE(SaveOf(*library, reason));
        EXPECT_TRUE(reason.HasText());
        EXPECT_EQ(ReadFileBytes(path), old) << reason.GetText();
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

TEST(LibrarySave, StaleTemporaryFilesAndLinksAreReplacedNotWrittenThrough) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    const std::string victim = dir.Write("victim.txt", std::string("keep me"));
    auto subject = MakeFullLibrary(path, false, 1);
    fs::create_symlink(victim, path + ".tmp");
    Basic::CCharString reason;
    ASSERT_TRUE(SaveOf(*subject, reason)) << reason.GetText();
    EXPECT_EQ(ReadFileBytes(victim),
              std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(fs::is_symlink(path + ".tmp"));
}

TEST(LibrarySave, ReplacedFileKeepsItsPermissions) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto subject = MakeFullLibrary(path, false, 0);
    WriteOldLibrary(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Basic::CCharString reason;
    ASSERT_TRUE(SaveOf(*subject, reason)) << reason.GetText();
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(LibrarySave, ALibraryWithoutFileNameIsNotSaved) {
    CGfxBuilder library;
    Basic::CCharString reason;
    EXPECT_FALSE(SaveOf(library, reason));
    EXPECT_TRUE(reason.HasText());
}
