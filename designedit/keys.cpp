// The editor's key read and the small number helpers of its cells.
#include "designedit/editor_internal.h"

#include <cstdio>
#include <cstdlib>

#include "fs/fs.h"

namespace {
constexpr int kCtrlC = FS_CTRL_C;
constexpr int kInterruptStatus = 130;
} // namespace

int readEditorCode() {
    int code = FSgetkey();
    if (code == kCtrlC) {
        FSend();
        std::exit(kInterruptStatus);
    }
    return code;
}

int readEditorKey() {
    int code = readEditorCode();
    if (code == 0) return kExtendedKey | FSgetkey();
    return code;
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
