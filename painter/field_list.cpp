// Screen painter: the list of design fields not on the screen yet, placed one by one.
#include "painter/painter.h"
#include "painter/painter_internal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fs/fs.h"

namespace formdraw {

namespace {

// Offers the design fields whose names are not on the screen yet and places them one at a time.
// placeSingleFields builds the list anew on each pass, lets chooseField run the window, adds the
// chosen field at the painter cursor and hands it to carryCurrentField. Key and mouse events
// arrive through readEvent in the shared PainterState, whose cursor serves both for clicks in the
// list and as the place of the new field. The choices hold pointers to the designs, which must
// outlive them.
constexpr int kTop = 3, kLeft = 6, kBottom = 21, kRight = 73;
constexpr int kHeadRow = 4, kFirstLine = 5, kLines = 14, kHintRow = 20;
constexpr int kNameCol = 8, kTitleCol = 33, kTypeCol = 58, kFileCol = 64;
constexpr uint8_t kWindowAttr = 0x17, kHeadAttr = 0x1F, kSelectedAttr = 0x31;

bool onScreen(const Screen& screen, const char* name) {
    for (int i = 0; i < screen.fieldCount; ++i)
        if (screen.fields[i].name == name) return true;
    return false;
}

// Needed because both designs, or two rows of one design, may use the same name; the first one
// found is kept.
bool listed(const std::vector<FieldChoice>& choices, const char* name) {
    for (const FieldChoice& c : choices)
        if (std::string(c.design->fields[c.field].name) == name) return true;
    return false;
}

void addUnplaced(std::vector<FieldChoice>& choices, const Screen& screen, const Design* design,
                 int dataFile) {
    // A missing design simply adds nothing.
    if (!design) return;
    for (int k = 0; k < design->fieldCount; ++k) {
        const char* name = design->fields[k].name;
        if (!onScreen(screen, name) && !listed(choices, name))
            choices.push_back({design, k, dataFile});
    }
}

void printCut(const std::string& text, size_t room, uint8_t attr, int row, int col) {
    FSprint(text.substr(0, room).c_str(), attr, static_cast<int16_t>(row),
            static_cast<int16_t>(col));
}

// Any number other than kTempDataFile must be a valid index into the data files, as it is not
// checked here.
std::string fileShown(const Screen& screen, int dataFile) {
    if (dataFile == kTempDataFile) return "SCREEN";
    return shortDataFileName(screen.dataFiles[dataFile]);
}

void drawLine(const Screen& screen, const FieldChoice& c, int row, bool selected) {
    const FieldDef& d = c.design->fields[c.field];
    uint8_t attr = selected ? kSelectedAttr : kWindowAttr;
    // Repaints the full inner width, columns 7 to 72, so the selection bar has no gaps and old
    // text disappears.
    FSprint(std::string(kRight - kLeft - 1, ' ').c_str(), attr, static_cast<int16_t>(row),
            kLeft + 1);
    printCut(d.name, 24, attr, row, kNameCol);
    printCut(d.title, 24, attr, row, kTitleCol);
    // Joins the type character and the size: type A with size 12 shows as A12.
    printCut(std::string(1, d.type) + std::to_string(d.size), 5, attr, row, kTypeCol);
    printCut(fileShown(screen, c.dataFile), 8, attr, row, kFileCol);
}

void drawList(const Screen& screen, const std::vector<FieldChoice>& choices, int top,
              int selected) {
    for (int line = 0; line < kLines; ++line) {
        // Lines past the last entry are blanked, which matters when the list is shorter than the
        // window.
        int i = top + line;
        int row = kFirstLine + line;
        if (i < static_cast<int>(choices.size()))
            drawLine(screen, choices[i], row, i == selected);
        else
            FSprint(std::string(kRight - kLeft - 1, ' ').c_str(), kWindowAttr,
                    static_cast<int16_t>(row), kLeft + 1);
    }
}

void openList() {
    FSopenwin(kTop, kLeft, kBottom, kRight, 0, kWindowAttr);
    FSprint(" Add Fields ", kHeadAttr, kTop, kNameCol);
    FSprint("Name", kHeadAttr, kHeadRow, kNameCol);
    FSprint("Title", kHeadAttr, kHeadRow, kTitleCol);
    FSprint("Type", kHeadAttr, kHeadRow, kTypeCol);
    FSprint("File", kHeadAttr, kHeadRow, kFileCol);
    FSprint("Enter places the field   Esc ends", kWindowAttr, kHintRow, 23);
}

// The selection after an extended key; `count` entries.
int moveSelection(int selected, int scan, int count) {
    if (scan == FS_UP) --selected;
    if (scan == FS_DOWN) ++selected;
    if (scan == FS_PGUP) selected -= kLines;
    if (scan == FS_PGDN) selected += kLines;
    if (scan == FS_HOME) selected = 0;
    if (scan == FS_END) selected = count - 1;
    // Page moves may overshoot: PgUp from entry 5 gives -9, which becomes 0. The count must be at
    // least 1 for the range to be valid; chooseField returns early on an empty list.
    return std::clamp(selected, 0, count - 1);
}

// The entry a mouse click lies on, or -1.
int clickedEntry(int top, int count) {
    const PainterState& p = painterState();
    int line = p.cursorRow - kFirstLine;
    bool inside = p.cursorCol > kLeft && p.cursorCol < kRight && line >= 0 && line < kLines;
    return inside && top + line < count ? top + line : -1;
}

// Reads events until an entry is chosen (its index) or Esc (-1).
int readChoice(const Screen& screen, const std::vector<FieldChoice>& choices, int selected) {
    const PainterState& p = painterState();
    int count = static_cast<int>(choices.size()), top = 0;
    for (;;) {
        // Scrolls only as far as needed to keep the selection visible: with top 0 and selection
        // 20, top becomes 7 and entries 7 to 20 are shown.
        top = std::clamp(top, selected - kLines + 1, selected);
        drawList(screen, choices, top, selected);
        readEvent();
        if (p.eventKey == FS_ESC) return -1;
        // readMouse reports a click as Enter with mouseMoved set, so this is Enter from the
        // keyboard. A click must lie on an entry, and one elsewhere is ignored.
        if (p.eventKey == FS_ENTER && !p.mouseMoved) return selected;
        if (p.eventKey == FS_ENTER && clickedEntry(top, count) >= 0)
            return clickedEntry(top, count);
        // Mouse movement also arrives with a key of 0, so mouseMoved keeps it from being taken as
        // a selection key.
        if (p.eventKey == 0 && !p.mouseMoved)
            selected = moveSelection(selected, p.eventScan, count);
    }
}

// Whether field f, with its box at (row, col), stays on rows 1 to 24 and
// columns 0 to 79 and off the fields whose extents are `others`.
bool freeAt(ScreenField f, int row, int col, const std::vector<FieldExtent>& others) {
    f.row = static_cast<int16_t>(row);
    f.column = static_cast<int16_t>(col);
    FieldExtent e = fieldExtent(f);
    if (e.top < 1 || e.bottom > 24 || e.left < 0 || e.right > 79) return false;
    for (const FieldExtent& other : others)
        if (extentsMeet(e, other)) return false;
    return true;
}

// Where field i, just placed, is to start: on the first free row below the
// field placed before it, its box in that field's column (or as far right as
// its title needs); else on the first free place from the top left; else
// where the painter cursor is. The painter cursor goes there.
void moveToFreePlace(const Screen& screen, int i) {
    PainterState& p = painterState();
    const ScreenField& f = screen.fields[i];
    std::vector<FieldExtent> others;
    for (int j = 0; j < screen.fieldCount; ++j)
        if (j != i) others.push_back(fieldExtent(screen.fields[j]));
    int firstCol = titleRoom(f) + 2, lastCol = 79 - boxLength(f);
    auto take = [&p](int row, int col) {
        p.cursorRow = static_cast<int16_t>(row);
        p.cursorCol = static_cast<int16_t>(col);
    };
    if (i > 0) {
        const ScreenField& last = screen.fields[i - 1];
        int col = std::min(std::max<int>(last.column, firstCol), lastCol);
        for (int row = fieldExtent(last).bottom + 1; row <= 24; ++row)
            if (freeAt(f, row, col, others)) return take(row, col);
    }
    for (int row = 1; row <= 24; ++row)
        for (int col = firstCol; col <= lastCol; ++col)
            if (freeAt(f, row, col, others)) return take(row, col);
}

// Places the chosen field with its design's defaults at a free place, where
// the painter cursor then stands; it becomes the current field. 0, or -1 when
// the screen is full.
int placeChoice(Screen& screen, const FieldChoice& c) {
    PainterState& p = painterState();
    const FieldDef& d = c.design->fields[c.field];
    if (placeField(screen, c.dataFile, p.cursorCol, p.cursorRow, d) != 0) return -1;
    p.currentField = static_cast<int16_t>(screen.fieldCount - 1);
    takeDefaults(screen.fields[p.currentField], *c.design, c.field);
    moveToFreePlace(screen, p.currentField);
    return 0;
}

// Takes the field just placed off the screen again.
void unplace(Screen& screen) {
    // Erasing comes first, while the field is still current and its size can be read. Dropping the
    // last entry then removes it, and drawing restores neighbours that the erasing touched.
    eraseField(screen);
    --screen.fieldCount;
    painterState().currentField = 0;
    drawScreen(screen);
}

} // namespace

std::vector<FieldChoice> unplacedFields(const Screen& screen, const Design* design, int dataFile,
                                        const Design* temp) {
    std::vector<FieldChoice> choices;
    addUnplaced(choices, screen, design, dataFile);
    addUnplaced(choices, screen, temp, kTempDataFile);
    return choices;
}

int chooseField(const Screen& screen, const std::vector<FieldChoice>& choices, int selected) {
    if (choices.empty()) return -1;
    HiddenCursor hidden;
    openList();
    // The start index may come from a longer list: after entry 4 of five is placed, four remain
    // and the selection becomes 3.
    int chosen = readChoice(screen, choices, std::clamp(selected, 0, int(choices.size()) - 1));
    FSclosewin();
    return chosen;
}

void placeSingleFields(Screen& screen, const Design* design, int dataFile, const Design* temp) {
    if (unplacedFields(screen, design, dataFile, temp).empty()) {
        painterMessage("Every field is on the screen already", "");
        return;
    }
    for (int selected = 0;;) {
        // A field put down is missing from the new list, while one taken off with Esc is back in
        // it. Once none is left, chooseField returns -1 and the loop ends.
        std::vector<FieldChoice> choices = unplacedFields(screen, design, dataFile, temp);
        selected = chooseField(screen, choices, selected);
        if (selected < 0) return;
        // The list holds only names not on the screen, so a failure here means the screen is full.
        if (placeChoice(screen, choices[selected]) != 0) {
            painterMessage("A screen can hold at most 255 fields", "");
            return;
        }
        // After EditRemoved, Del has taken the field off already.
        if (carryCurrentField(screen) == EditLeft) unplace(screen);
    }
}

} // namespace formdraw
