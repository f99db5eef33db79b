// The one-line cell editor of the design tables, built on the screen library's editing core.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>

#include "fs/fs.h"

namespace designedit {

namespace {

static_assert(CellReference == kPlAltLetters['R' - 'A'] && CellUnique == kPlAltLetters['U' - 'A'],
              "the results of the rules keys are their scan codes");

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

// The same and the key of a table that edits rules.
template <int Key> int cellLeaveRuleKey(int scan) {
    return scan == Key ? Key : cellLeaveKey(scan);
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

// What a cell's help shows: its text, and a key of the table.
struct HelpContext {
    const HelpText* text;
    const char* keyLine;
};

void cellHelp(const void* context) {
    const HelpContext& help = *static_cast<const HelpContext*>(context);
    runHelp(*help.text, help.keyLine);
}

} // namespace

CellResult cellEditor(int row, int col, int width, uint8_t attr, int caseMode, const char* allowed,
                      char* text, const HelpText* help, CellRefusal* refusal,
                      const CellRuleKey* ruleKey) {
    RefusalContext context{allowed, refusal};
    HelpContext helpContext{help, ruleKey ? ruleKey->helpLine : nullptr};
    FSLineOptions options;
    options.advanceOnOneChar = true; // a one-character cell moves on when typed
    options.leaveKey = cellLeaveKey;
    if (ruleKey && ruleKey->result == CellReference)
        options.leaveKey = cellLeaveRuleKey<CellReference>;
    if (ruleKey && ruleKey->result == CellUnique) options.leaveKey = cellLeaveRuleKey<CellUnique>;
    options.leavePlainKey = cellLeavePlainKey;
    options.help = help ? cellHelp : nullptr;
    options.helpContext = &helpContext;
    if (refusal) {
        options.filterChar = noteRefused;
        options.context = &context;
    }
    return static_cast<CellResult>(FSinputwith(
        static_cast<int16_t>(row), static_cast<int16_t>(col), static_cast<int16_t>(width), attr,
        static_cast<int16_t>(caseMode), allowed, text, options));
}

} // namespace designedit
