// zkreport: lists, groups and totals the records of a data file as a report file says.
#include "report/report.h"

int main(int argc, char** argv) {
    return reportMain(argc, argv);
}
