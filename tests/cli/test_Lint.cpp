// `zentab lint` through the real binary: each problem of a crafted directory is found with its
// code, file and hint, nothing but the report is written, and the exit code follows --fail-on.

#include "support/CliProcess.h"
#include "support/ImageFiles.h"
#include "support/JsonSchema.h"
#ifndef _WIN32
#include "support/PngFiles.h"
#endif
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;

constexpr uint32_t kOpaque = 0xFF20C040u;

/// The finding lines of lint's output as "<path>: <severity> <code>", each with the hint line
/// that follows it.
struct SLintLine {
    std::string head;
    std::string hint;
};

std::vector<SLintLine> FindingLines(const std::string& out) {
    std::vector<SLintLine> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.rfind("  hint: ", 0) == 0) {
            if (!lines.empty()) {
                lines.back().hint = line.substr(8);
            }
            continue;
        }
        // "<path>: <severity> <code>: <text>"
        const size_t code = line.find(": ", line.find(": ") + 2);
        lines.push_back({line.substr(0, code), ""});
    }
    return lines;
}

/// The line of the finding of code about file, or null.
const SLintLine* Find(const std::vector<SLintLine>& lines, const std::string& file,
                      const std::string& severityAndCode) {
    for (const SLintLine& line : lines) {
        if (line.head == "art/" + file + ": " + severityAndCode) {
            return &line;
        }
    }
    return nullptr;
}

/// Every entry below directory with its size, to see that lint changed nothing.
std::set<std::string> Listing(const std::filesystem::path& directory) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        entries.insert(entry.path().string() + " " +
                       (entry.is_regular_file() ? std::to_string(entry.file_size()) : "-"));
    }
    return entries;
}

/// A directory holding every problem lint knows of, one or two files each.
void WriteProblems(const CTempDir& work) {
    work.Write("art/sky.tga", MakeTga(4, 4, kOpaque));        // no leading digits
    work.Write("art/7start.tga", MakeTga(4, 4, kOpaque));     // an 'a' but no frame count
    work.Write("art/4294967296.tga", MakeTga(4, 4, kOpaque)); // handle beyond 32 bits
    work.Write("art/201-dup.tga", MakeTga(4, 4, kOpaque));    // listed before 201.tga
    work.Write("art/201.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/300a2_0-copy.tga", MakeTga(4, 4, kOpaque)); // one entry twice
    work.Write("art/300a2_0.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/300a2_1.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/400a4_0.tga", MakeTga(4, 4, kOpaque)); // 4 frames here, 5 there
    work.Write("art/400a5_1.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/500a3_0.tga", MakeTga(4, 4, kOpaque)); // frame 1 has no source
    work.Write("art/500a3_2.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/510a2_2.tga", MakeTga(4, 4, kOpaque)); // index beyond the count
    work.Write("art/600.tga", MakeTga(257, 4, kOpaque));   // too big for a texture
    STgaFields mapped;                                     // colour-mapped: refused
    mapped.type = 1;
    mapped.depth = 8;
    mapped.colourMapType = 1;
    mapped.colourMapLength = 2;
    mapped.colourMapEntrySize = 24;
    work.Write("art/700.tga", MakeTga(mapped, Bytes(1, 0)));
    STgaFields rle; // run-length encoded, ends inside its pixels: refused once decoded
    rle.type = 10;
    rle.depth = 32;
    rle.width = 64;
    rle.height = 64;
    work.Write("art/701.tga", MakeTga(rle, Bytes(200, 0x05)));
    work.Write("art/800.tga", MakeTga(4, 4, kOpaque, 24)); // no alpha
    STgaFields topDown;                                    // stored top-down
    topDown.depth = 32;
    topDown.width = 2;
    topDown.height = 2;
    topDown.descriptor = 0x28;
    work.Write("art/900.tga", MakeTga(topDown, Bytes(16, 0xFF)));
    ASSERT_EQ(::mkfifo(work.File("art/950.tga").c_str(), 0600), 0); // no regular file
    work.Write("art/1000.tga", MakeTga(4, 4, kOpaque));             // a sprite and an animation
    work.Write("art/1000a1_0.tga", MakeTga(4, 4, kOpaque));
}

