/*
 * Checks that a configuration file is split into words, that keys take the words after them as
 * values, and that whatever is missing or unusable leaves a default in place. Each test writes a
 * file into its own temporary directory, or only names one, then calls ReadConfiguration with a
 * start directory that serves as the default output path. The returned settings carry a problem
 * text: it stays empty for unknown words and bad directories, and is filled for a password that is
 * too long or a path that is no regular file.
 */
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
    // Also becomes the suffix of the generated test name, so it may hold only letters, digits and
    // underscores and must be unique in the list.
    const char* name;
    std::string text;  ///< "$OUT" stands for an existing directory
    bool expectOutput; ///< outputPath is the existing directory (else the start directory)
    EditorBrin::EImageKind imageKind;
    bool analyse;
    // The initializer lets rows that don't set a password leave this field out; they then expect
    // the built-in default.
    const char* password = EditorBrin::kDefaultPackagePassword;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SConfigCase. Without it a failure would print the raw bytes of the struct.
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
    // The directory is known only at run time, so it is put into the text here. Each search starts
    // again from the front, which ends only because the inserted path does not itself contain the
    // marker.
    for (size_t at = text.find("$OUT"); at != std::string::npos; at = text.find("$OUT")) {
        text.replace(at, 4, out);
    }
    const std::string path = dir.Write("zentab_config.txt", text);

    const SConfiguration configuration = ReadConfiguration(path.c_str(), "/start");
    // The start directory need not exist: it comes back unchanged when the file names no usable
    // directory.
    EXPECT_EQ(configuration.outputPath.Str(), c.expectOutput ? out : "/start");
    EXPECT_EQ(configuration.interfaceImageKind, c.imageKind);
    EXPECT_EQ(configuration.interfaceAnalyse, c.analyse);
    EXPECT_EQ(configuration.defaultPassword.Str(), c.password);
    EXPECT_FALSE(configuration.problem.HasText()) << configuration.problem.Str();
}

constexpr EditorBrin::EImageKind kTga = EditorBrin::EImageKind::Tga;
constexpr EditorBrin::EImageKind kKtr = EditorBrin::EImageKind::Ktr;
constexpr EditorBrin::EImageKind kPng = EditorBrin::EImageKind::Png;

// Words end at any blank, tab or line break, so a path can't contain one: in pathWithBlank the
// value is "$OUT/My", which doesn't exist, and the start directory stays. In utf8MarkLater the
// mark sticks to the key behind it and makes it an unknown word, so the password keeps its
// default. Some literals are split after a mark because a hex escape takes in every hex digit that
// follows: "\xBFd" would be read as one escape, whereas the i of "interface" ends it.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationTest,
    testing::Values(
        SConfigCase{"typical", "outputpath: $OUT\r\ninterface: KTR true\r\n", true, kKtr, true},
        SConfigCase{"interfaceOnly", "interface:\n KTR\n\n true", false, kKtr, true},
        SConfigCase{"capitals", "OUTPUTPATH:\t$OUT\nInterface: ktr TRUE", true, kKtr, true},
        SConfigCase{"tgaWordAndOtherBool", "interface: TGA yes", false, kTga, false},
        SConfigCase{"pngWord", "interface: png true", false, kPng, true},
        SConfigCase{"missingDirectory", "outputpath: /no/such/dir", false, kTga, false},
        SConfigCase{"pathWithBlank", "outputpath: $OUT/My Out interface: KTR true", false, kKtr,
                    true},
        SConfigCase{"interfaceLast", "outputpath: $OUT interface:", true, kTga, false},
        SConfigCase{"otherToolsKeysSkipValues", "dinosaurs: interface: true interface: KTR false",
                    false, kKtr, false},
        SConfigCase{"lastKeyWins", "interface: KTR true interface: TGA true", false, kTga, true},
        SConfigCase{"unknownWordsSkipped", "hello world interface: KTR true", false, kKtr, true},
        SConfigCase{"byteOrderMark", "\xFF\xFEinterface: KTR true", false, kKtr, true},
        // Every byte-order mark the password file's reader drops, before the first key.
        SConfigCase{"utf8ByteOrderMark",
                    "\xEF\xBB\xBF"
                    "defaultpassword: s3cret",
                    false, kTga, false, "s3cret"},
        SConfigCase{"utf16LeByteOrderMark",
                    "\xFF\xFE"
                    "defaultpassword: s3cret",
                    false, kTga, false, "s3cret"},
        SConfigCase{"utf16BeByteOrderMark",
                    "\xFE\xFF"
                    "defaultpassword: s3cret",
                    false, kTga, false, "s3cret"},
        SConfigCase{"utf8MarkThenKtr", "\xEF\xBB\xBFinterface: KTR true", false, kKtr, true},
        SConfigCase{"utf8MarkOnly", "\xEF\xBB\xBF", false, kTga, false},
        SConfigCase{"shortFile", "ab", false, kTga, false},
        // Only at the start is it a mark: elsewhere it is a word like any other.
        SConfigCase{"utf8MarkLater",
                    "interface: KTR true \xEF\xBB\xBF"
                    "defaultpassword: s3cret",
                    false, kKtr, true},
        SConfigCase{"defaultPassword", "defaultpassword: s3cret interface: KTR true", false, kKtr,
                    true, "s3cret"},
        SConfigCase{"noTrailingNewline", "interface: KTR true", false, kKtr, true}),
    [](const testing::TestParamInfo<SConfigCase>& param) { return param.param.name; });

