// The JSON report of `zentab build --report` and `zentab check --report`: valid by the schema
// in docs/, one record per source the build gathered with what became of it, the objects a
// rebuild changed, and a report also for a build that is refused.

#include "support/CliProcess.h"
#include "support/JsonSchema.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ZentabTest;
using nlohmann::json;

// Runs the command line binary on small generated picture directories and compares the JSON it
// writes with the exit code, the error text and the bytes on disk. SetUp fills a temporary
// directory, Run starts the binary there with relative paths, and the tests load the result
// through ReadReport and look records up with SourcesByPath. Tests of a rebuild or a refusal first
// build a library, then change the sources and run again, so their steps depend on order.
// ReadReport parses with exceptions off: broken JSON gives a discarded value, which is not an
// object.
json ReadReport(const std::string& path) {
    std::ifstream file(path);
    return json::parse(file, nullptr, false);
}

/// The source records of report by path.
std::map<std::string, json> SourcesByPath(const json& report) {
    // The records are copied, so the map outlives the report it came from. Two records with one
    // path would collapse into the later one, and a record without a path throws from at().
    std::map<std::string, json> sources;
    for (const json& source : report.at("sources")) {
        sources[source.at("path").get<std::string>()] = source;
    }
    return sources;
}

/// A sample-like interface directory: sprites, a three-frame animation, a picture too big for
/// a texture, a name whose handle does not fit, and opaque 24-bit art; cropped by the
/// configuration.
class BuildReport : public testing::Test {
protected:
    void SetUp() override {
        // Keeps a password set in the developer's shell from being inherited by the runs below.
        unsetenv("ZENTAB_PASSWORD");
        work_.Write("zentab_config.txt", std::string("interface: TGA true\n"));
        // A sprite with a transparent border of 2 on the left, 1 on top.
        work_.Write("src/1-button.tga", MakeTga(10, 8, [](int x, int y) {
                        return x >= 2 && y >= 1 ? 0xFF20C040u : 0x00000000u;
                    }));
        work_.Write("src/2.tga", MakeTga(6, 6, 0xFF0000FFu));
        work_.Write("src/3.tga", MakeTga(5, 5, 0xFFFF0000u, 24));
        for (int frame = 0; frame < 3; ++frame) {
            // The name carries handle 7, a count of 3 frames and the frame's index. The colour
            // product wraps in 32 bits, giving 0xFF101010, 0xFE202020 and 0xFD303030, so the three
            // frames differ.
            work_.Write("src/anim/7a3_" + std::to_string(frame) + "-walk.tga",
                        MakeTga(4, 4, 0xFF101010u * (frame + 1)));
        }
        // 300 pixels wide: refused in an interface library, but cut into two pieces in a
        // large-image one. Both outcomes are tested, so the width matters.
        work_.Write("src/9-banner.tga", MakeTga(300, 10, 0xFF808080u));
        // 99999999999 is above 4294967295, the largest value 32 bits can hold.
        work_.Write("src/99999999999.tga", MakeTga(4, 4, 0xFF808080u));
    }

    // Paths in args are relative to the temporary directory, which is why the reports name sources
    // as "src/..." and can be compared with fixed strings.
    SCliRun Run(std::vector<std::string> args) const {
        return RunCliBinary(args, work_.Path().string());
    }

    CTempDir work_;
};

