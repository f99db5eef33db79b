// Screen library: text output into the cell memory, windows, menus, prompts, field input.
#pragma once

#include <cstdint>

#include "console/console.h"

// Scan codes of the extended keys (after a 0 from FSgetkey): the console's key table.
enum FSScan : int {
    FS_ALT_Q = PL_SCAN_ALT_Q,
    FS_ALT_I = PL_SCAN_ALT_I,
    FS_ALT_D = PL_SCAN_ALT_D,
    FS_ALT_X = PL_SCAN_ALT_X,
    FS_F1 = PL_SCAN_F1,
    FS_F2 = PL_SCAN_F2,
    FS_F4 = PL_SCAN_F4,
    FS_SHIFT_TAB = PL_SCAN_SHIFT_TAB,
    FS_HOME = PL_SCAN_HOME,
    FS_UP = PL_SCAN_UP,
    FS_PGUP = PL_SCAN_PGUP,
    FS_LEFT = PL_SCAN_LEFT,
    FS_RIGHT = PL_SCAN_RIGHT,
    FS_END = PL_SCAN_END,
    FS_DOWN = PL_SCAN_DOWN,
    FS_PGDN = PL_SCAN_PGDN,
    FS_INS = PL_SCAN_INS,
    FS_DEL = PL_SCAN_DEL,
};
// Plain key codes the library and the layers above act on.
enum FSKey : int {
    FS_CTRL_C = PL_KEY_CTRL_C,
    FS_BACKSPACE = PL_KEY_BACKSPACE,
    FS_TAB = PL_KEY_TAB,
    FS_ENTER = PL_KEY_ENTER,
    FS_ESC = PL_KEY_ESC,
};

// Video output and windows.
void FSdetect();
int FSadapter(); // the adapter kind: 0 before FSdetect, then 1 or 7
void FScursor(int16_t row, int16_t col);
void FSgetcursor(int16_t* row, int16_t* col);
void FSsetshape(uint8_t start, uint8_t end);
void FSgetshape(int16_t* start, int16_t* end);
void FSscroll(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines);
void FSprint(const char* text, uint8_t attr, int16_t row, int16_t col);
void FSsetattr(uint8_t attr, int16_t row, int16_t col, int16_t count);
uint16_t FSgetcell(int16_t row, int16_t col);
int FSsave(int16_t top, int16_t left, int16_t bottom, int16_t right);
int FSrestore(int16_t top, int16_t left, int16_t bottom, int16_t right);
void FSbox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, uint8_t attr);
int FSopenwin(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
              uint8_t attr);
int FSclosewin();
int FSgetkey();
// Monochrome attribute mapping.
uint8_t FSmonoattr(uint8_t attr);

// The rest of the console, for the layers above.
bool FSkeyready();
void FSbeep();
int FSmousereset();
void FSmousestatus(int* buttons, int* x, int* y);
// Steps of the mouse wheel since the last reading of the mouse: below 0 up.
int FSmousewheel();
void FSmousemove(int x, int y);
int FSmousepresses(int button, int* x, int* y);
// Ends the display: the terminal is restored and held messages are written.
void FSend();
// Back to the state at program start (empty stacks, menu memory cleared,
// adapter kind 0); for tests that run several sessions in one process.
void FSreset();

// One field of an input screen (shared by the painter and the run-time
// library): the input box of `length` cells starts at (row, col); the box
// characters (a text of two) stand at col - 1 and col + length. A single
// field (scroll 0) has its title on its row, ending one free column before
// the first box character; a scrolling field repeats its box characters on
// `scroll` rows and has its title centred on the row above. A title of one
// space shows nothing. Cells off the screen are not written: nothing runs
// past column 79 onto the next row. The inside of the boxes is not touched.
void FSdrawfield(int16_t row, int16_t col, const char* title, const char* boxChars, int16_t length,
                 int16_t scroll, uint8_t titleAttr, uint8_t boxAttr);
// The column where FSdrawfield starts the title (it may lie left of the screen).
int16_t FSfieldtitlecol(int16_t col, const char* title, int16_t length, int16_t scroll);
// Where a field stands on the screen, as the painter keeps it: a title that
// would begin left of column 0 pushes the field right; a scrolling field keeps
// at most 23 rows, its title on row 1 or lower and its last row on row 24.
struct FSFieldPlace {
    int16_t row, col, scroll;
};
FSFieldPlace FSplacefield(int16_t row, int16_t col, const char* title, int16_t length,
                          int16_t scroll);
// The room a title takes: its length, or -1 for the one-space "no title".
int16_t FStitlelength(const char* title);

// Menus and prompts.
int FSbarmenu(int16_t row, int16_t col, int16_t gap, const char* const* items, uint8_t attr,
              uint8_t selattr, uint8_t hotattr);
uint8_t FSmenuitem(const char* text, int16_t row, int16_t col, uint8_t attr, uint8_t hotattr);
int FSyesno(uint8_t attr, int16_t row, int16_t col);

// What the field input editor ends with (FSinput, FSinputwith); -1: the field
// is off the screen.
enum FSResult : int {
    FS_LEAVE_UP = 1,
    FS_LEAVE_DOWN = 2,
    FS_LEAVE_BACK = 3, // Backspace at the start of the field
    FS_LEAVE_ENTER = 4,
    FS_LEAVE_ESC = 5,
    FS_LEAVE_PGUP = 6,
    FS_LEAVE_PGDN = 7,
};
// The first result a layer above may give its own ways out (FSLineOptions).
constexpr int FS_LEAVE_OWN = 8;

// Field input editor.
int FSinput(int16_t row, int16_t col, int16_t width, uint8_t attr, int16_t casemode,
            const char* charset, char* buffer);

// The editing core of FSinput, with what the layers above add to it (the
// design editor's cells, the run-time library's ZKinput). Default options
// give FSinput exactly.
struct FSLineOptions {
    // A change to a field of width 1 draws it and leaves at once, as Enter does.
    bool advanceOnOneChar = false;
    // Extended keys that leave the field besides Up, Down, PgUp and PgDn:
    // the result for a scan code, or 0 for a key that does not leave. It is
    // asked first, so it may also give those four other results.
    int (*leaveKey)(int scan) = nullptr;
    // The same for plain keys (codes 1 to 255), asked before the key is acted on.
    int (*leavePlainKey)(int key) = nullptr;
    // Run on F1 with helpContext; null: F1 is ignored. The field is not drawn
    // again afterwards, so the help must restore what it covers.
    void (*help)(const void* context) = nullptr;
    const void* helpContext = nullptr;
    // Reads the first code of each key (FSgetkey when null; the scan code of
    // an extended key is always read with FSgetkey).
    int (*getKey)() = nullptr;
    // When the first key of the call is a character that is typed, it
    // replaces the whole text (a refused character changes nothing).
    bool firstCharReplaces = false;
    // Typed characters pass this after the case mode and before the character
    // set: the character to type, or -1 when it may not be typed. It sees the
    // text as it would be typed into (already emptied by firstCharReplaces)
    // and the cursor position.
    int (*filterChar)(int ch, const char* text, int pos, const void* context) = nullptr;
    // Asked with every result before the edit ends with it: false, and the key
    // does not end the edit; text, cursor and insert mode stay as they are.
    bool (*leaves)(int result, const char* text, const void* context) = nullptr;
    // Passed to filterChar and leaves.
    const void* context = nullptr;
};
int FSinputwith(int16_t row, int16_t col, int16_t width, uint8_t attr, int16_t casemode,
                const char* charset, char* buffer, const FSLineOptions& options);
