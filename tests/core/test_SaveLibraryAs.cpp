#include "support/LibraryFixtures.h"
#include "support/TempDir.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace EditorBrin;
using namespace ZentabTest;

namespace {

// A library read with the wrong password cannot replace its file, but can be written
// under a new name, which then becomes its file.
TEST(SaveLibraryAs, UnreadLibraryGoesOnlyToANewFile) {
    CTempDir dir;
    const std::string stored = dir.File("guarded.igcl");
    auto original = MakeFullLibrary(stored, false, 1);
    original->SetPassword("right");
    CNullProgress progress;
    ASSERT_TRUE(original->Save(progress));
    const std::vector<unsigned char> bytes = ReadFileBytes(stored);

    CGfxBuilder unread;
    ASSERT_EQ(unread.Load(stored.c_str(), "wrong").status, ELoadStatus::WrongPassword);
    Basic::CCharString reason;
    EXPECT_FALSE(unread.SaveAs(stored.c_str(), progress, &reason));
    EXPECT_TRUE(reason.HasText());
    EXPECT_EQ(ReadFileBytes(stored), bytes);

    const std::string copy = dir.File("copy.igcl");
    ASSERT_TRUE(unread.SaveAs(copy.c_str(), progress));
    EXPECT_EQ(std::string(unread.GetFileName().GetText()), copy);
    EXPECT_EQ(ReadFileBytes(stored), bytes);
    EXPECT_TRUE(unread.Save(progress)); // the copy is its file now
    CGfxBuilder reread;
    EXPECT_EQ(reread.Load(copy.c_str(), unread.GetPassword()).status, ELoadStatus::Opened);
}

// A failed SaveAs leaves the library pointing at its previous file.
TEST(SaveLibraryAs, FailureKeepsThePreviousFile) {
    CTempDir dir;
    const std::string path = dir.File("lib.igcl");
    auto library = MakeFullLibrary(path, false, 1);
    CNullProgress progress;
    const std::string blocked = dir.File("blocked.igcl");
    std::filesystem::create_directory(blocked); // a directory where the file should go
    EXPECT_FALSE(library->SaveAs(blocked.c_str(), progress));
    EXPECT_EQ(std::string(library->GetFileName().GetText()), path);
    EXPECT_TRUE(library->Save(progress));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

} // namespace
