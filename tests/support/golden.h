// Test helper: golden files compared as a unified diff, and the mode that rewrites them.
#pragma once

#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace golden {

using zkttest::readText;
using zkttest::writeText;

// True when ZKT_UPDATE_GOLDEN is set and not empty: golden checks then write
// what the program gave into the expected files, for a person to review line
// by line in `git diff` before anything is committed. CI never sets it.
inline bool updateMode() {
    const char* update = std::getenv("ZKT_UPDATE_GOLDEN");
    return update && *update;
}

// "" when the texts are equal, else `diff -u` of them, the expected file
// named `name` and the actual text `name` (actual).
inline std::string unifiedDiff(const std::string& expected, const std::string& actual,
                               const std::string& name) {
    if (expected == actual) return "";
    char pattern[] = "/tmp/zkt-golden-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return "the texts differ (no room for a diff)";
    std::string a = std::string(dir) + "/expected", b = std::string(dir) + "/actual",
                out = std::string(dir) + "/diff";
    writeText(a, expected);
    writeText(b, actual);
    std::string command = "diff -u --label '" + name + "' --label '" + name + " (actual)' " + a +
                          " " + b + " > " + out;
    int status = std::system(command.c_str());
    std::string diff = readText(out);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (diff.empty()) return "the texts differ (diff status " + std::to_string(status) + ")";
    return diff;
}

// Checks `actual` against the golden file at `path`; in update mode writes it there instead.
inline void expectFile(const std::string& path, const std::string& actual) {
    if (updateMode()) {
        if (readText(path) != actual) writeText(path, actual);
        return;
    }
    std::string diff = unifiedDiff(readText(path), actual, path);
    if (!diff.empty()) ADD_FAILURE() << "differs from " << path << ":\n" << diff;
}

} // namespace golden
