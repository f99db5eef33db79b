// The programs' console: the installed one, else the terminal.
#include "console/terminal.h"

Console& conConsole() {
    if (Console* installed = conInstalledConsole()) return *installed;
    return conTerminalConsole();
}

int conDetectAdapter() {
    if (Console* installed = conInstalledConsole()) return installed->adapterKind();
    return conDetectTerminalAdapter();
}
