// Screen painter: Edit Screen, the painter cursor, keys and mouse, carrying a field.
#include "painter/painter.h"
#include "painter/painter_internal.h"

#include <algorithm>
#include <string>

#include "fs/fs.h"

namespace formdraw {

namespace {

constexpr uint8_t kCursorAttr = 0x30;
constexpr int kCell = 8; // mouse units per character cell

struct SavedCell {
    int16_t row = 0, col = 0;
    uint8_t attr = 0;
};

void moveMouseToCursor() {
    PainterState& p = painterState();
    if (p.mousePresent) FSmousemove(p.cursorCol * kCell, p.cursorRow * kCell);
}

void readKeyEvent() {
    PainterState& p = painterState();
    int code = FSgetkey();
    p.eventKey = static_cast<int16_t>(code);
    p.eventScan = static_cast<int16_t>(code == 0 ? FSgetkey() : 0);
}

// One reading of the mouse; true when it makes an event. The cursor stays
// on rows 1 to 24 and columns 0 to 79 whatever the mouse reports.
bool readMouse() {
    PainterState& p = painterState();
    int x = 0, y = 0, buttons = 0;
    int presses = FSmousepresses(0, &x, &y);
    FSmousestatus(&buttons, &x, &y);
    int row = std::clamp(y / kCell, 1, 24), col = std::clamp(x / kCell, 0, 79);
    if (row != p.cursorRow || col != p.cursorCol) {
        p.cursorRow = static_cast<int16_t>(row);
        p.cursorCol = static_cast<int16_t>(col);
        p.eventKey = p.eventScan = 0;
        p.mouseMoved = true;
    }
    if (presses != 0) {
        p.eventKey = FS_ENTER;
        p.mouseMoved = true;
    }
    if (buttons & 2) {
        p.eventKey = 0;
        p.eventScan = FS_F2;
        p.mouseMoved = true;
    }
    return p.mouseMoved;
}

void moveCursor(int scan) {
    PainterState& p = painterState();
    if (scan == FS_UP && p.cursorRow > 1) --p.cursorRow;
    if (scan == FS_DOWN && p.cursorRow < 24) ++p.cursorRow;
    if (scan == FS_LEFT && p.cursorCol > 0) --p.cursorCol;
    if (scan == FS_RIGHT && p.cursorCol < 79) ++p.cursorCol;
}

// Moves the carried field to the cursor; the cursor then takes the field's
// place as drawing left it.
void carryField(Screen& screen) {
    PainterState& p = painterState();
    ScreenField& f = screen.fields[p.currentField];
    eraseField(screen);
    int len = boxLength(f);
    if (f.scrollCount > 0 && p.cursorCol < 1) p.cursorCol = 1;
    if (p.cursorCol + len > 79) p.cursorCol = static_cast<int16_t>(std::max(79 - len, 1));
    f.row = p.cursorRow;
    f.column = p.cursorCol;
    drawScreen(screen);
    p.cursorRow = f.row;
    p.cursorCol = f.column;
    moveMouseToCursor();
    highlightField(screen);
}

// Enter: puts the carried field down, or picks up the field under the cursor.
void pressEnter(Screen& screen, bool& carrying, SavedCell& saved) {
    PainterState& p = painterState();
    if (carrying) {
        carrying = false;
        saved.attr = 0x00;
        eraseField(screen);
        drawScreen(screen);
        return;
    }
    int column = fieldAt(screen, p.cursorCol, p.cursorRow);
    if (column < 0) return;
    carrying = true;
    p.cursorCol = static_cast<int16_t>(column);
    moveMouseToCursor();
}

SavedCell showCursor() {
    PainterState& p = painterState();
    SavedCell saved{p.cursorRow, p.cursorCol,
                    static_cast<uint8_t>(FSgetcell(p.cursorRow, p.cursorCol) >> 8)};
    FSsetattr(kCursorAttr, saved.row, saved.col, 1);
    return saved;
}

void restoreCell(const SavedCell& saved) {
    FSsetattr(saved.attr, saved.row, saved.col, 1);
}

// The dialog's inputs show the terminal's cursor again.
void configure(Screen& screen, const HiddenCursor& cursor) {
    cursor.show();
    configureField(screen);
    cursor.hide();
}

// Del: the carried field, or the field under the cursor, comes off the screen
// after Yes to the question (asked with the terminal's cursor shown). True
// when it did; the cursor's cell then shows what is under it now.
bool pressDel(Screen& screen, bool carrying, SavedCell& saved, const HiddenCursor& cursor) {
    PainterState& p = painterState();
    if (!carrying && fieldAt(screen, p.cursorCol, p.cursorRow) < 0) return false;
    const std::string& name = screen.fields[p.currentField].name;
    cursor.show();
    bool yes = askYesNo("Remove " + name + " from the screen (Yes/No)?");
    cursor.hide();
    if (!yes) return false;
    eraseField(screen);
    removeField(screen, p.currentField);
    p.currentField = 0;
    drawScreen(screen);
    saved.attr = static_cast<uint8_t>(FSgetcell(saved.row, saved.col) >> 8);
    return true;
}

constexpr int kGoOn = -1; // the loop reads the next event

// Acts on the last event: kGoOn, or how the loop ends (an EditEnd).
int actOnEvent(Screen& screen, bool& carrying, bool untilPutDown, SavedCell& saved,
               const HiddenCursor& cursor) {
    const PainterState& p = painterState();
    if (p.eventKey == 0 && p.eventScan == FS_F2) {
        if (carrying) configure(screen, cursor);
    } else if (p.eventKey == 0 && p.eventScan == FS_DEL) {
        bool wasCarrying = carrying;
        if (pressDel(screen, carrying, saved, cursor)) carrying = false;
        if (wasCarrying && !carrying && untilPutDown) return EditRemoved;
    } else if (p.eventKey == 0) {
        moveCursor(p.eventScan);
    } else if (p.eventKey == FS_ENTER) {
        bool putDown = carrying;
        pressEnter(screen, carrying, saved);
        if (putDown && untilPutDown) return EditPutDown;
    } else if (p.eventKey == FS_ESC) {
        restoreCell(saved);
        eraseField(screen);
        drawScreen(screen);
        return EditLeft;
    }
    return kGoOn;
}

// Edit Screen's loop; returns EditLeft on Esc, and when `untilPutDown`
// EditPutDown once Enter has put the carried field down, EditRemoved once
// Del has taken it off.
int editLoop(Screen& screen, bool carrying, bool untilPutDown) {
    HiddenCursor cursor;
    for (;;) {
        SavedCell saved = showCursor();
        readEvent();
        int end = actOnEvent(screen, carrying, untilPutDown, saved, cursor);
        if (end == EditLeft) return end;
        restoreCell(saved);
        if (end != kGoOn) return end;
        if (carrying) carryField(screen);
    }
}

} // namespace

void readEvent() {
    PainterState& p = painterState();
    if (p.mousePresent && !p.mouseMoved) moveMouseToCursor();
    p.mouseMoved = false;
    for (;;) {
        if (!p.mousePresent || FSkeyready()) {
            readKeyEvent();
            return;
        }
        if (readMouse()) return;
    }
}

void editScreen(Screen& screen) {
    PainterState& p = painterState();
    p.cursorRow = 1;
    p.cursorCol = 0;
    editLoop(screen, false, false);
}

int carryCurrentField(Screen& screen) {
    carryField(screen);
    return editLoop(screen, true, true);
}

} // namespace formdraw
