#include "editor/CConfiguration.h"
#include "editor/LibraryConstants.h"
#include "editor/SourceFormats.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using EditorBrin::ReadConfiguration;
using EditorBrin::SConfiguration;

struct SConfigCase {
    const char* name;
    std::string text;  ///< "$OUT" stands for an existing directory
    bool expectOutput; ///< outputPath is the existing directory (else the start directory)
    uint8_t imageKind;
    bool analyse;
    const char* password = EditorBrin::kDefaultPackagePassword;
};

void PrintTo(const SConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigurationTest : public testing::TestWithParam<SConfigCase> {};

TEST_P(ConfigurationTest, ReadsKeysByTheWordRules) {
    const SConfigCase& c = GetParam();
    ZentabTest::CTempDir dir;
    const std::string out = dir.File("out");
    std::filesystem::create_directories(out);
    std::string text = c.text;
    for (size_t at = text.find("$OUT"); at != std::string::npos; at = text.find("$OUT")) {
        text.replace(at, 4, out);
    }
    const std::string path = dir.Write("zentab_config.txt", text);

    const SConfiguration configuration = ReadConfiguration(path.c_str(), "/start");
    EXPECT_EQ(configuration.outputPath.Str(), c.expectOutput ? out : "/start");
    EXPECT_EQ(configuration.interfaceImageKind, c.imageKind);
    EXPECT_EQ(configuration.interfaceAnalyse, c.analyse);
    EXPECT_EQ(configuration.defaultPassword.Str(), c.password);
    EXPECT_FALSE(configuration.problem.HasText()) << configuration.problem.Str();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationTest,
    testing::Values(
        SConfigCase{"typical", "outputpath: $OUT\r\ninterface: KTR true\r\n", true, 1, true},
        SConfigCase{"interfaceOnly", "interface:\n KTR\n\n true", false, 1, true},
        SConfigCase{"capitals", "OUTPUTPATH:\t$OUT\nInterface: ktr TRUE", true, 1, true},
        SConfigCase{"tgaWordAndOtherBool", "interface: TGA yes", false, 0, false},
        SConfigCase{"pngWord", "interface: png true", false, 2, true},
        SConfigCase{"missingDirectory", "outputpath: /no/such/dir", false, 0, false},
        SConfigCase{"pathWithBlank", "outputpath: $OUT/My Out interface: KTR true", false, 1, true},
        SConfigCase{"interfaceLast", "outputpath: $OUT interface:", true, 0, false},
        SConfigCase{"otherToolsKeysSkipValues", "dinosaurs: interface: true interface: KTR false",
                    false, 1, false},
        SConfigCase{"lastKeyWins", "interface: KTR true interface: TGA true", false, 0, true},
        SConfigCase{"unknownWordsSkipped", "hello world interface: KTR true", false, 1, true},
        SConfigCase{"byteOrderMark", "\xFF\xFEinterface: KTR true", false, 1, true},
        // Every byte-order mark the password file's reader drops, before the first key.
        SConfigCase{"utf8ByteOrderMark",
                    "\xEF\xBB\xBF"
                    "defaultpassword: s3cret",
                    false, 0, false, "s3cret"},
        SConfigCase{"utf16LeByteOrderMark",
                    "\xFF\xFE"
                    "defaultpassword: s3cret",
                    false, 0, false, "s3cret"},
        SConfigCase{"utf16BeByteOrderMark",
                    "\xFE\xFF"
                    "defaultpassword: s3cret",
                    false, 0, false, "s3cret"},
        SConfigCase{"utf8MarkThenKtr", "\xEF\xBB\xBFinterface: KTR true", false, 1, true},
        SConfigCase{"utf8MarkOnly", "\xEF\xBB\xBF", false, 0, false},
        SConfigCase{"shortFile", "ab", false, 0, false},
        // Only at the start is it a mark: elsewhere it is a word like any other.
        SConfigCase{"utf8MarkLater",
                    "interface: KTR true \xEF\xBB\xBF"
                    "defaultpassword: s3cret",
                    false, 1, true},
        SConfigCase{"defaultPassword", "defaultpassword: s3cret interface: KTR true", false, 1,
                    true, "s3cret"},
        SConfigCase{"noTrailingNewline", "interface: KTR true", false, 1, true}),
    [](const testing::TestParamInfo<SConfigCase>& param) { return param.param.name; });

struct SLargeCase {
    const char* text;
    uint8_t largeKind;
    uint8_t interfaceKind;
};

TEST(Configuration, LargeKeyChoosesTheSourcesOfLargeImageBuilds) {
    const SLargeCase cases[] = {
        {"large: PNG", EditorBrin::IMAGE_KIND_PNG, EditorBrin::IMAGE_KIND_TGA},
        {"LARGE:\n png", EditorBrin::IMAGE_KIND_PNG, EditorBrin::IMAGE_KIND_TGA},
        {"large: TGA", EditorBrin::IMAGE_KIND_TGA, EditorBrin::IMAGE_KIND_TGA},
        // KTR readers give only A4R4G4B4, which a large-image library cannot take.
        {"large: KTR", EditorBrin::IMAGE_KIND_TGA, EditorBrin::IMAGE_KIND_TGA},
        {"large: bmp interface: KTR true", EditorBrin::IMAGE_KIND_TGA, EditorBrin::IMAGE_KIND_KTR},
        {"large: PNG large: TGA", EditorBrin::IMAGE_KIND_TGA, EditorBrin::IMAGE_KIND_TGA},
        {"interface: PNG true", EditorBrin::IMAGE_KIND_TGA, EditorBrin::IMAGE_KIND_PNG},
        {"interface: KTR true large: PNG", EditorBrin::IMAGE_KIND_PNG, EditorBrin::IMAGE_KIND_KTR},
        {"large:", EditorBrin::IMAGE_KIND_TGA, EditorBrin::IMAGE_KIND_TGA},
    };
    for (const SLargeCase& c : cases) {
        ZentabTest::CTempDir dir;
        const std::string path = dir.Write("zentab_config.txt", std::string(c.text));
        const SConfiguration configuration = ReadConfiguration(path.c_str(), "/start");
        EXPECT_EQ(configuration.largeImageKind, c.largeKind) << c.text;
        EXPECT_EQ(configuration.interfaceImageKind, c.interfaceKind) << c.text;
        EXPECT_FALSE(configuration.problem.HasText()) << c.text;
    }
}

TEST(Configuration, MissingFileGivesDefaults) {
    ZentabTest::CTempDir dir;
    const SConfiguration configuration =
        ReadConfiguration(dir.File("zentab_config.txt").c_str(), "/start");
    EXPECT_EQ(configuration.outputPath.Str(), "/start");
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::IMAGE_KIND_TGA);
    EXPECT_EQ(configuration.largeImageKind, EditorBrin::IMAGE_KIND_TGA);
    EXPECT_FALSE(configuration.interfaceAnalyse);
    EXPECT_EQ(configuration.defaultPassword.Str(), EditorBrin::kDefaultPackagePassword);
}

