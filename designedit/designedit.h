// Design editor: the field and index tables of a design, their checks and the editor screen.
#pragma once

#include <cstdint>
#include <string>

#include "formats/design.h"
#include "fs/fs.h"

// What the cell editor returns; the row editors pass the same values on.
enum CellResult : int {
    CellInvalid = -1,
    CellUp = FS_LEAVE_UP,
    CellDown = FS_LEAVE_DOWN,
    CellBack = FS_LEAVE_BACK,
    CellNext = FS_LEAVE_ENTER,
    CellQuit = FS_LEAVE_ESC,
    CellPageUp = FS_LEAVE_PGUP,
    CellPageDown = FS_LEAVE_PGDN,
    CellInsertRow = 23,
    CellDeleteRow = 32,
    CellInterrupt = -2, // Ctrl-C
};

// Ctrl-C, in a cell or in a window that waits for a key, gives the edit up at
// once: the cell editor returns CellInterrupt, and the row editors, the table
// loops, the table checks and editDesign return kEditInterrupted, with
// nothing saved. The program then ends at once (tabledef and formdraw with
// status 130).
constexpr int kEditInterrupted = CellInterrupt;

// The row editors leave a row towards the next or the previous one, or with
// CellQuit, CellPageUp, CellPageDown, CellInsertRow or CellDeleteRow.
constexpr int kRowNext = 1;
constexpr int kRowPrevious = -1;

// Screen layout of the editor.
constexpr int kFieldHeaderRow = 1;
constexpr int kFirstFieldRow = 2; // screen row of the window's top field row
constexpr int kVisibleFields = 16;
constexpr int kIndexHeaderRow = 18;
constexpr int kFirstIndexRow = 19;
constexpr uint8_t kCellAttr = 0x07;
constexpr uint8_t kNumberAttr = 0x0E;
constexpr uint8_t kFrameAttr = 0x01;

// Help pop-ups: one text per kind of cell.
enum HelpTopic : int {
    HelpFieldName,
    HelpScreenTitle,
    HelpType,
    HelpSize,
    HelpSpecial,
    HelpLength,
    HelpAllowed,
    HelpIndexName,
    HelpFieldNumbers,
    kHelpTopics,
};

struct HelpText {
    const char* title;
    const char* lines[3]; // unused lines are null
};

extern const HelpText kHelpTexts[kHelpTopics];

// Opens the help window with its title and "Press A Key".
void showHelp(const char* title);
// The help action of a cell: the window with the lines, a key, closed again.
void runHelp(const HelpText& help);

// Drawing.
void drawFieldHeaders();
void drawRowNumber(int screenRow, int number);
void drawFieldRow(int screenRow, const FieldDef& field);
void drawIndexRow(int screenRow, const IndexDef& index);

// Edits one cell in place. `allowed` lists the characters that may be typed,
// or, after a leading `^`, those that may not. `help` may be null.
CellResult cellEditor(int row, int col, int width, uint8_t attr, int caseMode, const char* allowed,
                      char* text, const HelpText* help);

// Row editors: kRowNext, kRowPrevious or one of the leaving CellResults.
int editFieldRow(int screenRow, FieldDef& field);
int editIndexRow(int screenRow, IndexDef& index);

// Where the field table stands: the row on the window's top line and the row
// being edited. Kept between visits, reset when editDesign ends.
struct FieldTablePosition {
    int16_t top = 0;
    int16_t current = 0;
};
FieldTablePosition& fieldTablePosition();
void resetFieldTablePosition();

// Table loops; both run until Quit (0) or Ctrl-C (kEditInterrupted).
int editFieldTable(EditableDesign& design);
int editIndexTable(EditableDesign& design);
// Scrolls the field window one line (+1 up, -1 down) and draws the line that
// came free; `top` is the window's top row before the move. 0; any other
// direction is an internal-consistency stop: the display is ended, "Call
// Tobrin\n\n" written to the standard error stream and -1 returned, after
// which the program ends with status 1.
int scrollFieldWindow(int direction, int top, const Design& design);

// Counts: 1 + the last row in use, or 0.
void recountFields(Design& design);
void recountIndexes(Design& design);

// Table checks: 0, or -1 after the first fault has been shown, or
// kEditInterrupted when the key that closed the fault's box was Ctrl-C.
int validateFields(Design& design);
int validateIndexes(Design& design);
// The DATA ERROR box; `second` 0 names one line only. 0, or kEditInterrupted
// when the key that closed it was Ctrl-C.
int showDataError(const char* message, int first, int second);

// The editor screen with its menu and the exit prompt; `base` is the name
// the design is saved under. A save that fails shows the writer's message in
// a window until a key is pressed and keeps the design marked as modified.
// 0, or -1 when a save failed (the program then ends with status 1), or
// kEditInterrupted after Ctrl-C (nothing more is saved or asked).
int editDesign(EditableDesign& design, const std::string& base);
