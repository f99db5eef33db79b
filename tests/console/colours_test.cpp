// Console: PC attributes as terminal colours and styles.
#include "console/console.h"
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <set>

namespace {

ConStyle style(int fg, int bg, bool bold = false, bool blink = false, bool reverse = false) {
    ConStyle s;
    s.fg = fg;
    s.bg = bg;
    s.bold = bold;
    s.blink = blink;
    s.reverse = reverse;
    return s;
}

// attr is a PC attribute byte: bits 0 to 3 are the foreground, 4 to 6 the background and 7
// blinking.
struct StyleCase {
    int attr, colours;
    ConStyle expected;
};

// PC colours have blue in bit 0 and red in bit 2; terminal colours have them the other way round.
// So 0x1E, yellow 14 on blue 1, becomes 11 on 4. With only 8 colours the bright bit turns into
// bold, giving 3 on 4.
TEST(ConColours, ColourTerminals) {
    const StyleCase cases[] = {
        {0x07, 16, style(7, 0)},
        {0x17, 16, style(7, 4)}, // blue background
        {0x1E, 16, style(11, 4)},
        {0x1F, 16, style(15, 4)},
        {0x31, 16, style(4, 6)},
        {0x40, 16, style(0, 1)},
        {0x4F, 16, style(15, 1)}, // red background
        {0x14, 16, style(1, 4)},
        {0x08, 16, style(8, 0)},
        {0x8E, 16, style(11, 0, false, true)},
        {0x1E, 8, style(3, 4, true)},
        {0x4F, 8, style(7, 1, true)},
        {0x0F, 8, style(7, 0, true)},
        {0xF0, 8, style(0, 7, false, true)},
    };
    for (const StyleCase& t : cases) {
        EXPECT_EQ(conAttrStyle(t.attr, t.colours), t.expected)
            << std::hex << t.attr << " " << t.colours;
    }
}

// A colour of -1 is the terminal's own. Without colours, a background shows as reverse, but 0x1F
// with its bright foreground becomes bold only.
TEST(ConColours, Monochrome) {
    const StyleCase cases[] = {
        {0x70, 0, style(-1, -1, false, false, true)},
        {0x0F, 0, style(-1, -1, true)},
        {0x07, 0, style(-1, -1)},
        {0xF0, 0, style(-1, -1, false, true, true)},
        {0x87, 0, style(-1, -1, false, true)},
        {0x17, 0, style(-1, -1, false, false, true)},
        {0x1F, 0, style(-1, -1, true)},
        {0x00, 0, style(-1, -1)},
    };
    for (const StyleCase& t : cases)
        EXPECT_EQ(conAttrStyle(t.attr, 0), t.expected) << std::hex << t.attr;
}

struct PairCase {
    int colours, fgCount, pairs;
};

// The number is the background times fgCount plus the foreground, as in 1 * 8 + 4 = 12, except
// that grey and black on black trade places so that grey on black gets pair 0. Distinct numbers
// within the range prove that every pair is used once.
TEST(ConColours, PairsCoverEveryCombination) {
    for (PairCase t : {PairCase{8, 8, 64}, PairCase{16, 16, 128}}) {
        std::set<int> seen;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < t.fgCount; ++fg) {
                int pair = conColourPair(fg, bg, t.colours);
                EXPECT_GE(pair, 0);
                EXPECT_LT(pair, t.pairs);
                EXPECT_TRUE(seen.insert(pair).second) << fg << "," << bg;
            }
        EXPECT_EQ(conColourPair(7, 0, t.colours), 0); // grey on black
        EXPECT_EQ(conColourPair(0, 0, t.colours), 7);
    }
    EXPECT_EQ(conColourPair(15, 7, 16), 127);
    EXPECT_EQ(conColourPair(4, 1, 8), 12);
}

} // namespace
