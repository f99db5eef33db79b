// Console interface: cells, cursor, keys, mouse and beep, as the screen library
// sees them.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Console (console/)
//
// What the screen library needs of a display: 80 x 25 cells of two bytes
// (character in code page 437, then attribute), cursor position and shape,
// scrolling, monochrome or colour, keys in the PC two-code form, the mouse
// driver's four functions, a beep. The cell memory is written directly;
// `show` brings the real display up to date with what changed.
// ---------------------------------------------------------------------------

// Keys in the PC two-code form, one table for every layer (fs/fs.h gives
// them their FS_ names). Plain character codes:
enum ConKeyCode : int {
    PL_KEY_CTRL_C = 0x03,
    PL_KEY_BACKSPACE = 0x08,
    PL_KEY_TAB = 0x09,
    PL_KEY_ENTER = 0x0D,
    PL_KEY_ESC = 0x1B,
};
// Scan codes of the extended keys, which follow a 0:
enum ConScanCode : int {
    PL_SCAN_SHIFT_TAB = 0x0F,
    PL_SCAN_ALT_Q = 0x10,
    PL_SCAN_ALT_I = 0x17,
    PL_SCAN_ALT_D = 0x20,
    PL_SCAN_ALT_X = 0x2D,
    PL_SCAN_F1 = 0x3B, // F1 to F10 are 0x3B to 0x44
    PL_SCAN_F2 = 0x3C,
    PL_SCAN_F4 = 0x3E,
    PL_SCAN_F6 = 0x40,
    PL_SCAN_F10 = 0x44,
    PL_SCAN_HOME = 0x47,
    PL_SCAN_UP = 0x48,
    PL_SCAN_PGUP = 0x49,
    PL_SCAN_LEFT = 0x4B,
    PL_SCAN_RIGHT = 0x4D,
    PL_SCAN_END = 0x4F,
    PL_SCAN_DOWN = 0x50,
    PL_SCAN_PGDN = 0x51,
    PL_SCAN_INS = 0x52,
    PL_SCAN_DEL = 0x53,
};
// Scan codes of Alt with the letters A to Z.
inline constexpr int kPlAltLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kCellBytes = kScreenRows * kScreenCols * 2;

struct MouseState {
    int buttons = 0; // bit 0 left, bit 1 right
    int x = 0;       // pixel units: column * 8
    int y = 0;       // pixel units: row * 8
    // Steps of the wheel since the last mouseStatus: below 0 up (away from
    // the user), above 0 down.
    int wheel = 0;
};

class Console {
public:
    virtual ~Console() = default;
    // The 4000 bytes of cell memory; row r, column c at r * 160 + c * 2.
    virtual uint8_t* cells() = 0;
    virtual void setCursor(int row, int col) = 0;
    virtual void getCursor(int& row, int& col) = 0;
    virtual void setShape(int start, int end) = 0;
    virtual void getShape(int& start, int& end) = 0;
    // lines > 0 scrolls up, < 0 down, 0 clears; freed lines get blanks in `attr`.
    virtual void scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) = 0;
    // 7 for a monochrome display, 1 for colour.
    virtual int adapterKind() = 0;
    // Waits for a key: a character code, or 0 and then the scan code.
    virtual int readKey() = 0;
    virtual bool keyWaiting() = 0;
    // Mouse driver functions 0, 3, 4 and 5.
    virtual int mouseReset() = 0; // number of buttons, 0 when there is no mouse
    virtual MouseState mouseStatus() = 0;
    virtual void mouseSetPosition(int x, int y) = 0;
    // Presses of `button` (0 left, 1 right) since the last call, and the
    // position of the last one.
    virtual int mousePresses(int button, int& x, int& y) = 0;
    virtual void beep() = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};

// The console the screen library draws on: the one installed, else the
// program's own. The library that gives conConsole and conDetectAdapter
// decides which that is, and a program links one of the two: zkt_console
// (every program: the terminal console, which takes over the terminal at
// its first operation and ends the program with a clear message and status
// 1 when there is no usable terminal) or zkt_memory_console (the test
// programs: none, so that conConsole without an installed console writes
// "memory console: no console installed" and aborts).
Console& conConsole();
// Installs a console (tests install a memory console); null goes back to
// the program's own.
void conSetConsole(Console* console);
// The installed console, or null.
Console* conInstalledConsole();
// Kind of display without taking over the terminal: 1 for a colour
// terminal, 7 for a monochrome one or when NO_COLOR is set and not empty.
// With a console installed, that console's kind.
int conDetectAdapter();

// Scrolls a rectangle of a 4000-byte cell memory up (lines > 0) or down
// (lines < 0), or clears it (0, or a count of at least its height); freed
// lines become blanks in `attr`. The rectangle is clipped to the screen.
void conScrollCells(uint8_t* cells, int top, int left, int bottom, int right, int lines,
                    uint8_t attr);
