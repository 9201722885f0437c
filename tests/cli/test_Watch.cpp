// zentab watch through the real binary: it builds, then rebuilds once per settled change of
// the sources, saves each build as zentab build does, and stops cleanly on a signal.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include "basic/CFileLock.h"
#include "editor/CGfxBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ZentabTest;

/// Long enough for a loaded machine; a watch that works answers in well under a second.
constexpr int kLineTimeoutMs = 15000;
constexpr int kSettleMs = 150;

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ZENTAB_PASSWORD");
        work_.Write("zentab_config.txt", std::string("interface: TGA true\n"));
        work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF0000u));
        work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF0000FFu));
    }

    void Start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"watch", "src", "lib.igcl", "--settle",
                                         std::to_string(kSettleMs)};
        args.insert(args.end(), extra.begin(), extra.end());
        watch_ = std::make_unique<CCliChild>(args, work_.Path().string());
    }

    /// Line number (from 1) of the watch's standard output, once it is there.
    std::string Line(size_t number) const {
        const std::vector<std::string> lines = watch_->WaitForLines(number, kLineTimeoutMs);
        EXPECT_GE(lines.size(), number) << watch_->Out() << watch_->Err();
        return lines.size() >= number ? lines[number - 1] : std::string();
    }

    /// The lines after a few quiet times more, when every rebuild has long been printed.
    size_t SettledLineCount() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * kSettleMs));
        return watch_->WaitForLines(0, 0).size();
    }

    /// The objects of the library on disk; -1 when it does not load.
    int Objects() const {
        EditorBrin::CGfxBuilder library;
        const EditorBrin::SLoadResult loaded = library.Load(work_.File("lib.igcl").c_str(), "");
        return loaded.status == EditorBrin::ELoadStatus::Opened
                   ? static_cast<int>(library.GetObjects().size())
                   : -1;
    }

    /// Stops the watch as Ctrl+C would and expects a clean end.
    void Interrupt(int signal = SIGINT) {
        watch_->Signal(signal);
        ExpectCleanEnd();
    }

    /// Exit 0, no temporary or lock file left beside the library.
    void ExpectCleanEnd() {
        EXPECT_EQ(watch_->WaitForExit(kLineTimeoutMs), 0) << watch_->Err();
        EXPECT_NE(watch_->Err().find("zentab watch: stopped"), std::string::npos);
        EXPECT_EQ(TemporaryFilesOf(work_.File("lib.igcl")), std::vector<std::string>());
        EXPECT_FALSE(fs::exists(work_.File("lib.igcl.lock")));
    }

    static bool Has(const std::string& line, const std::string& text) {
        return line.find(text) != std::string::npos;
    }

    CTempDir work_;
    std::unique_ptr<CCliChild> watch_;
};

TEST_F(WatchTest, RebuildsOncePerSettledChange) {
    Start();
    const std::string first = Line(1);
    EXPECT_TRUE(Has(first, "build 1: 2 sources: wrote lib.igcl in ")) << first;
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs)) << watch_->Err();
    EXPECT_EQ(Objects(), 2);

    work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF00FF00u));
    EXPECT_TRUE(Has(Line(2), "0 added, 1 changed (src/200-blue.tga), 0 removed: wrote lib.igcl"))
        << Line(2);
    EXPECT_EQ(Objects(), 2);

    // A paint program's save: a temporary file, renamed over the name, counts once.
    work_.Write("src/~300.tmp", MakeTga(4, 4, 0xFF808080u));
    fs::rename(work_.File("src/~300.tmp"), work_.File("src/300.tga"));
    EXPECT_TRUE(Has(Line(3), "1 added (src/300.tga), 0 changed, 0 removed: wrote")) << Line(3);
    EXPECT_EQ(Objects(), 3);

    fs::rename(work_.File("src/300.tga"), work_.File("src/301.tga"));
    EXPECT_TRUE(Has(Line(4), "1 added (src/301.tga), 0 changed, 1 removed (src/300.tga)"))
        << Line(4);
    EXPECT_EQ(Objects(), 3);

    fs::remove(work_.File("src/100-red.tga"));
    EXPECT_TRUE(Has(Line(5), "0 added, 0 changed, 1 removed (src/100-red.tga): wrote")) << Line(5);
    EXPECT_EQ(Objects(), 2);

    // A new sub-directory is watched at once, and a file written in two parts within the
    // quiet time is read once, whole.
    fs::create_directory(work_.File("src/sub"));
    const std::vector<unsigned char> image = MakeTga(6, 6, 0xFFFFFF00u);
    {
        std::ofstream file(work_.File("src/sub/400.tga"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()), 20);
        file.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs / 3));
        file.write(reinterpret_cast<const char*>(image.data()) + 20,
                   static_cast<std::streamsize>(image.size() - 20));
    }
    const std::string sub = Line(6);
    EXPECT_TRUE(Has(sub, "1 added (src/sub/400.tga), 0 changed, 0 removed: wrote")) << sub;
    EXPECT_TRUE(Has(sub, "no new findings")) << sub;
    EXPECT_EQ(Objects(), 3);

    // Files that are no sources start no build.
    work_.Write("src/notes.txt", std::string("sky: darker\n"));
    EXPECT_EQ(SettledLineCount(), 6u) << watch_->Out();
    Interrupt();
    EXPECT_EQ(Objects(), 3);
}

