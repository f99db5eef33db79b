// The key that closes the editor's windows and the small number helpers of its cells.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstdio>

#include "fs/fs.h"

namespace designedit {

int waitForKey() {
    int code = FSgetkey();
    if (code == 0) FSgetkey();
    return code == FS_CTRL_C ? kEditInterrupted : 0;
}

void numberText(int value, char* out, size_t size) {
    if (value == 0)
        out[0] = 0;
    else
        std::snprintf(out, size, "%d", value);
}

int parseNumber(const char* text) {
    while (*text == ' ') ++text;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return value;
}

} // namespace designedit
