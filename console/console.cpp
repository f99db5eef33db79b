// The installed console, and the scrolling shared by the consoles.
#include "console/console.h"

#include <algorithm>

namespace {

// Null until a console is installed. The pointer is only borrowed: replacing it deletes nothing
// here, so the installer keeps the object alive while it is in use.
Console* installed = nullptr;

void fillRow(uint8_t* cells, int row, int left, int right, uint8_t attr) {
    for (int c = left; c <= right; ++c) {
        cells[row * 160 + c * 2] = ' ';
        cells[row * 160 + c * 2 + 1] = attr;
    }
}

void copyRow(uint8_t* cells, int to, int from, int left, int right) {
    std::copy(cells + from * 160 + left * 2, cells + from * 160 + right * 2 + 2,
              cells + to * 160 + left * 2);
}

} // namespace

void conScrollCells(uint8_t* cells, int top, int left, int bottom, int right, int lines,
                    uint8_t attr) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kScreenRows - 1);
    right = std::min(right, kScreenCols - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    int n = lines < 0 ? -lines : lines;
    // With n equal to the height the copy loop below does not run and the fill loop covers the
    // whole rectangle, which is how 0 and oversized counts clear it.
    if (n == 0 || n >= height) n = height;
    if (lines >= 0) {
        // Top row first, so each source row is read before it is overwritten: rows 0 to 4 scrolled
        // by 2 copy 2, 3, 4 to 0, 1, 2, then blank 3 and 4.
        for (int r = top; r + n <= bottom; ++r) copyRow(cells, r, r + n, left, right);
        for (int r = bottom - n + 1; r <= bottom; ++r) fillRow(cells, r, left, right, attr);
    } else {
        // Bottom row first, for the same reason in the other direction.
        for (int r = bottom; r - n >= top; --r) copyRow(cells, r, r - n, left, right);
        for (int r = top; r < top + n; ++r) fillRow(cells, r, left, right, attr);
    }
}

Console* conInstalledConsole() {
    return installed;
}

void conSetConsole(Console* console) {
    installed = console;
}