TEST_F(WatchTest, NamesOnlyNewFindingsAndRefreshesTheExport) {
    Start({"--export", "png"});
    EXPECT_TRUE(Has(Line(1), "; no findings")) << Line(1);
    const std::string texture = work_.File("png/texture_0.png");
    ASSERT_TRUE(fs::exists(texture));
    const std::vector<unsigned char> before = ReadFileBytes(texture);

    // A 24-bit source has no alpha: in a 16-bit interface library it becomes invisible.
    work_.Write("src/300.tga", MakeTga(4, 4, 0xFF808080u, 24));
    work_.Write("src/400.tga", MakeTga(9, 9, 0xFF10E010u));
    const std::string added = Line(2);
    EXPECT_TRUE(Has(added, "2 added (src/300.tga, src/400.tga)")) << added;
    EXPECT_TRUE(Has(added, "1 new finding: warning image-invisible src/300.tga (handle 300)"))
        << added;
    EXPECT_NE(ReadFileBytes(texture), before);

    // Still there, but no longer new.
    work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF00FFu));
    EXPECT_TRUE(Has(Line(3), "wrote lib.igcl in ")) << Line(3);
    EXPECT_TRUE(Has(Line(3), "; no new findings")) << Line(3);
    Interrupt(SIGTERM);
}

TEST_F(WatchTest, QuietPrintsOnlyNewsAndVerbosePassesOnEachSummary) {
    Start({"-q"});
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs)) << watch_->Err();
    work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF00FFu));
    EXPECT_EQ(SettledLineCount(), 0u) << watch_->Out();
    work_.Write("src/300.tga", MakeTga(4, 4, 0xFF808080u, 24));
    EXPECT_TRUE(Has(Line(1), "build 3: 1 added (src/300.tga)")) << Line(1);
    Interrupt();

    Start({"-v"});
    EXPECT_TRUE(Has(Line(1), "build 1: 3 sources")) << Line(1);
    EXPECT_TRUE(
        watch_->WaitForError("zentab build: lib.igcl is up to date: 1 texture,", kLineTimeoutMs))
        << watch_->Err();
    Interrupt();
}

struct SGuardCase {
    const char* name;
    bool allowRemovals;
    const char* result; ///< of the rebuild that finds no source
};

class WatchRemovalGuard : public WatchTest, public testing::WithParamInterface<SGuardCase> {};

TEST_P(WatchRemovalGuard, AppliesToEveryRebuildAndTheWatchGoesOn) {
    const SGuardCase& c = GetParam();
    Start(c.allowRemovals ? std::vector<std::string>{"--allow-removals"}
                          : std::vector<std::string>{});
    ASSERT_TRUE(Has(Line(1), "wrote lib.igcl")) << Line(1);
    const std::vector<unsigned char> built = ReadFileBytes(work_.File("lib.igcl"));

    fs::remove(work_.File("src/100-red.tga"));
    fs::remove(work_.File("src/200-blue.tga"));
    EXPECT_TRUE(Has(Line(2), std::string("0 added, 0 changed, 2 removed") + c.result)) << Line(2);
    if (!c.allowRemovals) {
        EXPECT_TRUE(watch_->WaitForError("no source images were found", kLineTimeoutMs))
            << watch_->Err();
        EXPECT_EQ(ReadFileBytes(work_.File("lib.igcl")), built);
    }

    work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF0000u));
    EXPECT_TRUE(Has(Line(3), "1 added (src/100-red.tga), 0 changed, 0 removed: wrote")) << Line(3);
    EXPECT_EQ(Objects(), 1);
    Interrupt();
}

