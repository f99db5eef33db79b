// zkcomp: translates one ZKT source into C for the run-time library.
#include "compiler/compiler.h"

int main(int argc, char** argv) {
    return zkcompMain(argc, argv);
}
