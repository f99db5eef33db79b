// Helpers shared by the design editor's sources.
#pragma once

#include <cstddef>

#include "formats/design.h"

// Waits for any key of a window (an extended key is read whole): 0, or
// kEditInterrupted for Ctrl-C.
int waitForKey();

// Decimal text of a number, empty for 0.
void numberText(int value, char* out, size_t size);
// Leading blanks skipped, digits up to the first other character; 0 for none.
int parseNumber(const char* text);

// The columns of the editor's tables, for drawing and for editing: where
// each cell's text starts and how many characters it holds.
struct CellColumn {
    int col, width;
};
enum FieldCell : int {
    NameCell,
    TitleCell,
    TypeCell,
    SizeCell,
    SpecialCell,
    BoxCell,
    AllowedCell,
    kFieldCellCount,
};
inline constexpr CellColumn kFieldColumns[kFieldCellCount] = {
    {5, 24}, {31, 24}, {57, 1}, {60, 3}, {65, 1}, {68, 2}, {72, 5},
};
inline constexpr CellColumn kIndexNameColumn = {5, 22};
// Field number k (0 to 9) of an index row.
inline constexpr CellColumn indexNumberColumn(int k) {
    return {29 + 5 * k, 3};
}

// Per-field checks shared by the row editor and the table check.
bool validType(char type);
bool validSize(const FieldDef& field);
bool boxTooLong(const FieldDef& field);

// Moves between the cells of a row after a cell result. Returns true with the
// next cell to edit in `cell`, or false with the row's result in `leave`.
bool nextCell(int result, int lastCell, int& cell, int& leave);
