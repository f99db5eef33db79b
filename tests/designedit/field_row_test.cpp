// The field row editor: moving between cells and the checks of type, size and box length.
#include "tests/designedit/editor_fixture.h"

namespace {

// Queues a script of keys, runs editFieldRow on one field until it returns, then checks the result
// code, the field's values, the beeps and the cursor. Each cell starts at a fixed column (name 5,
// title 31, type 57, size 60, special 65, box length 68, allowed 72), so the cursor column tells
// which cell is being edited. keys() returns a position in the script, and con.at() gives the
// screen as it stood when the key after that position was awaited. A script therefore ends with a
// key that leaves the row.
class FieldRowTest : public EditorTest {
protected:
    FieldDef f = makeField("", 0, 0);
};

TEST_F(FieldRowTest, TypingDSetsSizeFourAndGoesToTheSpecialCell) {
    f = makeField("CODE", 0, 0);
    drawFieldRow(2, f);
    // Two Enters pass the name and the title. D needs no Enter: the type cell takes one character,
    // stores it in lower case and moves on, here past the size cell because the size of a date is
    // filled in as 4.
    keys("{Enter}{Enter}D{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    EXPECT_EQ(f.type, 'd');
    EXPECT_EQ(f.size, 4);
    EXPECT_EQ(con.text(2, 57, 1), "d");
    EXPECT_EQ(con.text(2, 59, 5), "[4  ]");
    for (int col = 60; col < 63; ++col) EXPECT_EQ(con.attrAt(2, col), 0x07);
    EXPECT_EQ(con.cursorRow(), 2);
    EXPECT_EQ(con.cursorCol(), 65);
    EXPECT_EQ(con.beeps(), 0);
}

TEST_F(FieldRowTest, EnterOnAnEmptyTypeBeepsAndStays) {
    // The third Enter falls on the empty type. The saved position shows the cursor still in column
    // 57 before Esc is read.
    size_t second = keys("{Enter}{Enter}{Enter}");
    keys("{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    EXPECT_EQ(con.at(second).cursorCol, 57);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(con.cursorCol(), 57);
}

// Unlike Enter, Down does not insist on a type, so a blank row can be left without a beep.
TEST_F(FieldRowTest, DownOnAnEmptyTypeLeavesWithoutACheck) {
    keys("{Enter}{Enter}{Down}");
    EXPECT_EQ(editFieldRow(2, f), kRowNext);
    EXPECT_EQ(con.beeps(), 0);
}

struct SizeCase {
    const char* leave;
    int beeps;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside
// SizeCase. Without it a failing case would be reported as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << "leave with " << c.leave;
}

class SizeThreeForI : public FieldRowTest, public ::testing::WithParamInterface<SizeCase> {};

// Enter and Down both check the size, while Up goes back to the type unchecked, so that a wrong
// type can be corrected first.
TEST_P(SizeThreeForI, IsRefusedForwardsOnly) {
    f = makeField("N", 'i', 0);
    keys(std::string("{Enter}{Enter}{Enter}3") + GetParam().leave + "{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    // The typed 3 is in the field in all three cases: a refusal holds the cursor but does not put
    // the old size back.
    EXPECT_EQ(f.size, 3);
    EXPECT_EQ(con.beeps(), GetParam().beeps);
    EXPECT_EQ(con.cursorCol(), GetParam().beeps ? 60 : 57); // a refused cell starts again
}

INSTANTIATE_TEST_SUITE_P(Keys, SizeThreeForI,
                         ::testing::Values(SizeCase{"{Enter}", 1}, SizeCase{"{Down}", 1},
                                           SizeCase{"{Up}", 0}));

struct SizeCheck {
    char type;
    const char* size;
    bool ok;
};
void PrintTo(const SizeCheck& c, std::ostream* os) {
    *os << c.type << " size '" << c.size << "'";
}

class SizeChecks : public FieldRowTest, public ::testing::WithParamInterface<SizeCheck> {};

TEST_P(SizeChecks, FollowTheType) {
    const SizeCheck& c = GetParam();
    f = makeField("N", c.type, c.type == 'd' ? 4 : 0);
    // A d field jumps over the size cell; Up from the special cell goes back to it.
    keys(c.type == 'd' ? "{Enter}{Enter}{Enter}{Up}" : "{Enter}{Enter}{Enter}");
    // The Enter after the size triggers the check. An accepted size leads on to the special cell
    // in column 65, a refused one leaves the cursor at 60.
    keys(std::string(c.size) + "{Enter}{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    EXPECT_EQ(con.beeps(), c.ok ? 0 : 1);
    EXPECT_EQ(con.cursorCol(), c.ok ? 65 : 60);
}

// Types i and u take 1, 2 or 4, so both 3 and 8 are refused. A date accepts nothing but its 4, and
// a string needs a size of its own. The last case shows that a leading blank does no harm.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeChecks,
                         ::testing::Values(SizeCheck{'i', "1", true}, SizeCheck{'i', "2", true},
                                           SizeCheck{'u', "4", true}, SizeCheck{'u', "3", false},
                                           SizeCheck{'i', "8", false}, SizeCheck{'i', "", false},
                                           SizeCheck{'d', "2", false}, SizeCheck{'d', "", true},
                                           SizeCheck{'s', "", false}, SizeCheck{'s', "255", true},
                                           SizeCheck{'s', " 7", true}));

struct BoxCase {
    char type;
    int size;
    const char* box;
    bool ok;
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.type << c.size << " box '" << c.box << "'";
}

class BoxLength : public FieldRowTest, public ::testing::WithParamInterface<BoxCase> {};

// The limit is the longest text a value of that type and size can need. A u of size 2 ends at
// 65535, five digits, so 5 passes and 6 is refused; an i of size 2 needs six places for -32768.
TEST_P(BoxLength, LimitsFollowTypeAndSize) {
    const BoxCase& c = GetParam();
    f = makeField("N", c.type, c.size);
    // A date skips the size cell on the way forward, so it takes one Enter less to reach the box
    // length.
    std::string toBox =
        c.type == 'd' ? "{Enter}{Enter}{Enter}{Enter}" : "{Enter}{Enter}{Enter}{Enter}{Enter}";
    keys(toBox + c.box + "{Enter}{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    // This holds for refused lengths too: the 6 typed for a u of size 2 stays in the field while
    // the cell asks again.
    EXPECT_EQ(f.boxLength, std::atoi(c.box));
    EXPECT_EQ(con.beeps(), c.ok ? 0 : 1);
    EXPECT_EQ(con.cursorCol(), c.ok ? 72 : 68);
}

// The numeric types are tried on both sides of their limits: 3, 5 and 10 for u, and one more for
// i, which needs room for the sign. A string may be as long as its size, and a date takes no
// length at all.
INSTANTIATE_TEST_SUITE_P(Limits, BoxLength,
                         ::testing::Values(BoxCase{'u', 2, "6", false}, BoxCase{'u', 2, "5", true},
                                           BoxCase{'u', 1, "3", true}, BoxCase{'u', 1, "4", false},
                                           BoxCase{'u', 4, "10", true},
                                           BoxCase{'u', 4, "11", false}, BoxCase{'i', 1, "4", true},
                                           BoxCase{'i', 1, "5", false}, BoxCase{'i', 2, "6", true},
                                           BoxCase{'i', 2, "7", false}, BoxCase{'i', 4, "11", true},
                                           BoxCase{'i', 4, "12", false},
                                           BoxCase{'s', 10, "10", true},
                                           BoxCase{'s', 10, "11", false},
                                           BoxCase{'d', 4, "1", false}, BoxCase{'d', 4, "", true}));

TEST_F(FieldRowTest, BoxLengthTooLongIsRefusedOnDownToo) {
    f = makeField("N", 'u', 2);
    // After the refusal the cursor is back at the start of the cell, so Del removes the 6. The
    // blank cell counts as 0, and the second Down gets through.
    keys("{Enter}{Enter}{Enter}{Enter}{Enter}6{Down}{Del}{Down}");
    EXPECT_EQ(editFieldRow(2, f), kRowNext);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(f.boxLength, 0);
}

TEST_F(FieldRowTest, AFullRowIsTypedCellByCell) {
    // There is no Enter after s or u, because the one-character cells move on by themselves. An
    // extra one would be taken by the next cell and shift the rest of the script.
    keys("CUST_NO{Enter}Customer number{Enter}s30{Enter}u20{Enter}abc{Enter}");
    drawFieldRow(4, f);
    EXPECT_EQ(editFieldRow(4, f), kRowNext);
    EXPECT_STREQ(f.name, "CUST_NO");
    EXPECT_STREQ(f.title, "Customer number");
    EXPECT_EQ(f.type, 's');
    EXPECT_EQ(f.size, 30);
    EXPECT_EQ(f.special, 'u');
    EXPECT_EQ(f.boxLength, 20);
    EXPECT_STREQ(f.allowed, "abc");
    // The cells begin at column 4, after the row number. With their brackets they take 26 + 26 + 3
    // + 5 + 3 + 4 + 7 = 74 columns.
    EXPECT_EQ(con.rowText(4).substr(4, 74), "[" + pad("CUST_NO", 24) + "][" +
                                                pad("Customer number", 24) +
                                                "][s][30 ][u][20][abc  ]");
}

TEST_F(FieldRowTest, NameRefusesWhatIsNotALetterDigitOrUnderscore) {
    // The minus, the dot and the trailing blank are dropped one at a time while typing goes on,
    // which leaves abc_1.
    keys("a-b.c_1 {Enter}{Esc}");
    editFieldRow(2, f);
    EXPECT_STREQ(f.name, "abc_1");
}

// The name is the first cell, so there is no cell to go back to and the caller has to change the
// row. Backspace acts like Up here because the name is empty.
TEST_F(FieldRowTest, UpAndBackspaceFromTheNameLeaveToThePreviousRow) {
    keys("{Up}");
    EXPECT_EQ(editFieldRow(2, f), kRowPrevious);
    keys("{Bksp}");
    EXPECT_EQ(editFieldRow(2, f), kRowPrevious);
}

TEST_F(FieldRowTest, UpAndBackspaceGoBackOneCell) {
    f = makeField("N", 's', 10);
    size_t inType = keys("{Enter}{Enter}");
    size_t backInTitle = keys("{Up}");
    // Enter returns to the type, so that Backspace is tried from the same cell as Up; both end in
    // the title, column 31.
    keys("{Enter}{Bksp}{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    EXPECT_EQ(con.at(inType).cursorCol, 57);
    EXPECT_EQ(con.at(backInTitle).cursorCol, 31);
    EXPECT_EQ(con.cursorCol(), 31);
}

// These codes tell the table loop what to do next. The row editor only reports a page, insert or
// delete key and leaves the work to its caller.
TEST_F(FieldRowTest, LeavingResultsArePassedOn) {
    struct {
        const char* script;
        int result;
    } const cases[] = {{"{PgUp}", CellPageUp},    {"{PgDn}", CellPageDown},
                       {"{AltI}", CellInsertRow}, {"{AltD}", CellDeleteRow},
                       {"{AltQ}", CellQuit},      {"{AltX}", CellQuit},
                       {"{Esc}", CellQuit},       {"{Enter}{Enter}{Enter}{Enter}{Down}", kRowNext}};
    for (const auto& c : cases) {
        // The field is built afresh for each script, so no case depends on what an earlier one
        // left behind.
        f = makeField("N", 's', 10);
        keys(c.script);
        EXPECT_EQ(editFieldRow(2, f), c.result) << c.script;
    }
}

TEST_F(FieldRowTest, EnterOnTheAllowedCellGoesToTheNextRow) {
    f = makeField("N", 's', 10);
    // One Enter for each of the seven cells; the seventh, on the allowed cell, leaves the row.
    keys(times(7, "{Enter}"));
    EXPECT_EQ(editFieldRow(2, f), kRowNext);
    EXPECT_EQ(con.cursorCol(), 72);
}

TEST_F(FieldRowTest, SpecialCodesAreTypedInLowerCase) {
    f = makeField("N", 's', 10);
    keys("{Enter}{Enter}{Enter}{Enter}U{Esc}");
    editFieldRow(2, f);
    EXPECT_EQ(f.special, 'u');
}

// cellsAhead is the number of Enters from the name to the cell under test. That equals the cell's
// place in the row only because the field is a filled string, which skips no cell.
struct HelpCase {
    int cellsAhead;
    const char* title;
};
void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.title;
}

class FieldCellHelp : public FieldRowTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(FieldCellHelp, F1ShowsTheCellsHelp) {
    f = makeField("N", 's', 10);
    size_t inHelp = keys(times(GetParam().cellsAhead, "{Enter}") + "{F1}");
    // The x closes the help and is used up by it; Esc is then read by the row editor.
    keys("x{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    const char* title = GetParam().title;
    int len = static_cast<int>(std::strlen(title));
    // Titles are centred on column 40: "Type" has 4 letters and starts at 38, "Screen Title" has
    // 12 and starts at 34.
    EXPECT_EQ(con.at(inHelp).text(9, 40 - len / 2, len), title);
    EXPECT_EQ(con.at(inHelp).text(15, 34, 11), "Press A Key");
}

INSTANTIATE_TEST_SUITE_P(Cells, FieldCellHelp,
                         ::testing::Values(HelpCase{0, "Field Name"}, HelpCase{1, "Screen Title"},
                                           HelpCase{2, "Type"}, HelpCase{3, "Size"},
                                           HelpCase{4, "Special"}, HelpCase{5, "Length"},
                                           HelpCase{6, "Allowed"}));

TEST_F(FieldRowTest, F1InTheBoxLengthCellShowsLengthAndEditingGoesOn) {
    f = makeField("N", 'u', 2);
    size_t inHelp = keys("{Enter}{Enter}{Enter}{Enter}{Enter}{F1}");
    // The blank closes the window. The position after it shows the screen before the 4 is typed,
    // with the cursor back in column 68 and the title's place blank again.
    size_t afterHelp = keys(" ");
    keys("4{Enter}{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    const ScreenShot& help = con.at(inHelp);
    EXPECT_EQ(help.text(9, 37, 6), "Length");
    EXPECT_EQ(help.attr(9, 37), 0x0E);
    EXPECT_EQ(help.text(11, 10, 60),
              pad("The actual length of the input box. Leave blank to accept", 60));
    EXPECT_EQ(help.text(12, 10, 60),
              pad("the default according to the type and size of the field or", 60));
    EXPECT_EQ(help.text(13, 10, 60), pad("enter a smaller value.", 60));
    EXPECT_EQ(help.attr(11, 10), 0x07);
    EXPECT_EQ(help.text(15, 34, 11), "Press A Key");
    EXPECT_EQ(help.attr(15, 34), 0x4F);
    EXPECT_EQ(con.at(afterHelp).cursorCol, 68);
    EXPECT_EQ(con.at(afterHelp).text(9, 37, 6), "      ");
    EXPECT_EQ(f.boxLength, 4);
}

} // namespace
