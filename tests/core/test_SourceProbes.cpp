// The header probes lint and the build rely on agree with the readers on every damaged
// variant of the TGA and KTR fixtures, and on every byte of the chunks a PNG has before its
// pixels: a probe refuses exactly what the reader refuses for a header reason,
// with the same text, and a probe that calls its checks complete is never contradicted by
// the reader.

#include "graphics/CCanvas.h"
#include "graphics/KTRReader.h"
#include "graphics/PNGReader.h"
#include "graphics/PixelFormat.h"
#include "graphics/TGAReader.h"
#include "support/CorpusFixtures.h"
#include "support/DerivedCases.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/PngFiles.h"

#include <png.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace ZentabTest;

/// A file for the case bytes: memory-backed when the system has one.
std::string ScratchFile(const CTempDir& fallback, const char* extension) {
    std::error_code error;
    const std::string directory =
        std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
            ? std::string("/dev/shm")
            : fallback.Path().string();
    return directory + "/zentab-probe-" + std::to_string(getpid()) + extension;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/// Cases of format with the fixtures themselves first.
std::vector<SDerivedCase> CasesOf(ECorpusFormat format, const CTempDir& dir) {
    std::vector<SDerivedCase> all;
    for (const SCorpusFixture& fixture :
         MakeCorpusFixtures(format, dir.Path().string(), dir.Path().string())) {
        all.push_back({fixture.name, fixture.bytes});
        for (SDerivedCase& c : DeriveCases(fixture)) {
            all.push_back(std::move(c));
        }
    }
    return all;
}

TEST(SourceProbes, TheTgaProbeAgreesWithTheReader) {
    CTempDir dir;
    const std::string path = ScratchFile(dir, ".tga");
    int complete = 0;
    for (const SDerivedCase& c : CasesOf(ECorpusFormat::Tga, dir)) {
        WriteBytes(path, c.bytes);
        Graphics::STGAInfo probed;
        Basic::CCharString probeReason;
        const bool passed = Graphics::ProbeTGA(path.c_str(), probed, &probeReason);
        Graphics::STGAInfo loaded;
        Graphics::CCanvas canvas;
        Basic::CCharString loadReason;
        const bool read = Graphics::LoadTGA(path.c_str(), canvas, Graphics::EPixelFormat::BytesBGRA,
                                            &loadReason, &loaded);
        if (!passed) {
            EXPECT_FALSE(read) << c.label;
            EXPECT_EQ(probeReason.Str(), loadReason.Str()) << c.label;
            continue;
        }
        EXPECT_EQ(probed.depth, loaded.depth) << c.label;
        EXPECT_EQ(probed.topDown, loaded.topDown) << c.label;
        if (probed.pixelsChecked) {
            ++complete;
            EXPECT_TRUE(read) << c.label << ": " << loadReason.Str();
            EXPECT_EQ(probed.width, canvas.GetWidth()) << c.label;
            EXPECT_EQ(probed.height, canvas.GetHeight()) << c.label;
        }
    }
    std::filesystem::remove(path);
    EXPECT_GT(complete, 0);
}

TEST(SourceProbes, TheKtrProbeAgreesWithTheReader) {
    CTempDir dir;
    const std::string path = ScratchFile(dir, ".ktr");
    for (const SDerivedCase& c : CasesOf(ECorpusFormat::Ktr, dir)) {
        WriteBytes(path, c.bytes);
        int32_t width = -1;
        int32_t height = -1;
        Basic::CCharString probeReason;
        const bool passed = Graphics::ProbeKTR(path.c_str(), width, height, &probeReason);
        Graphics::CCanvas canvas;
        Basic::CCharString loadReason;
        int32_t x = 0;
        int32_t y = 0;
        const bool read = Graphics::LoadKTR(path.c_str(), canvas, x, y, &loadReason);
        EXPECT_EQ(passed, read) << c.label << ": " << loadReason.Str();
        if (passed && read) {
            EXPECT_EQ(width, canvas.GetWidth()) << c.label;
            EXPECT_EQ(height, canvas.GetHeight()) << c.label;
        } else {
            EXPECT_EQ(probeReason.Str(), loadReason.Str()) << c.label;
        }
    }
    std::filesystem::remove(path);
}

#ifndef _WIN32 // the PNG fixtures are written with libpng, which the Windows tests do not link
/// Small PNGs of every way to carry alpha, or none, each with chunks before its pixels.
std::vector<std::vector<uint8_t>> PngFixtures() {
    std::vector<std::vector<uint8_t>> files;
    ZentabTest::SPngPicture palette;
    palette.width = 3;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.rows = {0, 1, 2, 2, 1, 0};
    palette.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    files.push_back(ZentabTest::MakePng(palette));
    palette.paletteAlpha = {0x00, 0x80};
    files.push_back(ZentabTest::MakePng(palette));
    ZentabTest::SPngPicture grey;
    grey.width = 4;
    grey.height = 3;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows.assign(12, 0x55);
    grey.interlaced = true;
    files.push_back(ZentabTest::MakePng(grey));
    files.push_back(ZentabTest::MakeBlankPng(5, 4, PNG_COLOR_TYPE_GRAY, true));
    files.push_back(ZentabTest::MakeBlankPng(5, 4, PNG_COLOR_TYPE_RGB, true));
    files.push_back(ZentabTest::MakePng(6, 5, [](int x, int y) {
        return static_cast<uint32_t>(x) * 0x01020304u + static_cast<uint32_t>(y) * 0x40302010u;
    }));
    return files;
}

// Every byte of the signature and of the chunks before the first pixel data, flipped in
// three ways, with the checksums left or made right again: what the probe refuses the reader
// refuses, with the reader's text for the checks both make (the signature, the sides, the
// size the file needs); where both read, they agree on the size and the alpha.
TEST(SourceProbes, ThePngProbeAgreesWithTheReader) {
    CTempDir dir;
    const std::string path = ScratchFile(dir, ".png");
    int refused = 0;
    int agreed = 0;
    for (const std::vector<uint8_t>& fixture : PngFixtures()) {
        ASSERT_FALSE(fixture.empty());
        const size_t pixels = ZentabTest::FindPngChunk(fixture, "IDAT");
        ASSERT_GT(pixels, 0u);
        for (size_t at = 0; at < pixels; ++at) {
            for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
                for (const bool fixCrcs : {false, true}) {
                    std::vector<uint8_t> bytes = fixture;
                    bytes[at] ^= flip;
                    if (fixCrcs) {
                        ZentabTest::FixAllPngCrcs(bytes);
                    }
                    const std::string label = "byte " + std::to_string(at) + " ^ " +
                                              std::to_string(flip) +
                                              (fixCrcs ? ", checksums fixed" : "");
                    WriteBytes(path, bytes);
                    Graphics::SPNGInfo probed;
                    Basic::CCharString probeReason;
                    const bool passed = Graphics::ProbePNG(path.c_str(), probed, &probeReason);
                    Graphics::CCanvas canvas;
                    Basic::CCharString loadReason;
                    bool hasAlpha = false;
                    const bool read =
                        Graphics::LoadPNG(path.c_str(), canvas, Graphics::EPixelFormat::BytesBGRA,
                                          &loadReason, &hasAlpha);
                    if (!passed) {
                        ++refused;
                        EXPECT_FALSE(read)
                            << label << ": the probe refused it (" << probeReason.Str() << ")";
                        if (probeReason.Str().rfind("damaged PNG data", 0) != 0) {
                            EXPECT_EQ(probeReason.Str(), loadReason.Str()) << label;
                        }
                        continue;
                    }
                    if (read) {
                        ++agreed;
                        EXPECT_EQ(probed.width, static_cast<uint32_t>(canvas.GetWidth())) << label;
                        EXPECT_EQ(probed.height, static_cast<uint32_t>(canvas.GetHeight()))
                            << label;
                        EXPECT_EQ(probed.hasAlpha, hasAlpha) << label;
                    } else {
                        // A file the probe passed fails in its pixel data only.
                        for (const char* header : {"signature", "at most", "too short"}) {
                            EXPECT_EQ(loadReason.Str().find(header), std::string::npos)
                                << label << ": " << loadReason.Str();
                        }
                    }
                }
            }
        }
    }
    std::filesystem::remove(path);
    EXPECT_GT(refused, 0);
    EXPECT_GT(agreed, 0);
}
#endif

} // namespace
