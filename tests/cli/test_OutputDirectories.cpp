// One rule for the directories of outputs, whatever the command: a command never makes a
// missing directory above what it writes (a typing error in a path is told before anything
// is read, exit 2); an output that is itself a directory (export's out-dir, watch --export)
// is made when it is missing, inside a directory that exists.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;

struct SMissingCase {
    const char* name;
    std::vector<std::string> args;
};

class OutputDirectoryMissing : public testing::TestWithParam<SMissingCase> {};

TEST_P(OutputDirectoryMissing, IsRefusedBeforeAnythingIsRead) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    ASSERT_EQ(RunCliBinary({"build", "src", "ui.igcl", "-q"}, work.Path().string()).code, 0);
    const SCliRun run = RunCliBinary(GetParam().args, work.Path().string(), "", 10);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("'missing"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("does not exist"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work.File("missing"))) << "a directory was made";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OutputDirectoryMissing,
    testing::Values(
        SMissingCase{"buildLibrary", {"build", "src", "missing/ui.igcl"}},
        SMissingCase{"buildLog", {"build", "src", "ui.igcl", "--log", "missing/b.log"}},
        SMissingCase{"buildReport", {"build", "src", "ui.igcl", "--report", "missing/r.json"}},
        SMissingCase{"buildDepfile", {"build", "src", "ui.igcl", "--depfile", "missing/ui.d"}},
        SMissingCase{"checkReport", {"check", "src", "ui.igcl", "--report", "missing/r.json"}},
        SMissingCase{"lintReport", {"lint", "src", "--report", "missing/r.json"}},
        SMissingCase{"exportBelowAMissingDirectory", {"export", "ui.igcl", "missing/textures"}},
        SMissingCase{"convert", {"convert", "src/1.tga", "missing/1.png"}},
        SMissingCase{"editsExport", {"edits", "export", "ui.igcl", "missing/e.json"}},
        SMissingCase{"watchExport", {"watch", "src", "ui.igcl", "--export", "missing/t"}}),
    [](const testing::TestParamInfo<SMissingCase>& param) {
        return std::string(param.param.name);
    });

TEST(OutputDirectories, ExportMakesItsOwnDirectoryInsideOneThatExists) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    ASSERT_EQ(RunCliBinary({"build", "src", "ui.igcl", "-q"}, work.Path().string()).code, 0);
    for (const char* directory : {"textures", "more/"}) {
        const SCliRun run = RunCliBinary({"export", "ui.igcl", directory}, work.Path().string());
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(fs::exists(work.File(std::string(directory) + "/texture_0.png"))) << directory;
    }
}

} // namespace
