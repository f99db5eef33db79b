// The editor screen: layout, menu, table visits with their checks, saving and the exit prompt.
#include "tests/designedit/editor_fixture.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

namespace {

// The test works inside a temporary directory, since the editor writes its design file relative to
// the working directory.
class EditorScreenTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir_ = cwd;
        ASSERT_EQ(chdir(dir_.path.c_str()), 0);
        design.fileName = "CUST";
    }
    void TearDown() override {
        // The old directory has to be restored here, because dir_ is destroyed only after TearDown
        // has run.
        ASSERT_EQ(chdir(oldDir_.c_str()), 0);
        EditorTest::TearDown();
    }
    static bool exists(const char* name) {
        // stat also succeeds for a directory, so a true result doesn't by itself prove that a
        // design file was written.
        struct stat st;
        return stat(name, &st) == 0;
    }
    void oneField() {
        design.fields[0] = makeField("CODE", 'u', 2, "Customer code");
        // The count must be set along with the row, because editDesign clears the rows past it on
        // entry.
        design.fieldCount = 1;
    }

    // The type and size pass the field check, so the only error in a table of these is the one a
    // test builds in, such as a repeated name.
    static FieldDef good(const char* name) { return makeField(name, 'u', 2); }

    EditableDesign design;

private:
    TempDir dir_;
    std::string oldDir_;
};

TEST_F(EditorScreenTest, TheScreenIsLaidOutOnEntry) {
    oneField();
    design.indexes[0] = makeIndex("BYCODE", {1});
    design.indexCount = 1;
    // X leaves at once because no table was visited. Picture 0 is taken as that key is read, when
    // the whole screen has been drawn.
    keys("X");
    editDesign(design, "CUST");
    const ScreenShot& s = con.at(0);
    EXPECT_EQ(s.text(0, 0, 10), " TABLEDEF ");
    EXPECT_EQ(s.attr(0, 0), 0x4F);
    EXPECT_EQ(s.attr(0, 9), 0x4F);
    EXPECT_EQ(s.text(0, 10, 51), "Data Fields     Index Fields     Save File     Exit");
    EXPECT_EQ(s.attr(0, 10), 0x31);
    // The selected item "Data Fields" covers columns 10 to 20, and column 21 is already back in
    // the menu's ordinary colour.
    EXPECT_EQ(s.attr(0, 20), 0x31);
    EXPECT_EQ(s.attr(0, 21), 0x1E);
    EXPECT_EQ(s.attr(0, 26), 0x1F);
    EXPECT_EQ(s.attr(0, 27), 0x1E);
    // Exit starts at column 57, so the highlighted letter at 58 is its x, the key that chooses it.
    // The other items highlight their first letter, as at column 26.
    EXPECT_EQ(s.attr(0, 58), 0x1F);
    EXPECT_EQ(s.text(0, 61, 14), "   File: CUST ");
    EXPECT_EQ(s.attr(0, 64), 0x0F);
    EXPECT_EQ(s.attr(0, 70), 0x0F);
    EXPECT_EQ(
        s.text(1, 0, 80),
        pad("     Field Name                Screen Title              T  Siz  S  Ln  Allow", 80));
    EXPECT_EQ(s.attr(1, 5), 0x0E);
    EXPECT_EQ(s.text(18, 0, 80), pad("     Index Name              Field Number List", 80));
    EXPECT_EQ(s.attr(18, 5), 0x0E);
    EXPECT_EQ(s.text(2, 0, 80), pad("1   [" + pad("CODE", 24) + "][" + pad("Customer code", 24) +
                                        "][u][2  ][ ][  ][     ]",
                                    80));
    // The sixteen field rows fill screen rows 2 to 17, so this is the last one, and unused rows
    // still show their number and brackets.
    EXPECT_EQ(s.text(17, 0, 80),
              pad("16  [" + pad("", 24) + "][" + pad("", 24) + "][ ][   ][ ][  ][     ]", 80));
    EXPECT_EQ(s.attr(17, 0), 0x0E);
    EXPECT_EQ(s.attr(17, 1), 0x0E);
    EXPECT_EQ(s.attr(17, 4), 0x01);
    EXPECT_EQ(s.attr(17, 77), 0x01);
    EXPECT_EQ(s.attr(2, 5), 0x07);
    EXPECT_EQ(s.text(19, 0, 80),
              pad("1   [" + pad("BYCODE", 22) + "][1  ]" + times(9, "[   ]"), 80));
    EXPECT_EQ(s.text(23, 0, 5), "5   [");
    EXPECT_EQ(s.attr(23, 0), 0x0E);
    EXPECT_EQ(s.attr(23, 4), 0x01);
    // Column 29 is the first field number cell: five columns of row number and bracket, 22 of
    // name, then two brackets.
    EXPECT_EQ(s.attr(19, 29), 0x07);
    EXPECT_EQ(s.text(24, 0, 80), std::string(80, ' '));
}

