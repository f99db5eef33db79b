// Helpers shared by the design editor's sources.
#pragma once

#include <cstddef>

#include "formats/design.h"

// A key from the editor's own key read: the character code, or kExtendedKey
// plus the scan code. Ctrl-C ends the program at once.
constexpr int kExtendedKey = 0x100;
int readEditorKey();

// Decimal text of a number, empty for 0.
void numberText(int value, char* out, size_t size);
// Leading blanks skipped, digits up to the first other character; 0 for none.
int parseNumber(const char* text);

// Per-field checks shared by the row editor and the table check.
bool validType(char type);
bool validSize(const FieldDef& field);
bool boxTooLong(const FieldDef& field);

// Moves between the cells of a row after a cell result. Returns true with the
// next cell to edit in `cell`, or false with the row's result in `leave`.
bool nextCell(int result, int lastCell, int& cell, int& leave);