TEST_F(BuildReport, ListsEverySourceAndIsValidBySchema) {
    // Two of the sources are in error, so "--fail-on never" is what lets this run end with 0.
    const SCliRun run =
        Run({"build", "src", "ui.igcl", "--fail-on", "never", "--report", "report.json"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The leading newline requires the message to start a line of its own, after at least one
    // earlier line.
    EXPECT_NE(run.err.find("\nzentab build: configuration: zentab_config.txt\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(SchemaProblems(work_.File("report.json"), "build-report.schema.json"), "");
    const json report = ReadReport(work_.File("report.json"));
    // Stops here when the file did not parse, since the lookups by key below need an object.
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["command"], "build");
    // Pairs that start with a string make a JSON object. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(report["library"], (json{{"path", "ui.igcl"}, {"kind", "interface"}}));
    EXPECT_EQ(report["configuration"], "zentab_config.txt");

    std::set<std::string> gathered;
    for (const auto& entry : fs::recursive_directory_iterator(work_.File("src"))) {
        // Builds the path as the report spells it: the directory given on the command line, then
        // forward slashes on every platform.
        gathered.insert("src/" + fs::relative(entry.path(), work_.File("src")).generic_string());
    }
    // The iterator also yields directories. Another subdirectory added in SetUp has to be erased
    // here too.
    gathered.erase("src/anim");
    const std::map<std::string, json> sources = SourcesByPath(report);
    std::set<std::string> listed;
    for (const auto& [path, source] : sources) {
        listed.insert(path);
    }
    EXPECT_EQ(listed, gathered);
    // The map and the set hide duplicates, so only the length of the array shows a source listed
    // twice.
    EXPECT_EQ(report["sources"].size(), gathered.size());

    const json& button = sources.at("src/1-button.tga");
    EXPECT_EQ(button["status"], "built");
    EXPECT_EQ(button["handle"], 1);
    EXPECT_EQ(button["kind"], "sprite");
    // One empty column and row stay: 1 of the 2 columns and nothing of the one row go.
    EXPECT_EQ(button["crop"], (json{{"left", 1}, {"top", 0}, {"right", 0}, {"bottom", 0}}));
    ASSERT_EQ(button["placements"].size(), 1u);
    // 10 columns less the 1 cropped on the left leave 9; all 8 rows stay.
    EXPECT_EQ(button["placements"][0]["width"], 9);
    EXPECT_EQ(button["placements"][0]["height"], 8);
    EXPECT_EQ(button["placements"][0]["texture"], 0);

    const json& frame = sources.at("src/anim/7a3_2-walk.tga");
    EXPECT_EQ(frame["kind"], "animation");
    EXPECT_EQ(frame["frame"], 2);
    EXPECT_EQ(frame["frames"], 3);
    EXPECT_EQ(frame["status"], "built");

    EXPECT_EQ(sources.at("src/9-banner.tga")["status"], "refused");
    EXPECT_EQ(sources.at("src/9-banner.tga")["code"], "image-too-big");
    // A refused source has an empty array here, not null.
    EXPECT_EQ(sources.at("src/9-banner.tga")["placements"], json::array());
    EXPECT_EQ(sources.at("src/99999999999.tga")["code"], "handle-overflow");
    EXPECT_EQ(sources.at("src/99999999999.tga")["handle"], nullptr);
    // Opaque art is built, and its warning is among the findings.
    EXPECT_EQ(sources.at("src/3.tga")["status"], "built");
    bool invisible = false;
    for (const json& finding : report["findings"]) {
        // Looks for code and path in the same finding, wherever it stands in the list, so other
        // findings do not disturb the test.
        invisible =
            invisible || (finding["code"] == "image-invisible" && finding["path"] == "src/3.tga");
    }
    EXPECT_TRUE(invisible) << report["findings"].dump();

    // Five single pictures and three frames make 8 files. Handles 1, 2, 3 and 7 make 4 objects, as
    // the frames share one; the banner and the overflowing handle are the 2 errors.
    EXPECT_EQ(report["totals"]["sourceFiles"], 8);
    EXPECT_EQ(report["totals"]["objects"], 4);
    EXPECT_EQ(report["totals"]["errors"], 2);
    EXPECT_EQ(report["result"]["outcome"], "written");
    EXPECT_EQ(report["result"]["written"], true);
    EXPECT_EQ(report["result"]["exitCode"], 0);
    // The library did not exist before, so each object built counts as added.
    EXPECT_EQ(report["changes"]["added"], (json{1, 2, 3, 7}));
}

TEST_F(BuildReport, RebuildListsAddedUpdatedAndRemovedObjects) {
    ASSERT_EQ(Run({"build", "src", "ui.igcl", "--fail-on", "never"}).code, 0);
    // One of the four objects goes away, and the rebuild accepts that without "--allow-removals".
    fs::remove(work_.File("src/2.tga"));
    work_.Write("src/4.tga", MakeTga(3, 3, 0xFF00FF00u));
    // Only column 5 turns white. Size and transparent border stay as they were, so the crop is the
    // same and the pixels are what differs.
    work_.Write("src/1-button.tga", MakeTga(10, 8, [](int x, int y) {
                    return x >= 2 && y >= 1 ? (x == 5 ? 0xFFFFFFFFu : 0xFF20C040u) : 0x00000000u;
                }));
    const SCliRun rebuild =
        Run({"build", "src", "ui.igcl", "--fail-on", "never", "--report", "rebuild.json"});
    ASSERT_EQ(rebuild.code, 0) << rebuild.err;
    EXPECT_EQ(SchemaProblems(work_.File("rebuild.json"), "build-report.schema.json"), "");
    const json report = ReadReport(work_.File("rebuild.json"));
    // Braces around a single number make the array [4], not the number 4.
    EXPECT_EQ(report["changes"]["added"], (json{4}));
    EXPECT_EQ(report["changes"]["removed"], (json{2}));
    bool pixels = false;
    for (const json& updated : report["changes"]["updated"]) {
        pixels = pixels || (updated["handle"] == 1 && updated["detail"].get<std::string>().find(
                                                          "pixels") != std::string::npos);
    }
    EXPECT_TRUE(pixels) << report["changes"].dump();
    // Nothing was edited by hand: the cropped sprite's origin and animation 7's frame list are
    // what a build into a new library gives them, so no edit is told as kept.
    EXPECT_EQ(report["changes"]["kept"], json::array()) << report["changes"].dump();

    // Built again unchanged: the file is left alone and the report says so.
    ASSERT_EQ(Run({"build", "src", "ui.igcl", "--fail-on", "never", "--report", "same.json"}).code,
              0);
    const json same = ReadReport(work_.File("same.json"));
    EXPECT_EQ(same["result"]["outcome"], "up-to-date");
    EXPECT_EQ(same["result"]["written"], false);
    EXPECT_EQ(same["result"]["upToDate"], true);
    EXPECT_EQ(same["changes"]["added"], json::array());
    EXPECT_EQ(same["changes"]["updated"], json::array());
}

TEST_F(BuildReport, TellsUnusedAndKeptSources) {
    // Works in its own directory, without the fixture's sources or a configuration file.
    CTempDir work;
    work.Write("src/5a2_0.tga", MakeTga(4, 4, 0xFF20C040u));
    work.Write("src/5a2_1.tga", MakeTga(4, 4, 0xFF20C040u));
    work.Write("src/6.tga", MakeTga(4, 4, 0xFF20C040u));
    // This first build puts animation 5 and sprite 6 into the library; the second needs both there
    // to find a clash and a picture to keep.
    ASSERT_EQ(RunCliBinary({"build", "src", "ui.igcl"}, work.Path().string()).code, 0);
    // A sprite name for the handle of an animation, and a source that became unreadable.
    work.Write("src/5.tga", MakeTga(4, 4, 0xFF20C040u));
    work.Write("src/6.tga", std::string("not a picture"));
    const SCliRun run =
        RunCliBinary({"build", "src", "ui.igcl", "--fail-on", "never", "--report", "r.json"},
                     work.Path().string());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(SchemaProblems(work.File("r.json"), "build-report.schema.json"), "");
    const std::map<std::string, json> sources = SourcesByPath(ReadReport(work.File("r.json")));
    EXPECT_EQ(sources.at("src/5.tga")["status"], "unused");
    // An unused source still has a placement, so its status is what sets it apart, not an empty
    // list.
    EXPECT_EQ(sources.at("src/5.tga")["placements"].size(), 1u);
    EXPECT_EQ(sources.at("src/5a2_1.tga")["status"], "built");
    EXPECT_EQ(sources.at("src/6.tga")["status"], "kept");
    EXPECT_EQ(sources.at("src/6.tga")["code"], "image-unreadable-kept");
    // The file can no longer be read, so this placement can only be that of the picture already in
    // the library.
    EXPECT_EQ(sources.at("src/6.tga")["placements"].size(), 1u);
}

TEST_F(BuildReport, LargeImageSourcesListTheirPieces) {
    // The same sources as for the interface library; without "--fail-on never" the error now
    // decides the exit code.
    const SCliRun run = Run({"build", "src", "big.lgcl", "--report", "large.json"});
    ASSERT_EQ(run.code, 1) << run.err; // the handle that does not fit is an error
    EXPECT_EQ(SchemaProblems(work_.File("large.json"), "build-report.schema.json"), "");
    const json report = ReadReport(work_.File("large.json"));
    EXPECT_EQ(report["library"]["kind"], "large-image");
    EXPECT_EQ(report["result"]["exitCode"], 1);
    EXPECT_EQ(report["result"]["failedByFindings"], true);
    // Copied, not bound to a reference: the map is a temporary that is gone after this statement.
    const json banner = SourcesByPath(report).at("src/9-banner.tga");
    EXPECT_EQ(banner["kind"], "large-image");
    EXPECT_EQ(banner["crop"], nullptr);
    // The width of 300 is cut into 256 and the remaining 44.
    ASSERT_EQ(banner["placements"].size(), 2u);
    EXPECT_EQ(banner["placements"][0]["piece"], 0);
    EXPECT_EQ(banner["placements"][0]["width"], 256);
    EXPECT_EQ(banner["placements"][1]["piece"], 1);
    EXPECT_EQ(banner["placements"][1]["width"], 44);
}

TEST_F(BuildReport, RefusedBuildAndCheckWriteTheirReports) {
    ASSERT_EQ(Run({"build", "src", "ui.igcl", "--fail-on", "never"}).code, 0);
    const std::vector<unsigned char> library = ReadFileBytes(work_.File("ui.igcl"));
    fs::create_directory(work_.File("empty"));
    // An empty directory would remove all four objects, and the run is refused for it. The library
    // must keep its bytes, yet the report is written.
    const SCliRun refused = Run({"build", "empty", "ui.igcl", "--report", "refused.json"});
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_EQ(ReadFileBytes(work_.File("ui.igcl")), library);
    EXPECT_EQ(SchemaProblems(work_.File("refused.json"), "build-report.schema.json"), "");
    const json report = ReadReport(work_.File("refused.json"));
    EXPECT_EQ(report["result"]["outcome"], "refused");
    EXPECT_EQ(report["result"]["written"], false);
    EXPECT_EQ(report["result"]["exitCode"], 1);
    EXPECT_NE(report["result"]["message"].get<std::string>().find("--allow-removals"),
              std::string::npos);
    // Null where no comparison is told, unlike the empty arrays of an up-to-date build.
    EXPECT_EQ(report["changes"], nullptr);

    // A refused rebuild from the right directory lists its sources, none of them read.
    fs::remove(work_.File("src/1-button.tga"));
    // With 1, 2 and 3 gone, five files remain: three frames, the banner and the overflowing name.
    fs::remove(work_.File("src/2.tga"));
    fs::remove(work_.File("src/3.tga"));
    Run({"build", "src", "ui.igcl", "--report", "guard.json"});
    const json guarded = ReadReport(work_.File("guard.json"));
    EXPECT_EQ(guarded["result"]["outcome"], "refused");
    ASSERT_EQ(guarded["sources"].size(), 5u);
    EXPECT_EQ(guarded["sources"][0]["status"], "not-read");
    // By plain path order "src/9-banner.tga" would come first, since '9' sorts before 'a'; the
    // report's order is a different one.
    EXPECT_EQ(guarded["sources"][0]["path"], "src/anim/7a3_0-walk.tga");
    // Handle, kind and frame count are known from the file name, although the picture was not
    // read.
    EXPECT_EQ(guarded["sources"][0]["handle"], 7);
    EXPECT_EQ(guarded["sources"][0]["kind"], "animation");
    EXPECT_EQ(guarded["sources"][0]["frames"], 3);

    // "--allow-removals" gets past the refusal, so check can compare. Its exit code 3 means the
    // library would change, and "--fail-on never" does not suppress it.
    const SCliRun check = Run({"check", "src", "ui.igcl", "--allow-removals", "--fail-on", "never",
                               "--report", "check.json"});
    EXPECT_EQ(check.code, 3) << check.err;
    EXPECT_EQ(ReadFileBytes(work_.File("ui.igcl")), library);
    EXPECT_EQ(SchemaProblems(work_.File("check.json"), "build-report.schema.json"), "");
    const json checked = ReadReport(work_.File("check.json"));
    EXPECT_EQ(checked["command"], "check");
    EXPECT_EQ(checked["result"]["outcome"], "would-change");
    EXPECT_EQ(checked["result"]["written"], false);
    EXPECT_EQ(checked["result"]["exitCode"], 3);
    EXPECT_EQ(checked["changes"]["removed"], (json{1, 2, 3}));
}

TEST_F(BuildReport, LibraryThatCannotBeOpenedIsReported) {
    // Takes the place of a library with text that is not one, so the run ends before any source is
    // listed.
    work_.Write("ui.igcl", std::string("no library"));
    const SCliRun run = Run({"build", "src", "ui.igcl", "--report", "report.json"});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(SchemaProblems(work_.File("report.json"), "build-report.schema.json"), "");
    const json report = ReadReport(work_.File("report.json"));
    EXPECT_EQ(report["result"]["outcome"], "not-opened");
    EXPECT_EQ(report["result"]["written"], false);
    EXPECT_NE(report["result"]["message"].get<std::string>().find("cannot be read"),
              std::string::npos);
    EXPECT_EQ(report["sources"], json::array());
    EXPECT_EQ(report["changes"], nullptr);
}

TEST_F(BuildReport, ReportOverAnInputOrAnotherOutputIsAUsageError) {
    ASSERT_EQ(Run({"build", "src", "ui.igcl", "--fail-on", "never"}).code, 0);
    // Both files are targets of a refused report path below; their bytes are compared after all
    // the runs.
    const std::vector<unsigned char> library = ReadFileBytes(work_.File("ui.igcl"));
    const std::vector<unsigned char> source = ReadFileBytes(work_.File("src/2.tga"));
    struct SCase {
        std::vector<std::string> extra;
        const char* role;
    };
    // Five clashes, each run with both commands, make ten runs. In the last two the report shares
    // its path with another output of the same command line instead of an existing file.
    for (const SCase& c : {
             SCase{{"--report", "ui.igcl"}, "is the library"},
             SCase{{"--report", "src/2.tga"}, "is a source image"},
             SCase{{"--report", "zentab_config.txt"}, "is the configuration file"},
             SCase{{"--log", "out.txt", "--report", "out.txt"}, "is the build log"},
             SCase{{"--depfile", "out.d", "--report", "out.d"}, "is the depfile"},
         }) {
        for (const char* command : {"build", "check"}) {
            std::vector<std::string> args{command, "src", "ui.igcl"};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const SCliRun run = Run(args);
            SCOPED_TRACE(std::string(command) + " " + c.role);
            // Exit code 2 marks a usage error, distinct from 1 for a failed build and 3 for a
            // check that finds changes.
            EXPECT_EQ(run.code, 2) << run.err;
            EXPECT_NE(run.err.find(std::string("zentab ") + command + ": --report"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(c.role), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(ReadFileBytes(work_.File("ui.igcl")), library);
    EXPECT_EQ(ReadFileBytes(work_.File("src/2.tga")), source);
    // The log and the depfile must not appear either: the clash is found before any output is
    // created.
    EXPECT_FALSE(fs::exists(work_.File("out.txt")));
    EXPECT_FALSE(fs::exists(work_.File("out.d")));
}

} // namespace
