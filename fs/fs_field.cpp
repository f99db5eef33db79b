// Screen library: one field of an input screen, its title and the box characters around it.
#include "fs/fs.h"

#include <cstring>

namespace {

// Writes the characters that fall on the screen; nothing wraps onto another row.
void printClipped(const char* text, size_t count, uint8_t attr, int row, int col) {
    if (row < 0 || row > 24) return;
    for (size_t i = 0; i < count; ++i) {
        int c = col + static_cast<int>(i);
        if (c < 0 || c > 79) continue;
        // Printed one cell at a time, because FSprint would carry a longer text on into the next
        // row.
        char one[2] = {text[i], 0};
        FSprint(one, attr, static_cast<int16_t>(row), static_cast<int16_t>(c));
    }
}

} // namespace

int16_t FStitlelength(const char* title) {
    return std::strcmp(title, " ") == 0 ? -1 : static_cast<int16_t>(std::strlen(title));
}

// A single field at column 20 with a title of 5 starts it at 13: the title ends at 17, 18 stays
// free and the box character stands at 19. The one-space title counts as -1, which gives col - 1,
// the box column itself.
int16_t FSfieldtitlecol(int16_t col, const char* title, int16_t length, int16_t scroll) {
    int k = FStitlelength(title);
    return static_cast<int16_t>(scroll > 0 ? col + length / 2 - k / 2 : col - k - 2);
}

FSFieldPlace FSplacefield(int16_t row, int16_t col, const char* title, int16_t length,
                          int16_t scroll) {
    FSFieldPlace p{row, col, scroll};
    int tc = FSfieldtitlecol(col, title, length, scroll);
    // Shifts by exactly the overhang: a title that would start at -3 moves the field 3 columns
    // right and then starts at 0.
    if (tc < 0) p.col = static_cast<int16_t>(col - tc);
    if (scroll <= 0) return p;
    if (p.row < 2) p.row = 2;
    if (p.scroll > 23) p.scroll = 23;
    // Row 10 with 20 rows would end on row 29, so the field moves up to row 5 and ends on row 24.
    // Capping `scroll` at 23 first keeps the row from dropping below 2 here.
    if (p.row + p.scroll > 25) p.row = static_cast<int16_t>(25 - p.scroll);
    return p;
}

void FSdrawfield(int16_t row, int16_t col, const char* title, const char* boxChars, int16_t length,
                 int16_t scroll, uint8_t titleAttr, uint8_t boxAttr) {
    int titleRow = scroll > 0 ? row - 1 : row;
    if (FStitlelength(title) >= 0)
        printClipped(title, std::strlen(title), titleAttr, titleRow,
                     FSfieldtitlecol(col, title, length, scroll));
    // An empty text draws no box characters, and a text of one draws just the left one.
    size_t chars = std::strlen(boxChars);
    int rows = scroll > 0 ? scroll : 1;
    for (int r = row; r < row + rows; ++r) {
        if (chars > 0) printClipped(boxChars, 1, boxAttr, r, col - 1);
        if (chars > 1) printClipped(boxChars + 1, 1, boxAttr, r, col + length);
    }
}
