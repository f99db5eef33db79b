// The cell editor: typing, moving, leaving keys, one-character cells, help and Ctrl-C.
#include "tests/designedit/editor_fixture.h"

#include <ostream>

namespace {

// The set holds letters, digits and the underscore but neither the hyphen nor the blank, which is
// why "a-b c" ends as "abc" in the table below.
const char kNameChars[] = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm1234567890_";

struct CellCase {
    const char* what;
    const char* text;
    int width, caseMode;
    // A plain list names the characters let in, while a leading caret turns the list round: "^ "
    // refuses the blank, and "^" on its own refuses no printable character used here.
    const char* allowed;
    // The script has to end with the key that leaves the cell, because the test expects no codes
    // left over.
    const char* script;
    CellResult result;
    const char* edited;
    int cursor; // cursor position in the cell at the last key
};

// GoogleTest finds this overload through the argument's type and prints the case's words instead
// of the raw bytes of the struct.
void PrintTo(const CellCase& c, std::ostream* out) {
    *out << c.what;
}

// Typing overwrites until {Ins} is pressed. In "insert drops the last character", {Right} moves to
// offset 1, X goes in there, BCD shifts right, E falls off the five-character cell and the cursor
// ends at 2. In the "siud" rows case mode 2 lowers D to d before the set is consulted, otherwise D
// would be refused.
const CellCase kCellCases[] = {
    {"Enter leaves forwards", "AB", 5, 0, "^", "{Enter}", CellNext, "AB", 0},
    {"Esc quits", "AB", 5, 0, "^", "X{Esc}", CellQuit, "XB", 1},
    {"Alt-Q quits", "AB", 5, 0, "^", "{AltQ}", CellQuit, "AB", 0},
    {"Alt-X quits", "AB", 5, 0, "^", "{AltX}", CellQuit, "AB", 0},
    {"Alt-I inserts a row", "", 5, 0, "^", "{AltI}", CellInsertRow, "", 0},
    {"Alt-D deletes a row", "", 5, 0, "^", "{AltD}", CellDeleteRow, "", 0},
    {"Up", "", 5, 0, "^", "{Up}", CellUp, "", 0},
    {"Down", "", 5, 0, "^", "{Down}", CellDown, "", 0},
    {"PgUp", "", 5, 0, "^", "{PgUp}", CellPageUp, "", 0},
    {"PgDn", "", 5, 0, "^", "{PgDn}", CellPageDown, "", 0},
    {"Backspace at the start", "ABC", 5, 0, "^", "{Bksp}", CellBack, "ABC", 0},
    {"Backspace inside", "ABC", 5, 0, "^", "{Right}{Right}{Bksp}{Enter}", CellNext, "AC", 1},
    {"overwrite extends at the end", "AB", 5, 0, "^", "{End}Z{Enter}", CellNext, "ABZ", 3},
    {"End on a full cell stays on the last", "ABCDE", 5, 0, "^", "{End}X{Enter}", CellNext, "ABCDX",
     4},
    {"insert drops the last character", "ABCDE", 5, 0, "^", "{Right}{Ins}X{Enter}", CellNext,
     "AXBCD", 2},
    {"Del at the end changes nothing", "AB", 5, 0, "^", "{End}{Del}{Enter}", CellNext, "AB", 2},
    {"Del inside", "ABC", 5, 0, "^", "{Del}{Enter}", CellNext, "BC", 0},
    {"Right stops after the text", "AB", 5, 0, "^", "{Right}{Right}{Right}{Enter}", CellNext, "AB",
     2},
    {"Left stops at the start", "AB", 5, 0, "^", "{Left}{Enter}", CellNext, "AB", 0},
    {"Home", "AB", 5, 0, "^", "{End}{Home}{Enter}", CellNext, "AB", 0},
    {"upper case mode", "", 5, 1, "^", "ab{Enter}", CellNext, "AB", 2},
    {"lower case mode", "", 5, 2, "^", "AB{Enter}", CellNext, "ab", 2},
    {"refused characters", "", 5, 0, kNameChars, "a-b c{Enter}", CellNext, "abc", 3},
    {"a caret set refuses what follows", "", 5, 0, "^ ", "a b{Enter}", CellNext, "ab", 2},
    {"control keys are ignored", "", 5, 0, "^", "\x01\x1A{Enter}", CellNext, "", 0},
    {"Tab leaves forwards", "AB", 5, 0, "^", "{Right}{Tab}", CellNext, "AB", 1},
    {"Shift-Tab leaves backwards", "AB", 5, 0, "^", "{Right}{ShiftTab}", CellBack, "AB", 1},
    {"Tab in a one-character cell", "", 1, 2, "siud", "{Tab}", CellNext, "", 0},
    {"a long text is cut to the cell", "ABCDEFG", 5, 0, "^", "{Enter}", CellNext, "ABCDE", 0},
    {"one-character cell advances on a key", "", 1, 2, "siud", "D", CellNext, "d", 0},
    {"one-character cell replaces", "s", 1, 2, "siud", "u", CellNext, "u", 0},
    {"one-character cell ignores a refused key", "", 1, 2, "siud", "x{Enter}", CellNext, "", 0},
    {"one-character Del does not advance", "s", 1, 2, "siud", "{Del}{Enter}", CellNext, "", 0},
    {"Ctrl-C gives the edit up", "", 5, 0, "^", "AB{CtrlC}", CellInterrupt, "AB", 2},
    {"Ctrl-C in a one-character cell", "s", 1, 2, "siud", "{CtrlC}", CellInterrupt, "s", 0},
};

// EditorTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CellEditorTable : public EditorTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellEditorTable, EditsAndReturns) {
    const CellCase& c = GetParam();
    char buffer[32];
    // The editor changes the text in place, so it gets a writable copy. The buffer must hold the
    // longer of the starting text and the cell width, plus the terminator.
    std::strcpy(buffer, c.text);
    keys(c.script);
    EXPECT_EQ(cellEditor(5, 10, c.width, 0x07, c.caseMode, c.allowed, buffer, nullptr), c.result);
    EXPECT_STREQ(buffer, c.edited);
    // An empty queue also proves that the one-character cell returned by itself on "D", with no
    // Enter in the script.
    EXPECT_EQ(con.keysLeft(), 0u);
    EXPECT_EQ(con.cursorRow(), 5);
    EXPECT_EQ(con.cursorCol(), 10 + c.cursor);
}

