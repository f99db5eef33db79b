// Helpers shared by the design editor's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "designedit/designedit.h"
#include "formats/design.h"
#include "fs/fs.h"

// The editor's own names; editDesign and kEditInterrupted (designedit.h) stay outside.
namespace designedit {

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
    CellReference = 19,               // Alt-R: the field's reference, in a field row
    CellUnique = 22,                  // Alt-U: the index unique or not, in an index row
    CellInterrupt = kEditInterrupted, // Ctrl-C
};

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
// `keyLine`, when given, goes under them: a key of the table that edits rules.
void runHelp(const HelpText& help, const char* keyLine = nullptr);
// Those lines of the field and the index table.
extern const char kReferenceKeyLine[];
extern const char kUniqueKeyLine[];

// Drawing.
void drawFieldHeaders();
void drawRowNumber(int screenRow, int number);
void drawFieldRow(int screenRow, const FieldDef& field);
void drawIndexRow(int screenRow, const IndexDef& index);
// The mark after a row of a data design (.ZKD) at column 79: 'R' for a field
// with a reference, 'U' for a unique index, blank for none.
constexpr int kMarkColumn = 79;
void drawRuleMark(int screenRow, char mark);
char fieldMark(const Design& design, const FieldDef& field);
char indexMark(const Design& design, const IndexDef& index);
// Whether rows show their marks: the design is a data design (.ZKD).
bool marksShown();

// The message row under the tables (screen row 24): the keys while a table
// is edited, in the menu bar's colours; what a refused value may be, in the
// title's colours; what Save File did, in the bar's colours again.
constexpr int kMessageRow = 24;
// The keys: of a table, of a table that also edits the design's rules
// (Alt-R in the field table, Alt-U in the index table), or of the reference window.
enum class HintKeys { Table, FieldRules, IndexRules, Reference };
void showKeyHint(HintKeys keys = HintKeys::Table);
void showRefusal(const char* text);
void showNote(const std::string& text);
void clearMessageRow();
// What the type and the size of a field may be.
extern const char kTypeHint[];
extern const char kSizeHint[];

// A character typed into a cell and refused by its allowed set: `message`
// goes to the message row and `shown` is set.
struct CellRefusal {
    const char* message;
    bool shown = false;
};

// Edits one cell in place. `allowed` lists the characters that may be typed,
// or, after a leading `^`, those that may not. `help` and `refusal` may be
// null. Tab leaves the cell as Enter does, Shift-Tab as Backspace at its start.
// A table that edits rules gives its key: the cell leaves with it, and the
// help shows its line.
struct CellRuleKey {
    int result; // CellReference, CellUnique, or 0 for the help line alone
    const char* helpLine;
};
CellResult cellEditor(int row, int col, int width, uint8_t attr, int caseMode, const char* allowed,
                      char* text, const HelpText* help, CellRefusal* refusal = nullptr,
                      const CellRuleKey* ruleKey = nullptr);

// Row editors: kRowNext, kRowPrevious or one of the leaving CellResults.
// With `rules`, the row also leaves with its key of the rules (CellReference
// from a field row, CellUnique from an index row), shows them in the hint and
// the help; without, those keys are ignored. `resume`, when given, is the cell
// to begin in, and is set to the cell that the rules key left (0 otherwise).
int editFieldRow(int screenRow, FieldDef& field, bool rules = false, int* resume = nullptr);
int editIndexRow(int screenRow, IndexDef& index, bool rules = false, int* resume = nullptr);

// Where the field table stands: the row on the window's top line and the row
// being edited. Kept between visits, reset when editDesign ends.
struct FieldTablePosition {
    int16_t top = 0;
    int16_t current = 0;
};
FieldTablePosition& fieldTablePosition();
void resetFieldTablePosition();

// Table loops; both run until Quit (0) or Ctrl-C (kEditInterrupted). With
// `rules` they edit the design's rules too: Alt-R opens the reference window
// of a field, Alt-U makes an index unique or not, and a field or index that
// the rules name is renamed or deleted only after a question.
int editFieldTable(EditableDesign& design, bool rules = false);
int editIndexTable(EditableDesign& design, bool rules = false);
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

// The name of a field or index row as a string (its buffer may lack the NUL).
template <size_t N> std::string rowName(const char (&name)[N]) {
    return std::string(name, strnlen(name, N));
}

// --- Rules (rule_edits.cpp, rule_questions.cpp, reference_window.cpp) -------
// What a rule may name: a field or an index of this design.
enum class RuleTarget { Field, Index };
// A refer rule whose design is this one.
bool refersToItself(const Design& design, const Rule& rule);
// The texts of the rules that name the field or index of this design.
std::vector<std::string> rulesNaming(const Design& design, RuleTarget target,
                                     const std::string& name);
// The rules follow a new name of a field or index.
void renameInRules(Design& design, RuleTarget target, const std::string& from,
                   const std::string& to);
// The rules go with a field or index: a refer rule with it among its fields,
// a unique rule of the index, a reference of this design to itself by the
// index; a field shown by a reference to this design leaves the show list.
void dropFromRules(Design& design, RuleTarget target, const std::string& name);
// A new rule goes last; the comment lines at the end of the file stay above it.
void addRule(DesignRules& rules, Rule rule);
// A rule goes with its comment on its line; the comment lines above it stay.
void removeRule(DesignRules& rules, size_t at);
// The first refer rule with the field among its fields, or -1.
int referenceOf(const Design& design, const std::string& field);
// Makes the index unique, or no longer unique: null, or why it cannot.
const char* toggleUnique(Design& design, const std::string& index);

// Asks before a field or index that rules name is renamed (`to` the new name,
// empty when it was cleared) and the rules follow it (or go, for a cleared
// name). Yes: the rules change; No: the old name comes back. True for Yes
// or when no rule names it.
bool askRename(Design& design, RuleTarget target, char* name, size_t size, const std::string& from);
// Asks before a field or index that rules name goes; Yes drops it from the
// rules. `why`, when given, heads the question instead of the usual line (a
// row that goes for another reason than Alt-D). True when it may go.
bool askDelete(Design& design, RuleTarget target, const std::string& name,
               const char* why = nullptr);

// The reference window of field row `row`: 0, or kEditInterrupted for Ctrl-C.
int editReference(EditableDesign& design, int row);

} // namespace designedit
