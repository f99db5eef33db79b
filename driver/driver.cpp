// zkt: the driver behind zkc, zkr and zkn; translates sources with zkcomp and compiles the C.
#include "launcher/launcher.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isModeArgument(const char* arg) {
    return std::strlen(arg) == 12 && std::strchr("crn", arg[0]) &&
           std::strcmp(arg + 1, kLauncherMarker) == 0;
}

int complain(const std::string& text, int status = 1) {
    std::fprintf(stderr, "zkt: %s\n", text.c_str());
    return status;
}

// zkcomp beside this program, else on PATH.
std::string findCompiler() {
    std::string self = plSelfDir();
    if (!self.empty() && plIsProgram(self + "/zkcomp")) return self + "/zkcomp";
    return plFindOnPath({"zkcomp"}, false);
}

// The folder holding zkt.h: the installed one (../include beside bin), else the source tree's.
std::string headerDir() {
    std::string self = plSelfDir();
    size_t slash = self.rfind('/');
    if (slash != std::string::npos) {
        std::string installed = self.substr(0, slash) + "/include";
        if (plFileExists(installed + "/zkt.h")) return installed;
    }
    return ZKT_HEADER_DIR;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    size_t start = text.find_first_not_of(" \t");
    while (start != std::string::npos) {
        size_t end = text.find_first_of(" \t", start);
        result.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(" \t", end);
    }
    return result;
}

// The C compiler command: the words of $CC, else "cc".
std::vector<std::string> compilerCommand() {
    const char* cc = std::getenv("CC");
    std::vector<std::string> command = words(cc ? cc : "");
    if (command.empty()) command.push_back("cc");
    return command;
}

int translate(const std::string& zkcomp, const std::string& name) {
    return plRunWait(zkcomp, {"zkcomp", name});
}

// Compiles the C that zkcomp made from `name` into an object file beside it.
int compileC(const std::string& name) {
    std::string cFile = plHostPath(stripExtension(name) + ".C");
    std::string object = cFile.substr(0, cFile.size() - 2) + ".o";
    std::vector<std::string> args = compilerCommand();
    std::string program = args[0];
    if (program.find('/') == std::string::npos) program = plFindOnPath({program}, false);
    if (program.empty()) return complain("cannot find the C compiler " + args[0], 255);
    std::vector<std::string> flags = {"-std=gnu89", "-I", headerDir(), "-c", "-o",
                                      object,       "-x", "c",         cFile};
    args.insert(args.end(), flags.begin(), flags.end());
    return plRunWait(program, args);
}

// Modes c and n: every name in turn, stopping at the first failure with its status.
int build(const std::vector<std::string>& names, bool compile) {
    if (names.empty()) return complain("name the sources, for example: zkc CUST");
    std::string zkcomp = findCompiler();
    if (zkcomp.empty()) return complain("cannot find zkcomp beside zkt or on PATH", 255);
    for (const std::string& name : names) {
        int status = translate(zkcomp, name);
        if (status == 0 && compile) status = compileC(name);
        if (status != 0) return status;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !isModeArgument(argv[1]))
        return complain("this program is started through zkc, zkr or zkn");
    std::vector<std::string> names(argv + 2, argv + argc);
    switch (argv[1][0]) {
    case 'c': return build(names, true);
    case 'n': return build(names, false);
    default:
        return complain("no program has been built: linking a program needs the ZKT run-time "
                        "library, which is not part of this release; zkc makes the object file");
    }
}
