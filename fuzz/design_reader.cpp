// Fuzz target: the design reader, on the input as a design file.
#include "formats/design.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEnterPrivateFolder();
    fuzzWriteInput("F.ZKD", data, size);
    Design design;
    design.load("F", "F");
    EditableDesign editable;
    editable.load("f", "");
    return 0;
}
