// zkdata: what the run-time library's value conversions ask of the library's state.
#include "runtime/zk_internal.h"

// zkdata opens no data file of a program, so a screen row's string holds what
// its box holds, as the library answers for a row of no open data file.
int zkStringCapacity(const ZKdisp_struct& row, size_t) {
    return row.width > 0 ? row.width : 0;
}
