// Fuzz targets: a private working folder, and input bytes written to a file there.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string gFolder; // removed when the fuzzer ends

void removeFolder() {
    std::error_code ignored;
    if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
}

} // namespace

void fuzzEnterPrivateFolder() {
    if (!gFolder.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "zkt-fuzz-XXXXXX").string();
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0) {
        std::perror("zkt fuzz: private folder");
        std::abort();
    }
    gFolder = pattern;
    std::atexit(removeFolder);
}

void fuzzWriteInput(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