TEST(Configuration, OverlongWordIsSplitNotOverrun) {
    // A word of 256 bytes or more is read in parts; the parts are not keys.
    ZentabTest::CTempDir dir;
    const std::string path =
        dir.Write("zentab_config.txt", "outputpath: /" + std::string(600, 'x') + " interface: KTR");
    const SConfiguration configuration = ReadConfiguration(path.c_str(), "/start");
    EXPECT_EQ(configuration.outputPath.Str(), "/start");
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::IMAGE_KIND_KTR);
}

TEST(Configuration, DefaultPasswordTooLongForALibraryIsRefusedWhole) {
    ZentabTest::CTempDir dir;
    const std::string longest(EditorBrin::kMaxPasswordLength, 'p');
    SConfiguration configuration =
        ReadConfiguration(dir.Write("fits.txt", "defaultpassword: " + longest).c_str(), "/start");
    EXPECT_EQ(configuration.defaultPassword.Str(), longest);
    EXPECT_FALSE(configuration.problem.HasText());

    const std::string path =
        dir.Write("long.txt", "defaultpassword: " + longest + "q interface: KTR true");
    configuration = ReadConfiguration(path.c_str(), "/start");
    EXPECT_EQ(configuration.defaultPassword.Str(), EditorBrin::kDefaultPackagePassword);
    EXPECT_NE(configuration.problem.Str().find("longer than 31 characters"), std::string::npos)
        << configuration.problem.Str();
    EXPECT_NE(configuration.problem.Str().find(path), std::string::npos);
    EXPECT_EQ(configuration.problem.Str().find(longest), std::string::npos);
    // The other settings still apply.
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::IMAGE_KIND_KTR);
}

/// Paths that exist but are no regular file; each used to hang (a FIFO waits for a writer,
/// a device never ends) or be read as an empty file (a directory).
class ConfigurationNotARegularFile : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { alarm(30); } // a reader that never returns ends the test
    void TearDown() override { alarm(0); }
};

TEST_P(ConfigurationNotARegularFile, IsRefusedAndTheDefaultsApply) {
    ZentabTest::CTempDir dir;
    std::string path = GetParam();
    if (path == "fifo") {
        path = dir.File("zentab_config.txt");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (path == "directory") {
        path = dir.File("zentab_config.txt");
        std::filesystem::create_directory(path);
    }
    const SConfiguration configuration = ReadConfiguration(path.c_str(), "/start");
    EXPECT_EQ(configuration.problem.Str(),
              "the configuration file '" + path + "' is not a regular file");
    EXPECT_EQ(configuration.outputPath.Str(), "/start");
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::IMAGE_KIND_TGA);
    EXPECT_EQ(configuration.largeImageKind, EditorBrin::IMAGE_KIND_TGA);
    EXPECT_FALSE(configuration.interfaceAnalyse);
    EXPECT_EQ(configuration.defaultPassword.Str(), EditorBrin::kDefaultPackagePassword);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConfigurationNotARegularFile,
                         testing::Values("fifo", "directory", "/dev/zero"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return param.index == 2 ? std::string("device")
                                                     : std::string(param.param);
                         });

} // namespace