INSTANTIATE_TEST_SUITE_P(
    Watch, WatchRemovalGuard,
    testing::Values(SGuardCase{"Refused", false, " (src/100-red.tga, src/200-blue.tga): refused"},
                    SGuardCase{"Allowed", true, " (src/100-red.tga, src/200-blue.tga): wrote"}),
    [](const testing::TestParamInfo<SGuardCase>& param) { return param.param.name; });

// After a settled change only the files the changes named are stamped again: the watcher's
// names of them must meet the listing's, however the directory is spelt.
class WatchDirectorySpelling : public WatchTest, public testing::WithParamInterface<const char*> {};

TEST_P(WatchDirectorySpelling, SeesAFileRewrittenInPlace) {
    const std::string spelt =
        std::string(GetParam()) == "absolute" ? work_.File("src") : std::string(GetParam());
    watch_ = std::make_unique<CCliChild>(
        std::vector<std::string>{"watch", spelt, "lib.igcl", "--settle", std::to_string(kSettleMs)},
        work_.Path().string());
    ASSERT_TRUE(Has(Line(1), "wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching ", kLineTimeoutMs)) << watch_->Err();
    // Same size, other pixels: only the stamp of this one file tells.
    work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF00FF00u));
    EXPECT_TRUE(Has(Line(2), "0 added, 1 changed (")) << Line(2);
    EXPECT_TRUE(Has(Line(2), "200-blue.tga), 0 removed: wrote lib.igcl")) << Line(2);
    // A file no change named keeps its stamp: the next change is only the new one.
    work_.Write("src/300.tga", MakeTga(4, 4, 0xFF808080u));
    EXPECT_TRUE(Has(Line(3), "300.tga), 0 changed, 0 removed: wrote lib.igcl")) << Line(3);
    Interrupt();
}

INSTANTIATE_TEST_SUITE_P(Watch, WatchDirectorySpelling,
                         testing::Values("src", "src/", "src//", "./src", "absolute"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name;
                             for (const char c : std::string(param.param)) {
                                 name += c == '/' ? "Slash" : c == '.' ? "Dot" : std::string(1, c);
                             }
                             return name;
                         });

TEST_F(WatchTest, ADirectoryThatGoesIsWatchedForAgain) {
    Start();
    ASSERT_TRUE(Has(Line(1), "wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs));

    // Moved away, changed there, and moved back: one rebuild for the change.
    fs::rename(work_.File("src"), work_.File("away"));
    ASSERT_TRUE(watch_->WaitForError("src is gone; watching for it to come back", kLineTimeoutMs))
        << watch_->Err();
    work_.Write("away/200-blue.tga", MakeTga(5, 7, 0xFF00FFFFu));
    fs::rename(work_.File("away"), work_.File("src"));
    ASSERT_TRUE(watch_->WaitForError("src is back", kLineTimeoutMs)) << watch_->Err();
    EXPECT_TRUE(Has(Line(2), "0 added, 1 changed (src/200-blue.tga), 0 removed: wrote")) << Line(2);

    // Removed for good, then made anew: watched again, changes inside seen.
    fs::remove_all(work_.File("src"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kSettleMs));
    work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF0000u));
    work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF00FFFFu));
    EXPECT_TRUE(Has(Line(3), "0 added, 2 changed")) << Line(3) << watch_->Err();
    work_.Write("src/300.tga", MakeTga(4, 4, 0xFF808080u));
    EXPECT_TRUE(Has(Line(4), "1 added (src/300.tga)")) << Line(4);
    EXPECT_EQ(Objects(), 3);
    Interrupt();
}

