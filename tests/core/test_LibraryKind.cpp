/*
 * Checks how a path is mapped to a library kind by its extension, and that ExtensionOf and
 * KindFromPath agree with each other.
 */
#include "editor/LibraryKind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using EditorBrin::ELibraryKind;

struct SPathCase {
    const char* path;
    // Empty when the path names no library kind.
    std::optional<ELibraryKind> kind;
};

class KindFromPath : public testing::TestWithParam<SPathCase> {};

TEST_P(KindFromPath, ReadsTheExtensionOfTheFileName) {
    EXPECT_EQ(EditorBrin::KindFromPath(GetParam().path), GetParam().kind) << GetParam().path;
}

// Case is ignored and the last extension decides, so ui.igcl.bak has no kind. A bare .igcl counts,
// while igcl without the dot does not. The dot in old.igcl/notes belongs to the directory and must
// not be taken for the file's.
INSTANTIATE_TEST_SUITE_P(
    Paths, KindFromPath,
    testing::Values(SPathCase{"ui.igcl", ELibraryKind::Interface},
                    SPathCase{"/out/UI.IGCL", ELibraryKind::Interface},
                    SPathCase{"back.lgcl", ELibraryKind::LargeImage},
                    SPathCase{"dir/back.LgCl", ELibraryKind::LargeImage},
                    SPathCase{"a.b.lgcl", ELibraryKind::LargeImage},
                    SPathCase{".igcl", ELibraryKind::Interface}, SPathCase{"lib.bin", std::nullopt},
                    SPathCase{"igcl", std::nullopt}, SPathCase{"ui.igcl.bak", std::nullopt},
                    SPathCase{"ui.gcl", std::nullopt}, SPathCase{"old.igcl/notes", std::nullopt},
                    SPathCase{"", std::nullopt}));

TEST(LibraryKind, ExtensionNamesTheKindAgainAndValuesStay) {
    // A new enumerator has to be added to this list by hand, since the loop cannot discover it.
    for (const ELibraryKind kind : {ELibraryKind::Interface, ELibraryKind::LargeImage}) {
        EXPECT_EQ(EditorBrin::KindFromPath(std::string("name") + EditorBrin::ExtensionOf(kind)),
                  kind);
    }
    EXPECT_STREQ(EditorBrin::ExtensionOf(ELibraryKind::Interface), ".igcl");
    EXPECT_STREQ(EditorBrin::ExtensionOf(ELibraryKind::LargeImage), ".lgcl");
    // Settings and callers keep the numbers 0 and 3.
    EXPECT_EQ(static_cast<int>(ELibraryKind::Interface), 0);
    EXPECT_EQ(static_cast<int>(ELibraryKind::LargeImage), 3);
}

} // namespace
