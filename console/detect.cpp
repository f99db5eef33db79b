// Reading the terminal description without taking over the terminal.
#include "console/terminal_internal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

ConTerminfo conReadTerminfo() {
    ConTerminfo info;
    TERMINAL* before = cur_term; // kept once the display has opened
    int err = 0;
    if (!before && setupterm(nullptr, STDOUT_FILENO, &err) != OK) return info;
    info.found = true;
    info.colours = tigetnum("colors");
    char* mouse = tigetstr("kmous");
    info.mouse = mouse != nullptr && mouse != reinterpret_cast<char*>(-1) && *mouse;
    if (!before) del_curterm(cur_term);
    return info;
}
