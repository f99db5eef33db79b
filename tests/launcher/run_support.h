// Test support for the program-start tests: private folders, shell runs and file texts.
#pragma once

#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zkttest {

namespace fs = std::filesystem;

// A private folder under the temporary directory, removed with everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zkttestXXXXXX").string();
        path = mkdtemp(&pattern[0]);
    }
    ~TempDir() { fs::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str(const std::string& sub = "") const {
        return sub.empty() ? path.string() : (path / sub).string();
    }
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A shell script with the given body, executable.
inline void writeScript(const std::string& path, const std::string& body) {
    writeText(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms(0755));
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

inline std::string bin(const std::string& program) {
    return std::string(ZKT_BIN_DIR) + "/" + program;
}

// A copy of a program of the build in a folder of its own: the programs look
// for one another beside themselves first, and this one finds nothing there.
inline std::string aloneCopy(const std::string& program) {
    static TempDir alone;
    std::string target = alone.str(program);
    if (!fs::exists(target)) fs::copy_file(bin(program), target);
    return target;
}

} // namespace zkttest
