// Writes the library benchmark's designs ZKBENCH and ZKDURABLE into a folder, for zkcomp.
// Usage: bench_designs FOLDER
#include "bench/runtime/bench_direct.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: bench_designs FOLDER\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    if (benchDesign(dir + "/ZKBENCH") == 0 && benchDesign(dir + "/ZKDURABLE") == 0) return 0;
    std::fprintf(stderr, "bench_designs: cannot write the designs in %s\n", argv[1]);
    return 1;
}
