// Console: the memory console, the installed console and rectangle scrolling.
#include "console/console.h"
#include "console/memory_console.h"

#include <gtest/gtest.h>

namespace {

TEST(ConMemory, StartsBlankWithTheUsualShape) {
    // The default screen has 25 rows of 80 columns, so row 24 is the last one.
    MemoryConsole con;
    EXPECT_EQ(con.rowText(24), std::string(80, ' '));
    EXPECT_EQ(con.attrAt(12, 40), 0x07);
    EXPECT_EQ(con.shapeStart(), 6);
    EXPECT_EQ(con.shapeEnd(), 7);
    EXPECT_EQ(con.adapterKind(), 1);
    EXPECT_EQ(MemoryConsole(7).adapterKind(), 7);
}

TEST(ConMemory, KeyScript) {
    MemoryConsole con;
    con.pushText("ab");
    // An extended key takes two places in the queue, 0 and the scan code, which makes five codes
    // in all: 2 + 2 + 1.
    con.pushExtended(0x48);
    con.pushCodes({27});
    EXPECT_EQ(con.keysLeft(), 5u);
    std::vector<int> read;
    while (con.keyWaiting()) read.push_back(con.readKey());
    EXPECT_EQ(read, (std::vector<int>{'a', 'b', 0, 0x48, 27}));
}

TEST(ConMemoryDeath, RunningOutOfKeysAborts) {
    MemoryConsole con;
    // An empty script aborts instead of waiting, so a test that reads one key too many stops with
    // a message and does not hang.
    EXPECT_DEATH(con.readKey(), "memory console: out of keys");
}

TEST(ConMemory, MouseEventsFollowTheKeys) {
    MemoryConsole con;
    EXPECT_EQ(con.mouseReset(), 0);
    con.setMousePresent(true);
    EXPECT_EQ(con.mouseReset(), 2);
    con.pushText("k");
    // The third argument is a button mask: 1 is left, 2 is right, 0 is none held. Keys and mouse
    // events share one order, so these stay hidden until the 'k' before them has been read.
    con.pushMouse(2, 3, 1); // left pressed at row 2, column 3
    con.pushMouse(2, 4, 0);
    con.pushMouse(5, 6, 2);
    int x = -1, y = -1;
    EXPECT_EQ(con.mousePresses(0, x, y), 0); // the key before it is not read yet
    EXPECT_EQ(con.readKey(), 'k');
    EXPECT_EQ(con.mousePresses(0, x, y), 1);
    // Positions are in pixels at 8 per cell: column 3 gives x 24 and row 2 gives y 16.
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 16);
    // Each mouseStatus call takes the next event: first the release at column 4 (x 32), then the
    // right press at row 5 (y 40).
    MouseState m = con.mouseStatus();
    EXPECT_EQ(m.buttons, 0);
    EXPECT_EQ(m.x, 32);
    m = con.mouseStatus();
    EXPECT_EQ(m.buttons, 2);
    EXPECT_EQ(m.y, 40);
    // A press that mouseStatus already took is still counted here, once. The left press was
    // reported earlier, so its count is back to 0.
    EXPECT_EQ(con.mousePresses(1, x, y), 1);
    EXPECT_EQ(con.mousePresses(0, x, y), 0);
    con.mouseSetPosition(100, 50);
    m = con.mouseStatus();
    EXPECT_EQ(m.x, 100);
    EXPECT_EQ(m.y, 50);
}

TEST(ConMemory, BeepsShowsAndClose) {
    MemoryConsole con;
    con.beep();
    con.beep();
    con.show();
    EXPECT_EQ(con.beeps(), 2);
    EXPECT_EQ(con.shows(), 1);
    EXPECT_FALSE(con.closed());
    con.close();
    EXPECT_TRUE(con.closed());
}

TEST(ConMemory, InstalledConsoleIsUsed) {
    MemoryConsole con(7);
    conSetConsole(&con);
    EXPECT_EQ(&conConsole(), &con);
    EXPECT_EQ(conDetectAdapter(), 7);
    // The installed console is held by address, so it must be taken out before con goes out of
    // scope.
    conSetConsole(nullptr);
}

TEST(ConMemoryDeathTest, WithoutAnInstalledConsoleATestProgramStops) {
    conSetConsole(nullptr);
    // The anchors require this line to be everything the dying process writes to stderr.
    EXPECT_DEATH(conConsole(), "^memory console: no console installed\n$");
    EXPECT_DEATH(conDetectAdapter(), "^memory console: no console installed\n$");
}

// Column c of rows 0..3 holds the letters 'a' + row.
void fillRows(uint8_t* cells) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 80; ++c) {
            // A cell is two bytes, character then attribute, and a row is 160 bytes: row 2, column
            // 5 starts at 2 * 160 + 10 = 330.
            cells[r * 160 + c * 2] = static_cast<uint8_t>('a' + r);
            cells[r * 160 + c * 2 + 1] = static_cast<uint8_t>(0x10 + r);
        }
}

std::string column(const MemoryConsole& con, int col) {
    std::string s;
    for (int r = 0; r < 4; ++r) s += static_cast<char>(con.charAt(r, col));
    return s;
}

struct ScrollCase {
    int lines;
    const char* expected;
};

TEST(ConMemory, ScrollCells) {
    // Positive counts move the text up, negative ones down. 0 clears the rectangle, and so does
    // any count of at least its height of 4 either way.
    const ScrollCase cases[] = {{1, "bcd "}, {3, "d   "},  {4, "    "},  {9, "    "},
                                {0, "    "}, {-1, " abc"}, {-3, "   a"}, {-4, "    "}};
    for (const ScrollCase& t : cases) {
        MemoryConsole con;
        fillRows(con.cells());
        // The bounds are inclusive, so columns 5 to 9 move and their neighbours 4 and 10 must stay
        // as filled.
        con.scroll(0, 5, 3, 9, t.lines, 0x4F);
        EXPECT_EQ(column(con, 5), t.expected) << t.lines;
        EXPECT_EQ(column(con, 9), t.expected) << t.lines;
        EXPECT_EQ(column(con, 4), "abcd");
        EXPECT_EQ(column(con, 10), "abcd");
    }
    MemoryConsole con;
    fillRows(con.cells());
    con.scroll(2, 70, 30, 90, 1, 0x4F); // clipped to the screen
    EXPECT_EQ(con.charAt(2, 79), 'd');
    // Row 3 receives the blank row 4 along with its attribute 0x07; the fill attribute 0x4F
    // appears only in the vacated row 24.
    EXPECT_EQ(con.attrAt(3, 79), 0x07);
    EXPECT_EQ(con.charAt(24, 79), ' ');
    EXPECT_EQ(con.attrAt(24, 79), 0x4F);
}

} // namespace
