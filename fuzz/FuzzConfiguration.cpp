// The configuration reader over one input (written to a scratch file, as it takes a path).
// Whatever it refuses keeps its default, so the check is that the settings are usable.

#include "FuzzSupport.h"
#include "basic/Directory.h"
#include "editor/CConfiguration.h"
#include "editor/LibraryConstants.h"
#include "editor/SourceFormats.h"
#include "support/HeapMeter.h"

#include <cstdio>

// Reads the input back as a configuration with the heap measured, then tests the output path, both
// image kinds and the default password against the editor's own tables and limits. There is no
// refusal to check, since ReadConfiguration returns settings whatever it is given. The scratch
// path is built once and reused by every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ZentabFuzz::ScratchPath("zentab_config.txt");
    static const Basic::CCharString startDirectory = "/nonexistent-start-directory";
    if (!ZentabFuzz::WriteInput(path, data, size)) {
        ZentabFuzz::Broken("configuration", "cannot write the scratch file " + path);
    }
    EditorBrin::SConfiguration configuration;
    int64_t peak = 0;
    {
        // The peak is read while the meter is alive and checked after the block, so the check's
        // own allocations stay out of the figure.
        ZentabTest::CHeapMeter meter;
        configuration = EditorBrin::ReadConfiguration(path.c_str(), startDirectory);
        peak = meter.Peak();
    }
    ZentabFuzz::CheckHeap("configuration", size, peak,
                          ZentabTest::LinearHeapBound(static_cast<int64_t>(size)));
    // The start directory does not exist, so falling back to it has to be accepted by comparison
    // before DirectoryExists is asked.
    if (configuration.outputPath != startDirectory &&
        !Basic::DirectoryExists(configuration.outputPath.GetText())) {
        ZentabFuzz::Broken("configuration", "the output path '" + configuration.outputPath.Str() +
                                                "' is not a directory");
    }
    const auto interfaceKind = static_cast<size_t>(configuration.interfaceImageKind);
    const auto largeKind = static_cast<size_t>(configuration.largeImageKind);
    if (interfaceKind >= EditorBrin::SourceFormats().size()) {
        ZentabFuzz::Broken("configuration", "unknown image kind");
    }
    // The range test comes first, as the table may be indexed only with a kind below its size.
    if (largeKind >= EditorBrin::SourceFormats().size() ||
        !EditorBrin::SourceFormats()[largeKind].convertsToTarget) {
        ZentabFuzz::Broken("configuration", "a large-image source format that cannot build one");
    }
    if (static_cast<size_t>(configuration.defaultPassword.GetLength()) >
        EditorBrin::kMaxPasswordLength) {
        ZentabFuzz::Broken("configuration", "a default password longer than a library holds");
    }
    return 0;
}
