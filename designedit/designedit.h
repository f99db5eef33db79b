// Design editor: the field and index tables of a design, their checks and the editor screen,
// as the programs that open it see it.
#pragma once

#include <string>

#include "formats/design.h"

// Ctrl-C, in a cell or in a window that waits for a key, gives the edit up at
// once: the cell editor returns CellInterrupt, and the row editors, the table
// loops, the table checks and editDesign return kEditInterrupted, with
// nothing saved. The program then ends at once (tabledef and formdraw with
// status 130).
constexpr int kEditInterrupted = -2;

// The editor screen with its menu and the exit prompt; `base` is the name
// the design is saved under. A save that fails shows the writer's message in
// a window until a key is pressed and keeps the design marked as modified.
// 0, or -1 when a save failed (the program then ends with status 1), or
// kEditInterrupted after Ctrl-C (nothing more is saved or asked).
// With `rules` (a data design whose rules file could be read, or that has
// none) the tables edit design.rules too, and Save File writes them beside
// the design (a rules file whose rules were all taken away is left empty).
int editDesign(EditableDesign& design, const std::string& base, bool rules = false);
