// Run-time library: ZKreport, a report file shown in the viewer over the program's screen.
#include "runtime/zk_internal.h"

#include "fs/fs.h"
#include "report/report.h"

extern "C" {

int ZKreport(const char* name) {
    zkDisplay();
    int16_t row = 0, col = 0;
    FSgetcursor(&row, &col);
    FSsave(0, 0, 24, 79);
    std::string error;
    int rc = reportShow(name ? name : "", error);
    FSrestore(0, 0, 24, 79);
    FScursor(row, col);
    ZKerr = rc;
    if (rc != 0) zkTell(-1, error);
    return rc;
}

} // extern "C"
