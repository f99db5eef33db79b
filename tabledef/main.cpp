// tabledef: edits design files full-screen, or lists them with -l.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "designedit/designedit.h"
#include "formats/design.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "tabledef/listing.h"

namespace {

constexpr size_t kLongestArgument = 65;
constexpr size_t kLongestBase = 61;

[[noreturn]] void usage() {
    std::fputs("tabledef - Database Design Tool Version: 01.00 (Release)\n"
               "Copyright (C) the ZKT tool set developers.\n"
               "Designs the data files of ZKT applications.\n"
               "Usage: tabledef [-l] designfile [...]\n"
               "\n"
               "Part of the ZKT system for C. For more details, please read the README\n"
               "that comes with the ZKT tool set.\n",
               stderr);
    std::exit(1);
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

// 0, or -1 when the editor could not save the design.
int handleDesign(EditableDesign& design, const std::string& arg, bool listing) {
    if (arg.size() > kLongestArgument) return 0;
    std::string base = stripExtension(arg);
    if (base.size() > kLongestBase) return 0;
    base = plUpper(base);
    clearDesign(design); // a missing design starts with nothing
    int loaded = design.load(base, "");
    if (!listing) return editDesign(design, base);
    if (loaded == 0) listDesign(design);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    expandWildcards(args);
    if (args.size() < 2) usage();
    bool listing = readSwitches(args);
    FSdetect();
    EditableDesign design;
    int status = 0; // 1 when a save failed
    for (size_t i = 1; i < args.size(); ++i)
        if (!isSwitch(args[i]) && handleDesign(design, args[i], listing) != 0) status = 1;
    if (!listing) {
        FSscroll(0, 0, 24, 79, 0);
        FScursor(0, 0);
        FSend();
    }
    return status;
}
