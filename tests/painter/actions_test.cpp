// Generate, Add Fields and Temp Fields: layouts, the data-file list, the temporary-field design.
#include "tests/painter/painter_fixture.h"

#include <cstdlib>

namespace {

// Plays typed keys into the painter on a test console and checks what was shown, what the screen
// holds in memory and what is saved. Keys are queued before the action runs, and keys() returns
// how many have been queued so far; con.at() with that number gives the console as it stood when
// those keys had been used and the next was awaited. Some tests go through painterMenu, which
// needs a key to choose the action and an X to leave, and others call generateScreen, addFields or
// tempFields directly. The helpers write a two-field design and read back the saved screen file.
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
    // Name takes columns 1 to 4, its bracket column 6 and its 20 characters columns 7 to 26. After
    // the closing bracket at 27, Age starts at 29 and its box at 34. The saved records below hold
    // these box columns, 7 and 34.
    EXPECT_EQ(s.text(2, 0, 40), " Name [                    ] Age [   ]  ");
    for (int col : {1, 4, 6, 27, 29, 33, 37}) EXPECT_EQ(s.attr(2, col), 0x0F) << col;
    EXPECT_EQ(s.attr(2, 0), 0x07);
    EXPECT_EQ(savedScreen(), "NAME,,2,7,,0,,0,[],0\r\nAGE,,2,34,,0,,0,[],0\r\n\r\nPEOPLE\r\n");
    EXPECT_EQ(screen.fields[1].defaultTitle, "Age");
    // One unsigned byte goes up to 255, hence three characters.
    EXPECT_EQ(screen.fields[1].defaultLength, 3);
}

// A 4-byte number's box, and a box length, take the width the field has once
// bound, so no box runs into the next field, now or when the screen is opened
// again.
TEST_F(ActionsTest, GenerateGivesEveryBoxTheWidthItHasOnceBound) {
    // The box length 6 must win over the field's own length of 20.
    FieldDef code = designField("CODE", "Code", 's', 20);
    code.boxLength = 6;
    writeDesignFile("PART", {designField("NO", "No", 'u', 4), designField("BAL", "Bal", 'i', 4),
                             code, designField("QTY", "Qty", 'u', 1)});
    size_t menu = keys("GPART{Enter}");
    keys("X");
    painterMenu(screen, "TEST");
    // The largest unsigned 4-byte number, 4294967295, has 10 digits, and the signed one needs 11
    // places with its minus sign. That puts the boxes at columns 5, 22, 41 and 54.
    const char* row = " No [          ] Bal [           ] Code [      ] Qty [   ] ";
    EXPECT_EQ(con.at(menu).text(2, 0, 59), row);
    ASSERT_EQ(screen.fieldCount, 4);
    EXPECT_EQ(screen.fields[0].defaultLength, 10);
    EXPECT_EQ(screen.fields[1].defaultLength, 11);
    EXPECT_EQ(screen.fields[2].defaultLength, 6);
    EXPECT_EQ(savedScreen(), "NO,,2,5,,0,,0,[],0\r\nBAL,,2,22,,0,,0,[],0\r\n"
                             "CODE,,2,41,,0,,0,[],0\r\nQTY,,2,54,,0,,0,[],0\r\n\r\nPART\r\n");
    // The saved records hold no widths, so a screen that is loaded again gets them from the
    // designs and has to be bound before it is drawn.
    PaintedScreen again;
    ASSERT_EQ(loadScreen(again, "TEST", "screen"), 0);
    bindDesigns(again, BindOnOpen);
    // Blanks the console first; otherwise the row painted by the first screen could satisfy the
    // check.
    FSscroll(0, 0, 24, 79, 0);
    drawScreen(again);
    EXPECT_EQ(con.text(2, 0, 59), row);
}

TEST_F(ActionsTest, ZkcompCompilesAGeneratedScreenAgainstItsDesign) {
    peopleDesign();
    keys("PEOPLE{Enter}");
    ASSERT_EQ(generateScreen(screen), 0);
    // Changed after generating, so that the C text shows which values come from the screen and
    // which from the design: NAME keeps the design's title, and AGE gets Years.
    screen.fields[1].title = "Years";
    screen.fields[1].scrollCount = 2;
    ASSERT_EQ(saveScreen(screen), 0);
    writeFile("APP.ZKT", "!file PEOPLE PEOPLE\n!screen TESTSCR TEST\nint main(void)\n\t{\n"
                         "\treturn 0;\n\t}\n");
    std::string command = std::string(ZKT_BIN_DIR) + "/zkcomp APP >zkcomp.out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile("zkcomp.out");
    std::string c = readFile("APP.C");
    EXPECT_NE(c.find("void ZKinit_TESTSCR(void)"), std::string::npos);
    // The numbers are row, column and width. The width 20 is not in the screen file, so zkcomp has
    // taken it from the design.
    EXPECT_NE(c.find("{2, 7, 20, "), std::string::npos) << c;
    EXPECT_NE(c.find(", \"Name\", 0, 0, \"[]\"}"), std::string::npos) << c;
    EXPECT_NE(c.find("{2, 34, 3, "), std::string::npos) << c;
    EXPECT_NE(c.find(", \"Years\", 0, 2, \"[]\"}"), std::string::npos) << c;
}

