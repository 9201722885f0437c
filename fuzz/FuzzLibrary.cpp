// The library loader over one input (written to a scratch file, as Load takes a path). A
// library that opens is saved and loaded again and must come back equal. One that opens only
// when bytes no record uses are let through is never saved over its file.

#include "FuzzSupport.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "support/CorpusFixtures.h"
#include "support/HeapMeter.h"
#include "support/LibraryFixtures.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        std::fclose(file);
    }
    return bytes;
}

/// A file the whole-file load refused: read for reading only, it either stays refused or
/// opens with its unused bytes named, and then no save replaces it.
void CheckReadOnlyLoad(const std::string& path, const uint8_t* data, size_t size) {
    EditorBrin::CGfxBuilder library;
    const EditorBrin::SLoadResult result =
        library.Load(path.c_str(), ZentabTest::kCorpusPassword, EditorBrin::kDefaultPackagePassword,
                     EditorBrin::ELoadMode::ReadUnused);
    if (result.status == EditorBrin::ELoadStatus::Damaged) {
        ZentabFuzz::CheckRefusal("library", false, result.reason.Str());
        return;
    }
    if (result.status != EditorBrin::ELoadStatus::Opened) {
        return;
    }
    if (result.unusedBytes <= 0 || result.firstUnusedOffset < 0 || !result.warning.HasText()) {
        ZentabFuzz::Broken("library", "a refused file opened for reading without unused bytes");
    }
    EditorBrin::CNullProgress progress;
    Basic::CCharString reason;
    if (library.Save(progress, &reason) || !reason.HasText()) {
        ZentabFuzz::Broken("library", "a file with unused bytes was saved over");
    }
    const std::vector<uint8_t> after = FileBytes(path);
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0)) {
        ZentabFuzz::Broken("library", "a refused save changed the file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ZentabFuzz::ScratchPath("library.igcl");
    if (!ZentabFuzz::WriteInput(path, data, size)) {
        ZentabFuzz::Broken("library", "cannot write the scratch file " + path);
    }
    EditorBrin::CGfxBuilder library;
    EditorBrin::SLoadResult result;
    int64_t peak = 0;
    {
        ZentabTest::CHeapMeter meter;
        result = library.Load(path.c_str(), ZentabTest::kCorpusPassword);
        peak = meter.Peak();
    }
    ZentabFuzz::CheckHeap("library", size, peak,
                          ZentabTest::LibraryHeapBound(static_cast<int64_t>(size)));
    switch (result.status) {
    case EditorBrin::ELoadStatus::NewFile:
        ZentabFuzz::Broken("library", "an existing file was taken for a new library");
    case EditorBrin::ELoadStatus::Damaged:
        ZentabFuzz::CheckRefusal("library", false, result.reason.Str());
        CheckReadOnlyLoad(path, data, size);
        return 0;
    case EditorBrin::ELoadStatus::WrongPassword:
        return 0;
    case EditorBrin::ELoadStatus::Opened:
        break;
    }
    EditorBrin::CNullProgress progress;
    Basic::CCharString reason;
    if (!library.Save(progress, &reason)) {
        ZentabFuzz::Broken("library", "a library that opened cannot be saved: " + reason.Str());
    }
    EditorBrin::CGfxBuilder again;
    const EditorBrin::SLoadResult reloaded = again.Load(path.c_str(), library.GetPassword());
    if (reloaded.status != EditorBrin::ELoadStatus::Opened) {
        ZentabFuzz::Broken("library", "the saved library does not open: " + reloaded.reason.Str());
    }
    const std::string differences = ZentabTest::CompareLibraries(library, again);
    if (!differences.empty()) {
        ZentabFuzz::Broken("library", "the saved library differs: " + differences);
    }
    std::remove(path.c_str());
    return 0;
}
