// Screen painter formdraw: screens bound to their designs, edited, configured, generated and saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/design.h"
#include "formats/screen.h"

// Everything of the layer but its entry point lives in this namespace.
namespace formdraw {

// The painter's state for the whole run.
struct PainterState {
    EditableDesign tempDesign; // the design Temp Fields edits
    bool mousePresent = false;
    int16_t cursorRow = 1, cursorCol = 0; // the cell Edit Screen works on
    int16_t currentField = 0;             // the field last found under the cursor
    int16_t eventKey = 0, eventScan = 0;  // what readEvent returned last
    bool mouseMoved = false;              // the last event came from the mouse
    char dataFileName[66] = "";           // the name typed in askDataFileName
    bool saveFailed = false;              // a save of the temporary fields failed
};
PainterState& painterState();
// Back to the state at program start (for tests that run several sessions).
void painterReset();

// --- Binding fields to their designs ------------------------------------

// When a design of the list cannot be read: at the opening of a screen the
// display closes and the message follows (the program then ends with
// status 1); while the user edits, a window says so and binding stops.
enum BindMode { BindOnOpen, BindWhileEditing };
// Gives every field its defaults from its data file's design (or from the
// temporary-field design). 0, or -1 when a design of the list could not be
// read.
int bindDesigns(Screen& screen, BindMode mode = BindOnOpen);
// Gives field f the defaults of design field k, as binding does.
void takeDefaults(ScreenField& f, const Design& design, int k);
// Reads the screen's temporary-field design (base name + ".ZKV"); 0 or -1.
int loadTempDesign(Design& design, const Screen& screen);
// Adds a data file to the list (unless it is listed or the list is full)
// and binds the fields again.
void attachDataFile(Screen& screen, const std::string& name);
// Position in the data-file list of the file that `name` names, the same
// path once both are made whole from the current folder, or -1: the painter's
// own rule by whole paths, not the programs' rule by last names
// (findDataFileByName).
int findDataFileByPath(const Screen& screen, const std::string& name);
// The full path of a name, upper case, `.` and `..` resolved as text.
std::string canonicalPath(const std::string& name);
// The same against a given current directory.
std::string canonicalPathIn(const std::string& currentDir, const std::string& name);
// Adds a design field at (row, col) of the box; 0, or -1 when the screen is
// full or already has a field of that name.
int placeField(Screen& screen, int dataFile, int col, int row, const FieldDef& field);
// Width a design field is laid out with, by its type and size only.
int layoutWidth(const FieldDef& field);
// Takes field i off the screen; the fields after it move up one place.
void removeField(Screen& screen, int i);

// --- The main menu ---------------------------------------------------------

// 0 after Exit or Esc, or kEditInterrupted after Ctrl-C in Temp Fields.
int painterMenu(Screen& screen, const std::string& base);
// The data-file name typed in a window; null after Esc.
const char* askDataFileName();
// The exit question: true when the screen is done with (Yes and saved, or
// No), false after Esc (back to the menu, nothing lost). A failed save is
// shown and the question asked again.
bool askToSave(Screen& screen);
// A question in a window answered with Y or N: true for Yes; No and Esc are false.
bool askYesNo(const std::string& question);
// A window with one or two lines and "Press A Key", closed after a key.
void painterMessage(const std::string& first, const std::string& second);

// --- Edit Screen -------------------------------------------------------------

// The terminal's own cursor is hidden while it runs and shown again after.
void editScreen(Screen& screen);
enum EditEnd { EditLeft, EditPutDown, EditRemoved };
// Edit Screen with the current field picked up at the painter cursor: it is
// carried until Enter puts it down (EditPutDown), Esc leaves it where it
// is (EditLeft) or Del and Yes take it off the screen (EditRemoved).
int carryCurrentField(Screen& screen);
// Draws every field's title and box characters; may move fields so that
// they fit (see the move rules).
void drawScreen(Screen& screen);
void eraseField(Screen& screen);
void highlightField(Screen& screen);
// 1 when (row, col) lies on field i, else 0.
int hitField(const Screen& screen, int col, int row, int i);
// The column of the first field on (row, col), which becomes the current
// field; -1 when there is none (the current field becomes 0).
int fieldAt(Screen& screen, int col, int row);
// Waits for a key or a mouse event and sets the last event.
void readEvent();

// --- Field Configuration -------------------------------------------------

void configureField(Screen& screen);
void showFieldConfig(const Screen& screen);
void amendField(Screen& screen);
// The part after the last `\` (or `/`), cut to its last 8 characters.
std::string shortDataFileName(const std::string& name);

// --- Placing single fields ----------------------------------------------

// A design field that may be placed, and the data-file number it takes.
struct FieldChoice {
    const Design* design;
    int field; // its row in the design
    int dataFile;
};
// The fields of `design` (data-file number `dataFile`) and then those of the
// temporary-field design `temp` whose names are not on the screen yet, each
// name once, in table order; either design may be null.
std::vector<FieldChoice> unplacedFields(const Screen& screen, const Design* design, int dataFile,
                                        const Design* temp);
// The list window: name, title, type and size, data file. Up, Down, PgUp,
// PgDn, Home and End move the selection, which starts at `selected`; Enter
// or a click on an entry chooses. The chosen index, or -1 after Esc (or for
// an empty list).
int chooseField(const Screen& screen, const std::vector<FieldChoice>& choices, int selected);
// Offers the unplaced fields until Esc in the list: the chosen field is
// placed at the painter cursor and carried as in Edit Screen; Enter puts it
// down and the list comes back, Esc takes it off again.
void placeSingleFields(Screen& screen, const Design* design, int dataFile, const Design* temp);

// --- Temp Fields, Add Fields, Generate ----------------------------------

// 0, or kEditInterrupted after Ctrl-C in the design editor: formdraw then
// ends at once with status 130, without the save question.
int tempFields(Screen& screen, const std::string& base);
void addFields(Screen& screen);
// 0, or -1 when no name was given, the design cannot be read or the layout
// stopped early.
int generateScreen(Screen& screen);

} // namespace formdraw

// The program: `args` as main received them, wildcards already expanded.
// Returns the exit status.
int painterMain(const std::vector<std::string>& args);
