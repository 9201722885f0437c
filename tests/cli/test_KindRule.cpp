// Every command that opens a library decides its kind by one rule: the extension, else
// --kind, else a usage error; a --kind that contradicts the extension is a usage error too.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryKind.h"
#include "gfx/AGfxObject.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

namespace {

using namespace ZentabTest;
using EditorBrin::ELibraryKind;

// One file name and --kind value with the outcome that build, info and export must share. An empty
// expected selects the refusal path of the test, where the refusal text is compared in full.
struct SKindCase {
    const char* file;
    const char* kindOption;               ///< "" when --kind is not given
    std::optional<ELibraryKind> expected; ///< none: the command must refuse with exit 2
    const char* refusal;                  ///< what the refusal says, after "zentab <command>: "
};

// Crosses three file names with no option, a matching or usable kind and a conflicting one. The
// upper-case .LGCL shows that the extension is compared without regard to case; the message then
// gives it in lower case but repeats the file name as typed. For lib.bin the extension decides
// nothing, so either kind is accepted and only a missing option is refused.
const SKindCase kKindCases[] = {
    {"lib.igcl", "", ELibraryKind::Interface, ""},
    {"lib.igcl", "interface", ELibraryKind::Interface, ""},
    {"lib.igcl", "large", std::nullopt,
     "--kind large does not match the extension '.igcl' of lib.igcl"},
    {"lib.LGCL", "", ELibraryKind::LargeImage, ""},
    {"lib.LGCL", "large", ELibraryKind::LargeImage, ""},
    {"lib.LGCL", "interface", std::nullopt,
     "--kind interface does not match the extension '.lgcl' of lib.LGCL"},
    {"lib.bin", "", std::nullopt,
     "cannot tell the library kind of lib.bin: use the extension .igcl (interface) or .lgcl "
     "(large image), or --kind"},
    {"lib.bin", "interface", ELibraryKind::Interface, ""},
    {"lib.bin", "large", ELibraryKind::LargeImage, ""},
};

// The tuple pairs a command name with a table row, so each command is held to the same
// expectations.
class KindRule : public testing::TestWithParam<std::tuple<const char*, SKindCase>> {};

TEST_P(KindRule, ExtensionElseKindElseUsageError) {
    const std::string command = std::get<0>(GetParam());
    const SKindCase& c = std::get<1>(GetParam());
    CTempDir work;
    unsetenv("ZENTAB_PASSWORD");
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    // Info and export need a library to open, so an empty one is saved first. Build must create
    // the file itself, and its absence beforehand lets the refusal check see whether build wrote
    // anything.
    if (command != "build") {
        EditorBrin::CGfxBuilder library;
        library.Load(work.File(c.file).c_str(), "");
        EditorBrin::CNullProgress progress;
        ASSERT_TRUE(library.Save(progress));
    }
    // Gives "build src lib.igcl", "info lib.igcl" or "export lib.igcl png", with --kind added at
    // the end when the case has one.
    std::vector<std::string> args = {command};
    if (command == "build") {
        args.push_back("src");
    }
    args.push_back(c.file);
    if (command == "export") {
        args.push_back("png");
    }
    if (*c.kindOption != '\0') {
        args.insert(args.end(), {"--kind", c.kindOption});
    }
    // Runs inside the work directory with relative names, so messages contain "lib.bin" as in the
    // table and not a temporary path.
    const SCliRun run = RunCliBinary(args, work.Path().string());

    if (!c.expected) {
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_EQ(run.err, "zentab " + command + ": " + c.refusal + "\n");
        EXPECT_EQ(run.out, "");
        // After a refusal the library exists only if the test saved it: build must not have
        // created one, and the other commands must not have removed theirs.
        EXPECT_EQ(std::filesystem::exists(work.File(c.file)), command != "build");
        EXPECT_FALSE(std::filesystem::exists(work.File("png")));
        return;
    }
    ASSERT_EQ(run.code, 0) << run.err;
    const bool large = *c.expected == ELibraryKind::LargeImage;
    if (command == "build") {
        // The one source becomes a large image or an interface sprite.
        EditorBrin::CGfxBuilder built;
        ASSERT_EQ(built.Load(work.File(c.file).c_str(), "").status,
                  EditorBrin::ELoadStatus::Opened);
        ASSERT_EQ(built.GetObjects().size(), 1u);
        // Compares two booleans, so the check works both ways: a large image in an interface
        // library fails just as a sprite in a large-image library does.
        EXPECT_EQ(built.GetObjects()[0]->GetType() == GfxBrin::GFX_LARGEIMAGE, large);
    } else if (command == "info") {
        // The newlines on both sides make the match cover a whole line.
        EXPECT_NE(run.out.find(large ? "\nkind: large image\n" : "\nkind: interface\n"),
                  std::string::npos)
            << run.out;
    } else {
        // Only interface textures are exported with their alpha.
        EXPECT_EQ(run.out.find("with alpha") != std::string::npos, !large) << run.out;
    }
}

// Three commands times nine rows give 27 tests.
INSTANTIATE_TEST_SUITE_P(EveryCommand, KindRule,
                         testing::Combine(testing::Values("build", "info", "export"),
                                          testing::ValuesIn(kKindCases)),
                         [](const auto& test) {
                             const SKindCase& c = std::get<1>(test.param);
                             std::string name = std::string(std::get<0>(test.param)) + "_" +
                                                c.file + "_" +
                                                (*c.kindOption ? c.kindOption : "nokind");
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "build_lib.igcl_nokind" becomes "build_lib_igcl_nokind".
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char may hold.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace
