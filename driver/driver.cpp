// zkt: the driver behind zkc, zkr and zkn; translates sources, builds programs, runs them.
#include "formats/design.h"
#include "launcher/launcher.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// A folder beside the driver's own (../NAME), when it holds `file`.
std::string besideDriver(const std::string& folder, const std::string& file) {
    std::string self = plSelfDir();
    size_t slash = self.rfind('/');
    if (slash == std::string::npos) return "";
    std::string dir = self.substr(0, slash) + "/" + folder;
    return plFileExists(dir + "/" + file) ? dir : "";
}

// The folder holding zkt.h: the installed one (../include beside bin), else the source tree's.
std::string headerDir() {
    std::string installed = besideDriver("include", "zkt.h");
    return installed.empty() ? ZKT_HEADER_DIR : installed;
}

// The folder holding libzkt: ../lib beside bin (installed or in the build tree), else the build's.
std::string libraryDir() {
    std::string beside = besideDriver("lib", "libzkt.so");
    if (!beside.empty()) return beside;
    return plFileExists(std::string(ZKT_LIB_DIR) + "/libzkt.so") ? ZKT_LIB_DIR : "";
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

// zkcomp on one source; with line marks, the C names the source's own lines, so that the C
// compiler's messages about them point there.
int translate(const std::string& zkcomp, const std::string& name, bool lineMarks) {
    std::vector<std::string> env;
    if (lineMarks) env.push_back("ZKT_LINES=1");
    int status = 255;
    return plRunProgram(zkcomp, {"zkcomp", name}, env, status) == 0 ? status : 255;
}

// The program of the C compiler (found on PATH unless it is a path), then the words of its
// command; the word alone when the program cannot be found.
std::vector<std::string> compilerWords() {
    std::vector<std::string> args = compilerCommand();
    if (args[0].find('/') == std::string::npos) {
        std::string program = plFindOnPath({args[0]}, false);
        if (program.empty()) return {args[0]};
        args.insert(args.begin(), program);
    } else {
        args.insert(args.begin(), args[0]);
    }
    return args; // program, then argument 0 and the rest
}

// The flags that make the link quicker: gold, when it is installed and the C
// compiler is the default one (a compiler named in $CC links as it is told).
// The system linker spends most of a link walking libzkt's dependencies.
std::vector<std::string> linkerFlags() {
    const char* cc = std::getenv("CC");
    if (!words(cc ? cc : "").empty() || plFindOnPath({"ld.gold"}, false).empty()) return {};
    return {"-fuse-ld=gold"};
}

// The end of the message of a build that made no program: an earlier build's
// program of that name is left where it is, and is said not to be this build's.
std::string notBuilt(const std::string& program) {
    std::string text = program + " is not built";
    if (plIsProgram(program)) text += " (the " + program + " there is from an earlier build)";
    return text;
}

// Runs the C compiler with the flags; its status, or 1 after the message when it cannot be run.
int runCompiler(std::vector<std::string> args, const std::vector<std::string>& flags,
                const std::string& built) {
    std::string program = args[0];
    args.erase(args.begin());
    args.insert(args.end(), flags.begin(), flags.end());
    int status = 255;
    if (plRunProgram(program, args, {}, status) == 0) return status;
    std::string reason = std::strerror(errno); // before anything else can change errno
    return complain("cannot run the C compiler " + program + ": " + reason + "; " +
                    notBuilt(built));
}

// The text of a C string literal (the part between its quotes).
std::string literalText(const std::string& literal) {
    std::string text;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            text += literal[i];
        } else if (literal[i + 1] >= '0' && literal[i + 1] <= '7') {
            int byte = 0, digits = 0;
            for (; digits < 3 && literal[i + 1] >= '0' && literal[i + 1] <= '7'; ++digits, ++i)
                byte = byte * 8 + (literal[i + 1] - '0');
            text += static_cast<char>(byte);
        } else {
            text += literal[++i];
        }
    }
    return text;
}

// The design paths of the data files that the generated C registers, as the
// literals of its lines `ZKfile[N].path = "...";`.
std::vector<std::string> designLiterals(const std::string& cFile) {
    std::ifstream in(cFile);
    std::vector<std::string> literals;
    const std::string head = "\tZKfile[", middle = "].path = \"", tail = "\";";
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(middle);
        if (line.compare(0, head.size(), head) != 0 || at == std::string::npos ||
            line.size() < at + middle.size() + tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        size_t start = at + middle.size();
        literals.push_back(line.substr(start, line.size() - tail.size() - start));
    }
    return literals;
}

