/*
 * Runs the convert command inside the test process and decodes the PNG it writes with stb_image. A
 * test writes a tiny TGA or KTR file into a temporary directory, hands a command line to RunCli,
 * and compares the exit code, the messages and the pixels. The images hold at most two pixels, so
 * the expected bytes can be worked out by hand from the source bytes. Exit code 1 goes with a file
 * that cannot be read or written, 2 with a command line that is refused. Refused and failed runs
 * must also leave existing files as they were.
 */
#include "Cli.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using ZentabTest::Bytes;
using ZentabTest::CTempDir;

struct SRun {
    int code = -1;
    std::string out;
    std::string err;
};

// The program name has to go in before the pointers are taken: argv points into the strings of
// args, and a later insert would move them. That is also why args is taken by value.
SRun RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "zentab");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream out, err;
    SRun run;
    run.code = ZentabCli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

struct SPng {
    int width = 0, height = 0, channels = 0;
    Bytes pixels;
};

// Asking stb_image for 0 channels keeps the file's own count, which is how the tests see whether
// alpha was written. If decoding fails, pixels stays empty and the comparison with the expected
// bytes fails.
SPng ReadPng(const std::string& path) {
    SPng png;
    stbi_uc* data = stbi_load(path.c_str(), &png.width, &png.height, &png.channels, 0);
    if (data) {
        png.pixels.assign(data, data + png.width * png.height * png.channels);
        stbi_image_free(data);
    }
    return png;
}

// A 1 x 2 32-bit TGA: file row 0 holds B, G, R, A = 10 20 30 80, file row 1 holds 01 02 F3 FF.
Bytes TwoPixelTga() {
    ZentabTest::STgaFields fields;
    fields.height = 2;
    fields.depth = 32;
    return ZentabTest::MakeTga(fields, {0x10, 0x20, 0x30, 0x80, 0x01, 0x02, 0xF3, 0xFF});
}

TEST(Convert, WritesWhatTheCanvasHoldsInEachFormat) {
    struct SCase {
        std::vector<std::string> extra;
        int channels;
        Bytes expected; // top row first: the file's last row
    };
    // Expected bytes are in R, G, B(, A) order while the TGA has B, G, R, A. In 16-alpha the low
    // four bits of a channel are lost and not scaled back: F3 02 01 FF comes out as F0 00 00 F0.
    // The opaque formats write no alpha channel. The row without options equals the 16-alpha row,
    // which makes that the default.
    const SCase cases[] = {
        {{}, 4, {0xF0, 0x00, 0x00, 0xF0, 0x30, 0x20, 0x10, 0x80}},
        {{"--format", "16-alpha"}, 4, {0xF0, 0x00, 0x00, 0xF0, 0x30, 0x20, 0x10, 0x80}},
        {{"--format", "16-opaque"}, 3, {0xF0, 0x00, 0x00, 0x30, 0x20, 0x10}},
        {{"--format", "32-alpha"}, 4, {0xF3, 0x02, 0x01, 0xFF, 0x30, 0x20, 0x10, 0x80}},
        // The canvas holds 0, R, G, B; decoded as B, G, R, A that shows as red G, green R.
        {{"--format", "32-opaque"}, 3, {0x02, 0xF3, 0x00, 0x20, 0x30, 0x00}},
    };
    CTempDir dir;
    const std::string image = dir.Write("two.tga", TwoPixelTga());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.extra.empty() ? "default" : c.extra[1]);
        // The cases share one path, so from the second on convert has to replace an existing PNG.
        const std::string png = dir.File("two.png");
        std::vector<std::string> args = {"convert", image, png};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const SRun run = RunCli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("1 x 2 pixels"), std::string::npos) << run.out;
        const SPng read = ReadPng(png);
        EXPECT_EQ(read.width, 1);
        EXPECT_EQ(read.height, 2);
        EXPECT_EQ(read.channels, c.channels);
        EXPECT_EQ(read.pixels, c.expected);
    }
}

