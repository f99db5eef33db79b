// Fuzz target: the terminal key decoder, on the input as bytes from a terminal.
#include "console/terminal.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    while (!bytes.empty()) {
        ConInput in = conDecodeInput(bytes, false);
        if (in.kind == ConInput::Incomplete) in = conDecodeInput(bytes, true);
        if (in.kind == ConInput::Incomplete || in.length <= 0 ||
            static_cast<size_t>(in.length) > bytes.size())
            std::abort(); // taken whole, an event always uses some bytes and no more than given
        bytes.erase(0, static_cast<size_t>(in.length));
    }
    return 0;
}
