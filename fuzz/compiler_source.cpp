// Fuzz target: zkcomp's whole run on the input as the source PROG.ZKT, in a
// private folder holding the designs and screens of two of the compiler's
// test cases and two include files. Every stop of a run comes back to
// zkcompMain, so one run follows another in the same process.
#include "compiler/compiler.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "tests/support/fixture_recipes.h"
#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>

namespace {

void makeFixtures() {
    std::string recipe;
    for (const char* name : {"cust", "screens"})
        recipe += zkttest::readText(std::string(ZKT_SOURCE_DIR "/tests/compiler/golden/") + name +
                                    "/fixtures") +
                  "\n";
    std::string problem = buildFixtures(".", recipe);
    if (!problem.empty()) {
        std::fprintf(stderr, "zkt fuzz: fixtures: %s\n", problem.c_str());
        std::abort();
    }
    zkttest::writeText("INC.H", "int shared;\n!file STOCK DATA\\STOCK\n");
    zkttest::writeText("LOOP.H", "int again;\n!include loop.h\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        fuzzEnterPrivateFolder();
        makeFixtures();
        ready = true;
    }
    fuzzWriteInput("PROG.ZKT", data, size);
    char program[] = "zkcomp", source[] = "PROG";
    char* argv[] = {program, source, nullptr};
    zkcompMain(2, argv);
    std::remove("PROG.C");
    std::remove(zkcomp::kTempOutputName);
    return 0;
}