// Writes the C of the table of the program's designs: each design path (as
// the generated C names it) and the mark of the design as it is now, ended by
// a null. The run-time library compares it with the designs it opens, so that
// a design changed since the build stops the program. False when no design
// could be read, and then nothing is written.
bool writeDesignTable(const std::string& cFile, const std::string& tableFile) {
    std::string rows;
    for (const std::string& literal : designLiterals(cFile)) {
        std::string path = literalText(literal);
        Design design;
        if (design.load(path, plLastComponent(path)) == 0)
            rows += "\t\"" + literal + "\", \"" + designMark(design) + "\",\n";
    }
    if (rows.empty()) return false;
    std::ofstream out(tableFile);
    out << "/* The designs this program was built with: path and mark. */\n"
           "const char *const ZKdesigns[] = {\n"
        << rows << "\t0\n};\n";
    return static_cast<bool>(out.flush());
}

// Compiles the C that zkcomp made from `name` into an object file beside it,
// then links that with libzkt into the program beside it, together with the
// table of its designs (compiled in the same run of the C compiler: a second
// run would cost as much as the link).
int compileC(const std::string& name) {
    std::string cFile = plHostPath(stripExtension(name) + ".C");
    std::string program = cFile.substr(0, cFile.size() - 2);
    std::string object = program + ".o", table = program + "-designs.c";
    std::vector<std::string> cc = compilerWords();
    if (cc.size() < 2) return complain("cannot find the C compiler " + cc[0]);
    int status = runCompiler(
        cc, {"-std=gnu89", "-I", headerDir(), "-c", "-o", object, "-x", "c", cFile}, program);
    if (status != 0) return status;
    std::string lib = libraryDir();
    if (lib.empty()) return complain("cannot find the ZKT run-time library libzkt", 255);
    std::vector<std::string> link = {"-o", program, object};
    bool designs = writeDesignTable(cFile, table);
    if (designs) link.insert(link.end(), {"-x", "c", table, "-x", "none"});
    link.insert(link.end(), {"-L", lib, "-Wl,-rpath," + lib, "-lzkt"});
    for (const std::string& flag : words(ZKT_PROGRAM_LINK_FLAGS)) link.push_back(flag);
    for (const std::string& flag : linkerFlags()) link.push_back(flag);
    status = runCompiler(cc, link, program);
    if (designs) std::remove(table.c_str());
    return status;
}

std::string programPath(const std::string& name) {
    return plHostPath(name.find('/') == std::string::npos ? "./" + name : name);
}

// A source's name (NAME.ZKT) stands for the program zkc builds from it.
bool namesASource(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot != std::string::npos && plUpper(name.substr(dot)) == ".ZKT";
}

// Mode r: runs the program NAME of the current directory (or the path given), never one on PATH.
int run(std::vector<std::string> args) {
    if (args.empty()) return complain("name the program, for example: zkr CUST");
    std::string name = args[0], source = name;
    if (namesASource(name) && !plIsProgram(programPath(name))) name = stripExtension(name);
    std::string path = programPath(name);
    if (!plIsProgram(path))
        return complain("no program " + name + " here; build it with zkc " + source);
    args[0] = name;
    plExecReplace(path, args);
    return complain("cannot start " + path, 255);
}

// Modes c and n: every name in turn, stopping at the first failure with its status.
int build(const std::vector<std::string>& names, bool compile) {
    if (names.empty())
        return complain(std::string("name the sources, for example: ") + (compile ? "zkc" : "zkn") +
                        " CUST");
    std::string zkcomp = findCompiler();
    if (zkcomp.empty()) return complain("cannot find zkcomp beside zkt or on PATH", 255);
    for (const std::string& name : names) {
        int status = translate(zkcomp, name, compile);
        if (status == 0 && compile) status = compileC(name);
        if (status != 0) return status;
    }
    return 0;
}

// What --help shows for each mode, on standard output.
int help(char mode) {
    const char* text =
        mode == 'c'
            ? "Usage: zkc NAME [...]\n"
              "Translates each source NAME.ZKT with zkcomp, compiles the C and links it with\n"
              "the ZKT run-time library into the program NAME.\n"
        : mode == 'n'
            ? "Usage: zkn NAME [...]\nTranslates each source NAME.ZKT into NAME.C with zkcomp.\n"
            : "Usage: zkr NAME [ARGUMENT ...]\n"
              "Runs the program NAME of the current directory with the arguments, and\n"
              "ends with its status.\n";
    std::fputs(text, stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !isModeArgument(argv[1]))
        return complain("this program is started through zkc, zkr or zkn");
    if (argc == 3 && std::strcmp(argv[2], "--help") == 0) return help(argv[1][0]);
    std::vector<std::string> names(argv + 2, argv + argc);
    switch (argv[1][0]) {
    case 'c': return build(names, true);
    case 'n': return build(names, false);
    default: return run(names);
    }
}
