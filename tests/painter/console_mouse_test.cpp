// The console's mouse as the painter uses it: a virtual pointer, and events taken by key polls.
#include "console/console.h"
#include "console/memory_console.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleMouse, OnlyARealMoveReplacesThePointerTheProgramSet) {
    MemoryConsole con;
    con.setMousePresent(true);
    con.pushMouse(2, 3, 1); // pressed at row 2, column 3
    con.pushMouse(2, 3, 0); // released there
    con.pushMouse(4, 5, 0); // moved
    int x = 0, y = 0;
    EXPECT_EQ(con.mousePresses(0, x, y), 1);
    con.mouseSetPosition(80, 16);
    MouseState m = con.mouseStatus();
    EXPECT_EQ(m.buttons, 0);
    EXPECT_EQ(m.x, 80); // the release where the mouse stood kept the program's pointer
    EXPECT_EQ(m.y, 16);
    m = con.mouseStatus();
    EXPECT_EQ(m.x, 40);
    EXPECT_EQ(m.y, 32);
}

TEST(ConsoleMouse, EventsTakenByPollsComeBeforeTheKeysPushedAfterThem) {
    MemoryConsole con;
    con.setMousePresent(true);
    con.setMouseTakenByPolls(true);
    con.pushText("a");
    con.pushMouse(1, 1, 2);
    con.pushText("b");
    int x = 0, y = 0;
    EXPECT_TRUE(con.keyWaiting());
    EXPECT_EQ(con.readKey(), 'a');
    EXPECT_EQ(con.mouseStatus().buttons, 0); // readings only look
    EXPECT_FALSE(con.keyWaiting());          // this poll takes the event
    EXPECT_EQ(con.mouseStatus().buttons, 2);
    EXPECT_EQ(con.mousePresses(1, x, y), 1);
    EXPECT_TRUE(con.keyWaiting());
    EXPECT_EQ(con.readKey(), 'b');
}

TEST(ConsoleMouseDeath, APollWithNothingLeftAborts) {
    MemoryConsole con;
    con.setMousePresent(true);
    con.setMouseTakenByPolls(true);
    EXPECT_DEATH(con.keyWaiting(), "memory console: out of keys");
}

} // namespace
