// Writes a file the safe way in a process of its own, for the tests that fail its system
// calls one at a time (under strace) or kill it while it writes.
// Usage: zentab_save_helper library <path> <texture count>
//        zentab_save_helper buildlog <path> <line count>
// library: the library at path (if any) must open with an empty password; the new library
// is that one plus the objects of the full test library and <texture count> 16-bit textures.
// buildlog: the lines "Line <i> of the build log".
// Prints "saving" before writing and then "saved" or "failed: <reason>"; exits 0 or 1.

#include "support/LibraryFixtures.h"
#include "editor/AProgressSink.h"
#include "editor/BuildLogFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Say(const std::string& text) {
    const std::string line = text + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        std::_Exit(3);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "library") != 0 && std::strcmp(argv[1], "buildlog") != 0)) {
        std::fprintf(stderr, "usage: %s library|buildlog <path> <count>\n", argv[0]);
        return 2;
    }
    const char* path = argv[2];
    const int count = std::atoi(argv[3]);
    std::function<bool(Basic::CCharString&)> save;
    std::unique_ptr<EditorBrin::CGfxBuilder> library;
    std::vector<Basic::CCharString> lines;
    if (std::strcmp(argv[1], "library") == 0) {
        library = ZentabTest::MakeFullLibrary(path, false, count);
        save = [&](Basic::CCharString& reason) {
            EditorBrin::CNullProgress progress;
            return library->Save(progress, &reason);
        };
    } else {
        for (int i = 0; i < count; ++i) {
            lines.emplace_back("Line " + std::to_string(i) + " of the build log");
        }
        save = [&](Basic::CCharString& reason) {
            return EditorBrin::WriteBuildLogFile(path, lines, &reason);
        };
    }
    Basic::CCharString reason;
    Say("saving");
    // The two probes mark where the writing begins and ends in a system-call trace.
    (void)access("zentab-save-begin", F_OK);
    const bool saved = save(reason);
    (void)access("zentab-save-end", F_OK);
    Say(saved ? "saved" : "failed: " + reason.Str());
    return saved ? 0 : 1;
}
