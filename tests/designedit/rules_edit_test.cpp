// The rules in the tables: unique marks, the reference window with its checks, and the questions
// before a field or index that a rule names is renamed or deleted.
#include "tests/designedit/editor_fixture.h"
#include "tests/support/temp_dir.h"

#include <fstream>

namespace {

// A loans design beside a members design whose index BYNO is unique, BYNAME and BYNUMBER not.
class RulesEditTest : public EditorTest {
protected:
    // The base SetUp runs first, then MEMBERS goes to disk as a design and a rules file, since
    // references are checked against it there. LOANS is filled in memory and no test file is
    // written for it here. drawTables comes last because it draws the design as it stands at that
    // moment.
    void SetUp() override {
        EditorTest::SetUp();
        Design members;
        members.fields = {makeField("NO", 'u', 2), makeField("NAME", 's', 20)};
        members.fieldCount = 2;
        // Key numbers count the fields from 1: {1} is NO here, and {2, 1} of BYMEMBER below is
        // MEMBER, then LOANNO.
        members.indexes[0] = makeIndex("BYNO", {1});
        members.indexes[1] = makeIndex("BYNAME", {2});
        members.indexes[2] = makeIndex("BYNUMBER", {1});
        members.indexCount = 3;
        ASSERT_EQ(writeDesign(members, dir.str("MEMBERS")), 0);
        write("MEMBERS.ZKR", "unique BYNO\n");
        design.fileName = dir.str("LOANS");
        design.fields[0] = makeField("LOANNO", 'u', 4);
        // MEMBER is u2 like the key field NO of BYNO, so it can refer to it. WRONG is s10 and
        // serves as the field whose type does not fit.
        design.fields[1] = makeField("MEMBER", 'u', 2);
        design.fields[2] = makeField("WRONG", 's', 10);
        design.fieldCount = 3;
        design.indexes[0] = makeIndex("BYLOAN", {1});
        design.indexes[1] = makeIndex("BYMEMBER", {2, 1});
        design.indexCount = 2;
        drawTables(design);
    }
    // Binary mode keeps each "\n" as one byte, as the exact comparisons of the saved files need.
    // The stream is a temporary, so the text is written out and the file closed before the call
    // returns.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir.str(name), std::ios::binary) << text;
    }
    // Fills the rules of the design in memory and leaves the disk alone; a test that needs
    // LOANS.ZKR as well calls write() with the same text.
    void rules(const std::string& text) {
        std::vector<std::string> problems;
        ASSERT_EQ(parseRules(text, "LOANS.ZKR", design.rules, problems), 0);
    }
    // The rules back as text. Comments and the order of the lines are part of it, so comparing it
    // also shows that an edit left the other lines in place.
    std::string rulesNow() const { return rulesText(design.rules); }

    TempDir dir;
    EditableDesign design;
};

// --- unique marks -------------------------------------------------------------

