// Screen painter: the Field Configuration dialog of the carried field.
#include "painter/painter.h"
#include "painter/painter_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "fs/fs.h"
#include "platform/files.h"

namespace formdraw {

namespace {

constexpr uint8_t kDialogAttr = 0x1F, kValueAttr = 0x3F;
constexpr int kValueCol = 35;

const char* const kDialogMenu[] = {"^Amend", "^Restore Defaults", "^Global", "E^xit", nullptr};
// These values are compared with FSbarmenu's result, so they must stay in the order of
// kDialogMenu.
enum DialogChoice { DialogAmend, DialogRestore, DialogGlobal, DialogExit };

// One line of the dialog. `row` is also the key by which valueOf picks the value, and `blank` is
// the number of spaces that wipe the old value before a new one is printed.
struct Label {
    const char* text;
    int row, col, blank;
};
const Label kLabels[] = {
    {"Data File:", 7, 24, 8},  {"Field Name:", 8, 23, 24}, {"Screen Title:", 9, 21, 24},
    {"Special:", 10, 26, 1},   {"Box Length:", 11, 23, 2}, {"Scroll:", 12, 27, 2},
    {"Box Chars:", 13, 24, 2},
};

// Gives a reference into the screen, so the dialog's edits take effect at once and there is no
// cancelling them. currentField must index a field in use.
ScreenField& current(Screen& screen) {
    return screen.fields[painterState().currentField];
}

std::string dataFileShown(const Screen& screen, int dataFile) {
    if (dataFile == kTempDataFile) return "SCREEN";
    if (dataFile >= 0 && dataFile < screen.dataFileCount)
        return shortDataFileName(screen.dataFiles[dataFile]);
    // A field bound to no file (-1), or to an index outside the list, shows a blank name.
    return "";
}

// The value of each row, cut to the room the dialog gives it.
std::string valueOf(const Screen& screen, const ScreenField& f, int row) {
    // The closing zero makes this a string; a special of 0 becomes the empty string.
    char special[2] = {effectiveSpecial(f), 0};
    switch (row) {
    case 7: return dataFileShown(screen, f.dataFile);
    case 8: return f.name.substr(0, 24);
    case 9: return effectiveTitle(f).substr(0, 24);
    case 10: return special;
    case 11: return std::to_string(effectiveLength(f));
    case 12: return std::to_string(f.scrollCount);
    default: return f.boxChars;
    }
}

// Stops at the first character that is not a digit, and gives 0 for empty text. amendInput lets in
// at most two characters for the numbers, so the value stays within 99.
int decimal(const char* text) {
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return value;
}

// The text an input of Amend starts with: the value shown.
void prepareInput(const ScreenField& f, int position, char (&buffer)[32]) {
    // Two zeros, because the special fills only the first byte and needs the second as its end.
    buffer[0] = buffer[1] = 0;
    switch (position) {
    case 0: std::snprintf(buffer, sizeof buffer, "%s", effectiveTitle(f).c_str()); break;
    case 1: buffer[0] = effectiveSpecial(f); break;
    case 2: std::snprintf(buffer, sizeof buffer, "%d", effectiveLength(f)); break;
    case 3: std::snprintf(buffer, sizeof buffer, "%d", f.scrollCount); break;
    default: std::snprintf(buffer, sizeof buffer, "%s", f.boxChars);
    }
}

// Takes an input into the field; a value left as shown sets nothing.
void takeInput(ScreenField& f, int position, const char* text) {
    switch (position) {
    case 0:
        // Storing an unchanged default as the field's own title would cut it off from later
        // changes in the design; left empty, it goes on following defaultTitle. The special and
        // the box length are treated alike.
        if (text != effectiveTitle(f)) f.title = text;
        break;
    case 1:
        if (text[0] != effectiveSpecial(f)) f.special = text[0];
        break;
    case 2:
        if (decimal(text) != effectiveLength(f)) f.boxLength = static_cast<int16_t>(decimal(text));
        // Two digits can reach 99, so a typed 85 becomes 78. The scroll count is held to 25 in the
        // same way.
        if (f.boxLength > 78) f.boxLength = 78;
        break;
    case 3: f.scrollCount = static_cast<int16_t>(std::min(decimal(text), 25)); break;
    default: std::snprintf(f.boxChars, sizeof f.boxChars, "%s", text);
    }
}

// One input of Amend, taken into the field whatever key ended it. The title
// and the box characters refuse a comma, which the screen file cannot hold.
int amendInput(ScreenField& f, int position) {
    // These tables are read by position, 0 to 4, in step with prepareInput, takeInput and dialog
    // rows 9 to 13. Position 2, for example, is the box length: digits only, two wide, on row 11.
    // A change of order has to be made in all of them.
    static const char* const kSets[] = {"^,", "ul123456789 ", "0123456789", "0123456789", "^,"};
    static const int kWidths[] = {24, 1, 2, 2, 2}, kCases[] = {0, 2, 0, 0, 0};
    char buffer[32];
    prepareInput(f, position, buffer);
    int result = FSinput(static_cast<int16_t>(9 + position), kValueCol, kWidths[position],
                         kValueAttr, kCases[position], kSets[position], buffer);
    takeInput(f, position, buffer);
    return result;
}

// Clearing the field's own values lets the design's defaults show again. The allowed set goes too,
// although the dialog does not show it; scroll count and box characters have no default from the
// design and stay.
void restoreDefaults(ScreenField& f) {
    f.title.clear();
    f.allowed.clear();
    f.special = 0;
    f.boxLength = 0;
}

void copyToAll(Screen& screen) {
    // A copy, not a reference: the loop also writes the current field itself, and memcpy must not
    // be given the same memory as source and target.
    const ScreenField from = current(screen);
    for (int i = 0; i < screen.fieldCount; ++i) {
        std::memcpy(screen.fields[i].boxChars, from.boxChars, sizeof from.boxChars);
        screen.fields[i].scrollCount = from.scrollCount;
    }
}

void drawDialog(const Screen& screen) {
    FSopenwin(3, 18, 17, 61, 0, kDialogAttr);
    // Colours the inside of the window, rows 4 to 16, and so has to come before the labels and
    // values, which bring their own attributes.
    for (int row = 4; row <= 16; ++row) FSsetattr(kDialogAttr, row, 19, 42);
    FSprint("Field Configuration", 0x4F, 5, 30);
    for (const Label& label : kLabels) FSprint(label.text, kDialogAttr, label.row, label.col);
    showFieldConfig(screen);
}

} // namespace

// Keeps the end of a long name, as the dialog has room for 8 characters: "CUSTOMERS01" shows as
// "TOMERS01".
std::string shortDataFileName(const std::string& name) {
    std::string last = plLastComponent(name);
    return last.size() > 8 ? last.substr(last.size() - 8) : last;
}

void showFieldConfig(const Screen& screen) {
    const ScreenField& f = screen.fields[painterState().currentField];
    for (const Label& label : kLabels) {
        // Without the blanks a shorter value would leave the tail of the old one: 5 printed over
        // 12 would read 52.
        FSprint(std::string(label.blank, ' ').c_str(), kValueAttr, label.row, kValueCol);
        FSprint(valueOf(screen, f, label.row).c_str(), kValueAttr, label.row, kValueCol);
    }
}

void amendField(Screen& screen) {
    ScreenField& f = current(screen);
    // Moving up from position 0 or down from position 4 leaves the range and ends the loop, as
    // does any other key through -1.
    for (int position = 0; position >= 0 && position <= 4;) {
        int result = amendInput(f, position);
        if (result == FS_LEAVE_UP || result == FS_LEAVE_BACK) {
            --position;
        } else if (result == FS_LEAVE_DOWN || result == FS_LEAVE_ENTER) {
            ++position;
        } else {
            position = -1;
        }
        // Redrawn after each input because takeInput may have changed what was typed: 85 now shows
        // as 78.
        showFieldConfig(screen);
    }
}

// Amend and Restore Defaults come back to the menu; Global copies and then closes the dialog, and
// any other result just closes it.
void configureField(Screen& screen) {
    drawDialog(screen);
    for (;;) {
        int choice = FSbarmenu(15, -1, 2, kDialogMenu, 0x1E, 0x31, 0x1F);
        if (choice == DialogAmend) {
            amendField(screen);
        } else if (choice == DialogRestore) {
            restoreDefaults(current(screen));
        } else {
            if (choice == DialogGlobal) copyToAll(screen);
            break;
        }
        showFieldConfig(screen);
    }
    // Pairs with the FSopenwin in drawDialog; the loop is left only by its break, so each opened
    // window is closed here.
    FSclosewin();
    FSscroll(1, 0, 24, 79, 0);
}

} // namespace formdraw
