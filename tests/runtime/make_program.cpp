// Makes the designs and screens of a recipe (the compiler tests' form) in a folder, for zkcomp.
// Usage: make_program RECIPE FOLDER
#include "tests/support/fixture_recipes.h"
#include "tests/support/files.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: make_program RECIPE FOLDER\n", stderr);
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    std::string problem = buildFixtures(argv[2], zkttest::readText(argv[1]));
    if (problem.empty()) return 0;
    std::fprintf(stderr, "make_program: %s\n", problem.c_str());
    return 1;
}
