// Fuzz target: the wildcard matcher, on the input as a pattern and a name
// separated by the first NUL byte.
#include "platform/files.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string pattern = input.substr(0, nul);
    std::string name = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    plWildcardMatch(pattern, name);
    plWildcardMatch(name, pattern);
    return 0;
}
