// Test harness for zkcomp: scratch folders, running the program, comparing text.
#pragma once

#include "tests/support/fixture_recipes.h"

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, with `work` inside it.
struct Scratch {
    std::string root; // holds captured streams and `work`
    std::string work; // where zkcomp runs
    explicit Scratch(const std::string& tag);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    bool keep = false; // leave the folder for inspection
};

struct RunResult {
    int status = -1;
    std::string err;
};

// Runs build/bin/zkcomp in `cwd` with the arguments (each passed as one word). ZKT_LINES is
// never passed on from the tests' own environment; `setting` ("ZKT_LINES=1") puts it in.
RunResult runZkcomp(const Scratch& scratch, const std::string& cwd,
                    const std::vector<std::string>& args, const std::string& setting = "");

// The shared helpers of tests/support/run.h, under the names these tests use.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path); // exact host name, any kind of file
// Runs the system C compiler over a generated file: "" when it compiles, else its messages.
std::string syntaxCheck(const Scratch& scratch, const std::string& cFile);