TEST_F(RulesEditTest, AltUMarksAnIndexUniqueAndAgainUnmarksIt) {
    // Keys are queued before the table runs, and keys() returns the number of the screen that the
    // next key will see. So marked is the screen when the second Alt-U is read, and unmarked the
    // one when Esc is read.
    rules("# loans\n");
    size_t marked = keys("{Tab}{AltU}");
    size_t unmarked = keys("{AltU}");
    keys("{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    // The mark has the last column, 79, to itself; column 78 before it stays blank.
    EXPECT_EQ(con.at(marked).text(19, 78, 2), " U");
    EXPECT_EQ(con.at(marked).attr(19, 79), 0x0E);
    EXPECT_EQ(con.at(marked).text(20, 79, 1), " ") << "only BYLOAN is marked";
    // The name cell takes columns 5 to 26 and "][" columns 27 and 28, so 29 is the first key cell,
    // one Tab from the name.
    EXPECT_EQ(con.at(marked).cursorCol, 29) << "on in the cell Alt-U was pressed in";
    EXPECT_EQ(con.at(unmarked).text(19, 79, 1), " ");
    EXPECT_EQ(rulesNow(), "# loans\n");
}

// The new line is put after the last line of the text, even when that is a comment, so a comment
// stays with the rules it was written beside. Down reaches BYMEMBER, the second index.
TEST_F(RulesEditTest, ANewUniqueRuleGoesAfterTheCommentsAtTheEnd) {
    rules("# loans\nrefer MEMBER MEMBERS BYNO\n# the end\n");
    keys("{Down}{AltU}{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(rulesNow(), "# loans\nrefer MEMBER MEMBERS BYNO\n# the end\nunique BYMEMBER\n");
}

// Alt-U refused: the reason on the message row, a beep, the keys again once the row is left.
struct UniqueRefusal {
    const char* what;
    // Rules text the design starts with; empty for no rules.
    const char* rules;
    // SetUp makes two indexes, so two Downs reach the first row without a name. An empty string
    // stays on BYLOAN in the first row.
    const char* toRow; // keys that reach the row and leave the name as it should be
    const char* message;
};

// googletest finds this overload by the argument's type and prints the case by its words when a
// test fails, in place of the bytes of the struct.
void PrintTo(const UniqueRefusal& c, std::ostream* out) {
    *out << c.what;
}

// The last case needs both rules: BYLOAN is unique already and the design refers to itself by it,
// so here Alt-U would take the mark away, where in the other two it would set one.
const UniqueRefusal kUniqueRefusals[] = {
    {"a row without a name", "", "{Down}{Down}", "Name the index before it is made unique"},
    {"a name with a blank", "", "{Down}{Down}MY KEY",
     "An index whose name has a blank or # cannot be made unique"},
    {"an index this design refers to itself by", "unique BYLOAN\nrefer LOANNO LOANS BYLOAN\n", "",
     "It stays unique: a reference of this design is to it"},
};

class UniqueRefused : public RulesEditTest, public ::testing::WithParamInterface<UniqueRefusal> {};

// The refusal must leave the rules text as it was, so that is taken before the keys run. In the
// last case Up is pressed on the top row, and the key hint still has to come back.
TEST_P(UniqueRefused, TellsWhyOnTheMessageRow) {
    const UniqueRefusal& c = GetParam();
    rules(c.rules);
    std::string before = rulesNow();
    size_t told = keys(std::string(c.toRow) + "{AltU}");
    size_t after = keys("{Up}");
    keys("{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(con.at(told).text(kMessageRow, 0, 80), pad(std::string(" ") + c.message, 80));
    EXPECT_EQ(con.at(told).attr(kMessageRow, 1), 0x4F);
    // The count is of the beeps up to that screen, so it also shows that the keys reaching the row
    // made none.
    EXPECT_EQ(con.at(told).beeps, 1);
    EXPECT_EQ(con.at(after).text(kMessageRow, 1, 20), "F1 help  Tab Enter a");
    EXPECT_EQ(rulesNow(), before);
}

INSTANTIATE_TEST_SUITE_P(Index, UniqueRefused, ::testing::ValuesIn(kUniqueRefusals), CaseName());

// Three runs in one test: each mark() is taken before the keys of its run, so it names the first
// screen of that run, and each run ends with its own Esc.
TEST_F(RulesEditTest, TheTablesShowTheirRuleKeysOnlyWhenTheyEditRules) {
    size_t fields = mark();
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(
        con.at(fields).text(kMessageRow, 0, 80),
        pad(" F1 help  Tab Enter arrows  Alt-I Alt-D insert/delete  Alt-R refer  Esc menu", 80));
    // The hint has "Alt-R" in columns 55 to 59 and a blank at 60, so these two cells show where
    // the key colour begins and ends.
    EXPECT_EQ(con.at(fields).attr(kMessageRow, 55), 0x1F) << "Alt-R is a key";
    EXPECT_EQ(con.at(fields).attr(kMessageRow, 60), 0x1E);
    size_t indexes = mark();
    keys("{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(
        con.at(indexes).text(kMessageRow, 0, 80),
        pad(" F1 help  Tab Enter arrows  Alt-I Alt-D insert/delete  Alt-U unique  Esc menu", 80));
    size_t plain = mark();
    // The plain screen is the one before Alt-U is read; that both keys do nothing is shown by the
    // rules still being empty after the run.
    keys("{AltU}{AltR}{Esc}");
    ASSERT_EQ(editIndexTable(design, false), 0);
    EXPECT_EQ(con.at(plain).text(kMessageRow, 0, 80),
              pad(" F1 help  Tab Enter arrows move  Alt-I Alt-D insert/delete row  Esc menu", 80));
    EXPECT_TRUE(design.rules.rules.empty()) << "without rules Alt-U does nothing";
}

// In each run the x is for the help window and the Esc for the table. The line about the rule key
// is row 14 of the help, and it is blank when the table does not edit rules.
TEST_F(RulesEditTest, TheHelpOfACellNamesTheRuleKeyOfItsTable) {
    size_t field = keys("{F1}");
    keys("x{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(con.at(field).text(14, 10, 60),
              pad("Alt-R sets the reference of the field (R at the row's end).", 60));
    size_t index = keys("{Tab}{F1}");
    keys("x{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(con.at(index).text(14, 10, 60),
              pad("Alt-U makes the index unique or not (U at the row's end).", 60));
    size_t plain = keys("{F1}");
    keys("x{Esc}");
    ASSERT_EQ(editIndexTable(design, false), 0);
    EXPECT_EQ(con.at(plain).text(14, 10, 60), pad("", 60));
}

// --- the reference window ------------------------------------------------------

TEST_F(RulesEditTest, AltRSetsTheReferenceOfAField) {
    size_t window = keys("{Down}{AltR}");
    // The underscore keeps this screen number from hiding the fixture's design, which the calls
    // below need.
    size_t design_ = keys("{Tab}");
    keys("MEMBERS{Tab}BYNO{Tab}NAME");
    size_t set = keys("{Enter}");
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    const ScreenShot& w = con.at(window);
    // The title has 19 characters in a width of 66, with 24 blanks before it, so it starts in
    // column 7 + 24 = 31.
    EXPECT_EQ(w.text(8, 7, 66), pad(std::string(24, ' ') + "Reference of MEMBER", 66));
    EXPECT_EQ(w.attr(8, 33), 0x1E);
    EXPECT_EQ(w.text(10, 8, 64), pad("Fields  MEMBER", 64));
    EXPECT_EQ(w.text(11, 8, 8), "Design  ");
    EXPECT_EQ(w.text(12, 8, 8), "Index   ");
    EXPECT_EQ(w.text(13, 8, 8), "Show    ");
    EXPECT_EQ(w.attr(10, 16), 0x07);
    EXPECT_EQ(w.attr(10, 8), 0x17);
    EXPECT_EQ(w.cursorRow, 10);
    // The labels are 8 wide from column 8, so the cells start in column 16.
    EXPECT_EQ(w.cursorCol, 16);
    EXPECT_EQ(
        w.text(kMessageRow, 0, 80),
        pad(" F1 help  Tab Enter next  PgDn set  Esc cancel  an empty Design: no reference", 80));
    EXPECT_EQ(con.at(design_).cursorRow, 11);
    EXPECT_EQ(rulesNow(), "refer MEMBER MEMBERS BYNO show NAME\n");
    const ScreenShot& after = con.at(set); // the key read after the window
    EXPECT_EQ(after.text(3, 0, 5), "2   [") << "the window is gone";
    // Field n is in screen row n + 1: MEMBER, the second field, has its R in row 3, and LOANNO in
    // row 2 has none.
    EXPECT_EQ(after.text(3, 79, 1), "R");
    EXPECT_EQ(after.text(2, 79, 1), " ");
    EXPECT_EQ(after.text(kMessageRow, 1, 30), "F1 help  Tab Enter arrows  Alt");
}

// Alt-R is pressed in the size cell, before the row is left, so the name, type and size just typed
// must already count when the reference is checked: WHO is u2, which fits NO. PgDn sets it from
// the Index cell without a visit to Show.
TEST_F(RulesEditTest, AFieldJustTypedOnANewRowGetsAReference) {
    keys("{Down}{Down}{Down}WHO{Tab}{Tab}u2{AltR}{Tab}MEMBERS{Tab}BYNO{PgDn}{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(rulesNow(), "refer WHO MEMBERS BYNO\n");
}

// The window opens with the cells of the rule already there. Six Dels from the start of the Index
// cell clear BYNAME. The comment line above and the comment behind the rule belong to the text and
// have to survive the change.
TEST_F(RulesEditTest, TheWindowEditsTheReferenceAndKeepsItsComments) {
    rules("# who\nrefer MEMBER MEMBERS BYNAME # by name\n");
    size_t shown = keys("{Down}{AltR}");
    keys("{Tab}{Tab}{Del}{Del}{Del}{Del}{Del}{Del}BYNO{PgDn}{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(con.at(shown).text(11, 16, 8), "MEMBERS ");
    EXPECT_EQ(con.at(shown).text(12, 16, 8), "BYNAME  ");
    EXPECT_EQ(rulesNow(), "# who\nrefer MEMBER MEMBERS BYNO # by name\n");
}

TEST_F(RulesEditTest, EscLeavesTheReferenceAsItWas) {
    rules("refer MEMBER MEMBERS BYNO\n");
    // The first Esc closes the window and drops XX and YY; the one queued next leaves the table.
    // The screen between them shows the table as it was.
    size_t after = keys("{Down}{Tab}{Tab}{AltR}{Tab}XX{Tab}YY{Esc}");
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(rulesNow(), "refer MEMBER MEMBERS BYNO\n");
    EXPECT_EQ(con.at(after).cursorRow, 3);
    EXPECT_EQ(con.at(after).cursorCol, 57) << "on in the type cell, where Alt-R was pressed";
    EXPECT_EQ(con.at(after).text(10, 8, 20), pad("", 20)) << "the window is gone";
}

// Seven Dels clear MEMBERS. The index BYNO is still in its cell, but with an empty Design it does
// not matter. The rule goes, while the comment above it and the rule before it stay.
TEST_F(RulesEditTest, AnEmptyDesignTakesTheReferenceAway) {
    rules("unique BYLOAN\n# members\nrefer MEMBER MEMBERS BYNO\n");
    size_t after = keys("{Down}{AltR}{Tab}" + times(7, "{Del}") + "{PgDn}");
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(rulesNow(), "unique BYLOAN\n# members\n");
    EXPECT_EQ(con.at(after).text(3, 79, 1), " ");
}

TEST_F(RulesEditTest, AReferenceOfSeveralFieldsAndToThisDesignItself) {
    // Six Dels clear LOANNO, the name filled in for the first row. MEMBER,LOANNO is the order of
    // the keys {2, 1} of BYMEMBER; types are compared pair by pair, so the order counts.
    keys("{AltR}" + times(6, "{Del}") + "MEMBER,LOANNO{Tab}loans{Tab}BYMEMBER{PgDn}{Esc}");
    // The referred index must be unique. No LOANS file is on disk, so this rule and the index are
    // found in the design being edited, and "loans" matches its name whatever the case. The rule
    // keeps the name as it was typed.
    rules("unique BYMEMBER\n");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(rulesNow(), "unique BYMEMBER\nrefer MEMBER,LOANNO loans BYMEMBER\n");
}

// A reference refused when set: the window says what is wrong and stays.
struct ReferenceRefusal {
    const char* what;
    const char* cells; // keys typed from the Fields cell on
    // An '@' stands for the test's temporary directory, whose path is known only when the test
    // runs.
    const char* message;
};

void PrintTo(const ReferenceRefusal& c, std::ostream* out) {
    *out << c.what;
}

// The Fields cell starts as MEMBER, which the keys build on: End and S make the unknown MEMBERS,
// End and a comma leave an empty name behind it, and six Dels clear it. Both ways to set are here,
// PgDn from any cell and Enter on Show. With several problems the first is told in full and the
// others as a number.
const ReferenceRefusal kReferenceRefusals[] = {
    {"an unknown design", "{Tab}NOPE{Tab}BYNO{PgDn}", "there is no design NOPE (@/NOPE.ZKD)"},
    {"an unknown index", "{Tab}MEMBERS{Tab}BYX{PgDn}", "MEMBERS has no index BYX"},
    {"an index that is not unique", "{Tab}MEMBERS{Tab}BYNUMBER{PgDn}",
     "the index BYNUMBER of MEMBERS is not unique (its rules have no \"unique BYNUMBER\")"},
    {"an unknown referencing field", "{End}S{Tab}MEMBERS{Tab}BYNO{PgDn}",
     "LOANS has no field MEMBERS"},
    {"an unknown field to show", "{Tab}MEMBERS{Tab}BYNO{Tab}TOWN{Enter}",
     "MEMBERS has no field TOWN to show"},
    {"a field of another type", "{Del}{Del}{Del}{Del}{Del}{Del}WRONG{Tab}MEMBERS{Tab}BYNO{PgDn}",
     "field WRONG is s10 but the key field NO of the index BYNO of MEMBERS is u2"},
    {"another number of fields", "{End},LOANNO{Tab}MEMBERS{Tab}BYNO{PgDn}",
     "2 referencing fields for the 1 key fields of the index BYNO of MEMBERS"},
    {"no index", "{Tab}MEMBERS{PgDn}",
     "Index: name the index of MEMBERS that the fields hold the key of"},
    {"no fields", "{Del}{Del}{Del}{Del}{Del}{Del}{Tab}MEMBERS{Tab}BYNO{PgDn}",
     "Fields: name the fields that hold the key"},
    {"an empty name in a list", "{End},{Tab}MEMBERS{Tab}BYNO{PgDn}",
     "Fields: an empty name in \"MEMBER,\""},
    {"several problems", "{End},NOPE{Tab}MEMBERS{Tab}BYNAME{PgDn}",
     "LOANS has no field NOPE (and 2 more)"},
};

class ReferenceRefused : public RulesEditTest,
                         public ::testing::WithParamInterface<ReferenceRefusal> {};

// The two problem lines of the window, joined.
std::string problemText(const ScreenShot& s) {
    // text() gives the full width asked for, so the blanks that fill the line are cut before the
    // parts are joined.
    auto trimmed = [](std::string line) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    };
    std::string first = trimmed(s.text(15, 8, 64)), second = trimmed(s.text(16, 8, 64));
    // A message longer than the 64 columns goes on in the second line, and the blank it was broken
    // at is put back. The one about BYNUMBER has 81 characters and needs both lines.
    return second.empty() ? first : first + " " + second;
}

// Two Escs are queued one by one, the first for the window and the second for the table, so after
// is the table once the window has closed. No R there and the unchanged rules show that nothing
// was set.
TEST_P(ReferenceRefused, SaysWhatIsWrongAndStays) {
    const ReferenceRefusal& c = GetParam();
    rules("unique BYLOAN\n");
    keys("{Down}{AltR}");
    size_t told = keys(c.cells);
    size_t after = keys("{Esc}");
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    std::string message = c.message;
    size_t at = message.find('@');
    if (at != std::string::npos) message.replace(at, 1, dir.path);
    const ScreenShot& s = con.at(told);
    EXPECT_EQ(problemText(s), message);
    EXPECT_EQ(s.attr(15, 8), 0x4F);
    EXPECT_EQ(s.beeps, 1);
    EXPECT_EQ(s.text(8, 31, 19), "Reference of MEMBER") << "the window stays";
    EXPECT_EQ(rulesNow(), "unique BYLOAN\n") << "Esc after a refusal changes nothing";
    EXPECT_EQ(con.at(after).text(3, 79, 1), " ");
}

INSTANTIATE_TEST_SUITE_P(Window, ReferenceRefused, ::testing::ValuesIn(kReferenceRefusals),
                         CaseName());

TEST_F(RulesEditTest, AGoodReferenceAfterARefusalIsSet) {
    keys("{Down}{AltR}{Tab}MEMBERS{Tab}BYNAME{PgDn}");
    // The cursor is still in the Index cell, so End and six Bksps clear BYNAME there, and the
    // second PgDn tries again with the other cells as they were.
    size_t again = keys("{End}" + times(6, "{Bksp}") + "BYNO");
    keys("{PgDn}{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(con.at(again).cursorRow, 12) << "the cell where the set was tried";
    EXPECT_EQ(rulesNow(), "refer MEMBER MEMBERS BYNO\n");
}

// --- renaming and deleting what the rules name ------------------------------------

const char kLoanRules[] = "unique BYLOAN\nrefer MEMBER MEMBERS BYNO show NAME\n";

// The question comes when Down leaves the row, not while the name is typed. Of the two rules just
// the one naming MEMBER is listed and changed; MEMBERS in it is the other design's name and stays.
TEST_F(RulesEditTest, RenamingAFieldAsksAndTheRuleFollowsAfterYes) {
    rules(kLoanRules);
    size_t asked = keys("{Down}BORROWER{Down}");
    keys("y{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    const ScreenShot& s = con.at(asked);
    EXPECT_EQ(s.text(9, 8, 64), pad("This rule names the field MEMBER:", 64));
    EXPECT_EQ(s.text(10, 8, 64), pad("refer MEMBER MEMBERS BYNO show NAME", 64));
    EXPECT_EQ(s.attr(10, 8), 0x1E);
    EXPECT_EQ(s.text(12, 8, 64), pad("Yes: the rules follow the new name BORROWER.", 64));
    EXPECT_EQ(s.text(13, 8, 64), pad("No: the name MEMBER comes back.", 64));
    EXPECT_EQ(s.text(14, 8, 20), "Rename it (Yes/No)? ");
    EXPECT_EQ(s.cursorRow, 14);
    // The question starts in column 8 and has 20 characters, its last blank included, so the
    // answer is read in column 28.
    EXPECT_EQ(s.cursorCol, 28);
    EXPECT_STREQ(design.fields[1].name, "BORROWER");
    EXPECT_EQ(rulesNow(), "unique BYLOAN\nrefer BORROWER MEMBERS BYNO show NAME\n");
}

TEST_F(RulesEditTest, NoToARenameBringsTheOldNameBackWithTheRule) {
    rules(kLoanRules);
    size_t after = keys("{Down}BORROWER{Down}n");
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_STREQ(design.fields[1].name, "MEMBER");
    EXPECT_EQ(rulesNow(), kLoanRules);
    EXPECT_EQ(con.at(after).text(3, 0, 12), "2   [MEMBER ");
    EXPECT_EQ(con.at(after).text(3, 79, 1), "R");
}

// Up leaves the row just as Down does, so it brings the question too. A rule cannot follow an
// empty name, so here Yes drops it.
TEST_F(RulesEditTest, ClearingTheNameAsksAndYesDropsTheRule) {
    rules(kLoanRules);
    size_t asked = keys("{Down}" + times(6, "{Del}") + "{Up}");
    keys("y{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(con.at(asked).text(12, 8, 40), pad("Yes: the rules go with the name.", 40));
    EXPECT_EQ(con.at(asked).text(14, 8, 25), "Clear the name (Yes/No)? ");
    EXPECT_EQ(rulesNow(), "unique BYLOAN\n");
}

// No answer is queued: a question here would take the Esc meant for the table.
TEST_F(RulesEditTest, AFieldNoRuleNamesIsRenamedWithoutAQuestion) {
    rules(kLoanRules);
    keys("{Down}{Down}RIGHT{Down}{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_STREQ(design.fields[2].name, "RIGHT");
    EXPECT_EQ(rulesNow(), kLoanRules);
}

TEST_F(RulesEditTest, DeletingAFieldAsksAndYesTakesTheRuleWithIt) {
    rules(kLoanRules);
    size_t asked = keys("{Down}{AltD}");
    size_t after = keys("y");
    keys("{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(con.at(asked).text(12, 8, 40), pad("Yes: the rules go with it.", 40));
    EXPECT_EQ(con.at(asked).text(13, 8, 40), pad("No: the field stays.", 40));
    EXPECT_EQ(con.at(asked).text(14, 8, 27), "Delete the field (Yes/No)? ");
    // WRONG has moved up into the place of the deleted MEMBER, and its row shows no R since the
    // rule is gone.
    EXPECT_STREQ(design.fields[1].name, "WRONG");
    EXPECT_EQ(rulesNow(), "unique BYLOAN\n");
    EXPECT_EQ(con.at(after).text(3, 79, 1), " ");
}

TEST_F(RulesEditTest, NoToADeleteKeepsTheFieldAndTheRule) {
    rules(kLoanRules);
    keys("{Down}{AltD}n{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_STREQ(design.fields[1].name, "MEMBER");
    EXPECT_EQ(rulesNow(), kLoanRules);
}

// WRONG is in the show list alone, and the reference still works without it, so the rule loses
// that name and keeps the rest. Deleting a field that holds the key takes the whole rule.
TEST_F(RulesEditTest, AShownFieldOfAReferenceToItselfLeavesTheListOnly) {
    rules("unique BYLOAN\nrefer LOANNO LOANS BYLOAN show MEMBER,WRONG\n");
    size_t asked = keys("{Down}{Down}{AltD}");
    keys("y{Esc}");
    ASSERT_EQ(editFieldTable(design, true), 0);
    EXPECT_EQ(con.at(asked).text(9, 8, 33), "This rule names the field WRONG: ");
    EXPECT_EQ(rulesNow(), "unique BYLOAN\nrefer LOANNO LOANS BYLOAN show MEMBER\n");
}

// BYLOAN is named twice, as unique and as the index the design refers to itself by. Both rules
// must follow in one step, or the reference would be to an index that no longer exists.
TEST_F(RulesEditTest, RenamingAnIndexAsksAndItsRulesFollow) {
    rules("unique BYLOAN\nrefer LOANNO LOANS BYLOAN\nunique BYMEMBER\n");
    size_t asked = keys("BYLOANNO{Down}");
    keys("y{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(con.at(asked).text(9, 8, 34), "These rules name the index BYLOAN:");
    EXPECT_EQ(con.at(asked).text(10, 8, 20), pad("unique BYLOAN", 20));
    EXPECT_EQ(con.at(asked).text(11, 8, 30), pad("refer LOANNO LOANS BYLOAN", 30));
    EXPECT_EQ(rulesNow(), "unique BYLOANNO\nrefer LOANNO LOANS BYLOANNO\nunique BYMEMBER\n");
    // The screen at asked is read by the y, so asked + 1 is the one the Esc sees, after the
    // rename.
    EXPECT_EQ(con.at(asked + 1).text(19, 79, 1), "U");
}

TEST_F(RulesEditTest, NoToAnIndexRenameBringsTheOldNameBack) {
    rules("unique BYLOAN\n");
    size_t after = keys("BYLOANNO{Down}n");
    keys("{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_STREQ(design.indexes[0].name, "BYLOAN");
    EXPECT_EQ(con.at(after).text(19, 0, 29), "1   [" + pad("BYLOAN", 22) + "][");
    EXPECT_EQ(con.at(after).text(19, 79, 1), "U");
    EXPECT_EQ(rulesNow(), "unique BYLOAN\n");
}

TEST_F(RulesEditTest, DeletingAnIndexAsksAndNoKeepsBoth) {
    rules("unique BYMEMBER\n");
    // After No the cursor is still on BYMEMBER, so the next Alt-D asks about the same index again.
    keys("{Down}{AltD}n");
    size_t yes = keys("{AltD}");
    size_t after = keys("y");
    keys("{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(con.at(yes).text(9, 8, 36), "This rule names the index BYMEMBER: ");
    EXPECT_EQ(con.at(yes).text(20, 5, 8), "BYMEMBER") << "still there after No";
    EXPECT_EQ(rulesNow(), "");
    EXPECT_EQ(design.indexCount, 1);
    EXPECT_EQ(con.at(after).text(20, 79, 1), " ");
}

TEST_F(RulesEditTest, AnInsertThatPushesOutANamedIndexAsksFirst) {
    // SetUp has made places 0 and 1; this fills the rest with BY2, BY3 and so on, each named after
    // its place, until the table is full and a new row has to push out the last one.
    for (int a = 2; a < kMaxIndexes; ++a)
        design.indexes[a] = makeIndex(("BY" + std::to_string(a)).c_str(), {1});
    design.indexCount = kMaxIndexes;
    rules("unique BY4\n");
    size_t asked = keys("{AltI}");
    // The first insert is refused and must change nothing, so the second asks about BY4 again.
    // After Yes the empty row is in place 0 and BY3 has moved from place 3 to 4.
    keys("n{AltI}y{Esc}");
    ASSERT_EQ(editIndexTable(design, true), 0);
    EXPECT_EQ(con.at(asked).text(9, 8, 50), "A new row pushes out the index BY4. Rules name it:");
    EXPECT_STREQ(design.indexes[0].name, "");
    EXPECT_STREQ(design.indexes[4].name, "BY3");
    EXPECT_EQ(rulesNow(), "");
}

// --- saving ---------------------------------------------------------------------

TEST_F(RulesEditTest, SaveFileWritesTheEditedRulesAndTheDesignAsBefore) {
    write("LOANS.ZKR", "# loans\n");
    rules("# loans\n");
    keys("D{Down}{AltR}{Tab}MEMBERS{Tab}BYNO{Tab}NAME{Enter}{Esc}");
    keys("I{AltU}{Esc}SX");
    ASSERT_EQ(editDesign(design, design.fileName, true), 0);
    // The new rules are in the order they were made, the reference first, both after the comment
    // that was there.
    EXPECT_EQ(zkttest::readText(dir.str("LOANS.ZKR")),
              "# loans\nrefer MEMBER MEMBERS BYNO show NAME\nunique BYLOAN\n");
    // The design file is what it is without rules.
    TempDir plain;
    EditableDesign copy = design;
    // Both files are written from the same fields and indexes, one with rules and one without, so
    // equal bytes show that no rule gets into the .ZKD file.
    copy.rules = DesignRules();
    ASSERT_EQ(writeDesign(copy, plain.str("LOANS")), 0);
    EXPECT_EQ(zkttest::readText(dir.str("LOANS.ZKD")), zkttest::readText(plain.str("LOANS.ZKD")));
}

TEST_F(RulesEditTest, AReferenceThatNoLongerFitsIsToldUnderTheMenu) {
    // Three Tabs from the name reach the size. With 4 the field is u4 against the key's u2, which
    // is told once the table is left, and the rule is neither changed nor dropped.
    rules("refer MEMBER MEMBERS BYNO\n");
    size_t told = keys("D{Down}{Tab}{Tab}{Tab}4{Enter}{Esc}");
    // There is no Down this time: the table opens again on the row it was left in, so the 2 goes
    // to MEMBER and the message disappears.
    size_t fixed = keys("D{Tab}{Tab}{Tab}2{Enter}{Esc}");
    // The changes are not saved, so X wants an answer before it leaves, here n; after an S, as in
    // the other tests, it needs none.
    keys("Xn");
    ASSERT_EQ(editDesign(design, design.fileName, true), 0);
    EXPECT_EQ(
        con.at(told).text(kMessageRow, 0, 80),
        pad(" field MEMBER is u4 but the key field NO of the index BYNO of MEMBERS is u2", 80));
    EXPECT_EQ(con.at(told).attr(kMessageRow, 1), 0x4F);
    EXPECT_EQ(con.at(fixed).text(kMessageRow, 0, 80), pad("", 80));
    EXPECT_EQ(rulesNow(), "refer MEMBER MEMBERS BYNO\n") << "the rule stays as it is";
}

// Saving must write the file even when no rule is left; otherwise the old "unique BYLOAN" would
// still be there for the next reader.
TEST_F(RulesEditTest, RulesAllTakenAwayLeaveTheRulesFileEmpty) {
    write("LOANS.ZKR", "unique BYLOAN\n");
    rules("unique BYLOAN\n");
    keys("I{AltU}{Esc}SX");
    ASSERT_EQ(editDesign(design, design.fileName, true), 0);
    EXPECT_EQ(zkttest::readText(dir.str("LOANS.ZKR")), "");
}

TEST_F(RulesEditTest, WithoutRulesTheEditorLeavesTheRulesAlone) {
    write("LOANS.ZKR", "unique\n"); // as a rules file that could not be read
    size_t index = keys("I");
    // Alt-U and Alt-R are both ignored without rules. If Alt-R opened its window, the Esc would
    // close that and S and X would be typed into the table.
    keys("{AltU}{Esc}D{Down}{AltR}{Esc}SX");
    ASSERT_EQ(editDesign(design, design.fileName, false), 0);
    EXPECT_TRUE(design.rules.rules.empty());
    // S saves the design but must not touch this file, or text that the editor never read would be
    // lost.
    EXPECT_EQ(zkttest::readText(dir.str("LOANS.ZKR")), "unique\n");
    EXPECT_EQ(con.at(index + 1).text(19, 79, 1), " ");
}

} // namespace
