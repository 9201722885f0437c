#include "Cli.h"

#include <iostream>

int main(int argc, char** argv) {
    return ZentabCli::Run(argc, argv, std::cout, std::cerr);
}
