// The console of a test program without the terminal: the installed one, else a stop.
#include "console/memory_console.h"

#include <cstdio>
#include <cstdlib>

namespace {

Console& installedConsole() {
    Console* installed = conInstalledConsole();
    if (installed) return *installed;
    std::fputs("memory console: no console installed\n", stderr);
    std::abort();
}

} // namespace

Console& conConsole() {
    return installedConsole();
}

int conDetectAdapter() {
    return installedConsole().adapterKind();
}
