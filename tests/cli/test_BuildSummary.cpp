// The closing summary of `zentab build` on standard error: the findings the build log does
// not print are named there, and the log on standard output stays as it was.

#include "support/CliProcess.h"
#include "support/ImageFiles.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZentabTest;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(BuildSummary, NamesTheFindingsTheLogDoesNotPrint) {
    unsetenv("ZENTAB_PASSWORD");
    CTempDir work;
    work.Write("src/1.tga", MakeTga(4, 4, 0xFF20C040u));
    // Seven sources without alpha: five are named, the rest counted.
    for (const char* name : {"2", "10", "11", "12", "13", "14", "15"}) {
        work.Write(std::string("src/") + name + ".tga", MakeTga(4, 4, 0xFF20C040u, 24));
    }
    STgaFields topDown;
    topDown.width = 2;
    topDown.height = 2;
    topDown.depth = 32;
    topDown.descriptor = 0x20;
    work.Write("src/3.tga", MakeTga(topDown, Bytes(16, 0xFF)));
    work.Write("src/4.tga", MakeTga(3, 3, 0xFF20C040u));
    work.Write("src/4-copy.tga", MakeTga(5, 5, 0xFF20C040u));

    const SCliRun run = RunCliBinary({"build", "src", "ui.igcl"}, work.Path().string());
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* named : {
             "zentab build: warning image-invisible: Image 'src/10.tga' is a 24-bit source "
             "without alpha: every pixel is invisible in a 16-bit interface library\n",
             "zentab build: warning image-invisible: Image 'src/14.tga' is a 24-bit source",
             "zentab build: warning image-invisible: 2 more like these\n",
             "zentab build: warning image-flipped: Image 'src/3.tga' is stored top-down: it is "
             "built upside down\n",
             "zentab build: warning source-duplicate: Image 'src/4.tga' gives sprite 4, as "
             "'src/4-copy.tga' does; the image placed last is used\n",
         }) {
        EXPECT_NE(run.err.find(named), std::string::npos) << named << "\n" << run.err;
    }
    EXPECT_EQ(run.err.find("Image 'src/15.tga'"), std::string::npos) << run.err;
    const std::vector<std::string> err = SplitLines(run.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(),
              "zentab build: wrote ui.igcl: 1 texture, 10 objects, 9 warnings, 0 errors");

    // The log names none of them: no line of it mentions a source.
    EXPECT_EQ(run.out.find("Image '"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.rfind("Number of Images read: 11\n\nMissing handle: 5\n", 0), 0u) << run.out;
}

} // namespace
