// build, check and lint take the source options alike: the same refusal, each with its own
// command's prefix, and no source read.
#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

// The refusals are tried once per command. The two argument lists are needed because a refusal can
// depend on the kind of library, and SRefusal::large picks the list.
struct SCommand {
    const char* name;
    std::vector<std::string> interfaceArgs; ///< the command and its arguments, interface kind
    std::vector<std::string> largeArgs;     ///< ... for a large-image library
};

struct SRefusal {
    const char* name;
    bool large;
    std::vector<std::string> options;
    const char* told; ///< the message after "zentab <command>: "
};

// For build and check the library's extension makes the difference, .igcl against .lgcl. The lint
// rows name no library, so the large kind has to be given with --kind.
const SCommand kCommands[] = {
    {"build", {"build", "src", "lib.igcl"}, {"build", "src", "lib.lgcl"}},
    {"check", {"check", "src", "lib.igcl"}, {"check", "src", "lib.lgcl"}},
    {"lint", {"lint", "src"}, {"lint", "src", "--kind", "large"}},
};

// The test compares told with the start of the message only, so the last entry can stop after
// "--source ". The others end in a newline, which pins the whole line.
const SRefusal kRefusals[] = {
    {"MissingConfig",
     false,
     {"--config", "missing.txt"},
     "configuration file 'missing.txt' cannot be read\n"},
    {"ConfigIsADirectory",
     false,
     {"--config", "cfgdir"},
     "the configuration file 'cfgdir' is not a regular file\n"},
    {"SourceContradictsTga",
     false,
     {"--source", "ktr", "--tga"},
     "--source ktr contradicts --tga\n"},
    {"SourceContradictsKtr",
     false,
     {"--ktr", "--source", "tga"},
     "--source tga contradicts --ktr\n"},
    {"KtrForLargeImages",
     true,
     {"--source", "ktr"},
     "KTR sources cannot build a large-image library; choose --source "},
};

class SourceOptions : public testing::TestWithParam<SRefusal> {
protected:
    void SetUp() override {
        unsetenv("ZENTAB_PASSWORD");
        // A real source image, so a run that got past its options would have something to build.
        work_.Write("src/100-red.tga", MakeTga(8, 6, 0xFFFF0000u));
        fs::create_directory(work_.File("cfgdir"));
    }
    CTempDir work_;
};

TEST_P(SourceOptions, EveryCommandRefusesAlike) {
    const SRefusal& refusal = GetParam();
    for (const SCommand& command : kCommands) {
        SCOPED_TRACE(command.name);
        // A copy, because the refusal's options are appended and kCommands is shared by all cases.
        // For SourceContradictsTga, lint runs as "lint src --source ktr --tga".
        std::vector<std::string> args = refusal.large ? command.largeArgs : command.interfaceArgs;
        args.insert(args.end(), refusal.options.begin(), refusal.options.end());
        const SCliRun run = RunCliBinary(args, work_.Path().string());
        EXPECT_EQ(run.code, 2) << run.err;
        const std::string expected = "zentab " + std::string(command.name) + ": " + refusal.told;
        // substr shortens to what is there, so an empty or short message fails the comparison
        // instead of throwing.
        EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
        EXPECT_EQ(run.out, "");
        // Both names are checked, whichever kind the case uses.
        EXPECT_FALSE(fs::exists(work_.File("lib.igcl")));
        EXPECT_FALSE(fs::exists(work_.File("lib.lgcl")));
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, SourceOptions, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<SRefusal>& param) {
                             // GoogleTest needs a unique name of letters, digits and underscores
                             // for each case.
                             return std::string(param.param.name);
                         });

} // namespace
