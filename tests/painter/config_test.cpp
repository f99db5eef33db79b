// The Field Configuration dialog: layout, Amend with its clamps, Restore Defaults, Global.
#include "tests/painter/painter_fixture.h"

namespace {

class ConfigTest : public PainterTest {
protected:
    // The base set-up must run first, since the screen is filled here. CODE has defaults but no
    // settings of its own, and OTHER is there to show whether an action reaches beyond the current
    // field.
    void SetUp() override {
        PainterTest::SetUp();
        ScreenField f = placed("CODE", 5, 20, 6, "Code");
        f.defaultSpecial = 'u';
        add(f);
        add(placed("OTHER", 8, 20, 4, "Other"));
        listDataFile("D:\\DATA\\CUSTOMERS");
        painterState().currentField = 0;
    }
    ScreenField& code() { return screen.fields[0]; }
};

// CODE has no title or box length of its own, so the dialog shows the defaults Code and 6. Labels
// end at column 34 and the values' colour runs from 35 to 58. Of CUSTOMERS only the last eight
// letters fit.
TEST_F(ConfigTest, TheDialogShowsTheFieldsEffectiveValues) {
    size_t menu = mark();
    keys("X");
    configureField(screen);
    const ScreenShot& s = con.at(menu);
    EXPECT_EQ(s.text(3, 18, 2), "\xDA\xC4");
    EXPECT_EQ(s.attr(3, 18), 0x1F);
    EXPECT_EQ(s.text(5, 30, 19), "Field Configuration");
    EXPECT_EQ(s.attr(5, 30), 0x4F);
    const char* rows[] = {"     Data File: USTOMERS  ", "    Field Name: CODE      ",
                          "  Screen Title: Code      ", "       Special: u         ",
                          "    Box Length: 6         ", "        Scroll: 0         ",
                          "     Box Chars: []        "};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.text(7 + i, 19, 26), rows[i]) << i;
    EXPECT_EQ(s.attr(7, 24), 0x1F);
    EXPECT_EQ(s.attr(7, 34), 0x1F);
    EXPECT_EQ(s.attr(7, 35), 0x3F);
    EXPECT_EQ(s.attr(8, 58), 0x3F);
    EXPECT_EQ(s.attr(8, 59), 0x1F);
    EXPECT_EQ(s.attr(16, 60), 0x1F);
    EXPECT_EQ(s.text(15, 21, 37), "Amend  Restore Defaults  Global  Exit");
    EXPECT_EQ(s.attr(15, 21), 0x31);
    // Leaving clears rows 1 to 24.
    EXPECT_EQ(con.rowText(5), std::string(80, ' '));
}

TEST_F(ConfigTest, ATemporaryFieldShowsScreen) {
    code().dataFile = kTempDataFile;
    size_t menu = mark();
    keys("X");
    configureField(screen);
    EXPECT_EQ(con.at(menu).text(7, 35, 8), "SCREEN  ");
}

// A special of 0 means that the design's code applies. Deleting the letter therefore brings the u
// back into the input as soon as Enter is pressed.
TEST_F(ConfigTest, AnEmptiedSpecialGoesBackToTheDesignsCode) {
    size_t shown = keys("A{Enter}{Del}{Enter}");
    keys("{Esc}X");
    configureField(screen);
    EXPECT_EQ(code().special, 0);
    EXPECT_EQ(con.at(shown).text(10, 35, 1), "u");
}

struct AmendCase {
    const char* what;
    // Typed after A has opened the inputs, which follow in the order title, special, box length,
    // scroll, box characters.
    std::string keys;
    std::string title;
    char special;
    int boxLength, scroll;
    const char* boxChars;
};

class AmendTest : public ConfigTest, public ::testing::WithParamInterface<AmendCase> {};

TEST_P(AmendTest, TheInputsAreTakenIntoTheField) {
    const AmendCase& t = GetParam();
    // The design's u is taken away so that the Special input starts empty and any letter in the
    // result was typed.
    code().defaultSpecial = 0;
    keys("A" + t.keys);
    // Each case must end back at the dialog's menu, where this X leaves; keysLeft() then confirms
    // that no key was lost or left over.
    keys("X");
    configureField(screen);
    EXPECT_EQ(code().title, t.title);
    EXPECT_EQ(code().special, t.special);
    EXPECT_EQ(code().boxLength, t.boxLength);
    EXPECT_EQ(code().scrollCount, t.scroll);
    EXPECT_STREQ(code().boxChars, t.boxChars);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Typing overwrites in place: XY on Code gives XYde. Defaults that are only passed with Enter are
// not stored as settings. A comma is refused because the screen file separates its values with
// commas. Numbers above the limit are cut to it, 99 to 78 and 30 to 25.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AmendTest,
    ::testing::Values(
        AmendCase{"inputs left as shown set nothing", "{Enter}{Enter}{Enter}{Enter}{Enter}", "", 0,
                  0, 0, "[]"},
        AmendCase{"U typed gives u", "{Down}U{Esc}", "", 'u', 0, 0, "[]"},
        AmendCase{"box length 99 is stored as 78", "{Down}{Down}99{Esc}", "", 0, 78, 0, "[]"},
        AmendCase{"box length 0 is the default again", "{Down}{Down}0{Del}{Esc}", "", 0, 0, 0,
                  "[]"},
        AmendCase{"scroll 30 is stored as 25", "{Down}{Down}{Down}30{Esc}", "", 0, 0, 25, "[]"},
        AmendCase{"Esc keeps the typed input and the earlier ones", "XY{Enter}l{Enter}4{Esc}",
                  "XYde", 'l', 4, 0, "[]"},
        AmendCase{"a comma is refused in the title and the box characters",
                  "A,B{Enter}{Enter}{Enter}{Enter},<,>{Enter}", "ABde", 0, 0, 0, "<>"},
        AmendCase{"a single space means no title", " {Del}{Del}{Del}{Esc}", " ", 0, 0, 0, "[]"},
        AmendCase{"Up on the first input leaves", "{Up}", "", 0, 0, 0, "[]"}),
    CaseName());

// All six settings are changed first, so the test shows which are reset: title, special, box
// length and allowed characters. The dialog must show the design's values at once, before it is
// left.
TEST_F(ConfigTest, RestoreDefaultsKeepsScrollAndBoxCharacters) {
    code().title = "Mine";
    code().special = 'l';
    code().boxLength = 3;
    code().allowed = "ab";
    code().scrollCount = 2;
    std::strcpy(code().boxChars, "<>");
    size_t shown = keys("R");
    keys("X");
    configureField(screen);
    EXPECT_EQ(code().title, "");
    EXPECT_EQ(code().special, 0);
    EXPECT_EQ(code().boxLength, 0);
    EXPECT_EQ(code().allowed, "");
    EXPECT_EQ(code().scrollCount, 2);
    EXPECT_STREQ(code().boxChars, "<>");
    const ScreenShot& s = con.at(shown);
    EXPECT_EQ(s.text(9, 35, 5), "Code ");
    EXPECT_EQ(s.text(10, 35, 1), "u");
    EXPECT_EQ(s.text(11, 35, 2), "6 ");
}

// No X is queued after G, so the dialog has to close by itself. OTHER, which was not the current
// field, must get both values.
TEST_F(ConfigTest, GlobalCopiesBoxCharactersAndScrollToEveryFieldAndCloses) {
    std::strcpy(code().boxChars, "<>");
    code().scrollCount = 3;
    keys("G");
    configureField(screen);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(screen.fields[i].boxChars, "<>") << i;
        EXPECT_EQ(screen.fields[i].scrollCount, 3) << i;
    }
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Two limits apply in turn: the dialog cuts 30 to 25, and the editor then fits it to the display.
// Rows 2 to 24 hold 23 lines, so the count becomes 23 and the field moves up from row 5 to 2. The
// opening bracket stands one column before the field's column 20.
TEST_F(ConfigTest, ScrollThirtyShowsTwentyThreeRowsInEditScreen) {
    keys("{Down}{Down}{Down}{Down}" + times(19, "{Right}") +
         "{Enter}{F2}A{Down}{Down}{Down}30{Esc}X{Enter}{Esc}");
    drawScreen(screen);
    editScreen(screen);
    EXPECT_EQ(code().scrollCount, 23);
    EXPECT_EQ(code().row, 2);
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(con.charAt(r, 19), '[') << r;
}

// Both kinds of slash end a component, and a name that ends in one has an empty last component.
// CUSTOMERS has nine letters and loses its first.
TEST(ShortDataFileName, TheLastEightCharactersOfTheLastComponent) {
    EXPECT_EQ(shortDataFileName("D:\\DATA\\CUSTOMERS"), "USTOMERS");
    EXPECT_EQ(shortDataFileName("data/orders"), "orders");
    EXPECT_EQ(shortDataFileName("CUST"), "CUST");
    EXPECT_EQ(shortDataFileName("..\\x\\"), "");
}

} // namespace
