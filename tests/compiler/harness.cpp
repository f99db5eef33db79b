// Test harness for zkcomp: scratch folders, running the program, comparing text.
#include "harness.h"
#include "tests/support/run.h"

#include "formats/design.h"
#include "formats/screen.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace stdfs = std::filesystem;

namespace {

std::string quoteWord(const std::string& word) {
    return zkttest::quote(word);
}

} // namespace

// The steady clock's tick count in the name keeps apart two folders made with the same tag.
Scratch::Scratch(const std::string& tag) {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root =
        (stdfs::temp_directory_path() / ("zkcomp-" + tag + "-" + std::to_string(stamp))).string();
    work = root + "/work";
    // Makes root as well, since work lies inside it.
    stdfs::create_directories(work);
}

Scratch::~Scratch() {
    std::error_code ignored;
    // With an error_code a failed removal is ignored; a filesystem_error thrown from a destructor
    // would end the test process.
    if (!keep) stdfs::remove_all(root, ignored);
}

RunResult runZkcomp(const Scratch& scratch, const std::string& cwd,
                    const std::vector<std::string>& args, const std::string& setting) {
    // The setting stays unquoted so that env reads it as an assignment, and an empty one vanishes
    // from the command.
    std::string command = "cd " + quoteWord(cwd) + " && env -u ZKT_LINES " + setting + " " +
                          quoteWord(ZKT_BIN_DIR "/zkcomp");
    for (const std::string& arg : args) command += " " + quoteWord(arg);
    command += " 2> " + quoteWord(scratch.root + "/stderr") + "; echo $? > " +
               quoteWord(scratch.root + "/status");
    RunResult result;
    // The shell's own status is that of the last echo, so zkcomp's exit code has to come from the
    // status file. If the shell command itself fails, status stays -1.
    if (std::system(command.c_str()) != 0) return result;
    result.status = atoi(readFile(scratch.root + "/status").c_str());
    result.err = readFile(scratch.root + "/stderr");
    return result;
}

std::string readFile(const std::string& path) {
    return zkttest::readText(path);
}

void writeFile(const std::string& path, const std::string& text) {
    zkttest::writeText(path, text);
}

bool fileExists(const std::string& path) {
    // symlink_status does not follow links, so a link whose target is gone still counts as a file.
    std::error_code ignored;
    return stdfs::symlink_status(path, ignored).type() != stdfs::file_type::not_found &&
           stdfs::symlink_status(path, ignored).type() != stdfs::file_type::none;
}

std::string syntaxCheck(const Scratch& scratch, const std::string& cFile) {
    std::string log = scratch.root + "/cc.log";
    // The language is given with -x c because a name ending in .C would be taken for C++.
    std::string command = "cc -std=gnu89 -fsyntax-only -Werror=implicit-function-declaration "
                          "-Werror=implicit-int -I " +
                          quoteWord(ZKT_HEADER_DIR) + " -x c " + quoteWord(cFile) + " > " +
                          quoteWord(log) + " 2>&1";
    return std::system(command.c_str()) == 0 ? "" : "cc failed:\n" + readFile(log);
}