// CaseName turns punctuation and blanks into underscores, so two descriptions that differ only
// there would give the same test name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Keys, CellEditorTable, ::testing::ValuesIn(kCellCases), CaseName());

TEST_F(EditorTest, CellIsDrawnWithBlanksToItsWidth) {
    char buffer[8] = "AB";
    // The marks fill columns 9 to 15 and the cell covers 10 to 14, so one mark on either side must
    // survive with its colour.
    for (int col = 9; col < 16; ++col) FSprint("#", 0x4F, 3, col);
    keys("{Enter}");
    cellEditor(3, 10, 5, 0x07, 0, "^", buffer, nullptr);
    EXPECT_EQ(con.text(3, 9, 7), "#AB   #");
    for (int col = 10; col < 15; ++col) EXPECT_EQ(con.attrAt(3, col), 0x07) << col;
    EXPECT_EQ(con.attrAt(3, 15), 0x4F);
}

TEST_F(EditorTest, CellRedrawsAfterEveryChange) {
    char buffer[8] = "ABC";
    // Positions count key codes, not keys: {Del} is two codes, so afterDel is 2 and names the
    // picture taken when Enter is read.
    size_t afterDel = keys("{Del}");
    keys("{Enter}");
    cellEditor(3, 10, 5, 0x07, 0, "^", buffer, nullptr);
    EXPECT_EQ(con.at(afterDel).text(3, 10, 5), "BC   ");
}

TEST_F(EditorTest, CellOffTheScreenIsInvalidAndDrawsNothing) {
    struct {
        // The column just after the cell must be on the screen too: 75 + 5 = 80 is refused, while
        // 74 + 5 = 79 is accepted further down.
        int row, col, width;
    } const places[] = {{-1, 0, 5}, {25, 0, 5}, {3, -1, 5}, {3, 75, 5}};
    for (const auto& p : places) {
        char buffer[8] = "AB";
        EXPECT_EQ(cellEditor(p.row, p.col, p.width, 0x07, 0, "^", buffer, nullptr), CellInvalid);
    }
    char buffer[8] = "AB";
    keys("{Enter}");
    EXPECT_EQ(cellEditor(3, 74, 5, 0x07, 0, "^", buffer, nullptr), CellNext);
    EXPECT_EQ(con.text(3, 74, 2), "AB");
    EXPECT_EQ(con.text(24, 0, 80), std::string(80, ' '));
}

TEST_F(EditorTest, EndInAFullNameCellStaysOnTheLastCharacter) {
    FieldDef f = makeField("ABCDEFGHIJKLMNOPQRSTUVWX", 's', 10);
    keys("{End}{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    // The name has 24 characters and its cell starts at column 5, so the last one stands at 5 + 23
    // = 28.
    EXPECT_EQ(con.cursorCol(), 5 + 23);
}

TEST_F(EditorTest, F1RunsTheHelpAndEditingGoesOn) {
    char buffer[8] = "";
    size_t inHelp = keys("1{F1}");
    // The help window takes both codes of {Down}. Had they reached the cell, it would have
    // returned CellDown before the 2 was typed.
    keys("{Down}2{Enter}");
    EXPECT_EQ(cellEditor(3, 10, 3, 0x07, 0, "1234567890", buffer, &kHelpTexts[HelpSize]), CellNext);
    EXPECT_EQ(con.at(inHelp).text(9, 38, 4), "Size");
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(con.text(9, 38, 4), "    ");
}

TEST_F(EditorTest, F1WithoutHelpIsIgnored) {
    char buffer[8] = "";
    keys("{F1}A{Enter}");
    EXPECT_EQ(cellEditor(3, 10, 3, 0x07, 0, "^", buffer, nullptr), CellNext);
    EXPECT_STREQ(buffer, "A");
}

TEST_F(EditorTest, CtrlCLeavesTheRestOfTheKeysAndTheDisplayOpen) {
    char buffer[8] = "";
    keys("AB{CtrlC}C{Enter}");
    EXPECT_EQ(cellEditor(3, 10, 5, 0x07, 0, "^", buffer, nullptr), CellInterrupt);
    EXPECT_STREQ(buffer, "AB");
    EXPECT_EQ(con.text(3, 10, 5), "AB   ");
    // The two codes left are the C and the Enter.
    EXPECT_EQ(con.keysLeft(), 2u) << "nothing is read after Ctrl-C";
    EXPECT_FALSE(con.closed()) << "the program, not the editor, ends the display";
}

} // namespace
