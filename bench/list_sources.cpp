// Lists a source tree as a build does (Basic::ListFiles, "*.tga", recursive, sorted) and
// prints the count and the milliseconds of the listing alone, so that the whole process can
// be timed beside `ls -U -R` of the same tree (bench/compare_listing.sh).
//   list_sources DIR [pattern]
#include "basic/Directory.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: list_sources DIR [pattern]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<Basic::CCharString> files;
    std::vector<Basic::SListFailure> failures;
    Basic::ListFiles(files, argv[1], argc == 3 ? argv[2] : "*.tga", true, &failures);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu files, %zu unreadable directories, listing %.1f ms\n", files.size(),
                failures.size(), ms);
    return failures.empty() ? 0 : 1;
}
