// The one-line cell editor of the design tables.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>
#include <string>

#include "fs/fs.h"

namespace {

constexpr int kBackspace = FS_BACKSPACE;
constexpr int kEnter = FS_ENTER;
constexpr int kEscape = FS_ESC;

// What a key did to the cell.
enum KeyEffect { KeyNone, KeyChanged, KeyRedraw, KeyLeave };

struct Cell {
    int row, col, width;
    uint8_t attr;
    char* text;
    int pos = 0;
    bool insert = false;
};

int textLength(const Cell& c) {
    return static_cast<int>(std::strlen(c.text));
}

void drawCell(const Cell& c) {
    FSprint(c.text, c.attr, c.row, c.col);
    int len = textLength(c);
    if (len < c.width) FSprint(std::string(c.width - len, ' ').c_str(), c.attr, c.row, c.col + len);
}

int applyCase(int ch, int caseMode) {
    if (caseMode == 1 && ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    if (caseMode == 2 && ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
    return ch;
}

bool permitted(const char* allowed, int ch) {
    if (allowed[0] == '^') return std::strchr(allowed + 1, ch) == nullptr;
    return std::strchr(allowed, ch) != nullptr;
}

void typeChar(Cell& c, char ch) {
    int len = textLength(c);
    if (c.pos == c.width - 1 || !c.insert) {
        if (c.pos == len) c.text[c.pos + 1] = 0;
        c.text[c.pos] = ch;
        if (c.pos < c.width - 1) ++c.pos;
        return;
    }
    if (len == c.width) c.text[--len] = 0;
    std::memmove(c.text + c.pos + 1, c.text + c.pos, len - c.pos + 1);
    c.text[c.pos++] = ch;
}

void deleteAt(Cell& c, int at) {
    std::memmove(c.text + at, c.text + at + 1, textLength(c) - at);
}

KeyEffect plainKey(Cell& c, int key, int caseMode, const char* allowed, int& result) {
    if (key >= 32) {
        int ch = applyCase(key, caseMode);
        if (!permitted(allowed, ch)) return KeyNone;
        typeChar(c, static_cast<char>(ch));
        return KeyChanged;
    }
    if (key == kBackspace && c.pos > 0) {
        deleteAt(c, --c.pos);
        return KeyChanged;
    }
    if (key == kBackspace) result = CellBack;
    if (key == kEnter) result = CellNext;
    if (key == kEscape) result = CellQuit;
    return result ? KeyLeave : KeyNone;
}

// Extended keys that leave the cell, with their results.
int leavingResult(int scan) {
    switch (scan) {
    case FS_ALT_Q:
    case FS_ALT_X: return CellQuit;
    case FS_ALT_I: return CellInsertRow;
    case FS_ALT_D: return CellDeleteRow;
    case FS_UP: return CellUp;
    case FS_DOWN: return CellDown;
    case FS_PGUP: return CellPageUp;
    case FS_PGDN: return CellPageDown;
    default: return 0;
    }
}

KeyEffect extendedKey(Cell& c, int scan, const HelpText* help, int& result) {
    int len = textLength(c);
    if ((result = leavingResult(scan)) != 0) return KeyLeave;
    switch (scan) {
    case FS_F1:
        if (help) runHelp(*help);
        return KeyNone;
    case FS_HOME: c.pos = 0; return KeyNone;
    case FS_END: c.pos = len < c.width - 1 ? len : c.width - 1; return KeyNone;
    case FS_LEFT: c.pos -= c.pos > 0; return KeyNone;
    case FS_RIGHT: c.pos += c.pos < len && c.pos < c.width - 1; return KeyNone;
    case FS_INS: c.insert = !c.insert; return KeyNone;
    case FS_DEL:
        if (c.pos >= len) return KeyNone;
        deleteAt(c, c.pos);
        return KeyRedraw;
    default: return KeyNone;
    }
}

} // namespace

CellResult cellEditor(int row, int col, int width, uint8_t attr, int caseMode, const char* allowed,
                      char* text, const HelpText* help) {
    if (row < 0 || row > 24 || col < 0 || col + width > 79) return CellInvalid;
    Cell c{row, col, width, attr, text};
    text[width] = 0;
    drawCell(c);
    for (;;) {
        FScursor(row, col + c.pos);
        int key = readEditorKey();
        int result = 0;
        KeyEffect effect = (key & kExtendedKey) ? extendedKey(c, key & 0xFF, help, result)
                                                : plainKey(c, key, caseMode, allowed, result);
        if (effect == KeyLeave) return static_cast<CellResult>(result);
        if (effect == KeyNone) continue;
        drawCell(c);
        if (effect == KeyChanged && width == 1) return CellNext;
    }
}
