/*
 * Checks the configuration keys that choose how output is made: the quantizing rule, whether it
 * covers alpha, the packer, and the sharing of identical images. Each row is a complete file text
 * with the settings expected from it, written to a temporary file and read back through
 * ReadConfiguration. Several rows put an interface key after the tested one, which shows that the
 * tested key took just its own value and left the reader at the right word.
 */
#include "editor/CConfiguration.h"
#include "editor/SourceFormats.h"
#include "graphics/Quantize.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Graphics::EQuantize;

struct SChoiceCase {
    // Used by CaseName as the test name suffix, so it must be unique and free of blanks and
    // punctuation.
    const char* name;
    const char* text;
    EQuantize quantize;
    bool quantizeAlpha;
    bool densePack;
    bool aliasIdentical;
    EditorBrin::EImageKind interfaceKind; ///< the key after the choices is still read
    bool analyse;
};

class ConfigurationChoices : public testing::TestWithParam<SChoiceCase> {};

TEST_P(ConfigurationChoices, ReadsTheOutputChoiceKeys) {
    const SChoiceCase& c = GetParam();
    ZentabTest::CTempDir dir;
    const std::string path = dir.Write("zentab_config.txt", std::string(c.text));
    const EditorBrin::SConfiguration configuration =
        EditorBrin::ReadConfiguration(path.c_str(), "/start");
    EXPECT_EQ(configuration.quantize, c.quantize);
    EXPECT_EQ(configuration.quantizeAlpha, c.quantizeAlpha);
    EXPECT_EQ(configuration.densePack, c.densePack);
    EXPECT_EQ(configuration.aliasIdentical, c.aliasIdentical);
    EXPECT_EQ(configuration.interfaceImageKind, c.interfaceKind);
    EXPECT_EQ(configuration.interfaceAnalyse, c.analyse);
    // Even an unknown rule or packer is no problem worth telling: it just gives the default.
    EXPECT_FALSE(configuration.problem.HasText());
}

std::string CaseName(const testing::TestParamInfo<SChoiceCase>& info) {
    return info.param.name;
}

constexpr EditorBrin::EImageKind kTga = EditorBrin::EImageKind::Tga;
constexpr EditorBrin::EImageKind kKtr = EditorBrin::EImageKind::Ktr;

// Keys and values match in any letter case, as "QUANTIZE: Ordered" and "pack: DENSE" show. A word
// outside the known ones selects the default: "sharpest" gives Truncate, "exact" leaves dense
// packing off, and "no" counts as false.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConfigurationChoices,
    testing::ValuesIn(std::vector<SChoiceCase>{
        {"None", "interface: KTR true\n", EQuantize::Truncate, false, false, false, kKtr, true},
        {"Round", "quantize: round\ninterface: KTR true\n", EQuantize::Round, false, false, false,
         kKtr, true},
        {"OrderedUpperCase", "QUANTIZE: Ordered\n", EQuantize::Ordered, false, false, false, kTga,
         false},
        {"DiffusionWithAlpha", "quantize: diffusion quantizealpha: true\n", EQuantize::Diffusion,
         true, false, false, kTga, false},
        {"UnknownRuleKeepsTheCut", "quantize: sharpest\ninterface: KTR false\n",
         EQuantize::Truncate, false, false, false, kKtr, false},
        {"Dense", "pack: dense\ninterface: KTR true\n", EQuantize::Truncate, false, true, false,
         kKtr, true},
        {"OtherPacker", "pack: exact\n", EQuantize::Truncate, false, false, false, kTga, false},
        {"Alias", "aliasidentical: true\n", EQuantize::Truncate, false, false, true, kTga, false},
        {"AliasFalse", "aliasidentical: no\n", EQuantize::Truncate, false, false, false, kTga,
         false},
        {"All",
         "interface: KTR true\nquantize: ordered\nquantizealpha: TRUE\npack: DENSE\n"
         "aliasidentical: true\n",
         EQuantize::Ordered, true, true, true, kKtr, true},
        // A reader skips the words of a key it does not know one by one, as older readers
        // skip these keys: what follows is read as before.
        {"UnknownKeySkipped", "futurekey: words interface: KTR true\n", EQuantize::Truncate, false,
         false, false, kKtr, true},
    }),
    CaseName);

} // namespace
