// The removal guard of `zentab build`: a rebuild whose sources feed less than half of the
// library's objects, or that finds no source at all, is refused before anything is read,
// and the library stays as it was, byte for byte, unless --allow-removals is given.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;

struct SGuardCase {
    const char* name;
    const char* library;
    int keptSources; ///< of the nine the library was built from
    bool allowRemovals;
    int code;
    const char* told; ///< in the refusal; empty when the build proceeds
};

class RemovalGuard : public testing::TestWithParam<SGuardCase> {};

TEST_P(RemovalGuard, RefusesToEmptyALibraryUnlessAllowed) {
    unsetenv("ZENTAB_PASSWORD");
    const SGuardCase& c = GetParam();
    CTempDir work;
    // Sprites 1 to 6 and an animation 7 of three frames: nine sources, seven objects.
    std::vector<std::string> names{"1", "2", "3", "4", "5", "6", "7a3_0", "7a3_1", "7a3_2"};
    for (const std::string& name : names) {
        work.Write("full/" + name + ".tga", MakeTga(4, 4, 0xFF20C040u));
    }
    ASSERT_EQ(RunCliBinary({"build", "full", c.library}, work.Path().string()).code, 0);
    const std::vector<unsigned char> before = ReadFileBytes(work.File(c.library));

    std::filesystem::create_directories(work.File("part"));
    for (int i = 0; i < c.keptSources; ++i) {
        work.Write("part/" + names[static_cast<size_t>(i)] + ".tga", MakeTga(4, 4, 0xFF20C040u));
    }
    std::vector<std::string> args{"build", "part", c.library, "--log", "log.txt"};
    if (c.allowRemovals) {
        args.push_back("--allow-removals");
    }
    const SCliRun run = RunCliBinary(args, work.Path().string());
    EXPECT_EQ(run.code, c.code) << run.err;
    const std::vector<unsigned char> after = ReadFileBytes(work.File(c.library));
    if (*c.told != '\0') {
        EXPECT_EQ(after, before);
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written. --allow-removals lets the build proceed"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("Reading TGA-files..."), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(work.File("log.txt")));
    } else {
        EXPECT_NE(after, before);
        EXPECT_NE(run.err.find("zentab build: wrote "), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rebuilds, RemovalGuard,
    testing::Values(
        SGuardCase{"EmptyDirectory", "ui.igcl", 0, false, 1,
                   "zentab build: no source images were found in 'part': the build would "
                   "remove 7 of the 7 objects of ui.igcl (6 sprites removed, 1 animations and "
                   "0 large images left without images)"},
        SGuardCase{
            "AThirdOfTheSources", "ui.igcl", 3, false, 1,
            "zentab build: the sources in 'part' give no image for most objects: the build would "
            "remove 4 of the 7 objects of ui.igcl (3 sprites removed, 1 animations"},
        SGuardCase{"EmptyLargeImageLibrary", "big.lgcl", 0, false, 1,
                   "would remove 7 of the 7 objects of big.lgcl (0 sprites removed, 0 "
                   "animations and 7 large images left without images)"},
        SGuardCase{"MostSourcesKept", "ui.igcl", 7, false, 0, ""},
        SGuardCase{"EmptyDirectoryAllowed", "ui.igcl", 0, true, 0, ""},
        SGuardCase{"AThirdAllowed", "ui.igcl", 3, true, 0, ""}),
    [](const testing::TestParamInfo<SGuardCase>& param) { return std::string(param.param.name); });

struct SFrameCase {
    const char* name;
    const char* frame; ///< the one source of animation 7 left
    int code;
};

void PrintTo(const SFrameCase& c, std::ostream* os) {
    *os << c.name;
}

class RemovalGuardFrames : public testing::TestWithParam<SFrameCase> {};

// Sprite 1 and an animation 7 of three frames; the rebuild keeps one frame source and loses
// the sprite. A frame whose index equals the frame count is refused when read: the animation
// would be emptied as well, so the build would take both objects and is refused.
TEST_P(RemovalGuardFrames, AFrameIndexEqualToTheCountFeedsNothing) {
    unsetenv("ZENTAB_PASSWORD");
    const SFrameCase& c = GetParam();
    CTempDir work;
    for (const char* name : {"1", "7a3_0", "7a3_1", "7a3_2"}) {
        work.Write(std::string("full/") + name + ".tga", MakeTga(4, 4, 0xFF20C040u));
    }
    ASSERT_EQ(RunCliBinary({"build", "full", "ui.igcl"}, work.Path().string()).code, 0);
    const std::vector<unsigned char> before = ReadFileBytes(work.File("ui.igcl"));
    work.Write(std::string("part/") + c.frame + ".tga", MakeTga(4, 4, 0xFF20C040u));
    const SCliRun run = RunCliBinary({"build", "part", "ui.igcl"}, work.Path().string());
    EXPECT_EQ(run.code, c.code) << run.err;
    const bool refused = run.err.find("the build would remove 2 of the 2 objects of ui.igcl (1 "
                                      "sprites removed, 1 animations") != std::string::npos;
    EXPECT_EQ(refused, c.code == 1)
        << (refused ? "refused although frame " : "not refused although frame ") << c.frame
        << (refused ? " feeds animation 7\n" : " feeds nothing\n") << run.err;
    EXPECT_EQ(ReadFileBytes(work.File("ui.igcl")) == before, c.code == 1)
        << "the library was "
        << (c.code == 1 ? "changed by a build that takes most objects\n" : "not rebuilt\n")
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Boundary, RemovalGuardFrames,
                         testing::Values(SFrameCase{"IndexAtTheCount", "7a3_3", 1},
                                         SFrameCase{"LastIndex", "7a3_2", 0}),
                         [](const testing::TestParamInfo<SFrameCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
