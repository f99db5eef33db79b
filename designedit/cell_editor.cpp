// The one-line cell editor of the design tables, built on the screen library's editing core.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include "fs/fs.h"

namespace {

// The extended keys that leave a cell besides those of every field.
int cellLeaveKey(int scan) {
    switch (scan) {
    case FS_ALT_Q:
    case FS_ALT_X: return CellQuit;
    case FS_ALT_I: return CellInsertRow;
    case FS_ALT_D: return CellDeleteRow;
    default: return 0;
    }
}

// Ctrl-C gives the edit up.
int cellLeavePlainKey(int key) {
    return key == FS_CTRL_C ? CellInterrupt : 0;
}

void cellHelp(const void* context) {
    runHelp(*static_cast<const HelpText*>(context));
}

} // namespace

CellResult cellEditor(int row, int col, int width, uint8_t attr, int caseMode, const char* allowed,
                      char* text, const HelpText* help) {
    FSLineOptions options;
    options.advanceOnOneChar = true; // a one-character cell moves on when typed
    options.leaveKey = cellLeaveKey;
    options.leavePlainKey = cellLeavePlainKey;
    options.help = help ? cellHelp : nullptr;
    options.helpContext = help;
    return static_cast<CellResult>(FSinputwith(
        static_cast<int16_t>(row), static_cast<int16_t>(col), static_cast<int16_t>(width), attr,
        static_cast<int16_t>(caseMode), allowed, text, options));
}
