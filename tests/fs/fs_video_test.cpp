// Screen library: output, mapping, scrolling, the save stack and windows.
#include "tests/fs/fs_fixture.h"

namespace {

// Checks the screen library's output calls against the raw cells of a memory console, where a cell
// is a character byte followed by an attribute byte and a row takes 160 bytes. Printing and
// attribute changes come first, then the monochrome mapping, scrolling, boxes, the save stack and
// the windows built on it, and finally keys, beep and mouse. Many tests fill the screen with a
// pattern and compare whole snapshots, so a stray write shows up wherever it lands. The mapping
// depends on the adapter kind, which is 0 until FSdetect has run and again after FSreset.
TEST_F(FsTest, AdapterKindIsZeroUntilDetected) {
    FSreset();
    EXPECT_EQ(FSadapter(), 0);
    FSdetect();
    EXPECT_EQ(FSadapter(), 1);
}

TEST_F(FsMonoTest, MonochromeConsoleIsKindSeven) {
    EXPECT_EQ(FSadapter(), 7);
}

TEST_F(FsTest, PrintStoresCharactersAndAttribute) {
    FSprint("Hello", 0x1E, 3, 10);
    EXPECT_EQ(con.text(3, 10, 5), "Hello");
    for (int c = 10; c < 15; ++c) EXPECT_EQ(con.attrAt(3, c), 0x1E);
    EXPECT_EQ(con.attrAt(3, 15), 0x07);
    // A cell reads back with the attribute in the high byte and the character in the low one, here
    // 0x1E65.
    EXPECT_EQ(FSgetcell(3, 11), 0x1E00 | 'e');
}

// Cells follow one another in memory from row to row, so after column 79 of row 5 comes column 0
// of row 6.
TEST_F(FsTest, PrintRunsOnIntoTheNextRow) {
    FSprint("ABCD", 0x17, 5, 78);
    EXPECT_EQ(con.text(5, 78, 2), "AB");
    EXPECT_EQ(con.text(6, 0, 2), "CD");
    EXPECT_EQ(con.attrAt(6, 1), 0x17);
}

TEST_F(FsTest, PrintStopsAtTheEndOfCellMemory) {
    std::vector<uint8_t> before = snapshot();
    FSprint("XYZW", 0x4F, 24, 78);
    EXPECT_EQ(con.text(24, 78, 2), "XY");
    // The byte offset of row 24, column 78 is 24 * 160 + 156 = 3996, so this covers all the cells
    // before the printed text. Z and W have no cell left and must be dropped, not wrapped to the
    // top.
    EXPECT_EQ(std::vector<uint8_t>(con.cells(), con.cells() + 24 * 160 + 156),
              std::vector<uint8_t>(before.begin(), before.begin() + 24 * 160 + 156));
    FSprint("far", 0x4F, 30, 0); // entirely outside: nothing happens
    // Asks for five cells where only one is left; the count is cut in the same way as the text.
    FSsetattr(0x4F, 24, 79, 5);
    EXPECT_EQ(con.attrAt(24, 79), 0x4F);
}

// A bright foreground gives 0x0F on any background listed, except 0x08, which stays as it is. A
// dark foreground on a coloured background gives reverse video, 0x70, and on black 0x01 becomes
// 0x07. The blink bit survives only with reverse video: 0x97 becomes 0xF0 but 0x8E becomes 0x0F.
TEST(FsMonoMapping, Values) {
    const std::pair<int, int> cases[] = {{0x17, 0x70}, {0x1F, 0x0F}, {0x8E, 0x0F}, {0x31, 0x70},
                                         {0x40, 0x70}, {0x1E, 0x0F}, {0x4F, 0x0F}, {0x0E, 0x0F},
                                         {0x07, 0x07}, {0x97, 0xF0}, {0x00, 0x00}, {0x08, 0x08},
                                         {0x01, 0x07}, {0x70, 0x70}};
    for (auto [in, out] : cases) EXPECT_EQ(FSmonoattr(in), out) << std::hex << in;
}

TEST_F(FsMonoTest, PrintAndSetattrMapButGetcellDoesNot) {
    FSprint("ab", 0x17, 0, 0);
    FSprint("c", 0x8E, 0, 2);
    EXPECT_EQ(con.attrAt(0, 0), 0x70);
    EXPECT_EQ(con.attrAt(0, 2), 0x0F);
    FSsetattr(0x1F, 0, 0, 2);
    EXPECT_EQ(con.attrAt(0, 1), 0x0F);
    // Byte 1 is the attribute of the first cell. FSgetcell must return it as stored; a mapped read
    // would give 0x70.
    con.cells()[1] = 0x17; // written behind the library's back
    EXPECT_EQ(FSgetcell(0, 0) >> 8, 0x17);
}

// The console is monochrome, but after the reset the kind is 0, so 0x17 is stored unchanged.
TEST_F(FsMonoTest, NoMappingBeforeDetect) {
    FSreset();
    FSprint("a", 0x17, 0, 0);
    EXPECT_EQ(con.attrAt(0, 0), 0x17);
}

// Three cells from column 79 are the last cell of row 2 and the first two of row 3, so column 2 of
// row 3 must keep 0x07.
TEST_F(FsTest, SetattrKeepsCharactersAndRunsOn) {
    FSprint("abc", 0x07, 2, 79);
    FSsetattr(0x31, 2, 79, 3);
    EXPECT_EQ(con.charAt(2, 79), 'a');
    EXPECT_EQ(con.attrAt(2, 79), 0x31);
    EXPECT_EQ(con.attrAt(3, 1), 0x31);
    EXPECT_EQ(con.attrAt(3, 2), 0x07);
}

TEST_F(FsTest, CursorAndShape) {
    int16_t a = -1, b = -1;
    FSgetshape(&a, &b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 7);
    FSsetshape(0x22, 0x22);
    FSgetshape(&a, &b);
    EXPECT_EQ(a, 0x22);
    FScursor(12, 40);
    FSgetcursor(&a, &b);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 40);
}

