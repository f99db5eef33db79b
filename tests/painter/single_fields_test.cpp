// Add Fields: the list of fields not on the screen yet, placed one by one and carried into place.
#include "tests/painter/painter_fixture.h"

namespace {

// Drives addFields through a scripted console: the tests queue keys or mouse events first, then
// make one call that consumes them, then look at the results. keys and mark return the index of a
// moment in that script, and con.at gives the screen as it stood then, while con itself shows the
// final state. Results are checked in three places: characters and colour attributes on the
// console, the entries of screen.fields, and the text of the saved file. The PEOPLE design written
// in SetUp supplies the fields that most expectations are worked out from.
class SingleFieldsTest : public PainterTest {
protected:
    void SetUp() override {
        // An override replaces the base version, so the base set-up has to be called by hand.
        PainterTest::SetUp();
        // These sizes fix the box widths expected below: 20 and 12 characters for the strings, and
        // 3 for AGE, since one unsigned byte reaches 255.
        writeDesignFile("PEOPLE",
                        {designField("NAME", "Name", 's', 20), designField("AGE", "Age", 'u', 1),
                         designField("CITY", "City", 's', 12)});
    }
    std::string savedScreen() {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(saveScreen(screen), 0);
        return readFile(screen.fileName);
    }
    // The list row `row` between the window's borders.
    static std::string listRow(const ScreenShot& s, int row) { return s.text(row, 7, 66); }
    // Builds a full list row: 1 + 25 + 25 + 6 + 9 = 66 characters, the width listRow reads. As the
    // row starts at column 7, the parts fall at columns 8, 33, 58 and 64, under their headings.
    static std::string line(const std::string& name, const std::string& title,
                            const std::string& type, const std::string& file) {
        return " " + pad(name, 25) + pad(title, 25) + pad(type, 6) + pad(file, 9);
    }
};

TEST_F(SingleFieldsTest, TheListShowsTheFieldsNotOnTheScreenWithTheTemporaryOnesLast) {
    writeTempDesignFile("TEST", {designField("TOTAL", "Total", 'u', 2)});
    // AGE is already on the screen, so it must be missing from the list, leaving NAME, CITY and
    // then the temporary TOTAL.
    add(placed("AGE", 5, 10, 3, "Age"));
    size_t list = keys("PEOPLE{Enter}");
    size_t down = keys("{Down}");
    keys("{Esc}");
    addFields(screen);
    const ScreenShot& shown = con.at(list);
    EXPECT_EQ(shown.text(3, 6, 15), "\xDA\xC4 Add Fields \xC4");
    EXPECT_EQ(shown.attr(3, 9), 0x1F);
    EXPECT_EQ(shown.text(4, 8, 4), "Name");
    EXPECT_EQ(shown.text(4, 33, 5), "Title");
    EXPECT_EQ(shown.text(4, 58, 4), "Type");
    EXPECT_EQ(shown.text(4, 64, 4), "File");
    EXPECT_EQ(shown.attr(4, 8), 0x1F);
    EXPECT_EQ(listRow(shown, 5), line("NAME", "Name", "s20", "PEOPLE"));
    EXPECT_EQ(listRow(shown, 6), line("CITY", "City", "s12", "PEOPLE"));
    // A temporary field shows SCREEN in the file column, not the name of a data file.
    EXPECT_EQ(listRow(shown, 7), line("TOTAL", "Total", "u2", "SCREEN"));
    EXPECT_EQ(listRow(shown, 8), std::string(66, ' '));
    // Columns 7 to 72 are the 66 cells of a row; the selection colour 0x31 has to fill them all,
    // not just the text.
    for (int col = 7; col <= 72; ++col) {
        EXPECT_EQ(shown.attr(5, col), 0x31) << col;
        EXPECT_EQ(shown.attr(6, col), 0x17) << col;
    }
    EXPECT_EQ(shown.text(20, 23, 33), "Enter places the field   Esc ends");
    EXPECT_EQ(shown.shapeStart & 0x20, 0x20); // the terminal's cursor is hidden
    EXPECT_EQ(con.at(down).attr(5, 8), 0x17);
    EXPECT_EQ(con.at(down).attr(6, 8), 0x31);
    // Esc at once: nothing placed, the data file attached, the window gone.
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_EQ(con.text(5, 8, 4), "    ");
    // The window hid the cursor while it was open; a start line of 6 without the 0x20 bit shows it
    // is visible again.
    EXPECT_EQ(con.shapeStart(), 6);
}

TEST_F(SingleFieldsTest, EnterPlacesTheFieldPickedUpAtTheCursorAndTheListComesBack) {
    keys("PEOPLE{Enter}");
    // The first Enter after the file name picks NAME up; a second one, after the two Downs, puts
    // it down.
    size_t carried = keys("{Enter}");
    size_t moved = keys("{Down}{Down}");
    size_t back = keys("{Enter}");
    keys("{Esc}");
    addFields(screen);
    // Placed at the first free place: row 1, its title from column 0.
    const ScreenShot& c = con.at(carried);
    EXPECT_EQ(c.text(1, 0, 27), "Name [                    ]");
    // The carried colour covers title and box: 6 characters of "Name [", 20 cells and the closing
    // bracket make 27, columns 0 to 26. Column 27 must keep the plain screen colour.
    for (int col = 0; col <= 26; ++col) EXPECT_EQ(c.attr(1, col), 0x30) << col;
    EXPECT_EQ(c.attr(1, 27), 0x07);
    EXPECT_EQ(c.text(5, 8, 4), "    "); // the list is closed while carrying
    const ScreenShot& m = con.at(moved);
    // Moving a field must also clear the cells it leaves, or a trail would stay on row 1.
    EXPECT_EQ(m.text(1, 0, 27), std::string(27, ' '));
    EXPECT_EQ(m.text(3, 0, 27), "Name [                    ]");
    EXPECT_EQ(m.attr(3, 0), 0x30);
    // Put down, the list is back without NAME, its first entry selected.
    const ScreenShot& b = con.at(back);
    EXPECT_EQ(listRow(b, 5), line("AGE", "Age", "u1", "PEOPLE"));
    EXPECT_EQ(b.attr(5, 8), 0x31);
    EXPECT_EQ(listRow(b, 6), line("CITY", "City", "s12", "PEOPLE"));
    EXPECT_EQ(b.text(3, 0, 4), "Name");
    // 0x0F is the colour of a field at rest, against 0x30 while it is carried.
    EXPECT_EQ(b.attr(3, 0), 0x0F);
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].dataFile, 0);
    EXPECT_EQ(screen.fields[0].defaultTitle, "Name");
    // Row 3 and column 6 are where the box's first cell lies, not the title. The closing 0 is the
    // index of the field's data file in the list of names after the blank line.
    EXPECT_EQ(savedScreen(), "NAME,,3,6,,0,,0,[],0\r\n\r\nPEOPLE\r\n");
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(SingleFieldsTest, FieldsAreChosenOneByOneAndTakeTheirBoundWidths) {
    // NO is listed first but placed second, so the order in screen.fields shows the order of
    // placing, not that of the design.
    writeDesignFile("PART", {designField("NO", "No", 'u', 4), designField("QTY", "Qty", 'u', 1)});
    // The second entry at the first free place, then the one left (the first)
    // on the row below it, carried two rows lower.
    keys("PART{Enter}{Down}{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Esc}");
    addFields(screen);
    ASSERT_EQ(screen.fieldCount, 2);
    EXPECT_EQ(screen.fields[0].name, "QTY");
    EXPECT_EQ(screen.fields[1].name, "NO");
    // Ten digits hold the largest 4-byte unsigned number, 4294967295.
    EXPECT_EQ(screen.fields[1].defaultLength, 10); // a 4-byte number, as bound
    EXPECT_EQ(screen.fields[1].row, 4);
    EXPECT_EQ(con.text(1, 0, 9), "Qty [   ]");
    // NO takes over QTY's box column, 5. Its title and bracket "No [" need 4 characters, so the
    // text starts at column 1. The row is 2, just below QTY, plus two Downs.
    EXPECT_EQ(con.text(4, 1, 15), "No [          ]");
}

