// Fuzz targets: a private working folder, and input bytes written to a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes a fresh folder under the temporary folder and enters it (once per
// process). libFuzzer reads corpus files as it goes, so a target that enters
// its folder is given the corpus and the artifact prefix as absolute paths
// (as scripts/fuzz does).
void fuzzEnterPrivateFolder();
// Writes the input to `name` in the current folder.
void fuzzWriteInput(const std::string& name, const uint8_t* data, size_t size);