TEST_F(WatchTest, AStopDuringARebuildLetsItFinishAndSave) {
    Start();
    ASSERT_TRUE(Has(Line(1), "wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs));
    // Another build holds the library, so the rebuild waits for it: the stop comes mid-build.
    Basic::CFileLock other;
    ASSERT_EQ(other.Acquire(work_.File("lib.igcl").c_str(), std::chrono::milliseconds(0)),
              Basic::CFileLock::EResult::Locked);
    work_.Write("src/300.tga", MakeTga(4, 4, 0xFF808080u));
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs + 1000));
    watch_->Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.Release();
    ExpectCleanEnd();
    EXPECT_TRUE(Has(Line(2), "1 added (src/300.tga), 0 changed, 0 removed: wrote")) << Line(2);
    EXPECT_EQ(Objects(), 3);
}

/// Replaces the file or link at path the way an editor saves: made beside it, renamed over it.
void ReplaceByRename(const CTempDir& work, const std::string& path,
                     const std::vector<unsigned char>& bytes) {
    const std::string temporary = path + ".~save";
    work.Write(temporary, bytes);
    fs::rename(work.File(temporary), work.File(path));
}

void RelinkByRename(const CTempDir& work, const std::string& link, const std::string& target) {
    const std::string temporary = link.substr(0, link.rfind('/') + 1) + ".~link";
    fs::create_symlink(target, work.File(temporary));
    fs::rename(work.File(temporary), work.File(link));
}

