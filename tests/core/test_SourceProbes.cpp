// The header probes lint relies on agree with the readers on every damaged variant of the
// TGA and KTR fixtures: a probe refuses exactly what the reader refuses for a header reason,
// with the same text, and a probe that calls its checks complete is never contradicted by
// the reader.

#include "graphics/CCanvas.h"
#include "graphics/KTRReader.h"
#include "graphics/PixelFormat.h"
#include "graphics/TGAReader.h"
#include "support/CorpusFixtures.h"
#include "support/DerivedCases.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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
        const bool read =
            Graphics::LoadTGA(path.c_str(), canvas, Graphics::CF_32_ALPHA, &loadReason, &loaded);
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

} // namespace
