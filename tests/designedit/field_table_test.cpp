// The field table loop: moving, scrolling, paging, inserting and deleting rows.
#include "tests/designedit/editor_fixture.h"

namespace {

class FieldTableTest : public EditorTest {
protected:
    EditableDesign design;
    void rows(int count) {
        fillFields(design, count);
        drawTables(design);
    }
    // The window's top row and the row being edited, as the screen shows them.
    std::pair<int, int> shownAt(size_t key) {
        const ScreenShot& shot = con.at(key);
        int top = std::atoi(shot.text(kFirstFieldRow, 0, 3).c_str()) - 1;
        return {top, top + shot.cursorRow - kFirstFieldRow};
    }
};

TEST_F(FieldTableTest, DownOnAnEmptyTableStaysOnTheFirstRow) {
    drawTables(design);
    size_t afterDown = keys("{Down}{Down}");
    keys("{Esc}");
    editFieldTable(design);
    EXPECT_EQ(con.at(afterDown).cursorRow, 2);
    EXPECT_EQ(fieldTablePosition().current, 0);
    EXPECT_EQ(design.fieldCount, 0);
}

TEST_F(FieldTableTest, QuitGivesZeroAndCtrlCInAnyCellGivesTheEditUp) {
    rows(3);
    keys("{Esc}");
    EXPECT_EQ(editFieldTable(design), 0);
    // The u fills the type and moves on by itself, so Ctrl-C is read in the size cell. It ends the
    // whole table loop at once, and the Esc behind it stays unread.
    keys("{Down}{Enter}{Enter}u{CtrlC}{Esc}");
    EXPECT_EQ(editFieldTable(design), kEditInterrupted);
    EXPECT_EQ(con.cursorCol(), 60) << "Ctrl-C came in the size cell";
    EXPECT_EQ(con.keysLeft(), 1u);
}

TEST_F(FieldTableTest, TheCursorStopsOneRowPastTheLastInUse) {
    rows(3);
    keys(times(5, "{Down}") + "{Esc}");
    editFieldTable(design);
    EXPECT_EQ(fieldTablePosition().current, 3);
    EXPECT_EQ(con.cursorRow(), 5);
}

TEST_F(FieldTableTest, MovingPastTheSixteenthRowScrollsOneLine) {
    rows(20);
    size_t onSixteenth = keys(times(15, "{Down}"));
    size_t onSeventeenth = keys("{Down}");
    keys("{Esc}");
    editFieldTable(design);
    const ScreenShot& before = con.at(onSixteenth);
    EXPECT_EQ(before.cursorRow, 17);
    EXPECT_EQ(before.text(17, 0, 8), "16  [F16");
    const ScreenShot& after = con.at(onSeventeenth);
    EXPECT_EQ(after.cursorRow, 17);
    EXPECT_EQ(after.text(17, 0, 8), "17  [F17");
    EXPECT_EQ(after.attr(17, 0), 0x0E);
    EXPECT_EQ(after.attr(17, 4), 0x01);
    EXPECT_EQ(after.attr(17, 5), 0x07);
    EXPECT_EQ(after.text(16, 0, 8), "16  [F16");
    EXPECT_EQ(after.text(2, 0, 8), "2   [F2 ");
    EXPECT_EQ(fieldTablePosition().top, 1);
    EXPECT_EQ(fieldTablePosition().current, 16);
}

TEST_F(FieldTableTest, MovingAboveTheWindowScrollsBack) {
    rows(20);
    keys(times(16, "{Down}"));
    // The first fifteen Ups move within the window, whose top is 1. The last one goes to index 0
    // and scrolls back by a line.
    size_t back = keys(times(16, "{Up}"));
    keys("{Esc}");
    editFieldTable(design);
    EXPECT_EQ(con.at(back).text(2, 0, 8), "1   [F1 ");
    EXPECT_EQ(con.at(back).text(3, 0, 8), "2   [F2 ");
    EXPECT_EQ(con.at(back).text(17, 0, 8), "16  [F16");
    EXPECT_EQ(con.at(back).cursorRow, 2);
    EXPECT_EQ(fieldTablePosition().top, 0);
}

TEST_F(FieldTableTest, PageKeysMoveSixteenRowsAndTheWindowWithThem) {
    rows(40);
    struct {
        const char* key;
        // From 32 a further page would reach 48, but the cursor stops at 40, the first free row,
        // and the window stays. Going back, both values drop by 16 until they meet 0, so 8 becomes
        // 0 in the last step.
        int top, current;
    } const steps[] = {{"{PgDn}", 16, 16}, {"{PgDn}", 32, 32}, {"{PgDn}", 32, 40},
                       {"{PgUp}", 16, 24}, {"{PgUp}", 0, 8},   {"{PgUp}", 0, 0}};
    std::vector<size_t> at;
    for (const auto& s : steps) at.push_back(keys(s.key));
    keys("{Esc}");
    editFieldTable(design);
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_EQ(shownAt(at[i]), std::make_pair(steps[i].top, steps[i].current)) << i;
        int top = steps[i].top;
        // Row numbers are drawn for unused rows as well: with top 32 the last line reads 48,
        // though only 40 fields exist.
        EXPECT_EQ(con.at(at[i]).text(17, 0, 3), pad(std::to_string(top + 16), 3)) << i;
    }
}