TEST_F(EditorScreenTest, TheTitleShowsTheLastComponentInUpperCase) {
    for (const char* name : {"..\\data\\cust", "data/Cust", "cust"}) {
        design.fileName = name;
        // The console goes on counting reads over the three edits, so each pass must ask for its
        // own index; picture 0 would show the first title every time.
        size_t menu = mark();
        keys("X");
        editDesign(design, "CUST");
        EXPECT_EQ(con.at(menu).text(0, 64, 11), "File: CUST ") << name;
    }
}

// A name typed in UTF-8 shows as the characters typed, in the code page.
TEST_F(EditorScreenTest, TheTitleShowsAUtf8NameAsTyped) {
    // The two bytes C3 A9 must become the single byte 0x82. The plain letters are raised to
    // capitals, but the accented one keeps its case.
    design.fileName = "data/caf\xC3\xA9";
    keys("X");
    editDesign(design, "CAF\xC3\xA9");
    EXPECT_EQ(con.at(0).text(0, 64, 11), "File: CAF\x82 ");
}

TEST_F(EditorScreenTest, RowsPastTheCountsAreCleared) {
    oneField();
    // This row lies beyond the count of 1 and so must vanish from both the design and the screen,
    // where array row 3 is screen row 2 + 3 = 5.
    design.fields[3] = makeField("OLD", 's', 5);
    design.indexes[2] = makeIndex("OLDX", {1});
    size_t menu = mark();
    keys("X");
    editDesign(design, "CUST");
    EXPECT_FALSE(fieldRowInUse(design.fields[3]));
    EXPECT_FALSE(indexRowInUse(design.indexes[2]));
    EXPECT_EQ(con.at(menu).text(5, 5, 3), "   ");
    EXPECT_EQ(con.at(menu).text(21, 5, 4), "    ");
}

TEST_F(EditorScreenTest, DataFieldsBringsTheSavePromptAndYesWrites) {
    oneField();
    // The visit alone marks the design as modified, though D{Esc} changes no cell. The prompt
    // index is 3, the read that takes the y.
    size_t prompt = keys("D{Esc}X");
    keys("y");
    editDesign(design, "CUST");
    const ScreenShot& s = con.at(prompt);
    EXPECT_EQ(s.text(10, 18, 43), "\xDA" + std::string(41, '\xC4') + "\xBF");
    EXPECT_EQ(s.attr(10, 18), 0x17);
    EXPECT_EQ(s.text(11, 19, 41), " Save File Before Exiting (Yes/No)?      ");
    EXPECT_EQ(s.attr(11, 20), 0x07);
    EXPECT_EQ(s.cursorRow, 11);
    // The question runs from column 20 to 53, then comes a blank, and the answer is typed at 55.
    EXPECT_EQ(s.cursorCol, 55);
    EXPECT_TRUE(exists("CUST.ZKD"));
    // Row 11 must match the first picture again, which shows that the prompt put back what it
    // covered.
    EXPECT_EQ(con.text(11, 0, 80), con.at(0).text(11, 0, 80));
}