// Rows 0..4 of columns 0..2 hold 'a'..'e' in attributes 0x11..0x15.
class FsScrollTest : public FsTest {
protected:
    void SetUp() override {
        // Has to come first, since it installs the console that the prints below write to.
        FsTest::SetUp();
        for (int r = 0; r < 5; ++r) {
            char t[] = {static_cast<char>('a' + r), static_cast<char>('a' + r),
                        static_cast<char>('a' + r), 0};
            FSprint(t, static_cast<uint8_t>(0x11 + r), r, 0);
        }
    }
    // Reads five rows from top to bottom, so the untouched pattern gives "abcde" and a row shift
    // shows as a shifted string.
    std::string column(int col) {
        std::string s;
        for (int r = 0; r < 5; ++r) s += static_cast<char>(con.charAt(r, col));
        return s;
    }
};

// Rows 2 to 4 move to rows 0 to 2 with their attributes, so the top row now has the 0x13 of the c
// row. The two freed rows become blanks in 0x07.
TEST_F(FsScrollTest, Up) {
    FSscroll(0, 0, 4, 1, 2);
    EXPECT_EQ(column(0), "cde  ");
    EXPECT_EQ(column(2), "abcde"); // outside the rectangle
    EXPECT_EQ(con.attrAt(0, 0), 0x13);
    EXPECT_EQ(con.attrAt(4, 1), 0x07);
}

// A negative count moves down. Within rows 1 to 4, b, c and d each drop one row and e is lost,
// while a lies above the rectangle and stays.
TEST_F(FsScrollTest, Down) {
    FSscroll(1, 0, 4, 0, -1);
    EXPECT_EQ(column(0), "a bcd");
    EXPECT_EQ(con.attrAt(1, 0), 0x07);
    EXPECT_EQ(con.attrAt(4, 0), 0x14);
}

// A count of 0 clears the rectangle, and so does 7 on a rectangle of two rows. The second call
// covers column 0 only, so d and e survive in column 2.
TEST_F(FsScrollTest, ClearAndCountsOfTheHeight) {
    FSscroll(0, 0, 1, 2, 0);
    FSscroll(3, 0, 4, 0, 7);
    EXPECT_EQ(column(0), "  c  ");
    EXPECT_EQ(column(2), "  cde");
}