TEST_F(FieldTableTest, PageDownInAShortTableGoesPastItsEnd) {
    rows(10);
    size_t after = keys("{PgDn}");
    keys("{Esc}");
    editFieldTable(design);
    // Sixteen rows down would be index 16, so the cursor stops at 10, the first free row. The
    // window moves by only two rows and keeps used rows in view.
    EXPECT_EQ(shownAt(after), std::make_pair(2, 10));
}

// With 256 fields the table is full, and opening a row would push the last field out. The key is
// ignored, unlike in the index table, where the last row is lost.
TEST_F(FieldTableTest, AltIWithAllRowsInUseDoesNothing) {
    rows(256);
    keys("{Down}{AltI}{Esc}");
    editFieldTable(design);
    EXPECT_STREQ(design.fields[1].name, "F2");
    EXPECT_STREQ(design.fields[255].name, "F256");
    EXPECT_EQ(design.fieldCount, 256);
    EXPECT_EQ(con.text(3, 4, 4), "[F2 ");
}

TEST_F(FieldTableTest, AltIOpensAnEmptyRow) {
    rows(5);
    keys("{Down}{Down}{AltI}{Esc}");
    editFieldTable(design);
    EXPECT_STREQ(design.fields[1].name, "F2");
    // The new row takes the cursor's place at index 2; F3 and the fields after it move down by
    // one.
    EXPECT_FALSE(fieldRowInUse(design.fields[2]));
    EXPECT_STREQ(design.fields[3].name, "F3");
    EXPECT_STREQ(design.fields[5].name, "F5");
    EXPECT_EQ(con.text(4, 0, 8), "3   [   ");
    EXPECT_EQ(con.text(5, 0, 8), "4   [F3 ");
    EXPECT_EQ(con.text(7, 0, 8), "6   [F5 ");
}

TEST_F(FieldTableTest, AltDOnTheThirdRowMovesTheRestUp) {
    rows(256);
    keys("{Down}{Down}{AltD}{Esc}");
    editFieldTable(design);
    EXPECT_STREQ(design.fields[2].name, "F4");
    EXPECT_STREQ(design.fields[254].name, "F256");
    EXPECT_FALSE(fieldRowInUse(design.fields[255]));
    EXPECT_EQ(con.text(4, 0, 8), "3   [F4 ");
    // The sixteenth line now shows F17, which was below the window before, so the delete has to
    // redraw down to the last line.
    EXPECT_EQ(con.text(17, 0, 8), "16  [F17");
}

TEST_F(FieldTableTest, ThePositionSurvivesAVisit) {
    rows(20);
    keys(times(17, "{Down}") + "{Esc}");
    editFieldTable(design);
    // Taken before any new key is queued, this position shows the screen as the second visit opens
    // it.
    size_t again = mark();
    keys("{Esc}");
    editFieldTable(design);
    EXPECT_EQ(con.at(again).cursorRow, 17);
    EXPECT_EQ(fieldTablePosition().top, 2);
    EXPECT_EQ(fieldTablePosition().current, 17);
}

TEST_F(FieldTableTest, TheLastRowCanBeReachedButNotPassed) {
    rows(256);
    // 300 Downs are more than the 255 needed, so the surplus ones show that the loop stops at the
    // end. Top is then 256 - 16 = 240.
    keys(times(300, "{Down}") + "{Esc}");
    editFieldTable(design);
    EXPECT_EQ(fieldTablePosition().current, 255);
    EXPECT_EQ(fieldTablePosition().top, 240);
    EXPECT_EQ(con.text(17, 0, 9), "256 [F256");
}

TEST_F(FieldTableTest, ScrollDownDrawsTheRowAboveTheWindow) {
    rows(30);
    drawTables(design, 5);
    scrollFieldWindow(-1, 5, design);
    EXPECT_EQ(con.text(2, 0, 8), "5   [F5 ");
    EXPECT_EQ(con.text(3, 0, 8), "6   [F6 ");
    EXPECT_EQ(con.text(17, 0, 8), "20  [F20");
    scrollFieldWindow(+1, 4, design);
    EXPECT_EQ(con.text(17, 0, 8), "21  [F21");
    EXPECT_EQ(con.text(2, 0, 8), "6   [F6 ");
}

TEST_F(FieldTableTest, ScrollingTheWrongWayIsAnInternalStop) {
    for (int direction : {0, 2}) {
        // The capture has to start and end within each turn, since GoogleTest allows only one
        // capture of a stream at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(scrollFieldWindow(direction, 0, design), -1) << direction;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Call Tobrin\n\n") << direction;
        EXPECT_TRUE(con.closed()) << "the display ends before the message";
    }
}

TEST_F(FieldTableTest, RecountFollowsTheLastRowInUse) {
    // A title alone puts a row in use, and the count is the last used index plus one, so the seven
    // empty rows before it are included. Special code, box length and allowed characters do not
    // count by themselves.
    design.fields[7] = makeField("", 0, 0, "title only");
    recountFields(design);
    EXPECT_EQ(design.fieldCount, 8);
    design.fields[7] = makeField("", 0, 0, "", 'u', 5, "abc");
    recountFields(design);
    EXPECT_EQ(design.fieldCount, 0);
    // The second number is enough to put the index in use, although the name and the first number
    // are empty.
    design.indexes[3] = makeIndex("", {0, 2});
    recountIndexes(design);
    EXPECT_EQ(design.indexCount, 4);
}

} // namespace
