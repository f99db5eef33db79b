// Generate, Add Fields and Temp Fields: layouts, the data-file list, the temporary-field design.
#include "tests/painter/painter_fixture.h"

#include <cstdlib>

namespace {

class ActionsTest : public PainterTest {
protected:
    void peopleDesign(const std::string& base = "PEOPLE") {
        writeDesignFile(base,
                        {designField("NAME", "Name", 's', 20), designField("AGE", "Age", 'u', 1)});
    }
    std::string savedScreen() {
        EXPECT_EQ(saveScreen(screen), 0);
        return readFile(screen.fileName);
    }
};

TEST_F(ActionsTest, GenerateLaysOutNameAndAgeAndTheScreenFileHoldsThem) {
    peopleDesign();
    size_t menu = keys("GPEOPLE{Enter}");
    keys("X");
    painterMenu(screen, "TEST");
    const ScreenShot& s = con.at(menu);
    EXPECT_EQ(s.text(2, 0, 40), " Name [                    ] Age [   ]  ");
    for (int col : {1, 4, 6, 27, 29, 33, 37}) EXPECT_EQ(s.attr(2, col), 0x0F) << col;
    EXPECT_EQ(s.attr(2, 0), 0x07);
    EXPECT_EQ(savedScreen(), "NAME,,2,7,,0,,0,[],0\r\nAGE,,2,34,,0,,0,[],0\r\n\r\nPEOPLE\r\n");
    EXPECT_EQ(screen.fields[1].defaultTitle, "Age");
    EXPECT_EQ(screen.fields[1].defaultLength, 3);
}

// A 4-byte number's box, and a box length, take the width the field has once
// bound, so no box runs into the next field, now or when the screen is opened
// again.
TEST_F(ActionsTest, GenerateGivesEveryBoxTheWidthItHasOnceBound) {
    FieldDef code = designField("CODE", "Code", 's', 20);
    code.boxLength = 6;
    writeDesignFile("PART", {designField("NO", "No", 'u', 4), designField("BAL", "Bal", 'i', 4),
                             code, designField("QTY", "Qty", 'u', 1)});
    size_t menu = keys("GPART{Enter}");
    keys("X");
    painterMenu(screen, "TEST");
    const char* row = " No [          ] Bal [           ] Code [      ] Qty [   ] ";
    EXPECT_EQ(con.at(menu).text(2, 0, 59), row);
    ASSERT_EQ(screen.fieldCount, 4);
    EXPECT_EQ(screen.fields[0].defaultLength, 10);
    EXPECT_EQ(screen.fields[1].defaultLength, 11);
    EXPECT_EQ(screen.fields[2].defaultLength, 6);
    EXPECT_EQ(savedScreen(), "NO,,2,5,,0,,0,[],0\r\nBAL,,2,22,,0,,0,[],0\r\n"
                             "CODE,,2,41,,0,,0,[],0\r\nQTY,,2,54,,0,,0,[],0\r\n\r\nPART\r\n");
    PaintedScreen again;
    ASSERT_EQ(loadScreen(again, "TEST", "screen"), 0);
    bindDesigns(again, BindOnOpen);
    FSscroll(0, 0, 24, 79, 0);
    drawScreen(again);
    EXPECT_EQ(con.text(2, 0, 59), row);
}

TEST_F(ActionsTest, ZkcompCompilesAGeneratedScreenAgainstItsDesign) {
    peopleDesign();
    keys("PEOPLE{Enter}");
    ASSERT_EQ(generateScreen(screen), 0);
    screen.fields[1].title = "Years";
    screen.fields[1].scrollCount = 2;
    ASSERT_EQ(saveScreen(screen), 0);
    writeFile("APP.ZKT", "!file PEOPLE PEOPLE\n!screen TESTSCR TEST\nint main(void)\n\t{\n"
                         "\treturn 0;\n\t}\n");
    std::string command = std::string(ZKT_BIN_DIR) + "/zkcomp APP >zkcomp.out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile("zkcomp.out");
    std::string c = readFile("APP.C");
    EXPECT_NE(c.find("void ZKinit_TESTSCR(void)"), std::string::npos);
    EXPECT_NE(c.find("{2, 7, 20, "), std::string::npos) << c;
    EXPECT_NE(c.find(", \"Name\", 0, 0, \"[]\"}"), std::string::npos) << c;
    EXPECT_NE(c.find("{2, 34, 3, "), std::string::npos) << c;
    EXPECT_NE(c.find(", \"Years\", 0, 2, \"[]\"}"), std::string::npos) << c;
}

TEST_F(ActionsTest, TheNamePromptIsAWindowWithAnUpperCaseInput) {
    peopleDesign();
    size_t typed = keys("Gpeople");
    keys("{Enter}X");
    painterMenu(screen, "TEST");
    const ScreenShot& s = con.at(typed);
    EXPECT_EQ(s.text(8, 6, 2), "\xDA\xC4");
    EXPECT_EQ(s.attr(8, 6), 0x17);
    EXPECT_EQ(s.text(9, 7, 6), "PEOPLE");
    EXPECT_EQ(s.attr(9, 7), 0x17);
    EXPECT_EQ(s.attr(9, 71), 0x17);
    EXPECT_EQ(s.cursorRow, 9);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_STREQ(screen.dataFiles[0], "PEOPLE");
}

TEST_F(ActionsTest, AFieldTooWideForARowPlacesNothing) {
    writeDesignFile("WIDE", {designField("TEXT", "Tx", 's', 76), designField("A", "A", 'u', 1)});
    keys("WIDE{Enter}");
    EXPECT_EQ(generateScreen(screen), -1);
    EXPECT_EQ(screen.fieldCount, 0);
    EXPECT_EQ(screen.dataFileCount, 1);
}

TEST_F(ActionsTest, ADesignThatOverflowsRow23StopsAtRow24) {
    std::vector<FieldDef> fields;
    for (int i = 0; i < 30; ++i)
        fields.push_back(designField(("F" + std::to_string(i)).c_str(), "T", 's', 70));
    writeDesignFile("LONG", fields);
    size_t after = keys("GLONG{Enter}");
    keys("X");
    painterMenu(screen, "TEST");
    EXPECT_EQ(screen.fieldCount, 22);
    EXPECT_EQ(screen.fields[0].row, 2);
    EXPECT_EQ(screen.fields[21].row, 23);
    EXPECT_EQ(screen.fields[21].column, 4);
    // The layout stopped early: the screen is not drawn again.
    EXPECT_EQ(con.at(after).text(23, 1, 1), " ");
}

TEST_F(ActionsTest, GenerateTwiceListsTheDataFileOnceAndReplacesTheFields) {
    peopleDesign();
    keys("PEOPLE{Enter}");
    ASSERT_EQ(generateScreen(screen), 0);
    screen.fields[0].column = 40;
    keys("{Enter}y");
    ASSERT_EQ(generateScreen(screen), 0);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_EQ(screen.fieldCount, 2);
    EXPECT_EQ(screen.fields[0].column, 7);
}

TEST_F(ActionsTest, GeneratedFieldsTakeTheNumberOfTheirDataFile) {
    peopleDesign();
    writeDesignFile("OTHER", {designField("X", "X", 'u', 1)});
    listDataFile("OTHER");
    keys("PEOPLE{Enter}");
    ASSERT_EQ(generateScreen(screen), 0);
    EXPECT_EQ(screen.dataFileCount, 2);
    EXPECT_EQ(screen.fields[0].dataFile, 1);
    EXPECT_EQ(screen.fields[1].dataFile, 1);
}

TEST_F(ActionsTest, AFullListWithoutTheDataFileChangesNothing) {
    peopleDesign();
    writeDesignFile("OTHER", {designField("X", "X", 'u', 1)});
    for (int i = 0; i < kMaxDataFiles; ++i) listDataFile("OTHER");
    add(placed("KEEP", 5, 5, 3));
    size_t message = keys("PEOPLE{Enter}");
    keys(" ");
    EXPECT_EQ(generateScreen(screen), -1);
    const ScreenShot& s = con.at(message);
    EXPECT_NE(s.text(11, 9, 62).find("A screen can use at most 32 data files"), std::string::npos);
    EXPECT_EQ(s.text(14, 34, 11), "Press A Key");
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.dataFileCount, kMaxDataFiles);
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(ActionsTest, EscInTheNamePromptChangesNothing) {
    add(placed("KEEP", 5, 5, 3));
    keys("ABC{Esc}");
    EXPECT_EQ(generateScreen(screen), -1);
    EXPECT_EQ(screen.fieldCount, 1);
}

TEST_F(ActionsTest, AddFieldsWithAMissingNameChangesNothing) {
    add(placed("NAME", 5, 5, 3));
    keys("NOSUCH{Enter} ");
    addFields(screen);
    EXPECT_EQ(screen.dataFileCount, 0);
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].defaultLength, 3);
}

