// Screen library: bar menus, menu items and the yes/no prompt.
#include "tests/fs/fs_fixture.h"

namespace {

// Drives FSbarmenu, FSmenuitem and FSyesno with queued keys and checks the returned choice along
// with the characters and attributes drawn. A caret in an item marks the next character as its hot
// key and takes no cell on the screen. Bar menus remember their highlight from call to call, so
// tests that loop reset the library between cases. Different attributes for bar, selection and hot
// key let a single cell show which state an item was drawn in.
constexpr uint8_t kBar = 0x17, kSel = 0x4F, kHot = 0x1E;

const char* const kPainterMenu[] = {"^Edit Screen", "^Temp Fields", "^Add Fields",
                                    "^Generate",    "E^xit",        nullptr};
// Start columns of the items above when the bar is centred.
const int kItemCols[] = {11, 25, 39, 52, 63};

class FsMenuTest : public FsTest {
protected:
    int painterMenu() { return FSbarmenu(0, -1, 3, kPainterMenu, kBar, kSel, kHot); }
};

// The items are 11, 11, 10, 8 and 4 cells wide, with four gaps of 3 between them. That makes 56
// cells, columns 11 to 66, so columns 10 and 67 must keep the old attribute.
TEST_F(FsMenuTest, CentredExampleLayout) {
    FSprint(std::string(80, 'z').c_str(), 0x02, 0, 0);
    con.pushText("\r");
    EXPECT_EQ(painterMenu(), 0);
    EXPECT_EQ(con.text(0, 11, 11), "Edit Screen");
    EXPECT_EQ(con.text(0, 22, 3), "zzz"); // the gap keeps its characters
    EXPECT_EQ(con.text(0, 25, 11), "Temp Fields");
    EXPECT_EQ(con.text(0, 63, 4), "Exit");
    EXPECT_EQ(con.attrAt(0, 10), 0x02);
    EXPECT_EQ(con.attrAt(0, 22), kBar); // the bar's attribute covers the gaps
    EXPECT_EQ(con.attrAt(0, 66), kBar);
    EXPECT_EQ(con.attrAt(0, 67), 0x02);
    for (int c = 11; c < 22; ++c) EXPECT_EQ(con.attrAt(0, c), kSel); // item 0 highlighted
    EXPECT_EQ(con.attrAt(0, 25), kHot);
    EXPECT_EQ(con.attrAt(0, 26), kBar);
    EXPECT_EQ(con.attrAt(0, 64), kHot); // the x of Exit
    EXPECT_EQ(con.attrAt(0, 63), kBar);
}

TEST_F(FsMenuTest, HotKeyInEitherCase) {
    for (const char* key : {"x", "X"}) {
        // Forgets the choice of the previous pass, so the second key starts from item 0 as well.
        // The reset also clears the adapter kind, hence the new detect.
        FSreset();
        FSdetect();
        con.pushText(key);
        EXPECT_EQ(painterMenu(), 4) << key;
        for (int c = 63; c < 67; ++c) EXPECT_EQ(con.attrAt(0, c), kSel);
        EXPECT_EQ(con.attrAt(0, 11), kHot); // item 0 drawn plain again
        EXPECT_EQ(con.keysLeft(), 0u);
    }
}

// Nothing here may end the menu before g: not the unmatched characters, nor Tab, F1 or Down.
TEST_F(FsMenuTest, UnknownKeysAreIgnored) {
    con.pushText("q7\t");
    con.pushExtended(FS_F1);
    con.pushExtended(FS_DOWN);
    con.pushText("g");
    EXPECT_EQ(painterMenu(), 3);
}

struct ArrowCase {
    const char* name;
    std::vector<int> keys;
    int result;
};

TEST_F(FsMenuTest, ArrowsWrapAround) {
    const ArrowCase cases[] = {
        {"right once", {0, FS_RIGHT, '\r'}, 1},
        {"left from the first", {0, FS_LEFT, '\r'}, 4},
        {"right from the last", {0, FS_LEFT, 0, FS_RIGHT, '\r'}, 0},
        {"left twice", {0, FS_LEFT, 0, FS_LEFT, '\r'}, 3},
    };
    for (const ArrowCase& t : cases) {
        // The expected results count from item 0. Without the reset, "left from the first" would
        // start on item 1, where the case before it ended.
        FSreset();
        FSdetect();
        con.pushCodes(t.keys);
        EXPECT_EQ(painterMenu(), t.result) << t.name;
        int col = kItemCols[t.result];
        EXPECT_EQ(con.attrAt(0, col), kSel) << t.name;
    }
}

// The choice moves from 3 to 4 through Right, and Esc returns -1 but keeps that position. Showing
// another list replaces what was remembered, so the first list then opens on item 0 and not on 4.
TEST_F(FsMenuTest, HighlightRememberedForTheSameList) {
    con.pushText("g");
    EXPECT_EQ(painterMenu(), 3);
    con.pushText("\r");
    EXPECT_EQ(painterMenu(), 3);
    con.pushCodes({0, FS_RIGHT, 0x1B});
    EXPECT_EQ(painterMenu(), -1);
    con.pushText("\r"); // Esc kept the moved highlight
    EXPECT_EQ(painterMenu(), 4);
    const char* const other[] = {"^One", "^Two", nullptr};
    con.pushText("\r");
    EXPECT_EQ(FSbarmenu(2, 0, 1, other, kBar, kSel, kHot), 0);
    con.pushText("\r"); // back to the first list: starts on item 0 again
    EXPECT_EQ(painterMenu(), 0);
}

// The letter s fits items 0, 2 and 3, the last through the caret inside Re^set, and the highest
// index is returned.
TEST_F(FsMenuTest, SharedHotKeyChoosesTheLater) {
    const char* const items[] = {"^Save", "^Quit", "^Skip", "Re^set", nullptr};
    con.pushText("s");
    EXPECT_EQ(FSbarmenu(1, 0, 2, items, kBar, kSel, kHot), 3);
}

TEST_F(FsMenuTest, EscRestoresTheCursorShape) {
    // Differs from the shape 6, 7 of a new console, so a menu that merely put the default back
    // would fail. Leaving by hot key is checked as well as Esc.
    FSsetshape(3, 5);
    con.pushText("\x1b");
    EXPECT_EQ(painterMenu(), -1);
    EXPECT_EQ(con.shapeStart(), 3);
    EXPECT_EQ(con.shapeEnd(), 5);
    con.pushText("t");
    EXPECT_EQ(painterMenu(), 1);
    EXPECT_EQ(con.shapeStart(), 3);
}

// Each list breaks one limit: 21 items where 20 are allowed, 81 cells where 80 fit, and an item
// without a caret. A refused list must leave the cells, the cursor shape and the key queue alone.
TEST_F(FsMenuTest, ListsThatCannotBeShownDrawNothing) {
    static const char* twentyOne[22];
    for (int i = 0; i < 21; ++i) twentyOne[i] = "^a";
    twentyOne[21] = nullptr;
    // Seven items of 9 cells, one of 11 and seven gaps of 1: 81 cells.
    const char* const wide[] = {"^abcdefghi", "^abcdefghi",   "^abcdefghi",
                                "^abcdefghi", "^abcdefghi",   "^abcdefghi",
                                "^abcdefghi", "^abcdefghijk", nullptr};
    const char* const noCaret[] = {"^Yes", "No", nullptr};
    const char* const* lists[] = {twentyOne, wide, noCaret};
    fillPattern();
    FSsetshape(4, 6);
    std::vector<uint8_t> before = snapshot();
    // This one Enter has to stay unread through all three refusals; the 80-cell menu below then
    // consumes it.
    con.pushText("\r");
    for (const char* const* items : lists) {
        EXPECT_EQ(FSbarmenu(3, 0, 1, items, kBar, kSel, kHot), -1);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(con.shapeStart(), 4);
        EXPECT_EQ(con.keysLeft(), 1u);
    }
    // Seven items of 9 cells, one of 10 and seven gaps of 1 make exactly 80, so the last item ends
    // in column 79.
    const char* const eighty[] = {"^abcdefghi", "^abcdefghi",  "^abcdefghi",
                                  "^abcdefghi", "^abcdefghi",  "^abcdefghi",
                                  "^abcdefghi", "^abcdefghij", nullptr};
    EXPECT_EQ(FSbarmenu(3, 0, 1, eighty, kBar, kSel, kHot), 0); // 80 cells fit
    EXPECT_EQ(con.attrAt(3, 79), kBar);
    const char* const twenty[] = {"^a", "^b", "^c", "^d", "^e", "^f", "^g",
                                  "^h", "^i", "^j", "^k", "^l", "^m", "^n",
                                  "^o", "^p", "^q", "^r", "^s", "^t", nullptr};
    con.pushText("t");
    EXPECT_EQ(FSbarmenu(3, 0, 0, twenty, kBar, kSel, kHot), 19);
}

// Without the caret the text is 9 cells, columns 5 to 13. The v is in column 7, and column 14
// keeps the default attribute.
TEST_F(FsMenuTest, MenuItemDrawsAndReturnsItsHotKey) {
    EXPECT_EQ(FSmenuitem("Sa^ve File", 2, 5, kBar, kHot), 'v');
    EXPECT_EQ(con.text(2, 5, 10), "Save File ");
    EXPECT_EQ(con.attrAt(2, 6), kBar);
    EXPECT_EQ(con.attrAt(2, 7), kHot);
    EXPECT_EQ(con.attrAt(2, 13), kBar);
    EXPECT_EQ(con.attrAt(2, 14), 0x07);
}

struct YesNoCase {
    std::vector<int> keys;
    int result;
    // Three cells are compared, so the two letters of No leave the last # in view.
    const char* shown;
};

TEST_F(FsTest, YesNoTakesOnlyYAndN) {
    const YesNoCase cases[] = {
        {{'y'}, 1, "Yes"},
        {{'a', '\r', 0x1B, 'Y'}, 1, "Yes"},
        {{'x', 'n'}, 0, "No#"},
        {{0, 'Y', 'N'}, 0, "No#"}, // the scan code of an extended key is not a letter
    };
    for (const YesNoCase& t : cases) {
        // Repainted for each case, or a No drawn over the Yes of an earlier case would read Nos.
        FSprint("###", 0x02, 11, 55);
        con.pushCodes(t.keys);
        EXPECT_EQ(FSyesno(0x70, 11, 55), t.result);
        EXPECT_EQ(con.text(11, 55, 3), t.shown);
        EXPECT_EQ(con.attrAt(11, 55), 0x70);
        EXPECT_EQ(con.cursorRow(), 11);
        EXPECT_EQ(con.cursorCol(), 55);
        EXPECT_EQ(con.keysLeft(), 0u);
    }
}

} // namespace
