#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

/// A library built from two sprites, ready to be checked against changed sources.
class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_.Write("zentab_config.txt", std::string("interface: TGA true\n"));
        work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF0000u));
        work_.Write("src/200-blue.tga", MakeTga(5, 7, 0xFF0000FFu));
        ASSERT_EQ(Run("build").code, 0);
    }

    SCliRun Run(const std::string& command, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args = {command, "src", "lib.igcl"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCliBinary(args, work_.Path().string());
    }

    /// Everything in the work directory but the sources, with sizes.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempDir work_;
};

TEST_F(CheckTest, ReportsChangesWithoutWritingAnything) {
    const SCliRun same = Run("check");
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_NE(same.out.find("is up to date"), std::string::npos) << same.out;

    const std::string library = work_.File("lib.igcl");
    const std::vector<unsigned char> bytes = ReadFileBytes(library);
    const fs::file_time_type stamp = fs::last_write_time(library);
    const std::vector<std::string> listing = Listing();
    // One pixel of one source changes.
    work_.Write("src/200-blue.tga", MakeTga(5, 7, [](int x, int y) {
                    return x == 2 && y == 3 ? 0xFF00FF00u : 0xFF0000FFu;
                }));
    const SCliRun changed = Run("check", {"--log", "check.log", "--depfile", "check.d"});
    EXPECT_EQ(changed.code, 3) << changed.err;
    EXPECT_NE(changed.out.find("updated 200: image 0: pixels"), std::string::npos) << changed.out;
    EXPECT_EQ(changed.out.find("updated 100"), std::string::npos) << changed.out;
    EXPECT_EQ(ReadFileBytes(library), bytes);
    EXPECT_EQ(fs::last_write_time(library), stamp);
    EXPECT_EQ(Listing(), listing); // no log, depfile, temporary or lock file

    fs::remove(work_.File("src/100-red.tga"));
    const SCliRun removed = Run("check", {"--allow-removals"});
    EXPECT_EQ(removed.code, 3) << removed.err;
    EXPECT_NE(removed.out.find("removed 100"), std::string::npos) << removed.out;
    EXPECT_EQ(ReadFileBytes(library), bytes);
}

TEST_F(CheckTest, UsageErrorsExitTwo) {
    EXPECT_EQ(RunCliBinary({"check", "src"}, work_.Path().string()).code, 2);
    const SCliRun badLevel = Run("check", {"--fail-on", "sometimes"});
    EXPECT_EQ(badLevel.code, 2);
    EXPECT_NE(badLevel.err.find("--fail-on"), std::string::npos) << badLevel.err;
    EXPECT_EQ(RunCliBinary({"check", "missing", "lib.igcl"}, work_.Path().string()).code, 2);
}

} // namespace
