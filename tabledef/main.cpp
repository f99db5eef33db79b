// tabledef: edits design files full-screen, or lists them with -l.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "designedit/designedit.h"
#include "formats/design.h"
#include "fs/fs.h"
#include "platform/files.h"
#include "tabledef/listing.h"

namespace {

constexpr size_t kLongestArgument = 65;
constexpr size_t kLongestBase = 61;
constexpr int kInterruptStatus = 130; // Ctrl-C in the editor

// The usage text, on standard error with status 1 after a wrong use, on
// standard output with status 0 when it was asked for (--help).
[[noreturn]] void usage(FILE* to = stderr) {
    std::fputs("tabledef - Database Design Tool Version: 01.00 (Release)\n"
               "Copyright (C) the ZKT tool set developers.\n"
               "Designs the data files of ZKT applications.\n"
               "Usage: tabledef [-l] designfile [...]\n"
               "\n"
               "Part of the ZKT system for C. For more details, please read the README\n"
               "that comes with the ZKT tool set.\n",
               to);
    std::exit(to == stderr ? 1 : 0);
}

bool isSwitch(const std::string& arg) {
    return !arg.empty() && arg[0] == '-';
}

// First pass: every switch must be -l (in either case, only its second
// character counts); a switch alone is not enough. Returns the listing flag.
bool readSwitches(const std::vector<std::string>& args) {
    bool listing = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!isSwitch(arg)) continue;
        if (arg.size() < 2 || (arg[1] != 'l' && arg[1] != 'L')) {
            std::fprintf(stderr, "Invalid Switch: %s\n", arg.c_str());
            usage();
        }
        listing = true;
        if (args.size() == 2) usage();
    }
    return listing;
}

// A base name that is empty or names a directory ("", ".", "dir/", "..")
// would make a design with an empty name, saved as a hidden ".ZKD".
bool namesADirectory(const std::string& base) {
    std::string last = plLastComponent(base);
    return last.empty() || last == "." || last == "..";
}

// What became of one argument.
enum Handled { Skipped, Refused, Listed, BadRules, Edited, SaveFailed, Interrupted };

void tell(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
}

// Lists a loaded design with its rules, then what is wrong with the rules.
Handled list(EditableDesign& design) {
    std::vector<std::string> problems;
    if (loadRules(design, problems) == 0) checkRules(design, problems);
    listDesign(design);
    tell(problems);
    return problems.empty() ? Listed : BadRules;
}

Handled edit(EditableDesign& design, const std::string& base, bool rules) {
    int edited = editDesign(design, base, rules);
    return edited == kEditInterrupted ? Interrupted : edited == 0 ? Edited : SaveFailed;
}

// The editor edits the rules read here and saves them with the design. A
// rules file that cannot be read is left as it is and its rules are not
// edited; what is wrong with it is told after the editing, once the screen is
// closed.
Handled handleDesign(EditableDesign& design, const std::string& arg, bool listing,
                     std::vector<std::string>& later) {
    if (arg.size() > kLongestArgument) return Skipped;
    std::string base = stripExtension(arg);
    if (base.size() > kLongestBase) return Skipped;
    if (namesADirectory(base)) {
        std::fprintf(stderr,
                     "Not a design name: \"%s\" (its base name is empty or names a directory)\n",
                     arg.c_str());
        return Refused;
    }
    base = plUpper(base);
    clearDesign(design); // a missing design starts with nothing
    int loaded = design.load(base, "");
    if (listing) return loaded == 0 ? list(design) : Listed;
    bool rulesRead = loadRules(design, later) == 0;
    return edit(design, base, rulesRead);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    expandWildcards(args);
    if (args.size() < 2) usage();
    if (args.size() == 2 && args[1] == "--help") usage(stdout);
    bool listing = readSwitches(args);
    FSdetect();
    EditableDesign design;
    bool edited = false, failed = false; // failed: a name refused, bad rules or a failed save
    std::vector<std::string> later;      // what is wrong with the rules of edited designs
    for (size_t i = 1; i < args.size(); ++i) {
        if (isSwitch(args[i])) continue;
        Handled handled = handleDesign(design, args[i], listing, later);
        if (handled == Interrupted) { // at once: nothing saved, the screen left as it is
            FSend();
            return kInterruptStatus;
        }
        edited = edited || handled == Edited || handled == SaveFailed;
        failed = failed || handled == Refused || handled == BadRules || handled == SaveFailed;
    }
    if (edited) { // the screen is cleared only after editing
        FSscroll(0, 0, 24, 79, 0);
        FScursor(0, 0);
        FSend();
    }
    tell(later);
    return failed ? 1 : 0;
}
