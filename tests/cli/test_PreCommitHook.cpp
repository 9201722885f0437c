// The pre-commit hook of the repository's .pre-commit-hooks.yaml runs as the framework runs
// it: its entry with the source directories of args after it, with the zentab on PATH.

#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace ZentabTest;
namespace fs = std::filesystem;

/// The value of key in the hook's entry of .pre-commit-hooks.yaml ("" when absent).
std::string HookValue(const std::string& key) {
    std::ifstream file(fs::path(ZENTAB_DOCS_DIR) / ".." / ".pre-commit-hooks.yaml");
    const std::string prefix = "  " + key + ": ";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("- " + key + ": ", 0) == 0) {
            return line.substr(key.size() + 4);
        }
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "";
}

int RunHook(const CTempDir& work, const std::string& args, std::string& output) {
    const std::string bin = fs::path(ZENTAB_CLI_PATH).parent_path().string();
    const std::string command = "cd '" + work.Path().string() + "' && PATH='" + bin +
                                "':\"$PATH\" " + HookValue("entry") + " " + args + " 2>&1";
    const int status = RunShell(command, output);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PreCommitHook, LintsEveryDirectoryOfItsArguments) {
    EXPECT_EQ(HookValue("id"), "zentab-lint");
    EXPECT_EQ(HookValue("language"), "system");
    EXPECT_EQ(HookValue("pass_filenames"), "false");
    ASSERT_FALSE(HookValue("entry").empty());

    CTempDir work;
    work.Write("art/menu/1.tga", MakeTga(4, 4, 0xFF20C040u));
    work.Write("art/hud/2.tga", MakeTga(4, 4, 0xFF20C040u));
    std::string clean;
    EXPECT_EQ(RunHook(work, "art/menu art/hud", clean), 0) << clean;
    EXPECT_NE(clean.find("zentab lint: art/menu: 1 source"), std::string::npos) << clean;
    EXPECT_NE(clean.find("zentab lint: art/hud: 1 source"), std::string::npos) << clean;

    // Larger than a texture: an error of the second directory fails the hook.
    work.Write("art/hud/3.tga", MakeTga(260, 260, 0xFF20C040u));
    std::string failed;
    EXPECT_EQ(RunHook(work, "art/hud art/menu", failed), 1) << failed;
    EXPECT_NE(failed.find("art/hud/3.tga"), std::string::npos) << failed;
    EXPECT_NE(failed.find("zentab lint: art/menu: 1 source"), std::string::npos)
        << "the directories after a failing one were not linted:\n"
        << failed;
}

} // namespace