// Fields put down as they were taken from the list do not pile up: each
// starts on the row below the field placed before it, on a free row.
TEST_F(SingleFieldsTest, FieldsPutDownWithoutMovingStackBelowTheLastOne) {
    size_t second = keys("PEOPLE{Enter}{Enter}{Enter}{Enter}");
    size_t third = keys("{Enter}{Enter}");
    keys("{Enter}"); // no field is left to list
    addFields(screen);
    ASSERT_EQ(screen.fieldCount, 3);
    EXPECT_EQ(screen.fields[0].row, 1);
    EXPECT_EQ(screen.fields[1].row, 2);
    EXPECT_EQ(screen.fields[2].row, 3);
    // The boxes line up, not the titles: "Age [" is one character shorter than "Name [", so it
    // begins at column 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(screen.fields[i].column, 6) << i;
    EXPECT_EQ(con.at(second).text(2, 0, 27), " Age [   ]                 ");
    EXPECT_EQ(con.at(second).attr(2, 1), 0x30);
    EXPECT_EQ(con.at(second).text(1, 0, 6), "Name [");
    EXPECT_EQ(con.at(second).attr(1, 0), 0x0F);
    EXPECT_EQ(con.at(third).text(3, 0, 19), "City [            ]");
    // The Enter that puts CITY down is the last key queued; addFields returns without needing an
    // Esc.
    EXPECT_EQ(con.keysLeft(), 0u);
}

