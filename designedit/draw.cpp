// Drawing of the table headers and of one field or index row.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstdio>
#include <cstring>

#include "fs/fs.h"

namespace designedit {

namespace {

// Printed from column 0, so the five leading blanks put "Field Name" over the name cell at column
// 5.
const char kFieldHeader[] =
    "     Field Name                Screen Title              T  Siz  S  Ln  Allow";
const char kIndexHeader[] = "     Index Name              Field Number List";
// The gaps between brackets must match kFieldColumns: from column 4, the first bracket leaves
// columns 5 to 28 for the 24 characters of the name.
const char kFieldFrame[] =
    "[                        ][                        ][ ][   ][ ][  ][     ]";
const char kIndexFrame[] =
    "[                      ][   ][   ][   ][   ][   ][   ][   ][   ][   ][   ]";
// One column left of the first cell, which leaves room for the opening bracket.
constexpr int kFrameCol = 4;

// A text of at most `width` characters at (row, col); the buffer may lack its NUL.
void printText(const char* text, int width, int row, int col) {
    // Holds 31 characters and a NUL, so `width` must not exceed 31; the widest cell has 24.
    char buf[32];
    size_t len = strnlen(text, width);
    std::memcpy(buf, text, len);
    buf[len] = 0;
    FSprint(buf, kCellAttr, row, col);
}

void printChar(char ch, int row, int col) {
    const char buf[2] = {ch, 0};
    FSprint(buf, kCellAttr, row, col);
}

// A zero comes out as an empty text, so an unset size or field number leaves its cell blank.
void printNumber(int value, int row, int col) {
    char buf[8];
    numberText(value, buf, sizeof buf);
    FSprint(buf, kCellAttr, row, col);
}

} // namespace

void drawFieldHeaders() {
    FSprint(kFieldHeader, kNumberAttr, kFieldHeaderRow, 0);
    FSprint(kIndexHeader, kNumberAttr, kIndexHeaderRow, 0);
}

void drawRowNumber(int screenRow, int number) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", number);
    FSprint(buf, kNumberAttr, screenRow, 0);
}

void drawFieldRow(int screenRow, const FieldDef& field) {
    // The frame goes first: its blanks wipe the row's old contents, and drawn later it would cover
    // the cells.
    FSprint(kFieldFrame, kFrameAttr, screenRow, kFrameCol);
    const CellColumn* c = kFieldColumns;
    printText(field.name, c[NameCell].width, screenRow, c[NameCell].col);
    printText(field.title, c[TitleCell].width, screenRow, c[TitleCell].col);
    printChar(field.type, screenRow, c[TypeCell].col);
    printNumber(field.size, screenRow, c[SizeCell].col);
    printChar(field.special, screenRow, c[SpecialCell].col);
    printNumber(field.boxLength, screenRow, c[BoxCell].col);
    printText(field.allowed, c[AllowedCell].width, screenRow, c[AllowedCell].col);
}

void drawIndexRow(int screenRow, const IndexDef& index) {
    FSprint(kIndexFrame, kFrameAttr, screenRow, kFrameCol);
    printText(index.name, kIndexNameColumn.width, screenRow, kIndexNameColumn.col);
    // Unused positions hold 0 and stay blank. The cells are five columns apart, so k = 9 lands at
    // 29 + 45 = 74.
    for (int k = 0; k < kIndexFields; ++k)
        printNumber(index.fields[k], screenRow, indexNumberColumn(k).col);
}

// Without a mark a blank is still printed, which erases the mark of a row shown here before.
void drawRuleMark(int screenRow, char mark) {
    const char buf[2] = {mark ? mark : ' ', 0};
    FSprint(buf, mark ? kNumberAttr : kCellAttr, screenRow, kMarkColumn);
}

} // namespace designedit