TEST_F(ActionsTest, TheNamePromptIsAWindowWithAnUpperCaseInput) {
    peopleDesign();
    // Stops short of Enter so that the shot shows the name while it is still being typed, already
    // in upper case.
    size_t typed = keys("Gpeople");
    keys("{Enter}X");
    painterMenu(screen, "TEST");
    const ScreenShot& s = con.at(typed);
    // The corner and the horizontal line of a code page 437 frame.
    EXPECT_EQ(s.text(8, 6, 2), "\xDA\xC4");
    EXPECT_EQ(s.attr(8, 6), 0x17);
    EXPECT_EQ(s.text(9, 7, 6), "PEOPLE");
    EXPECT_EQ(s.attr(9, 7), 0x17);
    EXPECT_EQ(s.attr(9, 71), 0x17);
    EXPECT_EQ(s.cursorRow, 9);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_STREQ(screen.dataFiles[0], "PEOPLE");
}

// The name box of Generate and Add Fields says what to type in it.
TEST_F(ActionsTest, TheNameBoxSaysWhatToType) {
    peopleDesign();
    for (const char* action : {"G", "A"}) {
        size_t shown = keys(action);
        // Esc closes the box and the X after it leaves the menu, so no data file may be listed in
        // the end.
        keys("{Esc}");
        keys("X");
        painterMenu(screen, "TEST");
        const ScreenShot& s = con.at(shown);
        EXPECT_EQ(s.text(8, 6, 16), "\xDA\xC4 Data file: \xC4\xC4") << action;
        // The 12 characters of the label, with its blanks, fill columns 8 to 19; at column 20 the
        // frame has its own colour again.
        for (int col = 8; col <= 19; ++col) EXPECT_EQ(s.attr(8, col), 0x1F) << action << col;
        EXPECT_EQ(s.attr(8, 20), 0x17) << action;
        EXPECT_EQ(s.cursorRow, 9) << action;
        EXPECT_EQ(s.cursorCol, 7) << action;
    }
    EXPECT_EQ(screen.dataFileCount, 0);
}

TEST_F(ActionsTest, AFieldTooWideForARowPlacesNothing) {
    // With the title Tx the box would begin at column 5 and its 76 characters would end at column
    // 80, past the last column, 79. The narrow second field is not placed either.
    writeDesignFile("WIDE", {designField("TEXT", "Tx", 's', 76), designField("A", "A", 'u', 1)});
    keys("WIDE{Enter}");
    EXPECT_EQ(generateScreen(screen), -1);
    EXPECT_EQ(screen.fieldCount, 0);
    // The data file was listed before the layout failed, and it stays listed.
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
    // A box of 70 leaves no room for a second field beside it, so rows 2 to 23 take 22 of the 30
    // fields. Those stay on the screen although the layout stopped.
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
    // Moved by hand, so that column 7 afterwards proves that the field was laid out anew.
    screen.fields[0].column = 40;
    // Enter alone takes the name still standing in the prompt from the first run, and y agrees to
    // the replacement.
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
    // Data files are numbered from 0 in list order, and OTHER already holds 0.
    EXPECT_EQ(screen.fields[0].dataFile, 1);
    EXPECT_EQ(screen.fields[1].dataFile, 1);
}

TEST_F(ActionsTest, AFullListWithoutTheDataFileChangesNothing) {
    peopleDesign();
    writeDesignFile("OTHER", {designField("X", "X", 'u', 1)});
    // The same name again and again is enough to fill the list, because this helper adds it each
    // time.
    for (int i = 0; i < kMaxDataFiles; ++i) listDataFile("OTHER");
    add(placed("KEEP", 5, 5, 3));
    size_t message = keys("PEOPLE{Enter}");
    // The key that closes the message window. With none left over and no more asked for, the
    // replace question did not come up.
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
    // The blank at the end answers the message about the missing design.
    keys("NOSUCH{Enter} ");
    addFields(screen);
    EXPECT_EQ(screen.dataFileCount, 0);
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].defaultLength, 3);
}