TEST_F(WatchTest, FollowsLinkedSourcesTheirTargetsAndRetargets) {
    // Targets outside the tree: one reached through a relative link, one through an absolute
    // link to a second link.
    work_.Write("ext/red.tga", MakeTga(3, 3, 0xFFFF0000u));
    work_.Write("ext/blue.tga", MakeTga(3, 4, 0xFF0000FFu));
    work_.Write("ext/green.tga", MakeTga(4, 3, 0xFF00FF00u));
    work_.Write("ext/yellow.tga", MakeTga(4, 4, 0xFFFFFF00u));
    fs::create_symlink("blue.tga", work_.File("ext/chain"));
    fs::create_symlink("../ext/red.tga", work_.File("src/300.tga"));
    fs::create_symlink(work_.File("ext/chain"), work_.File("src/400.tga"));
    Start();
    ASSERT_TRUE(Has(Line(1), "build 1: 4 sources: wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs)) << watch_->Err();

    work_.Write("ext/red.tga", MakeTga(3, 3, 0xFFFF00FFu));
    EXPECT_TRUE(Has(Line(2), "0 added, 1 changed (src/300.tga), 0 removed: wrote")) << Line(2);
    // The end of a chain of two links, saved through a rename.
    ReplaceByRename(work_, "ext/blue.tga", MakeTga(3, 4, 0xFF00FFFFu));
    EXPECT_TRUE(Has(Line(3), "0 added, 1 changed (src/400.tga), 0 removed: wrote")) << Line(3);

    // The link on the way retargeted: the new target is followed, the old one no more.
    fs::remove(work_.File("ext/chain"));
    fs::create_symlink("green.tga", work_.File("ext/chain"));
    EXPECT_TRUE(Has(Line(4), "0 added, 1 changed (src/400.tga), 0 removed: wrote")) << Line(4);
    work_.Write("ext/blue.tga", MakeTga(3, 4, 0xFF102030u));
    EXPECT_EQ(SettledLineCount(), 4u) << watch_->Out();
    work_.Write("ext/green.tga", MakeTga(4, 3, 0xFF203040u));
    EXPECT_TRUE(Has(Line(5), "0 added, 1 changed (src/400.tga), 0 removed: wrote")) << Line(5);

    // The link in the tree replaced by one to another file.
    RelinkByRename(work_, "src/300.tga", "../ext/green.tga");
    EXPECT_TRUE(Has(Line(6), "0 added, 1 changed (src/300.tga), 0 removed: wrote")) << Line(6);
    work_.Write("ext/red.tga", MakeTga(3, 3, 0xFF405060u));
    EXPECT_EQ(SettledLineCount(), 6u) << watch_->Out();
    work_.Write("ext/green.tga", MakeTga(4, 3, 0xFF506070u));
    EXPECT_TRUE(Has(Line(7), "0 added, 2 changed (src/300.tga, src/400.tga), 0 removed: wrote"))
        << Line(7);

    // A link made while the watch runs is followed from then on.
    fs::create_symlink("../ext/yellow.tga", work_.File("src/500.tga"));
    EXPECT_TRUE(Has(Line(8), "1 added (src/500.tga), 0 changed, 0 removed: wrote")) << Line(8);
    work_.Write("ext/yellow.tga", MakeTga(4, 4, 0xFF607080u));
    EXPECT_TRUE(Has(Line(9), "0 added, 1 changed (src/500.tga), 0 removed: wrote")) << Line(9);
    EXPECT_EQ(Objects(), 5);
    Interrupt();
}

TEST_F(WatchTest, LinkLoopsAndLinkedDirectoriesLeaveTheWatchWorking) {
    fs::create_symlink("..", work_.File("src/up"));
    fs::create_symlink(".", work_.File("src/self"));
    fs::create_symlink("../src", work_.File("src/loop"));
    fs::create_directories(work_.File("src/sub"));
    fs::create_symlink("../..", work_.File("src/sub/root"));
    fs::create_symlink("b.lnk", work_.File("src/a.lnk"));
    fs::create_symlink("a.lnk", work_.File("src/b.lnk"));
    fs::create_symlink("../missing/x.tga", work_.File("src/dangling.lnk"));
    Start();
    ASSERT_TRUE(Has(Line(1), "build 1: 2 sources: wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs)) << watch_->Err();
    work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF00FF00u));
    EXPECT_TRUE(Has(Line(2), "0 added, 1 changed (src/200-blue.tga), 0 removed: wrote")) << Line(2);
    // A loop made while watching.
    fs::remove(work_.File("src/b.lnk"));
    fs::create_symlink("a.lnk", work_.File("src/b.lnk"));
    work_.Write("src/sub/300.tga", MakeTga(4, 4, 0xFF808080u));
    EXPECT_TRUE(Has(Line(3), "1 added (src/sub/300.tga), 0 changed, 0 removed: wrote")) << Line(3);
    EXPECT_EQ(Objects(), 3);
    Interrupt();
}

TEST_F(WatchTest, ASourceRenamedOutOfThePatternLeavesTheLibrary) {
    Start();
    ASSERT_TRUE(Has(Line(1), "wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs)) << watch_->Err();
    fs::rename(work_.File("src/100-red.tga"), work_.File("src/100-red.tga.bak"));
    EXPECT_TRUE(Has(Line(2), "0 added, 0 changed, 1 removed (src/100-red.tga): wrote lib.igcl"))
        << Line(2);
    EXPECT_EQ(Objects(), 1);
    fs::rename(work_.File("src/100-red.tga.bak"), work_.File("src/100-red.tga"));
    EXPECT_TRUE(Has(Line(3), "1 added (src/100-red.tga), 0 changed, 0 removed: wrote lib.igcl"))
        << Line(3);
    EXPECT_EQ(Objects(), 2);
    Interrupt();
}

TEST_F(WatchTest, ANameWithANewlineOrAnEscapeStaysOnItsLine) {
    Start();
    ASSERT_TRUE(Has(Line(1), "wrote lib.igcl")) << Line(1);
    ASSERT_TRUE(watch_->WaitForError("watching src", kLineTimeoutMs)) << watch_->Err();
    // 24 bits without alpha: a finding that names the file as well.
    work_.Write("src/300-a\nb\x1b[2J.tga", MakeTga(4, 4, 0xFF808080u, 24));
    const std::string line = Line(2);
    EXPECT_TRUE(Has(line, "1 added (src/300-a\\nb\\x1b[2J.tga), 0 changed, 0 removed: wrote"))
        << line;
    EXPECT_TRUE(Has(line, "1 new finding: warning image-invisible src/300-a\\nb\\x1b[2J.tga"))
        << line;
    EXPECT_EQ(SettledLineCount(), 2u) << watch_->Out();
    EXPECT_EQ(watch_->Out().find('\x1b'), std::string::npos) << watch_->Out();
    Interrupt();
}

TEST(WatchUsage, ErrorsExitTwoBeforeAnyWatch) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF00FF00u));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"watch", "missing", "lib.igcl"},
          {"watch", "src", "lib.igcl", "--settle", "-1"},
          {"watch", "src", "lib.lgcl", "--source", "ktr"},
          {"watch", "src", "lib.igcl", "--export", "src/png"}}) {
        const SCliRun run = RunCliBinary(args, work.Path().string(), "", 10);
        EXPECT_EQ(run.code, 2) << args[1] << " " << args.back() << ": " << run.err;
    }
}

} // namespace
