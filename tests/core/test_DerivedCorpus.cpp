// Every valid fixture of the image, library and configuration formats, damaged in every way
// DeriveCases knows, is either read or refused with a reason, within its heap bound (a
// configuration is always read, into usable settings). The sanitizer build runs the same
// cases and fails on any out-of-bounds access or undefined behaviour.

#include "basic/CFileStream.h"
#include "basic/Directory.h"
#include "editor/CConfiguration.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "graphics/CCanvas.h"
#include "graphics/KTRReader.h"
#include "graphics/TGAReader.h"
#include "support/CorpusFixtures.h"
#include "support/DerivedCases.h"
#include "support/HeapMeter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace ZentabTest;

/// A read stream over bytes held in memory; the caller closes it.
Basic::CFileStream MemoryStream(std::vector<uint8_t>& bytes) {
    // An empty vector may return a null data pointer, and fmemopen given null allocates a buffer
    // of its own. This byte provides a real address while the length passed stays 0.
    static uint8_t empty = 0;
    // The stream reads the vector's memory directly, so the vector must not be resized or
    // destroyed before the stream is closed.
    return Basic::CFileStream(fmemopen(bytes.empty() ? &empty : bytes.data(), bytes.size(), "rb"));
}

SCaseOutcome ReadTga(std::vector<uint8_t>& bytes, Graphics::EPixelFormat format) {
    SCaseOutcome outcome;
    // The third header byte of a TGA file is its image type, and 10 means run-length encoded true
    // colour. Such a file can describe far more pixels than it has bytes, so it gets a bound of
    // its own instead of the linear one. The size check keeps files of fewer than three bytes from
    // being read past their end.
    const bool rle = bytes.size() > 2 && bytes[2] == 10;
    outcome.heapBound = rle ? RleImageHeapBound(static_cast<int64_t>(bytes.size()))
                            : LinearHeapBound(static_cast<int64_t>(bytes.size()));
    Basic::CFileStream stream = MemoryStream(bytes);
    // As LoadTGA does for a path: FF FE are the first two header bytes, not a mark.
    if (stream.HasBom()) {
        stream.Seek(0);
    }
    {
        // The meter comes before the canvas and the reason so that their memory is counted, and
        // the peak is read while both still exist. The stream was opened earlier and its setup is
        // left out.
        CHeapMeter meter;
        Graphics::CCanvas canvas;
        Basic::CCharString reason;
        outcome.read = Graphics::LoadTGA(stream, canvas, format, &reason);
        outcome.reason = reason.Str();
        outcome.peakHeap = meter.Peak();
    }
    stream.Close();
    return outcome;
}

SCaseOutcome ReadKtr(std::vector<uint8_t>& bytes) {
    SCaseOutcome outcome;
    outcome.heapBound = LinearHeapBound(static_cast<int64_t>(bytes.size()));
    Basic::CFileStream stream = MemoryStream(bytes);
    {
        CHeapMeter meter;
        Graphics::CCanvas canvas;
        Basic::CCharString reason;
        // LoadKTR also returns a pair of coordinates. They are required arguments, but any value
        // is accepted here: this test is about whether the data is read or refused.
        int32_t x = 0;
        int32_t y = 0;
        outcome.read = Graphics::LoadKTR(stream, canvas, x, y, &reason);
        outcome.reason = reason.Str();
        outcome.peakHeap = meter.Peak();
    }
    stream.Close();
    return outcome;
}