TEST_F(ActionsTest, AddFieldsListsTheDataFileAndBindsWithoutPlacing) {
    peopleDesign();
    ScreenField f = placed("AGE", 5, 5, 0);
    // Not tied to a data file yet. Listing PEOPLE must find it by its name, AGE, and give it
    // number 0, the design's title and a width of 3.
    f.dataFile = -1;
    add(f);
    // Esc leaves the action before a field is chosen, so only the binding may have changed the
    // screen.
    keys("PEOPLE{Enter}{Esc}");
    addFields(screen);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].dataFile, 0);
    EXPECT_EQ(screen.fields[0].defaultLength, 3);
    EXPECT_EQ(screen.fields[0].defaultTitle, "Age");
}

// --- Generate on a screen that has fields asks first ----------------------

TEST_F(ActionsTest, GenerateOnAScreenWithFieldsAsksAndNoKeepsTheScreen) {
    peopleDesign();
    writeDesignFile("OTHER", {designField("X", "X", 'u', 1)});
    listDataFile("OTHER");
    add(placed("KEEP", 5, 10, 3));
    add(placed("ALSO", 7, 10, 3));
    size_t asked = keys("PEOPLE{Enter}");
    keys("n");
    EXPECT_EQ(generateScreen(screen), -1);
    const ScreenShot& s = con.at(asked);
    EXPECT_EQ(s.text(10, 12, 2), "\xDA\xC4");
    EXPECT_EQ(s.attr(10, 12), 0x17);
    EXPECT_EQ(s.attr(12, 67), 0x17);
    EXPECT_EQ(s.text(11, 14, 44), "Replace the 2 fields on the screen (Yes/No)?");
    EXPECT_EQ(s.attr(11, 14), 0x07);
    EXPECT_EQ(s.cursorRow, 11);
    // The 44 characters of the question start at column 14 and end at 57; the cursor waits after
    // one blank, at 59.
    EXPECT_EQ(s.cursorCol, 59);
    EXPECT_EQ(con.text(11, 14, 7), "       "); // the window is closed
    ASSERT_EQ(screen.fieldCount, 2);
    EXPECT_EQ(screen.fields[0].name, "KEEP");
    EXPECT_EQ(screen.fields[1].row, 7);
    // PEOPLE is not added to the list when the answer is no; only OTHER is there.
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(ActionsTest, EscAtTheReplaceQuestionKeepsTheFields) {
    peopleDesign();
    add(placed("KEEP", 5, 10, 3));
    keys("PEOPLE{Enter}{Esc}");
    EXPECT_EQ(generateScreen(screen), -1);
    ASSERT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.fields[0].name, "KEEP");
    EXPECT_EQ(con.text(11, 14, 7), "       ");
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(ActionsTest, GenerateAfterYesReplacesTheFields) {
    peopleDesign();
    add(placed("KEEP", 5, 10, 3));
    size_t asked = keys("PEOPLE{Enter}");
    keys("y");
    EXPECT_EQ(generateScreen(screen), 0);
    // With a single field the word is singular, which makes the text one character shorter.
    EXPECT_EQ(con.at(asked).text(11, 14, 43), "Replace the 1 field on the screen (Yes/No)?");
    ASSERT_EQ(screen.fieldCount, 2);
    EXPECT_EQ(screen.fields[0].name, "NAME");
    EXPECT_EQ(con.text(2, 1, 4), "Name");
}

// --- a name that finds no design -------------------------------------------

struct NotFoundCase {
    const char* what;
    // Chooses between generateScreen and addFields, which must report a bad name in the same way.
    bool generate;
    const char* typed;
    const char* message;
    const char* err;
};

class NotFoundTest : public ActionsTest, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(NotFoundTest, AWindowNamesTheFileAndNothingChanges) {
    const NotFoundCase& t = GetParam();
    // One byte is too short for a design, so this file exists but cannot be read as one.
    writeFile("BAD.ZKD", "x");
    writeDesignFile("OTHER", {designField("X", "X", 'u', 1)});
    listDataFile("OTHER");
    add(placed("KEEP", 5, 10, 3));
    size_t message = keys(std::string(t.typed) + "{Enter}");
    keys(" ");
    ::testing::internal::CaptureStderr();
    // Only generateScreen returns a status; for addFields the unchanged screen below is the
    // evidence.
    if (t.generate)
        EXPECT_EQ(generateScreen(screen), -1);
    else
        addFields(screen);
    // A missing file prints nothing to standard error, while an unreadable one also leaves the
    // design reader's own message there.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), t.err);
    const ScreenShot& s = con.at(message);
    std::string text = t.message;
    // The message is centred on column 40: 23 characters start at 40 - 11 = 29.
    EXPECT_EQ(s.text(11, 40 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size())),
              text);
    EXPECT_EQ(s.attr(11, 40), 0x0F);
    EXPECT_EQ(s.attr(9, 8), 0x4F); // the window's frame
    EXPECT_EQ(s.text(14, 34, 11), "Press A Key");
    // The window has given back the blanks that were under it.
    EXPECT_EQ(con.text(11, 34, 10), std::string(10, ' '));
    EXPECT_EQ(screen.fieldCount, 1);
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_EQ(con.keysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NotFoundTest,
    ::testing::Values(NotFoundCase{"Generate with a missing name", true, "SUPPLER",
                                   "Cannot find SUPPLER.ZKD", ""},
                      NotFoundCase{"Add Fields with a missing name", false, "SUPPLER",
                                   "Cannot find SUPPLER.ZKD", ""},
                      NotFoundCase{"a missing name in a folder", false, "..\\DATA\\SUPPLER",
                                   "Cannot find ..\\DATA\\SUPPLER.ZKD", ""},
                      NotFoundCase{"Generate with a file that is no design", true, "BAD",
                                   "Cannot read BAD.ZKD", "Not a dbdesign file: BAD.ZKD\n"},
                      NotFoundCase{"Add Fields with a file that is no design", false, "BAD",
                                   "Cannot read BAD.ZKD", "Not a dbdesign file: BAD.ZKD\n"}),
    CaseName());

// Temp Fields: the design editor on BASE.ZKV.
TEST_F(ActionsTest, TempFieldsWithoutAFileStartsEmptyAndSaveFileCreatesIt) {
    // Temporary fields of another screen are loaded first, to show that nothing of them remains
    // when TEST, which has no file, is opened.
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
    // The editor works under the other extension and has to put the usual one back, or later
    // designs would be looked for under the wrong name.
    EXPECT_STREQ(designExtension, ".ZKD");
    Design saved;
    {
        ScopedDesignExtension temporary(kTempDesignExtension);
        ASSERT_EQ(saved.load("TEST", ""), 0);
    }
    ASSERT_EQ(saved.fieldCount, 1);
    EXPECT_STREQ(saved.fields[0].name, "TOTAL");
    // Temporary fields must not turn up as an ordinary design of the same name.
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
    // The box stands at column 10, so its bracket is at 9 and the two letters of the title begin
    // at 6. The painter has drawn its own screen again over the editor.
    EXPECT_EQ(con.at(menu).text(5, 6, 9), "Nm [    ]");
    EXPECT_EQ(con.at(menu).text(0, 0, 10), " FORMDRAW ");
    EXPECT_EQ(s.text(0, 70, 4), "TEST");
}

// The editor names the temporary-field file with its extension; a long name
// moves left towards the menu and is cut at the right edge.
TEST_F(ActionsTest, TheTempFieldsEditorNamesTheFileItEdits) {
    // The text starts at column 64, or further left if it needs more than 16 columns, but not
    // before 62. "File: CUSTOMER.ZKV" has 18 characters and just fits from 62 to 79; the 14-letter
    // name is cut after 12. A folder in front of the name is not shown.
    struct Case {
        const char* base;
        int col;
        const char* shown;
    } cases[] = {
        {"PART", 64, "File: PART.ZKV  "},
        {"CUSTOMER", 62, "File: CUSTOMER.ZKV"},
        {"..\\WORK\\ORDERS1", 63, "File: ORDERS1.ZKV"},
        {"ABCDEFGHIJKLMN", 62, "File: ABCDEFGHIJKL"},
    };
    std::string headers;
    for (const Case& c : cases) {
        size_t editor = keys("X");
        tempFields(screen, c.base);
        // One less than the count after X, which is the editor as it stood before X closed it.
        const ScreenShot& s = con.at(editor - 1);
        EXPECT_EQ(s.text(0, c.col, static_cast<int>(std::strlen(c.shown))), c.shown) << c.base;
        EXPECT_EQ(s.attr(0, c.col + 6), 0x0F) << c.base;
        EXPECT_EQ(s.text(0, c.col - 1, 1), " ") << c.base; // clear of the menu
        // Row 1 of the first case serves as the pattern, so a long name that wrapped round would
        // show as a difference.
        if (headers.empty()) headers = s.text(1, 0, 80);
        EXPECT_EQ(s.text(1, 0, 80), headers) << c.base; // nothing ran onto row 1
    }
}

} // namespace