TEST_F(EditorScreenTest, NoAtThePromptWritesNothing) {
    oneField();
    keys("D{Esc}Xn");
    editDesign(design, "CUST");
    EXPECT_FALSE(exists("CUST.ZKD"));
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(EditorScreenTest, SaveFileWritesAndNoPromptFollows) {
    oneField();
    // The visit to the fields would bring the prompt on exit, but the successful save clears that
    // state.
    keys("D{Esc}SX");
    keys("n"); // a prompt would take this key
    editDesign(design, "CUST");
    EXPECT_TRUE(exists("CUST.ZKD"));
    EXPECT_EQ(con.keysLeft(), 1u);
}

// The message row: the keys while a table is edited, nothing in the menu,
// and what Save File did.
TEST_F(EditorScreenTest, SaveFileSaysOnTheMessageRowThatItSaved) {
    oneField();
    // Each call returns the index of the read that follows its keys, so the three pictures show
    // the state after D, after Esc and after S.
    size_t inTable = keys("D");
    size_t menu = keys("{Esc}");
    size_t saved = keys("S");
    keys("X");
    EXPECT_EQ(editDesign(design, "CUST"), 0);
    EXPECT_EQ(con.at(inTable).text(24, 0, 9), " F1 help ");
    EXPECT_EQ(con.at(menu).text(24, 0, 80), std::string(80, ' ')) << "the keys go with the table";
    const ScreenShot& s = con.at(saved);
    EXPECT_EQ(s.text(24, 0, 80), pad(" Saved CUST.ZKD", 80));
    for (int col = 0; col < 80; ++col) EXPECT_EQ(s.attr(24, col), 0x1E) << col;
    EXPECT_TRUE(exists("CUST.ZKD"));
}

TEST_F(EditorScreenTest, SaveFileNamesTheTemporaryFieldFileItWrote) {
    oneField();
    ScopedDesignExtension temporary(kTempDesignExtension);
    size_t saved = keys("S");
    keys("X");
    // The directory must exist before S is read, as the save goes to DATA/SHOP. The message takes
    // its name from the second argument, not from design.fileName, and drops the directory.
    ASSERT_EQ(mkdir("DATA", 0755), 0);
    EXPECT_EQ(editDesign(design, "DATA/SHOP"), 0);
    EXPECT_EQ(con.at(saved).text(24, 0, 16), " Saved SHOP.ZKV ");
}

TEST_F(EditorScreenTest, SaveFileWithoutFieldsSaysNothingWasSaved) {
    size_t after = keys("S");
    keys("X");
    // Refusing to save an empty design isn't counted as a failure, so the result is still 0.
    EXPECT_EQ(editDesign(design, "CUST"), 0);
    EXPECT_EQ(con.at(after).text(24, 0, 80), pad(" Not saved: CUST.ZKD has no fields", 80));
    EXPECT_FALSE(exists("CUST.ZKD"));
}

TEST_F(EditorScreenTest, ExitWithoutAVisitAsksNothing) {
    oneField();
    // Esc in the menu leaves just as X does, and the n stays unread because no prompt came up.
    keys("{Esc}n");
    editDesign(design, "CUST");
    EXPECT_EQ(con.keysLeft(), 1u);
    EXPECT_FALSE(exists("CUST.ZKD"));
}

TEST_F(EditorScreenTest, AVisitToTheIndexesAlsoBringsThePrompt) {
    oneField();
    keys("I{Esc}XY");
    editDesign(design, "CUST");
    EXPECT_EQ(con.keysLeft(), 0u);
    EXPECT_TRUE(exists("CUST.ZKD"));
}

TEST_F(EditorScreenTest, IndexFieldsIsIgnoredForTemporaryFieldDesigns) {
    oneField();
    ScopedDesignExtension temporary(kTempDesignExtension);
    size_t afterI = keys("I");
    keys("X");
    keys("n"); // left over: no prompt
    editDesign(design, "CUST");
    EXPECT_EQ(con.keysLeft(), 1u);
    EXPECT_EQ(con.at(afterI).shapeStart, 0x22); // still in the menu
}

TEST_F(EditorScreenTest, TheFieldTableIsCheckedUntilItPasses) {
    design.fields[0] = good("A");
    design.fields[1] = good("A");
    design.fieldCount = 2;
    // The error box is on screen when the next key is read. The blank in the following script
    // closes it and returns to the table, where Esc runs the check again.
    size_t firstError = keys("D{Esc}");
    size_t secondError = keys(" {Esc}");
    // Removing one of the two equal rows clears the error, so this Esc reaches the menu. The two
    // beeps counted below belong to the two failed checks.
    keys(" {AltD}{Esc}Xn");
    editDesign(design, "CUST");
    EXPECT_EQ(con.at(firstError).text(11, 30, 20), "Duplicate Field Name");
    EXPECT_EQ(con.at(secondError).text(12, 32, 11), "Lines 1 and");
    EXPECT_EQ(design.fieldCount, 1);
    EXPECT_EQ(con.beeps(), 2);
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(EditorScreenTest, TheIndexTableIsCheckedUntilItPasses) {
    oneField();
    // The zero between 1 and 3 is a gap in the field list, which is the error the check reports.
    design.indexes[0] = makeIndex("X", {1, 0, 3});
    design.indexCount = 1;
    size_t error = keys("I{Esc}");
    // The blank closes the box, two Enters pass the name and the first number, and the 2 fills the
    // gap to give 1, 2, 3.
    keys(" {Enter}{Enter}2{Enter}{Esc}Xn");
    editDesign(design, "CUST");
    EXPECT_EQ(con.at(error).text(11, 35, 11), "Index Error");
    EXPECT_EQ(design.indexes[0].fields[1], 2);
    EXPECT_EQ(design.indexes[0].fields[2], 3);
    EXPECT_EQ(con.beeps(), 1);
}

TEST_F(EditorScreenTest, TheFieldPositionSurvivesVisitsAndIsResetAtTheEnd) {
    fillFields(design, 5);
    keys("D{Down}{Down}{Down}{Esc}");
    size_t again = keys("D");
    keys("{Esc}Xn");
    editDesign(design, "CUST");
    // Three steps down from the first row lead to array row 3, shown on screen row 2 + 3 = 5. The
    // second visit must open there, while the end of the edit sets the position back to 0.
    EXPECT_EQ(con.at(again).cursorRow, 5);
    EXPECT_EQ(fieldTablePosition().top, 0);
    EXPECT_EQ(fieldTablePosition().current, 0);
}

TEST_F(EditorScreenTest, ADesignWithoutFieldsIsNotWrittenBySave) {
    keys("SX");
    editDesign(design, "CUST");
    EXPECT_FALSE(exists("CUST.ZKD"));
}

TEST_F(EditorScreenTest, ANewDesignIsTypedAndSaved) {
    // The one-character type cell moves on by itself after the u, so only the 2 needs an Enter.
    // The last three Enters pass the remaining cells and lead to the name cell of the next row.
    keys("DCODE{Enter}Customer code{Enter}u2{Enter}{Enter}{Enter}{Enter}");
    // The second Enter skips the empty title; s and the later u each advance by themselves.
    keys("NAME{Enter}{Enter}s30{Enter}u20{Enter}{Down}{Esc}");
    keys("IBYCODE{Enter}1{Enter}{Enter}{Esc}SX");
    editDesign(design, "CUST");
    // Loading into a fresh design checks what reached the file instead of what is still in memory.
    EditableDesign back;
    ASSERT_EQ(back.load("CUST", ""), 0);
    EXPECT_EQ(back.fieldCount, 2);
    EXPECT_STREQ(back.fields[0].name, "CODE");
    EXPECT_STREQ(back.fields[0].title, "Customer code");
    EXPECT_EQ(back.fields[0].type, 'u');
    EXPECT_EQ(back.fields[0].size, 2);
    EXPECT_STREQ(back.fields[1].name, "NAME");
    EXPECT_EQ(back.fields[1].size, 30);
    EXPECT_EQ(back.fields[1].special, 'u');
    EXPECT_EQ(back.fields[1].boxLength, 20);
    EXPECT_EQ(back.indexCount, 1);
    EXPECT_STREQ(back.indexes[0].name, "BYCODE");
    EXPECT_EQ(back.indexes[0].fields[0], 1);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Ctrl-C gives the whole edit up: nothing saved, nothing asked, no key read after it.
struct InterruptCase {
    const char* what;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    const char* script;
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
    *out << c.what;
}

// Between them the scripts interrupt the edit in both tables and in both error boxes. In the last
// one S writes CODE first and NEW is typed afterwards, so the file must still hold CODE.
const InterruptCase kInterruptCases[] = {
    {"in a field cell", {makeField("CODE", 'u', 2)}, {}, "DNEW{CtrlC}"},
    {"in a lower field row", {makeField("CODE", 'u', 2)}, {}, "D{Down}X{CtrlC}"},
    {"in an index cell", {makeField("CODE", 'u', 2)}, {}, "IBY{CtrlC}"},
    {"in the field table's DATA ERROR box",
     {makeField("A", 'u', 2), makeField("A", 'u', 2)},
     {},
     "D{Esc}{CtrlC}"},
    {"in the index table's DATA ERROR box",
     {makeField("A", 'u', 2)},
     {makeIndex("X", {1, 0, 3})},
     "I{Esc}{CtrlC}"},
    {"after a save", {makeField("CODE", 'u', 2)}, {}, "SDNEW{CtrlC}"},
};

class EditorInterrupt : public EditorScreenTest,
                        public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(EditorInterrupt, GivesTheEditUpAndSavesNothing) {
    const InterruptCase& c = GetParam();
    for (size_t i = 0; i < c.fields.size(); ++i) design.fields[i] = c.fields[i];
    for (size_t i = 0; i < c.indexes.size(); ++i) design.indexes[i] = c.indexes[i];
    // The counts have to cover the copied rows before the edit starts, or editDesign would clear
    // them as rows past the count.
    recountFields(design);
    recountIndexes(design);
    keys(c.script);
    keys("{Esc}SXy"); // would save twice if the edit went on
    // strchr returns the script's own start only when its first character is S, the menu key for
    // saving. With no S it returns null, which also compares unequal.
    bool savedBefore = std::strchr(c.script, 'S') == c.script;
    EXPECT_EQ(editDesign(design, "CUST"), kEditInterrupted);
    // Esc, S, X and y are one code each, so all four must still be queued.
    EXPECT_EQ(con.keysLeft(), 4u);
    EXPECT_FALSE(con.closed()) << "the program ends the display";
    // The interrupt resets the position as well, which matters for the script that has moved to a
    // lower row.
    EXPECT_EQ(fieldTablePosition().current, 0);
    EditableDesign back;
    // A load result of -1 shows that no design file is there.
    EXPECT_EQ(back.load("CUST", ""), savedBefore ? 0 : -1);
    if (savedBefore) {
        EXPECT_STREQ(back.fields[0].name, "CODE") << "the change after the save";
    }
}

INSTANTIATE_TEST_SUITE_P(CtrlC, EditorInterrupt, ::testing::ValuesIn(kInterruptCases), CaseName());

TEST_F(EditorScreenTest, CtrlCInTheMenuAndAtThePromptIsAnOrdinaryKey) {
    oneField();
    // In these two places Ctrl-C is read and passed over: the menu still takes D, the prompt still
    // waits for its n, and the result is 0 instead of kEditInterrupted.
    keys("{CtrlC}D{Esc}X{CtrlC}n");
    EXPECT_EQ(editDesign(design, "CUST"), 0);
    EXPECT_EQ(con.keysLeft(), 0u);
    EXPECT_FALSE(exists("CUST.ZKD"));
}

} // namespace

// --- Saves that fail ----------------------------------------------------------

class EditorSaveFailure : public EditorScreenTest {
protected:
    void SetUp() override {
        // The base must run first, since it moves into the temporary directory where the blocking
        // directory is made.
        EditorScreenTest::SetUp();
        oneField();
        ASSERT_EQ(mkdir("CUST.ZKD", 0755), 0); // a directory in the design's place
        // GoogleTest allows one stderr capture at a time, so a test on this fixture has to call
        // err() to end it before the next one starts.
        testing::internal::CaptureStderr();
    }
    // This ends the capture as well as returning the text, so it can be called only once in a
    // test.
    std::string err() { return testing::internal::GetCapturedStderr(); }
};

TEST_F(EditorSaveFailure, SaveFileShowsTheMessageAndWaitsForAKey) {
    // Three codes come first, so the failure window is picture 3, the menu after its key picture 4
    // and the exit prompt picture 5.
    size_t window = keys("D{Esc}S");
    size_t menu = keys("k");
    size_t prompt = keys("X");
    keys("n");
    // The failed save decides the result: it is -1 even though the user then left with n.
    EXPECT_EQ(editDesign(design, "CUST"), -1);
    EXPECT_EQ(err(), "Can't create file: CUST\n");
    const ScreenShot& s = con.at(window);
    EXPECT_EQ(s.text(9, 14, 52), "\xDA" + std::string(50, '\xC4') + "\xBF");
    EXPECT_EQ(s.attr(9, 14), 0x4F);
    EXPECT_EQ(s.text(10, 35, 11), "SAVE FAILED");
    EXPECT_EQ(s.text(11, 15, 50), pad(std::string(14, ' ') + "Can't create file: CUST", 50));
    // The message starts 14 columns into the window, at column 15 + 14 = 29.
    EXPECT_EQ(s.attr(11, 29), 0x4F);
    EXPECT_EQ(s.text(13, 35, 11), "Press A Key");
    EXPECT_EQ(s.shapeStart, 0x22);
    EXPECT_EQ(s.beeps, 1);
    // The design stays modified: leaving asks again, and the window is gone.
    EXPECT_EQ(con.at(menu).text(11, 0, 80), con.at(0).text(11, 0, 80));
    EXPECT_EQ(con.at(prompt).text(11, 20, 34), "Save File Before Exiting (Yes/No)?");
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(EditorSaveFailure, YesAtThePromptThatFailsAsksAgain) {
    // The y starts a save that fails, so the next read belongs to the failure window. After k
    // closes it the prompt returns instead of the edit ending, and n is needed to leave.
    keys("D{Esc}Xy");
    size_t window = mark();
    size_t again = keys("k");
    keys("n");
    EXPECT_EQ(editDesign(design, "CUST"), -1);
    // The exact match also shows that the message was printed once, for the single attempt.
    EXPECT_EQ(err(), "Can't create file: CUST\n");
    EXPECT_EQ(con.at(window).text(10, 35, 11), "SAVE FAILED");
    EXPECT_EQ(con.at(again).text(11, 20, 34), "Save File Before Exiting (Yes/No)?");
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(EditorSaveFailure, CtrlCInTheFailedSaveWindowGivesTheEditUp) {
    keys("D{Esc}S{CtrlC}Xy");
    EXPECT_EQ(editDesign(design, "CUST"), kEditInterrupted);
    EXPECT_EQ(err(), "Can't create file: CUST\n");
    // The X and the y stay queued, because Ctrl-C in this window ends the edit where another key
    // would lead back to the menu.
    EXPECT_EQ(con.keysLeft(), 2u) << "no prompt after Ctrl-C";
}
