// Console, the terminal console's parts: key decoding, code page 437, colours, the console
// itself.
#pragma once

#include "console/codepage.h"
#include "console/console.h"

#include <cstdint>
#include <string>

// The terminal console (ncursesw) and its detection, as the programs'
// conConsole and conDetectAdapter (zkt_console) use them when no console is
// installed.
Console& conTerminalConsole();
int conDetectTerminalAdapter();

// One input event decoded from the bytes a terminal sends.
struct ConInput {
    enum Kind { Incomplete, Ignored, Key, Mouse };
    Kind kind = Incomplete;
    int length = 0;        // bytes taken (0 while Incomplete)
    int codes[2] = {0, 0}; // Key: a character code, or 0 and the scan code
    int count = 0;         // Key: 1 or 2 codes
    // Mouse (SGR report): button 0 left, 1 middle, 2 right, 3 none held;
    // row and column from 0; a press, a release or a motion; or a step of
    // the wheel (-1 up, 1 down), which is none of those.
    int button = 0, row = 0, col = 0;
    bool press = false, motion = false;
    int wheel = 0;
};

// Decodes the event at the start of `bytes` into the PC two-code form. When
// the bytes are the beginning of a longer sequence the result is Incomplete,
// unless `complete` says no more bytes are coming (the Esc delay has passed).
ConInput conDecodeInput(const std::string& bytes, bool complete);

// How a PC attribute shows on a terminal with `colours` colours (0 for a
// monochrome one): ANSI colour numbers (-1 for the terminal's default on
// monochrome) and styles.
struct ConStyle {
    int fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false;
    bool operator==(const ConStyle& o) const {
        return fg == o.fg && bg == o.bg && bold == o.bold && blink == o.blink &&
               reverse == o.reverse;
    }
};
ConStyle conAttrStyle(uint8_t attr, int colours);
// The colour pair for an ANSI foreground (0 to `colours` - 1) and background
// (0 to 7) on a terminal with `colours` (8 or 16): grey on black is pair 0,
// the terminal's default colours, and black on black takes pair 7, so that
// 64 pairs do for 8 colours and 128 for 16.
int conColourPair(int fg, int bg, int colours);