struct StartCase {
    const char* what;
    std::vector<ScreenField> before; // the last one is the field placed last
    int row, col;                    // where NAME (title Name, box of 20) starts
};

// GoogleTest finds this by argument type and prints the description in place of the raw bytes of
// the struct.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.what;
}

// NAME needs 6 columns for its title, 20 for the box and 1 for the bracket. After A at column 70
// the box moves left to 59, so that the bracket lands in the last column, 59 + 20 = 79. In the
// final case T's box covers columns 2 to 41 and its bracket 42, so the title starts at 43 and the
// box at 43 + 6 = 49. With a T of width 60, just 17 columns remain on row 1, hence row 2.
const StartCase kStarts[] = {
    {"on an empty screen, row 1 with its title at column 0", {}, 1, 6},
    {"the row below the last one, in its box column", {placed("A", 10, 30, 3, "A")}, 11, 30},
    {"over a field in the way",
     {placed("B", 11, 20, 30, "B"), placed("A", 10, 30, 3, "A")},
     12,
     30},
    {"moved right as far as the title needs", {placed("A", 10, 2, 3, "A")}, 11, 6},
    {"moved left so that the box fits", {placed("A", 10, 70, 3, "A")}, 11, 59},
    {"below a scrolling field's last row", {placed("A", 5, 30, 3, "A", 4)}, 9, 30},
    {"from the top when no row below is free",
     {placed("T", 1, 2, 60, " "), placed("A", 24, 30, 3, "A")},
     2,
     6},
    {"beside a field on the first free row",
     {placed("T", 1, 2, 40, " "), placed("A", 24, 50, 20, "A")},
     1,
     49},
};

class StartPlace : public SingleFieldsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartPlace, IsFreeAndNearTheLastFieldPlaced) {
    // The order of adding matters: the search starts from the field added last.
    for (const ScreenField& f : GetParam().before) add(f);
    size_t carried = keys("PEOPLE{Enter}{Enter}");
    keys("{Enter}{Esc}");
    addFields(screen);
    // A newly placed field goes to the end of the array, behind those of the case.
    const ScreenField& name = screen.fields[screen.fieldCount - 1];
    ASSERT_EQ(name.name, "NAME");
    EXPECT_EQ(name.row, GetParam().row);
    EXPECT_EQ(name.column, GetParam().col);
    EXPECT_EQ(con.at(carried).attr(GetParam().row, GetParam().col), 0x30);
}

INSTANTIATE_TEST_SUITE_P(Fields, StartPlace, ::testing::ValuesIn(kStarts), CaseName());

