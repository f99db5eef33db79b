// Screen library: cell output, cursor, scrolling, the save stack and boxed windows.
#include "fs/fs.h"
#include "fs/fs_internal.h"
#include "console/console.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Bounds the save stack and the window stack separately. An open window also holds one save, so
// plain FSsave calls lower the number of windows that can be open at once.
constexpr int kStackSize = 50;

struct Rect {
    int16_t top, left, bottom, right;
};

bool sameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// A saved rectangle: its cells, column by column, and where they came from.
struct SavedCells {
    // Each element packs a character in the low byte and its attribute in the high byte, as
    // FSgetcell returns them.
    std::unique_ptr<uint16_t[]> cells;
    Rect rect = {0, 0, 0, 0};
    size_t size = 0; // cells held: the rectangle's height times its width
};

// Both arrays are stacks whose count is the next free slot, so the top entry sits at count - 1 and
// a count of 0 means empty.
struct FsState {
    int adapter = 0;
    SavedCells saves[kStackSize];
    int saveCount = 0;
    Rect windows[kStackSize];
    int windowCount = 0;
};

// Built on the first call, so the state exists whichever function of the library runs first.
FsState& fs() {
    static FsState state;
    return state;
}

// Offset of a cell in the cell memory, or -1 when it lies outside the 4000 bytes.
int cellOffset(int row, int col) {
    // A row is 80 cells of two bytes, so row 24, column 79 gives 3998, the last cell. Only the
    // offset is tested: row 0, column 80 gives 160, which is row 1, column 0.
    int offset = row * 160 + col * 2;
    return offset >= 0 && offset < kCellBytes ? offset : -1;
}

// Attributes are mapped when they are written, so on adapter 7 FSgetcell and FSsave see the mapped
// value and not the one the caller passed.
uint8_t outputAttr(uint8_t attr) {
    return fs().adapter == 7 ? FSmonoattr(attr) : attr;
}

// Glyphs of the four box styles: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
const char kBoxGlyphs[4][6][2] = {
    {"\xDA", "\xBF", "\xC0", "\xD9", "\xC4", "\xB3"},
    {"\xC9", "\xBB", "\xC8", "\xBC", "\xCD", "\xBA"},
    {"\xD5", "\xB8", "\xD4", "\xBE", "\xCD", "\xB3"},
    {"\xD6", "\xB7", "\xD3", "\xBD", "\xC4", "\xBA"},
};

// Stores characters from (row, col) onwards, running on into the next rows;
// cells before the start or past the end of the cell memory are skipped.
void putCells(const uint8_t* chars, size_t count, uint8_t attr, int row, int col) {
    uint8_t* cells = conConsole().cells();
    uint8_t a = outputAttr(attr);
    int offset = row * 160 + col * 2;
    // A negative offset still uses up characters: "ABCD" at row 0, column -2 starts at offset -4,
    // skips A and B and puts C in the first cell.
    for (size_t i = 0; i < count && offset < kCellBytes; ++i, offset += 2) {
        if (offset < 0) continue;
        cells[offset] = chars[i];
        cells[offset + 1] = a;
    }
}

} // namespace

// Until this runs the adapter is 0, and outputAttr passes attributes through unchanged.
void FSdetect() {
    fs().adapter = conDetectAdapter();
}

int FSadapter() {
    return fs().adapter;
}

// Examples: 0x17 becomes 0x70, 0x97 becomes 0xF0, 0x1F becomes 0x0F and 0x02 becomes 0x07. Mapping
// a result again leaves it as it is, and FSrestore depends on that.
uint8_t FSmonoattr(uint8_t attr) {
    if (attr & 0x70) {
        if (!(attr & 0x08)) return (attr & 0x80) | 0x70;
        // With bit 0x08 set, the background is dropped, bit 0x80 included, and the rest is treated
        // as a plain foreground below.
        attr &= 0x0F;
    }
    if (attr & 0x07) return (attr & 0x0F) | 0x07;
    return attr;
}

void FScursor(int16_t row, int16_t col) {
    conConsole().setCursor(row, col);
}

void FSgetcursor(int16_t* row, int16_t* col) {
    int r = 0, c = 0;
    conConsole().getCursor(r, c);
    *row = static_cast<int16_t>(r);
    *col = static_cast<int16_t>(c);
}

void FSsetshape(uint8_t start, uint8_t end) {
    conConsole().setShape(start, end);
}

void FSgetshape(int16_t* start, int16_t* end) {
    int s = 0, e = 0;
    conConsole().getShape(s, e);
    *start = static_cast<int16_t>(s);
    *end = static_cast<int16_t>(e);
}

// The fixed 0x07 goes to the console without outputAttr; FSmonoattr would leave that value alone
// anyway.
void FSscroll(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines) {
    conConsole().scroll(top, left, bottom, right, lines, 0x07);
}

void FSprint(const char* text, uint8_t attr, int16_t row, int16_t col) {
    putCells(reinterpret_cast<const uint8_t*>(text), std::strlen(text), attr, row, col);
}

// Writes only the second byte of each cell, so text already there keeps its characters. Menus
// print first and then recolour the hot key or the highlighted item this way.
void FSsetattr(uint8_t attr, int16_t row, int16_t col, int16_t count) {
    uint8_t* cells = conConsole().cells();
    uint8_t a = outputAttr(attr);
    int offset = row * 160 + col * 2;
    for (int i = 0; i < count && offset < kCellBytes; ++i, offset += 2) {
        if (offset >= 0) cells[offset + 1] = a;
    }
}

