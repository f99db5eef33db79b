// Screen painter: drawing the fields of a screen, finding, erasing and highlighting one.
#include "painter/painter.h"
#include "painter/painter_internal.h"

#include <algorithm>

#include "fs/fs.h"

namespace formdraw {

namespace {

// Draws a screen's fields and works out which cells each one takes, so that a field can be found,
// erased or highlighted. drawScreen passes every field through FSplacefield and stores the answer
// in the field, so later geometry starts from where the field really went. fieldAt leaves its hit
// in the shared currentField, and eraseField and highlightField act on that index without checking
// it. Callers must therefore make sure it names an existing field.
constexpr uint8_t kFieldAttr = 0x0F;
constexpr uint8_t kHighlightAttr = 0x30;
constexpr int kLastRow = 24, kLastCol = 79;

// Writes `count` blanks from (row, col), on the screen only.
void blankCells(int row, int col, int count) {
    if (row < 0 || row > kLastRow) return;
    // The title's offset can make col negative, so the span is clipped: col -2 with count 10
    // blanks columns 0 to 7.
    int from = std::max(col, 0), to = std::min(col + count - 1, kLastCol);
    for (int c = from; c <= to; ++c) FSprint(" ", kFieldAttr, row, c);
}

void markCells(int row, int col, int count) {
    int from = std::max(col, 0), to = std::min(col + count - 1, kLastCol);
    if (row >= 0 && row <= kLastRow && to >= from)
        FSsetattr(kHighlightAttr, row, from, to - from + 1);
}

} // namespace

int titleRoom(const ScreenField& f) {
    return FStitlelength(effectiveTitle(f).c_str());
}

int boxLength(const ScreenField& f) {
    return effectiveLength(f);
}

FieldExtent fieldExtent(const ScreenField& f) {
    int len = boxLength(f), k = titleRoom(f), s = f.scrollCount;
    int titleCol = FSfieldtitlecol(f.column, effectiveTitle(f).c_str(), static_cast<int16_t>(len),
                                   static_cast<int16_t>(s));
    // All four edges are inclusive. A scrolled field adds the title row above it: row 5 with
    // scrollCount 3 takes rows 4 to 7, and its right edge is the box's or the title's, whichever
    // reaches further.
    if (s <= 0) return {f.row, f.row, std::min(titleCol, f.column - 1), f.column + len};
    return {f.row - 1, f.row + s - 1, std::min(titleCol, f.column - 1),
            std::max(f.column + len, titleCol + k - 1)};
}

bool extentsMeet(const FieldExtent& a, const FieldExtent& b) {
    return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

void drawScreen(Screen& screen) {
    for (int i = 0; i < screen.fieldCount; ++i) {
        ScreenField& f = screen.fields[i];
        FSFieldPlace place = FSplacefield(f.row, f.column, effectiveTitle(f).c_str(),
                                          static_cast<int16_t>(boxLength(f)), f.scrollCount);
        f.row = place.row;
        f.column = place.col;
        f.scrollCount = place.scroll;
        FSdrawfield(f.row, f.column, effectiveTitle(f).c_str(), f.boxChars, boxLength(f),
                    f.scrollCount, kFieldAttr, kFieldAttr);
    }
}

int hitField(const Screen& screen, int col, int row, int i) {
    const ScreenField& f = screen.fields[i];
    int len = boxLength(f);
    if (f.scrollCount > 0)
        return row >= f.row - 1 && row <= f.row + f.scrollCount - 1 && col >= f.column - 1 &&
               col <= f.column + len;
    // With column 20, a title of 5 and a box of 10, columns 13 to 30 count as a hit.
    return row == f.row && col >= f.column - titleRoom(f) - 2 && col <= f.column + len;
}

int fieldAt(Screen& screen, int col, int row) {
    PainterState& p = painterState();
    for (int i = 0; i < screen.fieldCount; ++i) {
        if (hitField(screen, col, row, i)) {
            p.currentField = static_cast<int16_t>(i);
            return screen.fields[i].column;
        }
    }
    p.currentField = 0;
    return -1;
}

void eraseField(Screen& screen) {
    const ScreenField& f = screen.fields[painterState().currentField];
    int len = boxLength(f), s = f.scrollCount;
    if (s <= 0) {
        int tc = f.column - titleRoom(f) - 2;
        blankCells(f.row, tc, f.column + len + 1 - tc + 1);
        return;
    }
    // Two areas go: the lower rows at box width, then the title row and first row across the whole
    // display. That takes neighbours' cells too, so callers follow with drawScreen. The max keeps
    // row 0, the title bar, out of it.
    FSscroll(f.row + 1, f.column - 1, f.row + s, std::min(f.column + len, kLastCol), 0);
    FSscroll(std::max(f.row - 1, 1), 0, f.row, kLastCol, 0);
}

void highlightField(Screen& screen) {
    const ScreenField& f = screen.fields[painterState().currentField];
    int len = boxLength(f), k = titleRoom(f);
    if (f.scrollCount <= 0) {
        // Marks the same span hitField accepts, 18 cells from column 13 in the example there.
        markCells(f.row, f.column - k - 2, k + len + 3);
        return;
    }
    for (int r = f.row - 1; r <= f.row + f.scrollCount - 1; ++r)
        markCells(r, f.column - 1, len + 2);
}

} // namespace formdraw
