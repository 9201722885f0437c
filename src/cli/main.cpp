#include "Cli.h"

#include <iostream>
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