TEST_F(FsTest, ClearWholeScreen) {
    fillPattern();
    FSscroll(0, 0, 24, 79, 0);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(con.rowText(r), std::string(80, ' '));
        // ASSERT stops at the first wrong cell; EXPECT could report up to 2000 of them.
        for (int c = 0; c < 80; ++c) ASSERT_EQ(con.attrAt(r, c), 0x07);
    }
}

struct BoxCase {
    int style;
    const char* glyphs; // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
};

TEST_F(FsTest, BoxStyles) {
    const BoxCase cases[] = {{0, "\xDA\xBF\xC0\xD9\xC4\xB3"},
                             {1, "\xC9\xBB\xC8\xBC\xCD\xBA"},
                             {2, "\xD5\xB8\xD4\xBE\xCD\xB3"},
                             {3, "\xD6\xB7\xD3\xBD\xC4\xBA"}};
    for (const BoxCase& b : cases) {
        fillPattern();
        std::vector<uint8_t> before = snapshot();
        // Line glyphs lie above 0x7F and would be negative as signed char, so they would not match
        // the values read from the cells.
        const auto* g = reinterpret_cast<const uint8_t*>(b.glyphs);
        FSbox(2, 3, 5, 8, static_cast<int16_t>(b.style), 0x1F);
        EXPECT_EQ(con.charAt(2, 3), g[0]);
        EXPECT_EQ(con.charAt(2, 8), g[1]);
        EXPECT_EQ(con.charAt(5, 3), g[2]);
        EXPECT_EQ(con.charAt(5, 8), g[3]);
        for (int c = 4; c <= 7; ++c) EXPECT_EQ(con.charAt(2, c), g[4]);
        for (int c = 4; c <= 7; ++c) EXPECT_EQ(con.charAt(5, c), g[4]);
        for (int r = 3; r <= 4; ++r) EXPECT_EQ(con.charAt(r, 3), g[5]);
        for (int r = 3; r <= 4; ++r) EXPECT_EQ(con.charAt(r, 8), g[5]);
        EXPECT_EQ(con.attrAt(4, 8), 0x1F);
        // Only the frame may be drawn. Each inner cell is compared with the snapshot, packed the
        // way FSgetcell returns it.
        for (int r = 3; r <= 4; ++r)
            for (int c = 4; c <= 7; ++c)
                EXPECT_EQ(FSgetcell(r, c),
                          before[r * 160 + c * 2] | before[r * 160 + c * 2 + 1] << 8);
    }
}

// A box one cell thick shows the drawing order: the corners drawn last win.
TEST_F(FsTest, BoxDrawingOrderOnDegenerateBoxes) {
    FSbox(1, 2, 1, 6, 0, 0x07); // one row: bottom corners overwrite the top ones
    EXPECT_EQ(con.text(1, 2, 5), "\xC0\xC4\xC4\xC4\xD9");
    FSbox(3, 10, 6, 10, 0, 0x07); // one column: right-hand glyphs overwrite the left
    EXPECT_EQ(con.charAt(3, 10), 0xBF);
    EXPECT_EQ(con.charAt(4, 10), 0xB3);
    EXPECT_EQ(con.charAt(6, 10), 0xD9);
}

