#include "Cli.h"

#include <iostream>
#include <malloc.h>

int main(int argc, char** argv) {
    // A build keeps every source image until the packing frees them all. Heaps that grow in
    // big steps and keep what was freed (the process ends soon after) spare the read workers
    // an mprotect per page, and every other thread the TLB flush that comes with it.
    mallopt(M_TOP_PAD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return ZentabCli::Run(argc, argv, std::cout, std::cerr);
}
