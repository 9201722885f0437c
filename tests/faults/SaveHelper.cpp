// Saves a library in a process of its own, for the tests that fail its system calls one at
// a time (under strace) or kill it during the save.
// Usage: zentab_save_helper <library path> <texture count>
// The library at path (if any) must open with an empty password; the new library is that one
// plus the objects of the full test library and <texture count> 16-bit textures. Prints
// "saving" before the save and then "saved" or "failed: <reason>"; exits 0 or 1.

#include "core/LibraryFixtures.h"
#include "editor/AProgressSink.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Say(const std::string& text) {
    const std::string line = text + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        std::_Exit(3);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <library path> <texture count>\n", argv[0]);
        return 2;
    }
    auto library = ZentabTest::MakeFullLibrary(argv[1], false, std::atoi(argv[2]));
    EditorBrin::CNullProgress progress;
    Basic::CCharString reason;
    Say("saving");
    // The two probes mark where the save begins and ends in a system-call trace.
    (void)access("zentab-save-begin", F_OK);
    const bool saved = library->Save(progress, &reason);
    (void)access("zentab-save-end", F_OK);
    Say(saved ? "saved" : "failed: " + reason.Str());
    return saved ? 0 : 1;
}
