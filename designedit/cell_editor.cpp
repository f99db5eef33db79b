// The one-line cell editor of the design tables, built on the screen library's editing core.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>

#include "fs/fs.h"

namespace {

// The extended keys that leave a cell besides those of every field.
int cellLeaveKey(int scan) {
    switch (scan) {
    case FS_ALT_Q:
    case FS_ALT_X: return CellQuit;
    case FS_ALT_I: return CellInsertRow;
    case FS_ALT_D: return CellDeleteRow;
    case FS_SHIFT_TAB: return CellBack; // the previous cell
    default: return 0;
    }
}

// Ctrl-C gives the edit up; Tab goes to the next cell.
int cellLeavePlainKey(int key) {
    if (key == FS_TAB) return CellNext;
    return key == FS_CTRL_C ? CellInterrupt : 0;
}

// What a refusal filter needs: the cell's allowed set and the refusal.
struct RefusalContext {
    const char* allowed;
    CellRefusal* refusal;
};

bool permits(const char* allowed, int ch) {
    if (allowed[0] == '^') return std::strchr(allowed + 1, ch) == nullptr;
    return ch != 0 && std::strchr(allowed, ch) != nullptr;
}

// Lets every character through, and tells the row about one the set refuses.
int noteRefused(int ch, const char*, int, const void* context) {
    const RefusalContext& c = *static_cast<const RefusalContext*>(context);
    if (!permits(c.allowed, ch)) {
        showRefusal(c.refusal->message);
        c.refusal->shown = true;
    }
    return ch;
}

void cellHelp(const void* context) {
    runHelp(*static_cast<const HelpText*>(context));
}

} // namespace

CellResult cellEditor(int row, int col, int width, uint8_t attr, int caseMode, const char* allowed,
                      char* text, const HelpText* help, CellRefusal* refusal) {
    RefusalContext context{allowed, refusal};
    FSLineOptions options;
    options.advanceOnOneChar = true; // a one-character cell moves on when typed
    options.leaveKey = cellLeaveKey;
    options.leavePlainKey = cellLeavePlainKey;
    options.help = help ? cellHelp : nullptr;
    options.helpContext = help;
    if (refusal) {
        options.filterChar = noteRefused;
        options.context = &context;
    }
    return static_cast<CellResult>(FSinputwith(
        static_cast<int16_t>(row), static_cast<int16_t>(col), static_cast<int16_t>(width), attr,
        static_cast<int16_t>(caseMode), allowed, text, options));
}
