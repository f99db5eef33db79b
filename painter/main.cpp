// formdraw: paints the input screens of ZKT applications.
#include <string>
#include <vector>

#include "painter/painter.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    expandWildcards(args);
    return painterMain(args);
}
