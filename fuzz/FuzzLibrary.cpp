// The library loader over one input (written to a scratch file, as Load takes a path). A
// library that opens is saved and loaded again and must come back equal.

#include "FuzzSupport.h"
#include "support/CorpusFixtures.h"
#include "support/HeapMeter.h"
#include "support/LibraryFixtures.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"

#include <cstdio>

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
