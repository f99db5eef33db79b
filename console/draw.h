// Bringing a terminal up to date with a frame: the diff and the bytes, without a terminal.
#pragma once

#include "console/terminal.h"

#include <functional>
#include <string>

// The capabilities of a terminal description that the drawing uses, with
// their parameters.
enum class ConCap {
    // Moves: to a row and column (from 0), a column, a row.
    Cup,
    Hpa,
    Vpa,
    // Moves by a count, by one; carriage return.
    Cuf,
    Cub,
    Cuu,
    Cud,
    Cuf1,
    Cub1,
    Cuu1,
    Cud1,
    Cr,
    // Saving and restoring the cursor.
    Sc,
    Rc,
    // Styles: all off, a colour, the default colours, one style on.
    Sgr0,
    Setaf,
    Setab,
    Op,
    Bold,
    Blink,
    Rev,
    // The cursor hidden and shown; the screen cleared.
    Civis,
    Cnorm,
    Clear,
};

// A terminal as the drawing sees it: the bytes of a capability with its
// parameters (empty when the terminal lacks it), and a few facts.
struct ConTermCaps {
    std::function<std::string(ConCap cap, int p1, int p2)> text;
    bool sgr0ResetsColours = true; // Sgr0 also gives the default colours
    bool lastCellScrolls = false;  // writing the bottom-right cell scrolls the screen
};

// The default colours of the terminal, no styles.
constexpr ConStyle kPlainStyle = {-1, -1, false, false, false};

// A cell as the terminal shows it: its character and style (colours -1:
// the terminal's default colours).
struct ConShownCell {
    char32_t glyph = ' ';
    ConStyle style = kPlainStyle;
    bool operator==(const ConShownCell& o) const { return glyph == o.glyph && style == o.style; }
};

constexpr int kScreenCells = kScreenRows * kScreenCols;

// What the terminal is known to show and the state it is in.
struct ConTermState {
    ConShownCell cells[kScreenCells];
    int rows = kScreenRows, cols = kScreenCols; // the terminal's size
    int row = -1, col = -1;                     // the cursor, -1 while not known
    ConStyle style = kPlainStyle;               // the current style, when known
    bool styleKnown = false;
    int cursorShown = -1; // 1 shown, 0 hidden, -1 not known
};

// What the program wants to be seen.
struct ConTermFrame {
    ConShownCell cells[kScreenCells];
    int row = 0, col = 0; // the cursor
    bool cursorHidden = false;
};

// The style of a PC attribute on a terminal with `colours` (0, 8 or 16):
// conAttrStyle, with grey on black shown in the terminal's default colours.
ConStyle conTermStyle(uint8_t attr, int colours);
// A 4000-byte cell memory as the terminal is to show it: code page 437 as
// Unicode, or as ASCII look-alikes when `unicode` is false.
void conFrameCells(const uint8_t* cells, int colours, bool unicode, ConShownCell* out);

// Joins adjacent SGR sequences (ESC [ parameters m) into one.
std::string conJoinSgr(const std::string& bytes);
// The shortest way to the style `to` from the state's; the state takes it.
std::string conStyleChange(ConTermState& state, const ConStyle& to, const ConTermCaps& caps);
// The shortest cursor motion from the state's position to (row, col), which
// lies on the terminal: nothing, an absolute or relative move, or the cells
// in between written again when they are shown in the current style.
std::string conCursorMotion(const ConTermState& state, int row, int col, const ConTermCaps& caps);

// Clears the terminal in its default colours: the state becomes a blank
// screen with the cursor at the top left.
std::string conClearScreen(ConTermState& state, const ConTermCaps& caps);
// The bytes that bring the terminal from `state` to `frame`: the changed
// cells that lie on the terminal, in row order, then the cursor placed
// (clipped to the terminal) and shown, or hidden. The state is updated.
std::string conDrawFrame(ConTermState& state, const ConTermFrame& frame, const ConTermCaps& caps);