TEST_F(ActionsTest, AddFieldsListsTheDataFileAndBindsWithoutPlacing) {
    peopleDesign();
    ScreenField f = placed("AGE", 5, 5, 0);
    f.dataFile = -1;
    add(f);
    keys("PEOPLE{Enter}{Esc}");
    addFields(screen);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].dataFile, 0);
    EXPECT_EQ(screen.fields[0].defaultLength, 3);
    EXPECT_EQ(screen.fields[0].defaultTitle, "Age");
}

// Temp Fields: the design editor on BASE.ZKV.
TEST_F(ActionsTest, TempFieldsWithoutAFileStartsEmptyAndSaveFileCreatesIt) {
    writeTempDesignFile("OLD", {designField("STALE", "Stale", 's', 5)});
    keys("X");
    tempFields(screen, "OLD"); // another screen's temporary fields, loaded first
    size_t first = mark();
    keys("IDTOTAL{Enter}{Enter}u2{Esc}SX");
    tempFields(screen, "TEST");
    EXPECT_EQ(con.at(first).text(2, 5, 5), "     ");
    // Index Fields did nothing: D then opened the field table, where T is typed.
    EXPECT_EQ(con.at(first + 2).cursorRow, 2);
    EXPECT_EQ(con.at(first + 2).text(19, 5, 1), " ");
    EXPECT_STREQ(designExtension, ".ZKD");
    Design saved;
    std::strcpy(designExtension, ".ZKV");
    ASSERT_EQ(saved.load("TEST", ""), 0);
    std::strcpy(designExtension, ".ZKD");
    ASSERT_EQ(saved.fieldCount, 1);
    EXPECT_STREQ(saved.fields[0].name, "TOTAL");
    EXPECT_FALSE(plFileExists("TEST.ZKD"));
}

TEST_F(ActionsTest, TempFieldsLoadsTheScreensFileAndRedrawsTheScreen) {
    writeTempDesignFile("TEST", {designField("TOTAL", "Total", 'u', 2)});
    add(placed("NAME", 5, 10, 4, "Nm"));
    size_t editor = keys("T");
    size_t menu = keys("X");
    keys("X");
    painterMenu(screen, "TEST");
    const ScreenShot& s = con.at(editor);
    EXPECT_EQ(s.text(0, 0, 10), " TABLEDEF ");
    EXPECT_EQ(s.text(2, 5, 5), "TOTAL");
    EXPECT_EQ(con.at(menu).text(5, 6, 9), "Nm [    ]");
    EXPECT_EQ(con.at(menu).text(0, 0, 10), " FORMDRAW ");
    EXPECT_EQ(s.text(0, 70, 4), "TEST");
}

} // namespace
