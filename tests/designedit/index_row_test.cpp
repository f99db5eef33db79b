// The index row editor and the index table loop.
#include "tests/designedit/editor_fixture.h"

namespace {

class IndexRowTest : public EditorTest {
protected:
    IndexDef x = makeIndex("", {});
};

TEST_F(IndexRowTest, NameAndNumbersAreTyped) {
    // The Enter after 12 opens the third number, and the last Enter, on that empty cell, leaves
    // the row. The unused numbers stay 0.
    keys("BYCODE{Enter}3{Enter}12{Enter}{Enter}");
    EXPECT_EQ(editIndexRow(19, x), kRowNext);
    EXPECT_STREQ(x.name, "BYCODE");
    EXPECT_EQ(x.fields[0], 3);
    EXPECT_EQ(x.fields[1], 12);
    EXPECT_EQ(x.fields[2], 0);
    EXPECT_EQ(con.beeps(), 0);
}

TEST_F(IndexRowTest, EnterOnAnEmptyNumberEndsTheRow) {
    x = makeIndex("BYCODE", {1});
    size_t inSecond = keys("{Enter}{Enter}");
    // No Esc follows, so the row has to end on this Enter, in the empty second number.
    keys("{Enter}");
    EXPECT_EQ(editIndexRow(19, x), kRowNext);
    EXPECT_EQ(con.at(inSecond).cursorCol, 34);
    EXPECT_EQ(con.beeps(), 0);
}

TEST_F(IndexRowTest, EnterOnAnEmptyNameBeeps) {
    keys("{Enter}{Esc}");
    EXPECT_EQ(editIndexRow(19, x), CellQuit);
    EXPECT_EQ(con.beeps(), 1);
}

// Down is refused while the index has no field number, since an index needs at least one field;
// the cursor stays in the name.
TEST_F(IndexRowTest, DownFromANameWithoutNumbersBeeps) {
    x = makeIndex("BYCODE", {});
    size_t afterDown = keys("{Down}");
    keys("{Esc}");
    EXPECT_EQ(editIndexRow(19, x), CellQuit);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(con.at(afterDown).cursorCol, 5);
}

TEST_F(IndexRowTest, DownFromANameWithNumbersLeaves) {
    // The name is empty here, yet Down leaves without a beep: it looks for a number, while Enter
    // in the name cell looks for a name.
    x = makeIndex("", {2});
    keys("{Down}");
    EXPECT_EQ(editIndexRow(19, x), kRowNext);
    EXPECT_EQ(con.beeps(), 0);
}

TEST_F(IndexRowTest, EnterOnTheTenthNumberLeaves) {
    x = makeIndex("ALL", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // One Enter leaves the name and nine pass numbers, which gives the tenth cell at 29 + 5 * 9 =
    // 74. There is no cell after it, so the next Enter ends the row although the number is filled.
    size_t inTenth = keys(times(10, "{Enter}"));
    keys("{Enter}");
    EXPECT_EQ(editIndexRow(19, x), kRowNext);
    EXPECT_EQ(con.at(inTenth).cursorCol, 74);
}

TEST_F(IndexRowTest, NumberCellsStandFiveColumnsApart) {
    x = makeIndex("ALL", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::vector<size_t> at;
    for (int k = 0; k < 10; ++k) at.push_back(keys("{Enter}"));
    keys("{Esc}");
    EXPECT_EQ(editIndexRow(19, x), CellQuit);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(con.at(at[k]).cursorCol, 29 + 5 * k) << k;
}

TEST_F(IndexRowTest, UpFromANumberGoesBackAndFromTheNameLeaves) {
    x = makeIndex("A", {1, 2});
    // Two Enters reach the second number; the two Ups go back through the first number to the
    // name. The Up queued next finds no earlier cell and leaves the row.
    size_t inName = keys("{Enter}{Enter}{Up}{Up}");
    keys("{Up}");
    EXPECT_EQ(editIndexRow(19, x), kRowPrevious);
    EXPECT_EQ(con.at(inName).cursorCol, 5);
}

// Blanks and a minus are kept here, unlike in a field name, which takes only letters, digits and
// the underscore.
TEST_F(IndexRowTest, TheIndexNameTakesAnyCharacter) {
    keys("By code-1{Esc}");
    editIndexRow(19, x);
    EXPECT_STREQ(x.name, "By code-1");
}

TEST_F(IndexRowTest, F1ShowsTheHelpOfEachCell) {
    x = makeIndex("A", {1});
    size_t inName = keys("{F1}");
    // The blank closes the first help window, so that Enter is read by the row and opens the first
    // number cell.
    size_t inNumber = keys(" {Enter}{F1}");
    keys(" {Esc}");
    editIndexRow(19, x);
    EXPECT_EQ(con.at(inName).text(9, 35, 10), "Index Name");
    EXPECT_EQ(con.at(inNumber).text(9, 32, 17), "Field Number List");
}

class IndexTableTest : public EditorTest {
protected:
    EditableDesign design;
    void fiveIndexes() {
        for (int a = 0; a < 5; ++a)
            design.indexes[a] = makeIndex(("X" + std::to_string(a + 1)).c_str(), {a + 1});
        // The count is set by hand because the rows are filled directly, without the editor that
        // would otherwise keep it.
        design.indexCount = 5;
        drawTables(design);
    }
    // Lists all five rows, empty ones included, so a comparison shows both the order and the gaps.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const IndexDef& x : design.indexes) out.push_back(x.name);
        return out;
    }
};

TEST_F(IndexTableTest, QuitGivesZeroAndCtrlCInANumberGivesTheEditUp) {
    fiveIndexes();
    keys("{Esc}");
    EXPECT_EQ(editIndexTable(design), 0);
    keys("{Down}{Enter}{CtrlC}{Esc}");
    EXPECT_EQ(editIndexTable(design), kEditInterrupted);
    EXPECT_EQ(con.cursorRow(), 20);
    EXPECT_EQ(con.cursorCol(), 29) << "Ctrl-C came in the first number";
    EXPECT_EQ(con.keysLeft(), 1u);
}

// The table has five fixed rows, so opening one pushes the last out and X5 is gone. The numbers
// move with the names: X2 arrives at index 2 with its 2.
TEST_F(IndexTableTest, AltIOnTheSecondRowLosesTheFifth) {
    fiveIndexes();
    keys("{Down}{AltI}{Esc}");
    editIndexTable(design);
    EXPECT_EQ(names(), (std::vector<std::string>{"X1", "", "X2", "X3", "X4"}));
    EXPECT_EQ(design.indexes[1].fields[0], 0);
    EXPECT_EQ(design.indexes[2].fields[0], 2);
    EXPECT_EQ(con.text(20, 4, 8), "[       ");
    EXPECT_EQ(con.text(21, 4, 8), "[X2     ");
    EXPECT_EQ(con.text(23, 4, 8), "[X4     ");
    EXPECT_EQ(con.cursorRow(), 20);
}

// Nothing lies below the fifth row, so inserting there only clears it, and the count drops from 5
// to 4.
TEST_F(IndexTableTest, AltIOnTheFifthRowEmptiesIt) {
    fiveIndexes();
    keys(times(4, "{Down}") + "{AltI}{Esc}");
    editIndexTable(design);
    EXPECT_EQ(names(), (std::vector<std::string>{"X1", "X2", "X3", "X4", ""}));
    EXPECT_EQ(design.indexCount, 4);
    EXPECT_EQ(con.text(23, 0, 12), "5   [       ");
}

TEST_F(IndexTableTest, AltDMovesTheRowsBelowUp) {
    fiveIndexes();
    keys("{Down}{AltD}{Esc}");
    editIndexTable(design);
    EXPECT_EQ(names(), (std::vector<std::string>{"X1", "X3", "X4", "X5", ""}));
    EXPECT_EQ(con.text(20, 4, 8), "[X3     ");
    EXPECT_EQ(con.text(23, 4, 8), "[       ");
    // The number cell must be blanked as well as the name, or the 5 of the moved X5 would still
    // show on the last line.
    EXPECT_EQ(con.text(23, 29, 3), "   ");
}

TEST_F(IndexTableTest, RowsStayWithinTheFive) {
    fiveIndexes();
    size_t top = keys("{Up}");
    // Four Downs reach the fifth row; the other two must have no effect.
    size_t bottom = keys(times(6, "{Down}"));
    keys("{Esc}");
    editIndexTable(design);
    EXPECT_EQ(con.at(top).cursorRow, 19);
    EXPECT_EQ(con.at(bottom).cursorRow, 23);
}

TEST_F(IndexTableTest, PageKeysGoToTheFirstRowAndPastTheLastInUse) {
    design.indexes[0] = makeIndex("A", {1});
    design.indexes[1] = makeIndex("B", {2});
    drawTables(design);
    size_t afterPgDn = keys("{PgDn}");
    size_t afterPgUp = keys("{PgUp}");
    keys("{Esc}");
    editIndexTable(design);
    EXPECT_EQ(con.at(afterPgDn).cursorRow, 21);
    EXPECT_EQ(con.at(afterPgUp).cursorRow, 19);
}

TEST_F(IndexTableTest, EveryVisitStartsOnTheFirstRow) {
    fiveIndexes();
    keys("{Down}{Down}{Esc}");
    editIndexTable(design);
    keys("{Esc}");
    editIndexTable(design);
    EXPECT_EQ(con.cursorRow(), 19);
}

TEST_F(IndexTableTest, AnEmptyRowCannotBeLeftDownwards) {
    // Down beeps for want of a number and Enter for want of a name, which makes two beeps on the
    // same row.
    keys("{Down}{Enter}{Esc}");
    editIndexTable(design);
    EXPECT_EQ(con.beeps(), 2);
    EXPECT_EQ(con.cursorRow(), 19);
}

TEST_F(IndexTableTest, TheCountFollowsTheLastRowInUse) {
    // Each group types a name and one number, then uses a second Enter on the next, empty number
    // to go to the following row. Esc is read on the fourth row, which stays empty and is not
    // counted.
    keys("A{Enter}1{Enter}{Enter}B{Enter}2{Enter}{Enter}Z{Enter}4{Enter}{Enter}{Esc}");
    editIndexTable(design);
    EXPECT_EQ(design.indexCount, 3);
    EXPECT_STREQ(design.indexes[2].name, "Z");
    EXPECT_EQ(design.indexes[2].fields[0], 4);
}

} // namespace
