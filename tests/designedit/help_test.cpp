// The help pop-up and its nine texts.
#include "tests/designedit/editor_fixture.h"

namespace {

// Holds the expected title and lines for one help topic, which the tests compare with the window
// that runHelp draws. That call opens the window, waits for a key and closes it again, whereas
// showHelp only opens it and leaves the closing to its caller. The same name in the field row
// tests is a separate type, kept apart by the unnamed namespaces.
struct HelpCase {
    HelpTopic topic;
    const char* title;
    std::vector<std::string> lines;
};
void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.title;
}

// The texts are written out again here instead of being taken from kHelpTexts, so that a change
// there shows up as a failure. The topic selects the text, so the order of these entries does not
// matter.
const HelpCase kHelp[] = {
    {HelpFieldName,
     "Field Name",
     {"The name of the field as it will appear in all programs", "that use this data file."}},
    {HelpScreenTitle,
     "Screen Title",
     {"The default screen title to appear on all screens in which", "this field is input."}},
    {HelpType,
     "Type",
     {"The type of variable that is to be contained in this field.",
      "Valid types are i - signed integer, u - unsigned integer,", "d - date and s - string."}},
    {HelpSize,
     "Size",
     {"The size of the variable. Valid sizes for types i and u are",
      "1, 2 or 4. Type d is size 4 only and type s can be from 1 to", "255."}},
    {HelpSpecial,
     "Special",
     {"A special format code for user input. Valid values are",
      "u to force UPPER case, l to force lower case or 1 - 9 to",
      "specify a number of decimal places."}},
    {HelpLength,
     "Length",
     {"The actual length of the input box. Leave blank to accept",
      "the default according to the type and size of the field or", "enter a smaller value."}},
    {HelpAllowed, "Allowed", {"Not yet operational - Leave blank."}},
    {HelpIndexName,
     "Index Name",
     {"The name of the index which can be selected by use of the",
      "ZKuseidx() function in ZKT programs."}},
    {HelpFieldNumbers,
     "Field Number List",
     {"A list of field numbers which contain, in order, the fields",
      "on which the index is to be based."}},
};

class HelpTexts : public EditorTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTexts, FillTheWindowAndCloseOnAKey) {
    const HelpCase& c = GetParam();
    // Dots fill the whole screen first: a cell the window fails to clear, or to restore
    // afterwards, then shows.
    for (int row = 0; row < 25; ++row) FSprint(std::string(80, '.').c_str(), 0x01, row, 0);
    keys("q");
    runHelp(kHelpTexts[c.topic]);
    // No key was read before runHelp, so shot 0 is the screen while the window waits for the q.
    const ScreenShot& s = con.at(0);
    std::string title = c.title;
    // Inside the frame, column 9 plus 31 is the centre, 40. "Size" gets 29 blanks and starts at
    // column 38.
    EXPECT_EQ(s.text(9, 9, 62), pad(std::string(31 - title.size() / 2, ' ') + title, 62));
    EXPECT_EQ(s.attr(9, 40 - static_cast<int>(title.size()) / 2), 0x0E);
    // All three lines are checked even for shorter texts: "Allowed" has one line, and the other
    // two must be blank, not dots.
    for (size_t i = 0; i < 3; ++i) {
        std::string line = i < c.lines.size() ? c.lines[i] : "";
        EXPECT_EQ(s.text(11 + i, 9, 62), pad(" " + line, 62)) << i;
    }
    EXPECT_EQ(s.attr(11, 10), 0x07);
    EXPECT_EQ(s.text(15, 9, 62), pad(std::string(25, ' ') + "Press A Key", 62));
    EXPECT_EQ(s.attr(15, 34), 0x4F);
    EXPECT_EQ(s.attr(15, 44), 0x4F);
    EXPECT_EQ(s.text(7, 8, 64), "\xDA" + std::string(62, '\xC4') + "\xBF");
    EXPECT_EQ(s.text(17, 8, 64), "\xC0" + std::string(62, '\xC4') + "\xD9");
    EXPECT_EQ(s.text(12, 71, 1), "\xB3");
    EXPECT_EQ(s.attr(7, 8), 0x17);
    EXPECT_EQ(s.attr(12, 71), 0x17);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(con.rowText(row), std::string(80, '.')) << row;
    EXPECT_EQ(con.attrAt(12, 40), 0x01);
}

INSTANTIATE_TEST_SUITE_P(Topics, HelpTexts, ::testing::ValuesIn(kHelp));

// If the window took only part of an extended key, the rest would reach the editor as a key of its
// own. The -1 from FSclosewin shows that no window is left open.
TEST_F(EditorTest, HelpClosesOnAnExtendedKeyAndTakesItWhole) {
    keys("{PgDn}");
    runHelp(kHelpTexts[HelpType]);
    EXPECT_EQ(con.keysLeft(), 0u);
    EXPECT_EQ(FSclosewin(), -1);
}

TEST_F(EditorTest, ShowHelpOpensTheWindowWithTitleOnly) {
    showHelp("Some Title");
    EXPECT_EQ(con.text(9, 35, 10), "Some Title");
    EXPECT_EQ(con.text(11, 10, 10), std::string(10, ' '));
    EXPECT_EQ(con.text(15, 34, 11), "Press A Key");
    // The first close succeeds because showHelp left its window open; the second finds none.
    EXPECT_EQ(FSclosewin(), 0);
    EXPECT_EQ(FSclosewin(), -1);
}

} // namespace
