// zkmaint's entry: detect the display first, as every tool does, then generate.
#include "fs/fs.h"
#include "maintgen/maintgen.h"

int main(int argc, char** argv) {
    FSdetect();
    return maintRun(argc, argv);
}
