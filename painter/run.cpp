// Screen painter: the command line and the cycle of each screen file.
#include "painter/painter.h"

#include <cstdio>

#include "designedit/designedit.h"
#include "fs/fs.h"
#include "platform/files.h"

namespace formdraw {

namespace {

constexpr size_t kLongestArgument = 65;
constexpr int kInterruptStatus = 130; // Ctrl-C in the design editor of Temp Fields

// The usage text, on standard error with status 1 after a wrong use, on
// standard output with status 0 when it was asked for (--help).
int usage(FILE* to = stderr) {
    std::fputs("formdraw - Screen Form Painter Version: 01.00 (Release)\n"
               "Copyright (C) the ZKT tool set developers.\n"
               "Paints the input screens of ZKT applications.\n"
               "Usage: formdraw scrfile [...]\n"
               "\n"
               "Part of the ZKT system for C. For more details, please read the README\n"
               "that comes with the ZKT tool set.\n",
               to);
    return to == stderr ? 1 : 0;
}

bool asksForHelp(const std::vector<std::string>& args) {
    return args.size() == 2 && args[1] == "--help";
}

// A name that does not fit the painter's name buffer is refused before
// anything is shown or written.
bool argumentsFit(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i].size() <= kLongestArgument) continue;
        std::fprintf(stderr, "formdraw: name longer than %zu characters: %s\n", kLongestArgument,
                     args[i].c_str());
        return false;
    }
    return true;
}

// One screen file: 0, or the status the program ends with at once, saving
// and asking nothing more (1 when a data file of the screen cannot be
// located, 130 after Ctrl-C).
int paintFile(const std::string& argument) {
    PaintedScreen screen;
    std::string base = stripExtension(argument);
    loadScreen(screen, base, "screen");
    if (bindDesigns(screen, BindOnOpen) != 0) return 1;
    do {
        if (painterMenu(screen, base) == kEditInterrupted) return kInterruptStatus;
    } while (!askToSave(screen)); // Esc at the question: back to the menu
    return 0;
}

} // namespace

} // namespace formdraw

int painterMain(const std::vector<std::string>& args) {
    using namespace formdraw;
    if (asksForHelp(args)) return usage(stdout); // before the screen: no terminal needed
    PainterState& state = painterState();
    state.mousePresent = FSmousereset() != 0;
    FSdetect();
    if (args.size() < 2) return usage();
    if (!argumentsFit(args)) return 1;
    for (size_t i = 1; i < args.size(); ++i) {
        int stop = paintFile(args[i]);
        if (stop == 0) continue;
        FSend(); // the program ends at once, the screen left as it is
        return stop;
    }
    FSscroll(0, 0, 24, 79, 0);
    FScursor(0, 0);
    if (state.mousePresent) FSmousereset();
    FSend();
    return state.saveFailed ? 1 : 0;
}
