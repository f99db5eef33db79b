// Test helper: file texts, shell words and runs of the programs, for the tests of every folder.
#pragma once

#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zkttest {

namespace stdfs = std::filesystem;

using ::TempDir;

// A shell script with the given body, executable.
inline void writeScript(const std::string& path, const std::string& body) {
    writeText(path, "#!/bin/sh\n" + body + "\n");
    stdfs::permissions(path, stdfs::perms(0755));
}

// The text in single quotes for the shell.
inline std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command in `dir` and collects its status and both output streams.
inline RunResult runIn(const std::string& dir, const std::string& command) {
    TempDir capture;
    std::string out = capture.str("out"), err = capture.str("err");
    std::string script = "cd " + quote(dir) + " || exit 99; exec >" + quote(out) + " 2>" +
                         quote(err) + "; " + command;
    RunResult result;
    result.status = plRunWait("/bin/sh", {"sh", "-c", script});
    result.out = readText(out);
    result.err = readText(err);
    return result;
}

// The path of a program of the build.
inline std::string bin(const std::string& program) {
    return std::string(ZKT_BIN_DIR) + "/" + program;
}

// A copy of a program of the build in a folder of its own: the programs look
// for one another beside themselves first, and this one finds nothing there.
inline std::string aloneCopy(const std::string& program) {
    static TempDir alone;
    std::string target = alone.str(program);
    if (!std::filesystem::exists(target)) std::filesystem::copy_file(bin(program), target);
    return target;
}

} // namespace zkttest
