// The programs' console: the installed one, else the terminal.
#include "console/terminal.h"

Console& plConsole() {
    if (Console* installed = plInstalledConsole()) return *installed;
    return plTerminalConsole();
}

int plDetectAdapter() {
    if (Console* installed = plInstalledConsole()) return installed->adapterKind();
    return plDetectTerminalAdapter();
}
