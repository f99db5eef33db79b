// The message row of the tables: the keys, what a refused type or size may be; Tab and Shift-Tab
// between the cells of a row.
#include "tests/designedit/editor_fixture.h"

namespace {

const char kHint[] = " F1 help  Tab Enter arrows move  Alt-I Alt-D insert/delete row  Esc menu";

// The row as text and its attributes, one character per cell: 'K' for a key
// name (0x1F), 'b' for the bar (0x1E), 'R' for a refusal (0x4F), '.' for a
// blank row (0x00 or 0x07).
std::string attrs(const ScreenShot& s) {
    std::string out;
    for (int col = 0; col < 80; ++col) {
        uint8_t a = s.attr(kMessageRow, col);
        out += a == 0x1F ? 'K' : a == 0x1E ? 'b' : a == 0x4F ? 'R' : '.';
    }
    return out;
}

class MessageRowTest : public EditorTest {
protected:
    FieldDef f = makeField("", 0, 0);
};

TEST_F(MessageRowTest, TheFieldTableShowsTheKeysInTheBarColours) {
    EditableDesign design;
    size_t inCell = mark();
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design), 0);
    const ScreenShot& s = con.at(inCell);
    EXPECT_EQ(s.text(kMessageRow, 0, 80), pad(kHint, 80));
    // The key names stand out from the words of the bar.
    EXPECT_EQ(attrs(s),
              "bKKbbbbbbbKKKbKKKKKbKKKKKKbbbbbbbKKKKKbKKKKKbbbbbbbbbbbbbbbbbbbbKKKbbbbbbbbbb"
              "bbb");
}

TEST_F(MessageRowTest, TheIndexTableShowsTheKeysToo) {
    EditableDesign design;
    size_t inCell = mark();
    keys("{Esc}");
    ASSERT_EQ(editIndexTable(design), 0);
    EXPECT_EQ(con.at(inCell).text(kMessageRow, 0, 80), pad(kHint, 80));
}

// A refused type or size: the beep, the cell again, and what is valid on the
// message row until a good value leaves the cell.
struct RefusalCase {
    const char* what;
    const char* toCell; // keys that reach the cell
    const char* bad;    // keys that are refused
    const char* good;   // keys that leave the cell with a good value
    const char* message;
    int beeps;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.what;
}

const RefusalCase kRefusals[] = {
    {"a type letter that is not allowed", "{Tab}{Tab}", "x", "u", "Type: i, u, d or s", 0},
    {"Enter on an empty type", "{Enter}{Tab}", "{Enter}", "s", "Type: i, u, d or s", 1},
    {"Tab on an empty type", "{Tab}{Enter}", "{Tab}", "i", "Type: i, u, d or s", 1},
    {"size 3 for type i", "{Tab}{Tab}i", "3{Enter}", "{Bksp}4{Enter}",
     "Size: i and u 1, 2 or 4; d 4; s 1 to 999", 1},
    {"size 0 for a string", "{Enter}{Enter}s", "{Down}", "12{Enter}",
     "Size: i and u 1, 2 or 4; d 4; s 1 to 999", 1},
};

class Refusal : public MessageRowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SaysWhatIsValidUntilTheCellIsLeft) {
    const RefusalCase& c = GetParam();
    showKeyHint();                                        // as the table draws it
    size_t refused = keys(std::string(c.toCell) + c.bad); // the next key sees it
    size_t after = keys(c.good);
    keys("{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    const ScreenShot& s = con.at(refused);
    EXPECT_EQ(s.text(kMessageRow, 0, 80), pad(std::string(" ") + c.message, 80));
    EXPECT_EQ(attrs(s), std::string(80, 'R'));
    EXPECT_EQ(s.beeps, c.beeps);
    EXPECT_EQ(con.at(after).text(kMessageRow, 0, 80), pad(kHint, 80));
}

INSTANTIATE_TEST_SUITE_P(Cells, Refusal, ::testing::ValuesIn(kRefusals), CaseName());

TEST_F(MessageRowTest, OtherRefusedCharactersLeaveTheRowAlone) {
    showKeyHint();
    size_t inSpecial = keys("-{Enter}{Enter}u2{Enter}x");
    keys("{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    EXPECT_EQ(con.at(inSpecial).text(kMessageRow, 0, 80), pad(kHint, 80));
    EXPECT_EQ(con.beeps(), 0);
}

// What the size hint says is what the checks accept, for every size the cell can hold.
TEST(SizeHint, AgreesWithTheChecks) {
    ASSERT_STREQ(kSizeHint, "Size: i and u 1, 2 or 4; d 4; s 1 to 999");
    for (char type : {'i', 'u', 'd', 's'}) {
        for (int size = 0; size <= 999; ++size) {
            bool said = type == 's'   ? size >= 1
                        : type == 'd' ? size == 4
                                      : size == 1 || size == 2 || size == 4;
            FieldDef field = makeField("N", type, size);
            EXPECT_EQ(validSize(field), said) << type << size;
        }
    }
    ASSERT_STREQ(kTypeHint, "Type: i, u, d or s");
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(validType(static_cast<char>(c)), std::strchr("iuds", c) != nullptr) << c;
}

// --- Tab and Shift-Tab ---------------------------------------------------------

TEST_F(MessageRowTest, TabAndShiftTabMoveBetweenTheCells) {
    f = makeField("CODE", 'u', 2, "Code");
    size_t title = keys("{Tab}");
    size_t type = keys("{Tab}");
    size_t size = keys("{Tab}");
    size_t back = keys("{ShiftTab}");
    size_t allowed = keys("{Tab}{Tab}{Tab}{Tab}");
    keys("{Tab}");
    EXPECT_EQ(editFieldRow(2, f), kRowNext) << "Tab on the last cell goes to the next row";
    EXPECT_EQ(con.at(title).cursorCol, 31);
    EXPECT_EQ(con.at(type).cursorCol, 57);
    EXPECT_EQ(con.at(size).cursorCol, 60);
    EXPECT_EQ(con.at(back).cursorCol, 57);
    EXPECT_EQ(con.at(allowed).cursorCol, 72);
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(MessageRowTest, ShiftTabOnTheNameGoesToThePreviousRow) {
    keys("{ShiftTab}");
    EXPECT_EQ(editFieldRow(2, f), kRowPrevious);
}

TEST_F(MessageRowTest, TabAfterADateTypeSkipsTheSize) {
    f = makeField("WHEN", 'd', 0);
    size_t special = keys("{Tab}{Tab}{Tab}");
    keys("{Esc}");
    EXPECT_EQ(editFieldRow(2, f), CellQuit);
    EXPECT_EQ(f.size, 4);
    EXPECT_EQ(con.at(special).cursorCol, 65);
}

TEST_F(MessageRowTest, TabMovesThroughAnIndexRow) {
    IndexDef index = makeIndex("BYCODE", {2, 1});
    size_t first = keys("{Tab}");
    size_t second = keys("{Tab}");
    size_t back = keys("{ShiftTab}");
    keys("{ShiftTab}{ShiftTab}");
    EXPECT_EQ(editIndexRow(19, index), kRowPrevious);
    EXPECT_EQ(con.at(first).cursorCol, 29);
    EXPECT_EQ(con.at(second).cursorCol, 34);
    EXPECT_EQ(con.at(back).cursorCol, 29);
}

} // namespace