TEST(Convert, KtrImagesAreAlways16BitWithAlpha) {
    CTempDir dir;
    const Bytes planes = {0x12, 0x34, 0x56, 0x78};
    const std::string image =
        dir.Write("dot.KTR", ZentabTest::MakeKtr("Kestrone", {1, 1, 0, 0, 0, 0, 0, 0}, planes));
    const std::string png = dir.File("dot.png");
    // The format asked for is overruled with a note on stderr, and the run still succeeds. Each
    // plane holds one byte of the single pixel, cut to its high four bits: 12 34 56 78 becomes 10
    // 30 50 70.
    const SRun run = RunCli({"convert", image, png, "--format", "32-opaque"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("always read as 16-alpha"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("origin 0, 0"), std::string::npos) << run.out;
    const SPng read = ReadPng(png);
    EXPECT_EQ(read.channels, 4);
    EXPECT_EQ(read.pixels, (Bytes{0x10, 0x30, 0x50, 0x70}));
}

TEST(Convert, BadInputNamesTheFileAndTheReason) {
    CTempDir dir;
    const std::string old = dir.Write("out.png", std::string("old"));
    Bytes grey = TwoPixelTga();
    // Byte 2 of a TGA header is the image type; 3 means uncompressed grey.
    grey[2] = 3;
    Bytes cut = TwoPixelTga();
    cut.pop_back();
    // This image can be read but has no columns, so the run fails only at the PNG, and the message
    // names the target instead of the source.
    ZentabTest::STgaFields empty;
    empty.width = 0;
    empty.height = 5;
    struct SCase {
        std::string file;
        Bytes bytes;
        std::string message;
    };
    const SCase cases[] = {
        {"grey.tga", grey, "cannot read '" + dir.File("grey.tga") + "': image type 3 (grey)"},
        {"cut.tga", cut, "cannot read '" + dir.File("cut.tga") + "': the file is too short"},
        {"bad.ktr", Bytes{'K', 'e', 's', 't'},
         "cannot read '" + dir.File("bad.ktr") + "': the file"},
        {"missing.tga", {}, "cannot read '" + dir.File("missing.tga") + "': cannot open the file"},
        {"empty.tga", ZentabTest::MakeTga(empty, {}),
         "cannot write '" + old + "': a PNG cannot hold an image of 0 x 5 pixels"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        // The missing file is not written; its bytes in the table are unused.
        const std::string image =
            c.file == "missing.tga" ? dir.File(c.file) : dir.Write(c.file, c.bytes);
        const SRun run = RunCli({"convert", image, old});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const Bytes kept = ZentabTest::ReadFileBytes(old);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
    }
}

TEST(Convert, NotesAnImageWithoutVisiblePixels) {
    CTempDir dir;
    ZentabTest::STgaFields fields;
    // Three bytes make one pixel without alpha. The default format keeps an alpha channel, so the
    // image would be invisible and a note is due; 16-opaque has no alpha and must print nothing.
    const std::string image = dir.Write("rgb.tga", ZentabTest::MakeTga(fields, {1, 2, 3}));
    const SRun run = RunCli({"convert", image, dir.File("rgb.png")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("has alpha 0"), std::string::npos) << run.err;
    EXPECT_EQ(RunCli({"convert", image, dir.File("rgb.png"), "--format", "16-opaque"}).err, "");
}

TEST(Convert, UsageErrorsGiveExitCode2) {
    CTempDir dir;
    const std::string image = dir.Write("two.tga", TwoPixelTga());
    EXPECT_EQ(RunCli({"convert", image}).code, 2);
    EXPECT_EQ(RunCli({"convert", image, dir.File("x.png"), "--format", "8-bit"}).code, 2);
    EXPECT_EQ(RunCli({"convert", image, dir.File("x.png"), "extra"}).code, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
    // Another spelling of the source's own path: comparing the two arguments as text would not
    // notice that they are one file.
    const SRun same = RunCli({"convert", image, dir.File("./two.tga")});
    EXPECT_EQ(same.code, 2);
    EXPECT_NE(same.err.find("would replace the source image"), std::string::npos) << same.err;
    EXPECT_EQ(ZentabTest::ReadFileBytes(image), TwoPixelTga());
}

} // namespace