TEST_F(SingleFieldsTest, DelWhileCarryingANewFieldTakesItOffAndTheListComesBack) {
    add(placed("AGE", 10, 10, 3, "Age"));
    // NAME starts on row 11, below AGE, with its box at column 10; Del asks for confirmation
    // before anything is removed.
    size_t asked = keys("PEOPLE{Enter}{Enter}{Del}");
    size_t back = keys("y");
    keys("{Esc}");
    addFields(screen);
    EXPECT_EQ(con.at(asked).text(11, 14, 37), "Remove NAME from the screen (Yes/No)?");
    EXPECT_EQ(listRow(con.at(back), 5), line("NAME", "Name", "s20", "PEOPLE"));
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].name, "AGE");
    EXPECT_EQ(con.text(10, 5, 9), "Age [   ]");
    // The carried NAME began at column 4 of this row, so blanks here show that both the field and
    // the question were wiped.
    EXPECT_EQ(con.text(11, 0, 30), std::string(30, ' '));
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(SingleFieldsTest, EscWhileCarryingTakesTheNewFieldOffAndTheListComesBack) {
    add(placed("AGE", 10, 10, 3, "Age"));
    keys("PEOPLE{Enter}{Enter}{Down}");
    // This Esc ends the carrying and leads back to the list; it takes another one to close the
    // list.
    size_t back = keys("{Esc}");
    keys("{Esc}");
    addFields(screen);
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(listRow(con.at(back), 5), line("NAME", "Name", "s20", "PEOPLE"));
    EXPECT_EQ(con.text(2, 0, 27), std::string(27, ' '));
    EXPECT_EQ(con.text(10, 5, 9), "Age [   ]");
}

TEST_F(SingleFieldsTest, ASecondDataFilesFieldsArePlacedBesideTheFirstsAndStayBound) {
    writeDesignFile("ORDERS", {designField("NUMBER", "Order", 'u', 2)});
    keys("PEOPLE{Enter}");
    // generateScreen consumes the first file name and places the three PEOPLE fields, so NUMBER
    // becomes field 3 and ORDERS data file 1.
    ASSERT_EQ(generateScreen(screen), 0);
    keys("ORDERS{Enter}{Enter}" + times(5, "{Down}") + "{Enter}{Esc}");
    addFields(screen);
    ASSERT_EQ(screen.fieldCount, 4);
    EXPECT_EQ(screen.fields[3].dataFile, 1);
    // CITY is on row 2, so NUMBER starts on row 3 and five Downs bring it to 8.
    EXPECT_EQ(screen.fields[3].row, 8); // from the row below CITY, the last one placed
    EXPECT_EQ(con.text(8, 38, 13), "Order [     ]");
    EXPECT_EQ(con.text(2, 1, 4), "Name");
    std::string saved = savedScreen();
    EXPECT_NE(saved.find("NUMBER,,8,45,,0,,0,[],1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nPEOPLE\r\nORDERS\r\n"), std::string::npos) << saved;
    PaintedScreen again;
    ASSERT_EQ(loadScreen(again, "TEST", "screen"), 0);
    ASSERT_EQ(bindDesigns(again, BindOnOpen), 0);
    EXPECT_EQ(again.fields[3].dataFile, 1);
    // The saved line carries no title, so "Order" can come back only through binding to the design
    // of data file 1.
    EXPECT_EQ(again.fields[3].defaultTitle, "Order");
}

TEST_F(SingleFieldsTest, TemporaryFieldsArePlacedAsScreenFields) {
    writeTempDesignFile("TEST", {designField("TOTAL", "Total", 'u', 2)});
    // End jumps to the last entry, which is TOTAL because temporary fields follow those of the
    // data file.
    keys("PEOPLE{Enter}{End}{Enter}{Enter}{Esc}");
    addFields(screen);
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].name, "TOTAL");
    EXPECT_EQ(screen.fields[0].dataFile, kTempDataFile);
    EXPECT_EQ(screen.fields[0].defaultLength, 5);
    // The index 255 stands for the temporary fields. PEOPLE is saved too, although no placed field
    // uses it, since naming the file attached it.
    EXPECT_EQ(savedScreen(), "TOTAL,,1,7,,0,,0,[],255\r\n\r\nPEOPLE\r\n");
}

