// Edit Screen: the painter cursor, picking up, carrying and putting down fields, by keys and mouse.
#include "tests/painter/painter_fixture.h"

namespace {

// Drives editScreen with queued input and checks where fields land and how each screen looked. A
// test adds fields, queues the whole session with keys and pushMouse, and only then calls edit(),
// which draws the screen and runs until an {Esc} ends it. The indexes returned by keys and mark
// name the screen that stood when the key at that index was read, so con.at(index) looks back into
// the session, while con.text and con.attrAt show the final one. The parameterized suites cover
// the drop limits and the pick-up range.
class EditScreenTest : public PainterTest {
protected:
    // Keys that walk the cursor from row 1, column 0 to (row, col).
    static std::string walkTo(int row, int col) {
        // Works only from the start of an edit() run, because the steps are relative: row 4,
        // column 10 gives three {Down} and ten {Right}. Rows count from 1, so row 1 needs no
        // {Down}.
        return times(row - 1, "{Down}") + times(col, "{Right}");
    }
    void edit() {
        drawScreen(screen);
        editScreen(screen);
    }
};

// More steps are queued than the screen has room for: 23 {Down} reach row 24 and 79 {Right} reach
// column 79, so the surplus of 30 and 90 must be swallowed at the edges.
TEST_F(EditScreenTest, TheCursorStaysOnRows1To24AndColumns0To79ByKeys) {
    size_t start = mark();
    size_t corner = keys("{Up}{Left}" + times(30, "{Down}") + times(90, "{Right}"));
    keys("{Esc}");
    edit();
    // An arrow key takes two entries in the script, so start + 2 is the screen after {Up} and
    // start + 4 the one after {Left}.
    EXPECT_EQ(con.at(start).attr(1, 0), 0x30);
    EXPECT_EQ(con.at(start + 2).attr(1, 0), 0x30); // Up on row 1 did not move it
    EXPECT_EQ(con.at(start + 4).attr(1, 0), 0x30); // nor Left on column 0
    EXPECT_EQ(con.at(corner).attr(24, 79), 0x30);
    // The cell the cursor left must get its old attribute back, or the cursor would leave a trail.
    EXPECT_EQ(con.at(corner).attr(1, 0), 0x07);
}

struct DropCase {
    const char* what;
    int scroll, length;
    const char* title;
    int fromRow, fromCol; // the field's box
    std::string moves;    // keys after the pick-up
    int row, col;         // where it ends up
};

class DropTest : public EditScreenTest, public ::testing::WithParamInterface<DropCase> {};

// Picks the field up at its own box column, so the carried position follows the moves one for one.
// The second {Enter} puts it down, and the position is read from the field table, after the limits
// have been applied.
TEST_P(DropTest, TheCarriedFieldEndsUpWhereTheRulesPutIt) {
    const DropCase& t = GetParam();
    add(placed("F", t.fromRow, t.fromCol, t.length, t.title, t.scroll));
    keys(walkTo(t.fromRow, t.fromCol) + "{Enter}" + t.moves + "{Enter}{Esc}");
    edit();
    EXPECT_EQ(screen.fields[0].row, t.row);
    EXPECT_EQ(screen.fields[0].column, t.col);
}

// The limits follow from the layout: a title ends two columns before the box, and the box
// characters stand one column either side of it. A title of 10 needs columns 0 to 9, a gap and a
// box character, so column 12. A box of 10 must close on column 79, so it starts at 69. Five rows
// ending on row 24 start on row 20. Column 1 is the lowest, as the left box character then stands
// on column 0, and a box of 90 stays there although its right end cannot fit.
INSTANTIATE_TEST_SUITE_P(
    Moves, DropTest,
    ::testing::Values(
        DropCase{"title of 10 dropped at column 5 goes to column 12", 0, 5, "ABCDEFGHIJ", 5, 20,
                 times(15, "{Left}"), 5, 12},
        DropCase{"a box past column 79 is pulled left", 0, 10, "T", 5, 40, times(45, "{Right}"), 5,
                 69},
        DropCase{"five rows carried to row 23 start on row 20", 5, 10, "Lines", 3, 10,
                 times(20, "{Down}"), 20, 10},
        DropCase{"a scrolling field carried to row 1 goes to row 2", 3, 10, "Lines", 5, 10,
                 times(10, "{Up}"), 2, 10},
        DropCase{"a scrolling field keeps column 1", 2, 4, " ", 5, 3, times(5, "{Left}"), 5, 1},
        DropCase{"a box wider than 78 keeps column 1", 0, 90, " ", 5, 1, "{Right}", 5, 1}),
    CaseName());

// The title of 3 starts at 10 - 2 - 3 = column 5 and the second box character stands at 10 + 4 =
// 14, so ten cells from column 5 are highlighted and column 4 is not.
TEST_F(EditScreenTest, ACarriedFieldIsHighlightedAndDrawnAtTheCursor) {
    add(placed("F", 3, 10, 4, "Abc"));
    size_t carried = keys(walkTo(3, 10) + "{Enter}");
    size_t down = keys("{Down}");
    size_t putDown = keys("{Enter}");
    keys("{Esc}");
    edit();
    const ScreenShot& s = con.at(carried);
    EXPECT_EQ(s.text(3, 5, 10), "Abc [    ]");
    for (int col = 5; col <= 14; ++col) EXPECT_EQ(s.attr(3, col), 0x30) << col;
    EXPECT_EQ(s.attr(3, 4), 0x07);
    EXPECT_EQ(s.attr(3, 16), 0x07);
    const ScreenShot& moved = con.at(down);
    // The row left behind must be blank, since a carried field is redrawn at each step and not
    // copied.
    EXPECT_EQ(moved.text(3, 5, 10), "          ");
    EXPECT_EQ(moved.text(4, 5, 10), "Abc [    ]");
    EXPECT_EQ(moved.attr(4, 9), 0x30);
    // Put down: the field's cells are 0x0F again and the cursor cell shows 0x30.
    const ScreenShot& down2 = con.at(putDown);
    EXPECT_EQ(down2.attr(4, 5), 0x0F);
    EXPECT_EQ(down2.attr(4, 10), 0x30);
    EXPECT_EQ(down2.attr(4, 11), 0x0F);
}

struct PickCase {
    const char* what;
    int col;
    bool picked;
};

class PickTest : public EditScreenTest, public ::testing::WithParamInterface<PickCase> {};

// Field "Name" with a box of 4 at column 10: title 4 to 7, gap 8, box
// characters at 9 and 14.
TEST_P(PickTest, EnterPicksUpFromTheTitleToTheSecondBoxCharacter) {
    // The screen looked at is the one on which {Esc} is read, when a field that was picked up is
    // still carried and therefore drawn in 0x30 from its first title cell on.
    add(placed("F", 4, 10, 4, "Name"));
    size_t after = keys(walkTo(4, GetParam().col) + "{Enter}");
    keys("{Esc}");
    edit();
    EXPECT_EQ(con.at(after).attr(4, 4) == 0x30, GetParam().picked);
}

INSTANTIATE_TEST_SUITE_P(Cells, PickTest,
                         ::testing::Values(PickCase{"before the title", 3, false},
                                           PickCase{"first title cell", 4, true},
                                           PickCase{"the gap column", 8, true},
                                           PickCase{"the second box character", 14, true},
                                           PickCase{"after the field", 15, false}),
                         CaseName());

// Column 13 belongs to both fields: it is inside the box of FIRST, columns 10 to 17, and is the
// left box character of SECOND. The lower table index wins, so only FIRST moves to row 7.
TEST_F(EditScreenTest, OnOverlappingFieldsTheEarlierOneIsPickedUp) {
    add(placed("FIRST", 6, 10, 8, "A"));
    add(placed("SECOND", 6, 14, 8, "B"));
    keys(walkTo(6, 13) + "{Enter}{Down}{Enter}{Esc}");
    edit();
    EXPECT_EQ(screen.fields[0].row, 7);
    EXPECT_EQ(screen.fields[1].row, 6);
}

// One {Esc} both puts the field down and leaves the editor. The field keeps the carried position,
// row 3 + 2 and column 10 + 1, and is drawn in 0x0F as any field that is not carried.
TEST_F(EditScreenTest, EscWhileCarryingLeavesTheFieldAtTheCursor) {
    add(placed("F", 3, 10, 4, "Abc"));
    keys(walkTo(3, 10) + "{Enter}{Down}{Down}{Right}{Esc}");
    edit();
    EXPECT_EQ(screen.fields[0].row, 5);
    EXPECT_EQ(screen.fields[0].column, 11);
    EXPECT_EQ(con.text(5, 6, 10), "Abc [    ]");
    EXPECT_EQ(con.attrAt(5, 6), 0x0F);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// The cursor is still at row 1, column 0 while the field is on row 3, so neither key has a field
// to act on.
TEST_F(EditScreenTest, EnterOnAnEmptyCellAndF2WithoutAFieldDoNothing) {
    add(placed("F", 3, 10, 4, "Abc"));
    keys("{Enter}{F2}{Esc}");
    edit();
    EXPECT_EQ(screen.fields[0].row, 3);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// The painter cell is the only pointer: the terminal's cursor is hidden (bit
// 5 of the shape's start line) while Edit Screen runs, shown in the dialog's
// inputs, and back with its own shape on leaving.
TEST_F(EditScreenTest, TheTerminalCursorIsHiddenWhileEditingAndComesBackAfter) {
    add(placed("F", 3, 10, 4, "Abc"));
    size_t first = mark();
    size_t carried = keys(walkTo(3, 10) + "{Enter}");
    size_t amend = keys("{F2}A");
    // The five {Enter} take the dialog's inputs as they stand and end on its bar menu, where X
    // closes it.
    size_t dialogMenu = keys(times(5, "{Enter}"));
    size_t back = keys("X");
    keys("{Enter}{Esc}");
    // The shape must differ from the hidden one, 0x22, so that the last checks can tell a restored
    // shape from one left hidden.
    FSsetshape(5, 7);
    edit();
    EXPECT_EQ(con.at(first).shapeStart, 0x22);
    EXPECT_EQ(con.at(carried).shapeStart, 0x22);
    EXPECT_EQ(con.at(amend).shapeStart, 5);         // the title input of Amend
    EXPECT_EQ(con.at(dialogMenu).shapeStart, 0x22); // the dialog's bar menu
    EXPECT_EQ(con.at(back).shapeStart, 0x22);
    EXPECT_EQ(con.shapeStart(), 5);
    EXPECT_EQ(con.shapeEnd(), 7);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// --- Del takes a field off the screen ----------------------------------------

TEST_F(EditScreenTest, DelOnAFieldAsksAndYesTakesItOff) {
    add(placed("NAME", 3, 10, 4, "Name"));
    add(placed("AGE", 5, 10, 3, "Age"));
    add(placed("CITY", 7, 10, 4, "City"));
    size_t asked = keys(walkTo(5, 6) + "{Del}");
    size_t answered = keys("y");
    keys("{Esc}");
    FSsetshape(5, 7);
    edit();
    const ScreenShot& s = con.at(asked);
    EXPECT_EQ(s.shapeStart, 5) << "the terminal's cursor is shown at the answer";
    EXPECT_EQ(con.at(answered).shapeStart, 0x22);
    EXPECT_EQ(s.text(10, 12, 56), "\xDA" + std::string(54, '\xC4') + "\xBF");
    EXPECT_EQ(s.attr(10, 12), 0x17);
    EXPECT_EQ(s.text(11, 13, 54), pad(" Remove AGE from the screen (Yes/No)?", 54));
    EXPECT_EQ(s.attr(11, 14), 0x07);
    EXPECT_EQ(s.cursorRow, 11);
    // The question starts at column 14 and is 36 characters long, and one blank separates it from
    // the answer, so the cursor waits at column 51.
    EXPECT_EQ(s.cursorCol, 14 + 36 + 1);
    // Gone from the screen and from the table; the others keep their order.
    const ScreenShot& after = con.at(answered);
    EXPECT_EQ(after.text(5, 0, 20), std::string(20, ' '));
    EXPECT_EQ(after.attr(5, 6), 0x30) << "the painter cell where it was";
    EXPECT_EQ(after.text(3, 4, 11), "Name [    ]");
    EXPECT_EQ(after.text(11, 13, 54), std::string(54, ' ')) << "the window is closed";
    ASSERT_EQ(screen.fieldCount, 2);
    EXPECT_EQ(screen.fields[0].name, "NAME");
    EXPECT_EQ(screen.fields[1].name, "CITY");
    EXPECT_EQ(screen.fields[2].name, "");
    EXPECT_EQ(con.text(7, 4, 11), "City [    ]");
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(EditScreenTest, NoOrEscAtTheQuestionKeepsTheField) {
    for (const char* answer : {"n", "{Esc}"}) {
        // Both answers run in one test on the same console, so the count is set back to let add
        // fill entry 0 again. For the second answer the first {Esc} is taken by the question and
        // the next one leaves the editor.
        screen.fieldCount = 0;
        add(placed("AGE", 5, 10, 3, "Age"));
        keys(walkTo(5, 12) + "{Del}" + answer + "{Esc}");
        edit();
        EXPECT_EQ(screen.fieldCount, 1) << answer;
        EXPECT_EQ(con.text(5, 5, 9), "Age [   ]") << answer;
    }
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(EditScreenTest, DelOnAnEmptyCellAsksNothing) {
    add(placed("AGE", 5, 10, 3, "Age"));
    size_t after = keys(walkTo(4, 10) + "{Del}");
    keys("{Esc}");
    edit();
    // Column 14 of row 11 is where the word Remove would begin if the question had been asked.
    EXPECT_EQ(con.at(after).text(11, 14, 6), "      ");
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Three {Down} carry NAME from row 3 over AGE on row 5 to row 6. Del then acts on the carried
// field, and AGE must come out whole although NAME was drawn across it. The capital Y counts as
// yes too.
TEST_F(EditScreenTest, DelWhileCarryingTakesTheCarriedFieldOff) {
    add(placed("NAME", 3, 10, 4, "Name"));
    add(placed("AGE", 5, 10, 3, "Age"));
    size_t asked = keys(walkTo(3, 10) + "{Enter}{Down}{Down}{Down}{Del}");
    size_t after = keys("Y");
    keys("{Down}{Esc}"); // nothing is carried any more
    edit();
    EXPECT_EQ(con.at(asked).text(11, 14, 37), "Remove NAME from the screen (Yes/No)?");
    EXPECT_EQ(con.at(after).text(6, 0, 20), std::string(20, ' '));
    EXPECT_EQ(con.at(after).attr(6, 10), 0x30);
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].name, "AGE");
    EXPECT_EQ(con.text(5, 5, 9), "Age [   ]");
}

// A temporary field comes off the screen; its entry in the screen's
// temporary-field design stays.
TEST_F(EditScreenTest, DelTakesATemporaryFieldOffAndLeavesItsDesign) {
    writeTempDesignFile("TEST", {designField("TOTAL", "Total", 'u', 2)});
    std::string before = readFile("TEST.ZKV");
    ScreenField total = placed("TOTAL", 4, 10, 5, "Total");
    // placed() binds a field to data file 0, so the binding has to be changed before add copies
    // the field into the screen.
    total.dataFile = kTempDataFile;
    add(total);
    keys(walkTo(4, 10) + "{Del}y{Esc}");
    edit();
    EXPECT_EQ(screen.fieldCount, 0);
    EXPECT_EQ(readFile("TEST.ZKV"), before);
    EXPECT_EQ(con.text(4, 3, 13), std::string(13, ' '));
}

// A long name widens the question's window.
TEST_F(EditScreenTest, TheQuestionFitsTheLongestName) {
    std::string name(24, 'N');
    add(placed(name.c_str(), 5, 10, 3, "Age"));
    size_t asked = keys(walkTo(5, 10) + "{Del}");
    keys("n{Esc}");
    edit();
    std::string question = "Remove " + name + " from the screen (Yes/No)?";
    EXPECT_EQ(con.at(asked).text(11, 10, question.size()), question);
    EXPECT_EQ(con.at(asked).text(10, 8, 1), "\xDA");
    EXPECT_EQ(con.at(asked).text(10, 72, 1), "\xBF");
    EXPECT_EQ(con.at(asked).cursorCol, 10 + static_cast<int>(question.size()) + 1);
}

// --- the mouse ---------------------------------------------------------------

TEST_F(EditScreenTest, TheMouseOnTheTopRowPutsTheCursorOnRow1) {
    withMouse();
    con.pushMouse(0, 5, 0);
    size_t first = keys("{Esc}");
    edit();
    (void)first;
    // Mouse events are taken by polls and are not key reads, so {Esc} is read 0 and shows the
    // screen after the move.
    EXPECT_EQ(con.at(0).attr(1, 5), 0x30);
    EXPECT_EQ(con.at(0).attr(1, 0), 0x07);
}

TEST_F(EditScreenTest, MouseReportsPastTheScreenKeepTheCursorOnIt) {
    withMouse();
    con.pushMouse(40, 120, 0);
    keys("{Esc}");
    edit();
    EXPECT_EQ(con.at(0).attr(24, 79), 0x30);
}

// The title covers columns 1 to 4, so the press on column 3 picks the field up, and the cursor
// then jumps to the box column.
TEST_F(EditScreenTest, ClickReleaseMoveClickCarriesAFieldWithTheMouse) {
    withMouse();
    add(placed("NAME", 2, 7, 20, "Name"));
    con.pushMouse(2, 3, 1);   // press on the title: picked up, cursor to column 7
    con.pushMouse(2, 3, 0);   // released where it was: no move
    con.pushMouse(10, 30, 0); // moved: the field follows
    size_t carried = mark();
    keys("{Right}");
    con.pushMouse(12, 40, 1); // moved and pressed: put down where it stood
    keys("{Esc}");
    edit();
    // With the box at column 30 the field runs from column 24 to 50. The text is read from column
    // 23 to show the blank before it.
    EXPECT_EQ(con.at(carried).text(10, 23, 28), " Name [                    ]");
    EXPECT_EQ(con.at(carried).attr(10, 24), 0x30);
    EXPECT_EQ(con.at(carried).attr(10, 50), 0x30);
    EXPECT_EQ(con.at(carried).attr(10, 51), 0x07);
    EXPECT_EQ(screen.fields[0].row, 10);
    // {Right} took the box from column 30 to 31. An event that both moves and presses puts the
    // field down before any move, so it does not go to row 12, column 40.
    EXPECT_EQ(screen.fields[0].column, 31);
    EXPECT_EQ(con.text(10, 25, 6), "Name [");
    EXPECT_EQ(con.attrAt(10, 25), 0x0F);
}

TEST_F(EditScreenTest, TheRightButtonOpensTheDialogAndItsReleaseIsKept) {
    withMouse();
    add(placed("NAME", 2, 7, 20, "Name"));
    con.pushMouse(2, 10, 1);
    con.pushMouse(2, 10, 2); // right button down: F2
    size_t dialog = mark();
    size_t back = keys("X");
    // The release is queued after the X that closes the dialog, and the screen on which {Esc} is
    // read must show that the dialog did not open again.
    con.pushMouse(2, 10, 0); // released while the dialog was open
    keys("{Esc}");
    edit();
    EXPECT_EQ(con.at(dialog).text(5, 30, 19), "Field Configuration");
    EXPECT_EQ(con.at(back).text(5, 30, 19), std::string(19, ' '));
    EXPECT_EQ(con.keysLeft(), 0u);
}

} // namespace
