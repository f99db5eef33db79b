// zkdata's entry: the records of a data file out, in, across stores, and checked.
#include "datatool/datatool.h"

int main(int argc, char** argv) {
    return dataRun(argc, argv);
}