// Holds both image kinds, because the two keys must not influence each other: "large: PNG" leaves
// the interface kind at Tga, and "interface: PNG true" leaves the large kind at Tga.
struct SLargeCase {
    const char* text;
    EditorBrin::EImageKind largeKind;
    EditorBrin::EImageKind interfaceKind;
};

TEST(Configuration, LargeKeyChoosesTheSourcesOfLargeImageBuilds) {
    const SLargeCase cases[] = {
        {"large: PNG", EditorBrin::EImageKind::Png, EditorBrin::EImageKind::Tga},
        {"LARGE:\n png", EditorBrin::EImageKind::Png, EditorBrin::EImageKind::Tga},
        {"large: TGA", EditorBrin::EImageKind::Tga, EditorBrin::EImageKind::Tga},
        // KTR readers give only A4R4G4B4, which a large-image library cannot take.
        {"large: KTR", EditorBrin::EImageKind::Tga, EditorBrin::EImageKind::Tga},
        {"large: bmp interface: KTR true", EditorBrin::EImageKind::Tga,
         EditorBrin::EImageKind::Ktr},
        {"large: PNG large: TGA", EditorBrin::EImageKind::Tga, EditorBrin::EImageKind::Tga},
        {"interface: PNG true", EditorBrin::EImageKind::Tga, EditorBrin::EImageKind::Png},
        {"interface: KTR true large: PNG", EditorBrin::EImageKind::Png,
         EditorBrin::EImageKind::Ktr},
        {"large:", EditorBrin::EImageKind::Tga, EditorBrin::EImageKind::Tga},
    };
    // An unsupported word after the key gives Tga without a problem text, and reading goes on:
    // after "large: bmp" the interface key still takes effect. When the key is repeated the last
    // one counts.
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
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::EImageKind::Tga);
    EXPECT_EQ(configuration.largeImageKind, EditorBrin::EImageKind::Tga);
    EXPECT_FALSE(configuration.interfaceAnalyse);
    EXPECT_EQ(configuration.defaultPassword.Str(), EditorBrin::kDefaultPackagePassword);
}

TEST(Configuration, OverlongWordIsSplitNotOverrun) {
    // A word of 256 bytes or more is read in parts; the parts are not keys.
    ZentabTest::CTempDir dir;
    // The path word has 601 bytes, so it arrives in several parts. The first part names no
    // directory and the remaining ones match no key, so the start directory stays and the
    // interface key behind them is still found. That key has no second value, yet its image kind
    // applies.
    const std::string path =
        dir.Write("zentab_config.txt", "outputpath: /" + std::string(600, 'x') + " interface: KTR");
    const SConfiguration configuration = ReadConfiguration(path.c_str(), "/start");
    EXPECT_EQ(configuration.outputPath.Str(), "/start");
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::EImageKind::Ktr);
}

TEST(Configuration, DefaultPasswordTooLongForALibraryIsRefusedWhole) {
    ZentabTest::CTempDir dir;
    // Exactly the limit, which must still be accepted; one more character, the q added below, must
    // not.
    const std::string longest(EditorBrin::kMaxPasswordLength, 'p');
    SConfiguration configuration =
        ReadConfiguration(dir.Write("fits.txt", "defaultpassword: " + longest).c_str(), "/start");
    EXPECT_EQ(configuration.defaultPassword.Str(), longest);
    EXPECT_FALSE(configuration.problem.HasText());

    const std::string path =
        dir.Write("long.txt", "defaultpassword: " + longest + "q interface: KTR true");
    configuration = ReadConfiguration(path.c_str(), "/start");
    // The whole value is dropped, not cut to the limit: a shortened password would be a different
    // one that the user never chose.
    EXPECT_EQ(configuration.defaultPassword.Str(), EditorBrin::kDefaultPackagePassword);
    EXPECT_NE(configuration.problem.Str().find("longer than 31 characters"), std::string::npos)
        << configuration.problem.Str();
    // The message names the file but must not repeat the password, since it may end up on a screen
    // or in a log.
    EXPECT_NE(configuration.problem.Str().find(path), std::string::npos);
    EXPECT_EQ(configuration.problem.Str().find(longest), std::string::npos);
    // The other settings still apply.
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::EImageKind::Ktr);
}

/// Paths that exist but are no regular file; each used to hang (a FIFO waits for a writer,
/// a device never ends) or be read as an empty file (a directory).
class ConfigurationNotARegularFile : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { alarm(30); } // a reader that never returns ends the test
    // Cancels the pending signal. Otherwise it would end the whole test process during some later
    // test, because SIGALRM terminates a process by default.
    void TearDown() override { alarm(0); }
};

// "fifo" and "directory" are markers for something made in the temporary directory, while the
// third parameter is a real device path used as it stands. The refusal has to come before any
// blocking open, since opening a FIFO for reading waits until a writer appears.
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
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::EImageKind::Tga);
    EXPECT_EQ(configuration.largeImageKind, EditorBrin::EImageKind::Tga);
    EXPECT_FALSE(configuration.interfaceAnalyse);
    EXPECT_EQ(configuration.defaultPassword.Str(), EditorBrin::kDefaultPackagePassword);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConfigurationNotARegularFile,
                         testing::Values("fifo", "directory", "/dev/zero"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // The device path contains slashes, which a test name may not, so it
                             // gets a fixed name. The index is its position in the Values list
                             // above; reordering that list needs a change here.
                             return param.index == 2 ? std::string("device")
                                                     : std::string(param.param);
                         });

} // namespace