TEST(Lint, FindsEachProblemWithItsFileAndHintAndWritesNothing) {
    CTempDir work;
    WriteProblems(work);
    const std::set<std::string> before = Listing(work.Path());

    const SCliRun run = RunCliBinary({"lint", "art"}, work.Path().string());
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(Listing(work.Path()), before);
    const std::vector<SLintLine> lines = FindingLines(run.out);
    struct SExpected {
        const char* file;
        const char* finding;
    };
    const SExpected expected[] = {
        {"sky.tga", "warning name-without-handle"},
        {"7start.tga", "error name-without-frames"},
        {"4294967296.tga", "error handle-overflow"},
        {"201.tga", "warning source-duplicate"},
        {"300a2_0.tga", "warning source-duplicate"},
        {"400a4_0.tga", "warning frame-count-mismatch"},
        {"400a4_0.tga", "warning frame-missing"},
        {"500a3_0.tga", "warning frame-missing"},
        {"510a2_2.tga", "error frame-out-of-range"},
        {"600.tga", "error image-too-big"},
        {"700.tga", "error image-unreadable"},
        {"701.tga", "error image-unreadable"},
        {"800.tga", "warning image-invisible"},
        {"900.tga", "warning image-flipped"},
        {"950.tga", "error image-unreadable"},
        {"1000a1_0.tga", "warning handle-conflict"},
    };
    for (const SExpected& e : expected) {
        const SLintLine* line = Find(lines, e.file, e.finding);
        ASSERT_NE(line, nullptr) << e.file << ": " << e.finding << "\n" << run.out;
        EXPECT_FALSE(line->hint.empty()) << e.file << ": " << e.finding;
    }
    // The reasons of the readers and concrete hints.
    EXPECT_NE(run.out.find("art/700.tga: error image-unreadable: the reader refuses it: image "
                           "type 1 (colour-mapped) is not supported"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("art/701.tga: error image-unreadable: the reader refuses it: the file "
                           "ends inside its run-length-encoded pixels"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("art/950.tga: error image-unreadable: not a regular file"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Find(lines, "800.tga", "warning image-invisible")->hint,
              "save as 32-bit true colour with alpha: `convert 800.tga -type TrueColorAlpha "
              "800.tga`");
    EXPECT_NE(Find(lines, "7start.tga", "error name-without-frames")
                  ->hint.find("`7a<count>_<index>-start.tga`"),
              std::string::npos);
    EXPECT_NE(
        Find(lines, "400a4_0.tga", "warning frame-count-mismatch")->hint.find("`400a5_0.tga`"),
        std::string::npos);
    // Frames 2 to 4 of animation 400 in one finding, frame 1 of 500 alone.
    EXPECT_NE(run.out.find("animation 400 has 5 frames but no source for frames 2 to 4"),
              std::string::npos)
        << run.out;
    EXPECT_NE(Find(lines, "500a3_0.tga", "warning frame-missing")->hint.find("`500a3_1.tga`"),
              std::string::npos);
    // Nothing else: the valid sources of the directory give no finding.
    for (const char* clean : {"201-dup.tga", "300a2_1.tga", "400a5_1.tga", "1000.tga"}) {
        for (const SLintLine& line : lines) {
            EXPECT_NE(line.head.rfind(std::string("art/") + clean + ":", 0), 0u) << line.head;
        }
    }
    EXPECT_NE(run.err.find("zentab lint: art: 21 sources, "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; exit 1 by --fail-on error\n"), std::string::npos) << run.err;
}

TEST(Lint, ACleanDirectoryExitsZeroWithoutFindings) {
    CTempDir work;
    work.Write("art/1.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/2a2_0-walk.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/2A2_1-walk.tga", MakeTga(4, 4, kOpaque));
    work.Write("art/sub/3.tga", MakeTga(256, 256, kOpaque));
    work.Write("art/sky.png", "no TGA"); // not a source of a TGA build
    const SCliRun run = RunCliBinary({"lint", "art", "--fail-on", "warning"}, work.Path().string());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zentab lint: art: 4 sources, 0 errors, 0 warnings\n");
}

struct SFailOnCase {
    const char* name;
    bool withError;
    std::vector<std::string> options;
    int code;
};

class LintFailOn : public testing::TestWithParam<SFailOnCase> {};

TEST_P(LintFailOn, ExitsByTheFindingsAtOrAboveTheLevel) {
    const SFailOnCase& c = GetParam();
    CTempDir work;
    work.Write("art/1.tga", MakeTga(4, 4, kOpaque, 24)); // a warning
    if (c.withError) {
        work.Write("art/2.tga", MakeTga(300, 4, kOpaque));
    }
    std::vector<std::string> args{"lint", "art"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SCliRun run = RunCliBinary(args, work.Path().string());
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.err.find("; exit 1 by --fail-on ") != std::string::npos, c.code == 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LintFailOn,
    testing::Values(SFailOnCase{"WarningDefault", false, {}, 0},
                    SFailOnCase{"WarningOnWarning", false, {"--fail-on", "warning"}, 1},
                    SFailOnCase{"ErrorDefault", true, {}, 1},
                    SFailOnCase{"ErrorOnNever", true, {"--fail-on", "never"}, 0},
                    // 24-bit sources keep their colour as opaque pixels in a 32-bit library.
                    SFailOnCase{"NoWarningIn32Bit", false, {"--32bit", "--fail-on", "warning"}, 0},
                    // Large images may be bigger than a texture and need no alpha.
                    SFailOnCase{"LargeKind", true, {"--kind", "large", "--fail-on", "warning"}, 0}),
    [](const testing::TestParamInfo<SFailOnCase>& param) { return std::string(param.param.name); });

TEST(Lint, ACroppingBuildJudgesTheVisiblePart) {
    CTempDir work;
    // 300 pixels wide, visible only in its first ten columns.
    work.Write("art/1.tga", MakeTga(300, 8, [](int x, int) { return x < 10 ? kOpaque : 0u; }));
    const std::string tooBig = "art/1.tga: error image-too-big: 300 x 8 pixels";
    const SCliRun plain = RunCliBinary({"lint", "art"}, work.Path().string());
    EXPECT_EQ(plain.code, 1) << plain.err;
    EXPECT_NE(plain.out.find(tooBig), std::string::npos) << plain.out;
    const SCliRun cropped = RunCliBinary({"lint", "art", "--crop"}, work.Path().string());
    EXPECT_EQ(cropped.code, 0) << cropped.out;
    // The configuration's cropping, as build takes it.
    work.Write("zentab_config.txt", std::string("interface: TGA true\n"));
    const SCliRun configured = RunCliBinary({"lint", "art"}, work.Path().string());
    EXPECT_EQ(configured.code, 0) << configured.out;
    const SCliRun overridden = RunCliBinary({"lint", "art", "--no-crop"}, work.Path().string());
    EXPECT_EQ(overridden.code, 1) << overridden.out;
}

struct SUsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* said; ///< part of the message on standard error
};

class LintUsage : public testing::TestWithParam<SUsageCase> {};

TEST_P(LintUsage, IsAUsageError) {
    CTempDir work;
    work.Write("art/1.tga", MakeTga(4, 4, kOpaque));
    const SCliRun run = RunCliBinary(GetParam().args, work.Path().string());
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(work.File("art/1.tga")), MakeTga(4, 4, kOpaque));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LintUsage,
    testing::Values(
        SUsageCase{"MissingDirectory",
                   {"lint", "nowhere"},
                   "zentab lint: source directory 'nowhere' does not exist\n"},
        SUsageCase{"BadLevel", {"lint", "art", "--fail-on", "sometimes"}, "--fail-on: sometimes"},
        SUsageCase{"KtrForLargeImages",
                   {"lint", "art", "--kind", "large", "--source", "ktr"},
                   "zentab lint: KTR sources cannot build a large-image library"},
        SUsageCase{"ReportInMissingDirectory",
                   {"lint", "art", "--report", "gone/report.json"},
                   "zentab lint: the directory 'gone' for the report"},
        SUsageCase{"ReportOverASource",
                   {"lint", "art", "--report", "art/1.tga"},
                   "zentab lint: --report art/1.tga is a source image"}),
    [](const testing::TestParamInfo<SUsageCase>& param) { return std::string(param.param.name); });

// A name holding a backquote is quoted in a longer run of them, so the suggestion reads whole.
TEST(Lint, AHintQuotesANameWithABackquoteWhole) {
    CTempDir work;
    work.Write("art/sky`s.tga", MakeTga(2, 2, kOpaque));
    const SCliRun run = RunCliBinary({"lint", "art"}, work.Path().string());
    const std::vector<SLintLine> lines = FindingLines(run.out);
    const SLintLine* line = Find(lines, "sky`s.tga", "warning name-without-handle");
    ASSERT_NE(line, nullptr) << run.out;
    EXPECT_EQ(line->hint, "rename to `` <handle>-sky`s.tga `` (a sprite) or "
                          "`` <handle>a<count>_<index>-sky`s.tga `` (an animation frame)");
}

// The PNG fixtures are written with libpng, which the Windows build of the tests lacks.
#ifndef _WIN32
TEST(Lint, ReadsPngSourcesWholeAndTellsTheirDamage) {
    CTempDir work;
    work.Write("art/1.png", MakePng(
                                4, 4, [](int, int) { return kOpaque; }, false));
    std::vector<uint8_t> damaged = MakePng(16, 16, [](int x, int) { return 0xFF000000u | x; });
    damaged.resize(damaged.size() - 20);
    work.Write("art/2.png", damaged);
    const SCliRun run = RunCliBinary({"lint", "art", "--source", "png"}, work.Path().string());
    EXPECT_EQ(run.code, 1) << run.err;
    const std::vector<SLintLine> lines = FindingLines(run.out);
    EXPECT_NE(Find(lines, "1.png", "warning image-invisible"), nullptr) << run.out;
    EXPECT_NE(Find(lines, "2.png", "error image-unreadable"), nullptr) << run.out;
}

struct SLintTooBigCase {
    const char* name;
    std::vector<std::string> options;
    /// The finding the PNG gets: too big from its header, or, where the crop must judge
    /// its visible part, unreadable from its damaged pixel data.
    const char* finding;
};

class LintPngTooBig : public testing::TestWithParam<SLintTooBigCase> {};

// A PNG whose header shows it too big for a texture is judged from the header where the
// build would drop it unread; only where a crop could make it fit is it decoded.
TEST_P(LintPngTooBig, IsJudgedFromItsHeaderWhereTheBuildDropsIt) {
    const SLintTooBigCase& c = GetParam();
    CTempDir work;
    // A header of 400 x 300 RGB pixels over data cut short: only decoding sees the damage.
    std::vector<uint8_t> png = MakePng(
        400, 300, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 977 ^ y); },
        false);
    png.resize(FindPngChunk(png, "IDAT") + 1000);
    work.Write("art/1.png", png);
    work.Write("art/2.png", MakePng(
                                8, 8, [](int, int) { return kOpaque; }, true));
    std::vector<std::string> args = {"lint", "art", "--source", "png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SCliRun run = RunCliBinary(args, work.Path().string());
    EXPECT_EQ(run.code, 1) << run.err;
    const std::vector<SLintLine> lines = FindingLines(run.out);
    const SLintLine* line = Find(lines, "1.png", c.finding);
    ASSERT_NE(line, nullptr) << run.out;
    if (std::string(c.finding) == "error image-too-big") {
        EXPECT_EQ(Find(lines, "1.png", "error image-unreadable"), nullptr) << run.out;
        EXPECT_NE(run.out.find("art/1.png: error image-too-big: 400 x 300 pixels: bigger than a "
                               "256x256 texture\n"),
                  std::string::npos)
            << run.out;
    }
    EXPECT_EQ(Find(lines, "2.png", "error image-unreadable"), nullptr) << run.out;
    EXPECT_EQ(Find(lines, "2.png", "error image-too-big"), nullptr) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Options, LintPngTooBig,
    testing::Values(SLintTooBigCase{"uncropped", {}, "error image-too-big"},
                    SLintTooBigCase{"uncropped32Bit", {"--32bit"}, "error image-too-big"},
                    SLintTooBigCase{
                        "croppedOpaque32Bit", {"--32bit", "--crop"}, "error image-too-big"},
                    SLintTooBigCase{"cropped16Bit", {"--crop"}, "error image-unreadable"}),
    [](const testing::TestParamInfo<SLintTooBigCase>& param) { return param.param.name; });
#endif

TEST(Lint, TheReportFollowsItsSchema) {
    CTempDir work;
    WriteProblems(work);
    const std::string report = work.File("lint.json");
    const SCliRun run = RunCliBinary({"lint", "art", "--report", "lint.json", "--fail-on", "never"},
                                     work.Path().string());
    ASSERT_EQ(run.code, 0) << run.err;

    EXPECT_EQ(SchemaProblems(report, "lint-report.schema.json"), "");

    std::ifstream in(report);
    const nlohmann::json json = nlohmann::json::parse(in);
    EXPECT_EQ(json["sourceDirectory"], "art");
    EXPECT_EQ(json["kind"], "interface");
    EXPECT_EQ(json["totals"]["sources"], 21);
    EXPECT_EQ(json["totals"]["findings"], json["findings"].size());
    const std::vector<SLintLine> lines = FindingLines(run.out);
    EXPECT_EQ(json["findings"].size(), lines.size());
    int errors = 0;
    for (const nlohmann::json& finding : json["findings"]) {
        EXPECT_TRUE(finding.contains("hint")) << finding.dump();
        EXPECT_FALSE(finding["logged"]);
        errors += finding["severity"] == "error" ? 1 : 0;
    }
    EXPECT_EQ(json["totals"]["errors"], errors);
    bool missingRange = false;
    for (const nlohmann::json& finding : json["findings"]) {
        if (finding["code"] == "frame-missing" && finding["handle"] == 400) {
            missingRange = finding["frame"] == 2 && finding["count"] == 3;
        }
    }
    EXPECT_TRUE(missingRange) << json.dump(2);
}

} // namespace