TEST_F(SingleFieldsTest, AnEmptyNameOffersTheTemporaryFieldsAlone) {
    writeTempDesignFile("TEST", {designField("TOTAL", "Total", 'u', 2)});
    size_t list = keys("{Enter}");
    keys("{Enter}{Enter}{Esc}");
    addFields(screen);
    EXPECT_EQ(listRow(con.at(list), 5), line("TOTAL", "Total", "u2", "SCREEN"));
    EXPECT_EQ(listRow(con.at(list), 6), std::string(66, ' '));
    // An empty name attaches no data file, unlike in the test above.
    EXPECT_EQ(screen.dataFileCount, 0);
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].dataFile, kTempDataFile);
}

TEST_F(SingleFieldsTest, MessagesWhenThereIsNothingToPlace) {
    struct Case {
        const char* typed;
        const char* message;
    } cases[] = {
        {"{Enter}", "The screen has no temporary fields"},
        {"PEOPLE{Enter}", "Every field is on the screen already"},
    };
    add(placed("NAME", 2, 7, 20));
    add(placed("AGE", 3, 7, 3));
    add(placed("CITY", 4, 7, 12));
    for (const Case& c : cases) {
        // The painter's state outlives a call, so the name is cleared for each case; the first one
        // relies on Enter alone giving an empty name.
        std::strcpy(painterState().dataFileName, "");
        size_t message = keys(c.typed);
        // The message waits for a key, and this one answers it.
        keys(" ");
        addFields(screen);
        std::string text = con.at(message).text(11, 9, 62);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(screen.fieldCount, 3);
    }
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(SingleFieldsTest, TheListScrollsToKeepTheSelectionInSight) {
    std::vector<FieldDef> fields;
    for (int i = 0; i < 20; ++i)
        fields.push_back(designField(("F" + std::to_string(i)).c_str(), "T", 's', 5));
    writeDesignFile("MANY", fields);
    keys("MANY{Enter}");
    size_t end = keys("{End}");
    size_t pageUp = keys("{PgUp}");
    size_t home = keys("{Home}");
    keys("{Esc}");
    addFields(screen);
    // The list shows 14 entries, rows 5 to 18. With F19 selected on the last row, the first row
    // holds 19 - 13 = F6.
    EXPECT_EQ(con.at(end).text(5, 8, 3), "F6 ");
    EXPECT_EQ(con.at(end).text(18, 8, 3), "F19");
    EXPECT_EQ(con.at(end).attr(18, 8), 0x31);
    // PgUp moves the selection by a full 14 entries, from F19 to F5, and the list scrolls just far
    // enough to show it on the first row.
    EXPECT_EQ(con.at(pageUp).text(5, 8, 3), "F5 ");
    EXPECT_EQ(con.at(pageUp).attr(5, 8), 0x31);
    EXPECT_EQ(con.at(pageUp).text(18, 8, 3), "F18");
    EXPECT_EQ(con.at(home).text(5, 8, 3), "F0 ");
    EXPECT_EQ(con.at(home).attr(5, 8), 0x31);
}

TEST_F(SingleFieldsTest, AClickOnAnEntryPlacesItAtAFreePlaceAndThePointerCarriesIt) {
    withMouse();
    keys("PEOPLE{Enter}");
    con.pushMouse(7, 40, 1); // CITY's line: chosen, placed at the first free place
    // Marks the moment after the click, as keys does for typed input.
    size_t carried = mark();
    keys("{Right}");
    con.pushMouse(12, 20, 0); // the field follows the pointer
    con.pushMouse(12, 20, 1); // put down
    // CITY has left the list, so its entries end at row 6 and row 15 is below them. This event has
    // no button down, which separates the next press from the last one.
    con.pushMouse(15, 10, 0);
    con.pushMouse(15, 10, 1); // a click below the entries does nothing
    keys("{Esc}");
    addFields(screen);
    EXPECT_EQ(con.at(carried).text(1, 0, 19), "City [            ]");
    EXPECT_EQ(con.at(carried).attr(1, 0), 0x30);
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].name, "CITY");
    EXPECT_EQ(screen.fields[0].row, 12);
    EXPECT_EQ(screen.fields[0].column, 20);
    // The pointer holds the box's first cell at column 20; the six characters of "City [" put the
    // title at 14.
    EXPECT_EQ(con.text(12, 14, 6), "City [");
}

} // namespace
