#include "Cli.h"

#include <iostream>

#ifdef _WIN32
#include "basic/windows/WindowsFiles.h"

#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

// Windows hands the arguments over as UTF-16; the system works in UTF-8 with '/' between
// the parts of a path, so '\\' becomes '/' (no argument of zentab has another use for it)
// and a path in the log is joined as on Linux. The output streams are binary: the log's
// line ends are the same bytes on both systems.
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Basic::Utf8(wideArgv[i]));
        for (char& c : arguments.back()) {
            c = c == '\\' ? '/' : c;
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return ZentabCli::Run(argc, argv.data(), std::cout, std::cerr);
}
#else
#include <malloc.h>

int main(int argc, char** argv) {
    // A build keeps every source image until the packing frees them all. Heaps that grow in
    // big steps and keep what was freed (the process ends soon after) spare the read workers
    // an mprotect per page, and every other thread the TLB flush that comes with it.
    mallopt(M_TOP_PAD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Textures and source pictures up to 4 MB come from those heaps too: a block of its own
    // mapping costs an mmap and an munmap, each blocking the page faults of every thread.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    return ZentabCli::Run(argc, argv, std::cout, std::cerr);
}
#endif
