// Console: PC attributes as terminal colours and styles.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks how a PC attribute byte turns into terminal colours and styles, and how a foreground and
// background are numbered as one colour pair. The tables pair an attribute and a colour count with
// the style expected from plAttrStyle, and this helper builds that style with its flags off by
// default, so a row names just the flags it wants set. The pair tests walk whole colour ranges and
// collect the numbers in a set, where a repeated number shows up as a failed insert.
PlStyle style(int fg, int bg, bool bold = false, bool blink = false, bool reverse = false) {
    PlStyle s;
    s.fg = fg;
    s.bg = bg;
    s.bold = bold;
    s.blink = blink;
    s.reverse = reverse;
    return s;
}

struct StyleCase {
    int attr, colours;
    PlStyle expected;
};

TEST(ConColours, ColourTerminals) {
    // PC and terminal numbering swap red and blue: background 1 (blue) becomes 4, and 4 (red)
    // becomes 1. Attribute 0x1E with 16 colours has foreground 14, which becomes 11 (3 plus 8 for
    // bright); with 8 colours it becomes 3 with bold instead. The top bit is blink, not a bright
    // background, so 0xF0 gives background 7.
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
        EXPECT_EQ(plAttrStyle(t.attr, t.colours), t.expected)
            << std::hex << t.attr << " " << t.colours;
    }
}

TEST(ConColours, Monochrome) {
    // With no colours both numbers are -1. A coloured background shows as reverse unless the
    // foreground is bright: 0x17 is reversed, 0x1F is just bold.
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
        EXPECT_EQ(plAttrStyle(t.attr, 0), t.expected) << std::hex << t.attr;
}

TEST(ConColours, PairsWithoutSpareOnes) {
    std::set<int> seen;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg) {
            // Eight by eight colours fill 64 pairs exactly, so pair 0 has to be used as well.
            int pair = plColourPair(fg, bg, 8, 64);
            EXPECT_GE(pair, 0);
            EXPECT_LT(pair, 64);
            EXPECT_TRUE(seen.insert(pair).second) << fg << "," << bg;
        }
    // Curses fixes pair 0 to the terminal's default, so light grey on black is the combination
    // that goes there when none is spare.
    EXPECT_EQ(plColourPair(7, 0, 8, 64), 0);
    EXPECT_EQ(plColourPair(7, 0, 16, 128), 0);
    EXPECT_EQ(plColourPair(15, 7, 16, 128), 127);
}

TEST(ConColours, PairsWithRoomToSpare) {
    std::set<int> seen;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            // The 128 combinations fit in 1 to 128 here, which leaves pair 0 unused.
            int pair = plColourPair(fg, bg, 16, 256);
            EXPECT_GE(pair, 1);
            EXPECT_LE(pair, 128);
            EXPECT_TRUE(seen.insert(pair).second);
        }
    EXPECT_NE(plColourPair(7, 0, 8, 256), 0);
}

} // namespace