// An 'A' (0x41) in attribute 0x07 reads as 0x0741. A cell outside the memory reads as 0.
uint16_t FSgetcell(int16_t row, int16_t col) {
    int offset = cellOffset(row, col);
    if (offset < 0) return 0;
    const uint8_t* cells = conConsole().cells();
    return static_cast<uint16_t>(cells[offset] | cells[offset + 1] << 8);
}

int FSsave(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    FsState& s = fs();
    if (s.saveCount == kStackSize) return -1;
    int height = bottom - top + 1, width = right - left + 1;
    // An inverted rectangle holds no cells: the loops below store nothing, yet the save still
    // takes a slot and needs its own FSrestore.
    size_t size = height > 0 && width > 0 ? static_cast<size_t>(height) * width : 0;
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[size]());
    if (!buffer) return -1;
    for (int c = left; c <= right; ++c) {
        for (int r = top; r <= bottom; ++r) {
            // With a height of 3, the first column fills 0 to 2 and the second starts at 3.
            // FSrestore must use the same formula.
            buffer[(c - left) * height + (r - top)] = FSgetcell(r, c);
        }
    }
    s.saves[s.saveCount++] = {std::move(buffer), {top, left, bottom, right}, size};
    return 0;
}

// Saves come back in reverse order, and the caller must name exactly the rectangle on top of the
// stack.
int FSrestore(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    FsState& s = fs();
    if (s.saveCount == 0) return -1;
    // Another rectangle would read past the saved cells: refused, the save stays.
    if (!sameRect(s.saves[s.saveCount - 1].rect, {top, left, bottom, right})) return -1;
    SavedCells& saved = s.saves[--s.saveCount];
    // Taking the buffer out of the slot frees it on return and leaves the slot empty for the next
    // save.
    std::unique_ptr<uint16_t[]> buffer = std::move(saved.cells);
    int height = bottom - top + 1;
    for (int c = left; c <= right; ++c) {
        for (int r = top; r <= bottom; ++r) {
            size_t at = static_cast<size_t>((c - left) * height + (r - top));
            assert(at < saved.size); // the rectangle is the saved one
            uint16_t cell = buffer[at];
            uint8_t ch = static_cast<uint8_t>(cell & 0xFF);
            // The stored attribute passes through outputAttr a second time, which changes nothing
            // because the mapping is stable.
            putCells(&ch, 1, static_cast<uint8_t>(cell >> 8), r, c);
        }
    }
    return 0;
}

void FSbox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, uint8_t attr) {
    // The mask keeps the index within the four styles, so style 5 draws as style 1. Each glyph is
    // a one-character string that FSprint can take directly.
    const char(*g)[2] = kBoxGlyphs[style & 3];
    FSprint(g[0], attr, top, left);
    for (int c = left + 1; c <= right - 1; ++c) {
        FSprint(g[4], attr, top, c);
        FSprint(g[4], attr, bottom, c);
    }
    FSprint(g[1], attr, top, right);
    for (int r = top + 1; r <= bottom - 1; ++r) {
        FSprint(g[5], attr, r, left);
        FSprint(g[5], attr, r, right);
    }
    // The bottom corners come last, so in a box of one row they replace the top ones.
    FSprint(g[2], attr, bottom, left);
    FSprint(g[3], attr, bottom, right);
}

int FSopenwin(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
              uint8_t attr) {
    FsState& s = fs();
    // Tested before FSsave, so a full window stack leaves no stray save behind.
    if (s.windowCount == kStackSize) return -1;
    // The save must come before the scroll and the box, which write over the cells it keeps.
    if (FSsave(top, left, bottom, right) == -1) return -1;
    FSscroll(top, left, bottom, right, 0);
    FSbox(top, left, bottom, right, style, attr);
    s.windows[s.windowCount++] = {top, left, bottom, right};
    return 0;
}

int FSclosewin() {
    FsState& s = fs();
    if (s.windowCount == 0) return -1;
    Rect w = s.windows[--s.windowCount];
    // The window's own save must be on top again, so saves made since it was opened have to be
    // restored first.
    return FSrestore(w.top, w.left, w.bottom, w.right);
}

int FSgetkey() {
    Console& console = conConsole();
    // The output functions above only change cells and never call show() themselves, so it is
    // called here before the key is read.
    console.show();
    return console.readKey();
}

bool FSkeyready() {
    Console& console = conConsole();
    console.show();
    return console.keyWaiting();
}

void FSbeep() {
    conConsole().beep();
}

int FSmousereset() {
    return conConsole().mouseReset();
}

void FSmousestatus(int* buttons, int* x, int* y) {
    MouseState m = conConsole().mouseStatus();
    *buttons = m.buttons;
    *x = m.x;
    *y = m.y;
}

int FSmousewheel() {
    return conConsole().mouseStatus().wheel;
}

void FSmousemove(int x, int y) {
    conConsole().mouseSetPosition(x, y);
}

int FSmousepresses(int button, int* x, int* y) {
    return conConsole().mousePresses(button, *x, *y);
}

void FSend() {
    conConsole().close();
}

void FSreset() {
    FsState& s = fs();
    // Assigning an empty entry frees its buffer. The window rectangles own nothing, so resetting
    // their count is enough.
    for (SavedCells& saved : s.saves) saved = SavedCells();
    s.saveCount = 0;
    s.windowCount = 0;
    // Attributes go out unmapped again until the next FSdetect.
    s.adapter = 0;
    // The menu remembers its list by address, so a later list at the same address would otherwise
    // start on the old highlight.
    fsResetMenuMemory();
}