SCaseOutcome ReadLibrary(const std::vector<uint8_t>& bytes, const std::string& path) {
    SCaseOutcome outcome;
    outcome.heapBound = LibraryHeapBound(static_cast<int64_t>(bytes.size()));
    {
        // The library is loaded by path, so every case is written to disk first, replacing the one
        // before it. The enclosing block closes the file, which flushes it; without that Load
        // could see a truncated case.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Started after the file is written, so that the buffers of the output stream don't count
    // towards the bound.
    CHeapMeter meter;
    EditorBrin::CGfxBuilder library;
    const EditorBrin::SLoadResult result = library.Load(path.c_str(), kCorpusPassword);
    outcome.peakHeap = meter.Peak();
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a status is added.
    switch (result.status) {
    case EditorBrin::ELoadStatus::Opened:
        outcome.read = true;
        break;
    case EditorBrin::ELoadStatus::WrongPassword:
        outcome.reason = "wrong password"; // the status is the whole explanation
        break;
    case EditorBrin::ELoadStatus::Damaged:
        outcome.reason = result.reason.Str();
        break;
    case EditorBrin::ELoadStatus::NewFile:
        outcome.reason = ""; // the file exists: "new file" would be no explanation
        break;
    }
    return outcome;
}

/// Whatever the words, the settings must be usable; a value refused (a default password too
/// long for a library) keeps its default and is told.
SCaseOutcome ReadConfigurationFile(const std::vector<uint8_t>& bytes, const std::string& path,
                                   const std::string& startDirectory) {
    SCaseOutcome outcome;
    outcome.heapBound = LinearHeapBound(static_cast<int64_t>(bytes.size()));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    CHeapMeter meter;
    const EditorBrin::SConfiguration configuration =
        EditorBrin::ReadConfiguration(path.c_str(), startDirectory);
    outcome.peakHeap = meter.Peak();
    // ReadConfiguration always returns settings and has no refusal to report, so a fault is
    // recorded in broken instead. The checks below each overwrite that text, so the last one to
    // fail is the one told.
    outcome.read = true;
    // Either the untouched start directory or a directory that exists right now is acceptable; a
    // damaged path word must not get through as an output path.
    if (configuration.outputPath.Str() != startDirectory &&
        !Basic::DirectoryExists(configuration.outputPath.GetText())) {
        outcome.broken = "the output path '" + configuration.outputPath.Str() +
                         "' is neither the start directory nor a directory";
    }
    if (configuration.interfaceImageKind != EditorBrin::EImageKind::Tga &&
        configuration.interfaceImageKind != EditorBrin::EImageKind::Ktr) {
        outcome.broken = "unknown image kind " +
                         std::to_string(static_cast<int>(configuration.interfaceImageKind));
    }
    if (static_cast<size_t>(configuration.defaultPassword.GetLength()) >
        EditorBrin::kMaxPasswordLength) {
        outcome.broken = "a default password longer than a library holds";
    }
    return outcome;
}

class DerivedCorpus : public ::testing::TestWithParam<ECorpusFormat> {};

TEST(HeapMeter, SeesWhatIsAllocatedWhileItMeasures) {
    // Allocated before the meter starts, so its 1 MiB must not be counted. If it were, the peak
    // would reach 4 MiB and fail the upper limit below.
    std::vector<uint8_t> before(1 << 20, 1);
    CHeapMeter meter;
    {
        std::vector<uint8_t> block(3 << 20, 2);
        EXPECT_EQ(block[100], 2);
    }
    before.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back. Freeing older
    // memory after the peak must not lower the reported value, which stays at the 3 MiB of the
    // block already gone.
    before.shrink_to_fit();
    EXPECT_GE(meter.Peak(), 3 << 20);
    EXPECT_LT(meter.Peak(), 4 << 20);
}

/// A directory for the case files: memory-backed when the system has one.
std::string ScratchDirectory(const CTempDir& fallback) {
    std::error_code error;
    // The error_code overload gives false instead of throwing when the path can't be examined, and
    // access then checks that this process may write there. Both must hold, otherwise the
    // temporary directory is used.
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return fallback.Path().string();
}

TEST_P(DerivedCorpus, EveryCaseIsReadOrRefusedWithAReasonWithinTheHeapBound) {
    CTempDir dir;
    const std::vector<SCorpusFixture> fixtures =
        MakeCorpusFixtures(GetParam(), dir.Path().string(), dir.Path().string());
    // With no fixtures the loops below would do nothing and the test would pass.
    ASSERT_FALSE(fixtures.empty());
    CCaseChecker checker;
    // The scratch directory may be shared by the whole system, so the process id keeps test
    // processes running at the same time from overwriting each other's case file.
    const std::string casePath =
        ScratchDirectory(dir) + "/zentab-derived-" + std::to_string(getpid()) + ".igcl";
    const std::string configPath =
        ScratchDirectory(dir) + "/zentab-derived-" + std::to_string(getpid()) + ".txt";
    size_t inputs = 0;
    for (const SCorpusFixture& fixture : fixtures) {
        // The fixture itself must be read, or the cases would test nothing.
        SDerivedCase original{"unchanged", fixture.bytes};
        std::vector<SDerivedCase> cases = DeriveCases(fixture);
        // The undamaged bytes go to the front, and the comparisons with cases.front() below rely
        // on that: only this case has to be read, while the damaged ones may also be refused.
        cases.insert(cases.begin(), original);
        inputs += cases.size();
        for (SDerivedCase& c : cases) {
            switch (GetParam()) {
            case ECorpusFormat::Tga:
                // The target pixel format selects different conversions, so each TGA case is read
                // once per format. One input therefore counts as four reads in the summary.
                for (Graphics::EPixelFormat format :
                     {Graphics::EPixelFormat::R5G6B5, Graphics::EPixelFormat::A4R4G4B4,
                      Graphics::EPixelFormat::Bytes0RGB, Graphics::EPixelFormat::BytesBGRA}) {
                    const SCaseOutcome outcome = ReadTga(c.bytes, format);
                    if (&c == &cases.front()) {
                        EXPECT_TRUE(outcome.read) << fixture.name << ": " << outcome.reason;
                    }
                    checker.Check(fixture, c, outcome);
                }
                break;
            case ECorpusFormat::Ktr: {
                const SCaseOutcome outcome = ReadKtr(c.bytes);
                if (&c == &cases.front()) {
                    EXPECT_TRUE(outcome.read) << fixture.name << ": " << outcome.reason;
                }
                checker.Check(fixture, c, outcome);
                break;
            }
            case ECorpusFormat::Library: {
                const SCaseOutcome outcome = ReadLibrary(c.bytes, casePath);
                if (&c == &cases.front()) {
                    EXPECT_TRUE(outcome.read) << fixture.name << ": " << outcome.reason;
                }
                checker.Check(fixture, c, outcome);
                break;
            }
            case ECorpusFormat::Configuration: {
                const SCaseOutcome outcome =
                    ReadConfigurationFile(c.bytes, configPath, dir.Path().string());
                // No separate check of the undamaged case is needed here, because a configuration
                // always counts as read.
                checker.Check(fixture, c, outcome);
                break;
            }
            }
        }
    }
    // The case files may lie outside the temporary directory, which would not clean them up. Only
    // the library and configuration formats create one; removing a file that isn't there just
    // returns an error, which is ignored.
    std::remove(casePath.c_str());
    std::remove(configPath.c_str());
    // The checker gathers failures over all cases, so one bad case doesn't hide those after it.
    EXPECT_EQ(checker.Failures(), "");
    std::printf("%zu inputs from %zu fixtures; %d reads, %d of them refused\n", inputs,
                fixtures.size(), checker.Cases(), checker.Refused());
}

INSTANTIATE_TEST_SUITE_P(Formats, DerivedCorpus,
                         ::testing::Values(ECorpusFormat::Tga, ECorpusFormat::Ktr,
                                           ECorpusFormat::Library, ECorpusFormat::Configuration),
                         [](const ::testing::TestParamInfo<ECorpusFormat>& param) {
                             // Each format has its own name, and Configuration leaves the switch
                             // to reach the return at the end, so the function returns a string on
                             // every path.
                             switch (param.param) {
                             case ECorpusFormat::Tga:
                                 return std::string("Tga");
                             case ECorpusFormat::Ktr:
                                 return std::string("Ktr");
                             case ECorpusFormat::Library:
                                 return std::string("Library");
                             case ECorpusFormat::Configuration:
                                 break;
                             }
                             return std::string("Configuration");
                         });

} // namespace
