// Fuzz target: the screen reader, on the input as a screen file.
#include "formats/screen.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEnterPrivateFolder();
    fuzzWriteInput("F.SCR", data, size);
    Screen screen;
    loadScreen(screen, "f", "S");
    return 0;
}