// With the top and bottom rows adjacent there is no row left for the sides. The last check makes
// sure that nothing was drawn in row 6 for them.
TEST_F(FsTest, WindowTwoRowsHighHasNoVerticalEdges) {
    fillPattern();
    ASSERT_NE(FSopenwin(4, 10, 5, 14, 1, 0x17), -1);
    EXPECT_EQ(con.text(4, 10, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(con.text(5, 10, 5), "\xC8\xCD\xCD\xCD\xBC");
    for (int c = 10; c <= 14; ++c) EXPECT_EQ(con.attrAt(5, c), 0x17);
    EXPECT_EQ(con.charAt(6, 10), 'A' + (6 + 10) % 26);
}

TEST_F(FsTest, WindowTwoColumnsWideHasNoHorizontalEdges) {
    fillPattern();
    ASSERT_NE(FSopenwin(4, 10, 7, 11, 0, 0x17), -1);
    EXPECT_EQ(con.text(4, 10, 2), "\xDA\xBF");
    EXPECT_EQ(con.text(5, 10, 2), "\xB3\xB3");
    EXPECT_EQ(con.text(6, 10, 2), "\xB3\xB3");
    EXPECT_EQ(con.text(7, 10, 2), "\xC0\xD9");
}

// The frame takes columns 2 and 20, which leaves 17 cells inside. The attribute passed in colours
// the frame, while the inside is cleared to 0x07.
TEST_F(FsTest, WindowInsideIsBlankGrey) {
    fillPattern();
    ASSERT_NE(FSopenwin(2, 2, 6, 20, 2, 0x4F), -1);
    for (int r = 3; r <= 5; ++r) {
        EXPECT_EQ(con.text(r, 3, 17), std::string(17, ' '));
        for (int c = 3; c <= 19; ++c) EXPECT_EQ(con.attrAt(r, c), 0x07);
    }
    EXPECT_EQ(con.attrAt(2, 2), 0x4F);
}

TEST_F(FsTest, OpenAndCloseRestoresExactly) {
    fillPattern();
    // This cell lies under the window. A save or restore that treated the characters as a string
    // would stop at it.
    con.cells()[5 * 160 + 5 * 2] = 0; // a NUL character is restored too
    std::vector<uint8_t> before = snapshot();
    ASSERT_NE(FSopenwin(3, 4, 12, 40, 0, 0x1F), -1);
    FSprint("inside", 0x1E, 5, 5);
    // Makes sure the window did change the screen, or the equality after closing would prove
    // nothing.
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(FSclosewin(), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(FSclosewin(), -1);
}

// The windows overlap in rows 6 to 10 and columns 20 to 30. Closing the second must bring back the
// first with the text printed in it, and only the second close brings back the original screen.
TEST_F(FsTest, TwoWindowsClosedInReverse) {
    fillPattern();
    std::vector<uint8_t> start = snapshot();
    ASSERT_NE(FSopenwin(2, 2, 10, 30, 0, 0x17), -1);
    FSprint("first", 0x17, 4, 4);
    std::vector<uint8_t> withFirst = snapshot();
    ASSERT_NE(FSopenwin(6, 20, 15, 60, 1, 0x4F), -1);
    EXPECT_EQ(FSclosewin(), 0);
    EXPECT_EQ(snapshot(), withFirst);
    EXPECT_EQ(FSclosewin(), 0);
    EXPECT_EQ(snapshot(), start);
}

// Each window takes one of the 50 saves, so once they are used up both a further window and a
// plain FSsave fail. The refused window must not have drawn its frame.
TEST_F(FsTest, FiftyFirstWindowFails) {
    for (int i = 0; i < 50; ++i) ASSERT_NE(FSopenwin(0, i, 3, i + 10, 0, 0x17), -1) << i;
    std::vector<uint8_t> full = snapshot();
    EXPECT_EQ(FSopenwin(10, 10, 20, 20, 0, 0x17), -1);
    EXPECT_EQ(snapshot(), full);
    EXPECT_EQ(FSsave(0, 0, 1, 1), -1); // the windows hold all 50 saves
    for (int i = 0; i < 50; ++i) EXPECT_EQ(FSclosewin(), 0) << i;
    EXPECT_EQ(FSclosewin(), -1);
}

TEST_F(FsTest, FiftyFirstSaveFailsAndBlocksWindows) {
    for (int i = 0; i < 50; ++i) ASSERT_EQ(FSsave(0, 0, 0, 0), 0) << i;
    EXPECT_EQ(FSsave(0, 0, 0, 0), -1);
    std::vector<uint8_t> before = snapshot();
    EXPECT_EQ(FSopenwin(5, 5, 10, 10, 0, 0x17), -1);
    EXPECT_EQ(snapshot(), before);
    // Saves alone do not count as windows: with 50 of them on the stack there is still nothing to
    // close, and none of them may be lost by trying.
    EXPECT_EQ(FSclosewin(), -1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(FSrestore(0, 0, 0, 0), 0) << i;
    EXPECT_EQ(FSrestore(0, 0, 0, 0), -1);
    EXPECT_EQ(snapshot(), before);
}

// A saved buffer remembers its rectangle: a restore with any other one (a
// larger one would read past the saved cells) is refused, and the screen and
// the save stay as they were until the matching restore.
TEST_F(FsTest, RestoreMustMatchTheSave) {
    const int16_t wrong[][4] = {
        {0, 0, 24, 79}, // larger
        {5, 0, 7, 1},   // as many cells, another shape
        {1, 0, 2, 2},   // the same shape elsewhere
        {0, 0, 0, 0},   // smaller
    };
    FSprint("ace", 0x01, 0, 0);
    FSprint("bdf", 0x02, 1, 0);
    ASSERT_EQ(FSsave(0, 0, 1, 2), 0);
    // Blanks the screen so that even a partly done restore would show up in the comparison.
    FSscroll(0, 0, 24, 79, 0);
    std::vector<uint8_t> cleared = snapshot();
    for (const auto& r : wrong) {
        EXPECT_EQ(FSrestore(r[0], r[1], r[2], r[3]), -1) << r[0] << "," << r[1];
        EXPECT_EQ(snapshot(), cleared);
    }
    ASSERT_EQ(FSrestore(0, 0, 1, 2), 0);
    EXPECT_EQ(con.text(0, 0, 3), "ace");
    EXPECT_EQ(con.text(1, 0, 3), "bdf");
    EXPECT_EQ(con.attrAt(1, 2), 0x02);
    // The matching restore used up the save, so the same call now fails.
    EXPECT_EQ(FSrestore(0, 0, 1, 2), -1);
}

// A restore maps attributes as it writes. A raw 0x1E therefore comes back as 0x0F on a monochrome
// console and not as it was saved.
TEST_F(FsMonoTest, RestoredCellsAreMapped) {
    con.cells()[1] = 0x1E;
    ASSERT_EQ(FSsave(0, 0, 0, 0), 0);
    ASSERT_EQ(FSrestore(0, 0, 0, 0), 0);
    EXPECT_EQ(con.attrAt(0, 0), 0x0F);
}

// Leaves one window and one save open on purpose; after the reset neither can be closed or
// restored.
TEST_F(FsTest, ResetEmptiesTheStacks) {
    ASSERT_NE(FSopenwin(1, 1, 5, 5, 0, 0x17), -1);
    ASSERT_EQ(FSsave(0, 0, 0, 0), 0);
    FSreset();
    EXPECT_EQ(FSclosewin(), -1);
    EXPECT_EQ(FSrestore(0, 0, 0, 0), -1);
    EXPECT_EQ(FSadapter(), 0);
}

TEST_F(FsTest, KeysBeepAndMousePassThrough) {
    con.pushCodes({'a', 0, FS_F1});
    EXPECT_TRUE(FSkeyready());
    EXPECT_EQ(FSgetkey(), 'a');
    // F1 takes two reads, first the 0 and then its scan code.
    EXPECT_EQ(FSgetkey(), 0);
    EXPECT_EQ(FSgetkey(), FS_F1);
    EXPECT_FALSE(FSkeyready());
    EXPECT_GE(con.shows(), 3);
    FSbeep();
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(FSmousereset(), 0);
    con.setMousePresent(true);
    EXPECT_EQ(FSmousereset(), 2);
    con.pushMouse(3, 4, 1);
    int b = 0, x = 0, y = 0;
    EXPECT_EQ(FSmousepresses(0, &x, &y), 1);
    // The press was queued at row 3, column 4, and comes back in units of 8 to a cell: x is 4 * 8
    // = 32 and y is 3 * 8 = 24.
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 24);
    FSmousemove(80, 16);
    FSmousestatus(&b, &x, &y);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(x, 80);
    // Comes last because it closes the console that the checks above use.
    FSend();
    EXPECT_TRUE(con.closed());
}

} // namespace
