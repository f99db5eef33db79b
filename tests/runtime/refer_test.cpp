// Run-time library: references between data files on scripted keys: the list of the other
// file, keys without a record, the fields shown of the record referred to, refused writes.
#include "tests/runtime/runtime_fixture.h"

#include <cstring>

// The records and the screen of the tests' program (refer/REFER.ZKT, translated by zkcomp).
extern "C" {
// Checks how the library follows references from loans to members and books: choosing from a list
// with F4, refusing keys that have no record, showing fields of the record referred to, and
// refusing writes that break a rule. The fixture writes designs and rule files, declares three
// data files over an in-memory store, and opens and fills members and books; LOANS is left for
// each test to open. Tests then queue keys or set the record variables, call the library, and
// compare ZKerr, the variables, the screen and the stored rows. The record variables are global,
// so a test has to set or clear them before it relies on them.
struct LoanRecord {
    int fileno;
    unsigned int LOANNO;
    unsigned int MEMBER;
    char BOOK[5];
    unsigned char COPY;
};
// NAME has room for the design's 20 characters and the closing zero; the other strings here follow
// the same rule.
struct MemberRecord {
    int fileno;
    unsigned int NO;
    char NAME[21];
};
struct BookRecord {
    int fileno;
    char CODE[5];
    unsigned char COPY;
    char TITLE[21];
};
// Defined in the translated program. The linker does not compare types, so the structs above must
// match that program member for member.
extern LoanRecord LOANS;
extern MemberRecord MEMBERS;
extern BookRecord BOOKS;
void ZKinit_LOANSCR(void);
// Each of these three edits one field of the loan and returns the editor's result.
int input_member(void);
int input_book(void);
int input_copy(void);
int open_loans(void);
int open_members(void);
int open_books(void);
}

namespace {

// Scan codes, to be sent through ext(), which puts a 0 before them.
constexpr int kF4 = 0x3E, kDownScan = 0x50;
constexpr int kListRow = 4; // the first record's row in the list window
// The fields after refer pair up in order with the fields of the named index: BOOK with CODE and
// COPY with COPY. The fields after show are displayed from the record found.
const char kRules[] = "unique BYLOAN\n"
                      "refer MEMBER MEMBERS BYNO show NAME\n"
                      "refer BOOK,COPY BOOKS BYCOPY show TITLE\n";

// A console that keeps the screen's rows and the cursor's row at every key read.
class RowsConsole : public RecordingConsole {
public:
    // The picture is taken before the key is handed over, so shots[i] is the screen on which code
    // i was awaited. An extended key adds two pictures.
    int readKey() override {
        std::vector<std::string> rows;
        for (int r = 0; r < 25; ++r) rows.push_back(rowText(r));
        shots.push_back(rows);
        cursorRows.push_back(cursorRow());
        return RecordingConsole::readKey();
    }
    std::vector<std::vector<std::string>> shots;
    std::vector<int> cursorRows;
};

// Members 1 ADA, 2 BOB, 3 CY; books ALGO 1 and 2, CALC 1; the program's
// three data files declared as its main declares them, LOANS opened last.
class ReferTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        // The library's state is global and outlives a test, so it is cleared here as well as in
        // TearDown.
        zkReset();
        FSreset();
        fakeTables().clear();
        conSetConsole(&con);
        writeDesigns();
        // The rules go to disk before the files are opened, because opening is when they are read.
        writeFile("LOANS.ZKR", kRules);
        writeFile("MEMBERS.ZKR", "unique BYNO\n");
        writeFile("BOOKS.ZKR", "unique BYCOPY\n");
        FSinit();
        ZKinit();
        ZKinit_LOANSCR();
        // The assignment inside the call gives the record variable the same number that indexes
        // ZKfile, so the two cannot differ.
        declare(LOANS.fileno = 0, "LOANS", "BYLOAN");
        declare(MEMBERS.fileno = 1, "MEMBERS", "BYNO");
        declare(BOOKS.fileno = 2, "BOOKS", "BYCOPY");
        // LOANS stays closed, so that a test can still change its rules or set a file up
        // differently before the open.
        ASSERT_EQ(open_members(), 0);
        ASSERT_EQ(open_books(), 0);
        seed();
    }
    void TearDown() override {
        zkReset();
        // The console is a member of the fixture and is destroyed with it, so the library must let
        // go of it first.
        conSetConsole(nullptr);
        FSreset();
        InTempDir::TearDown();
    }
    static void writeDesigns() {
        using testdesign::makeField;
        using testdesign::makeIndex;
        Design loans, members, books;
        loans.fields = {makeField("LOANNO", "Loan", 'u', 2), makeField("MEMBER", "Member", 'u', 2),
                        makeField("BOOK", "Book", 's', 4, 'u'), makeField("COPY", "Copy", 'u', 1)};
        loans.fieldCount = 4;
        // Index fields are given by position counted from 1, so this is LOANNO. BYCOPY below takes
        // 1 and 2, that is CODE and then COPY.
        loans.indexes[0] = makeIndex("BYLOAN", {1});
        loans.indexCount = 1;
        members.fields = {makeField("NO", "Member no", 'u', 2), makeField("NAME", "Name", 's', 20)};
        members.fieldCount = 2;
        members.indexes[0] = makeIndex("BYNO", {1});
        members.indexCount = 1;
        books.fields = {makeField("CODE", "Book code", 's', 4), makeField("COPY", "Copy", 'u', 1),
                        makeField("TITLE", "Title", 's', 20)};
        books.fieldCount = 3;
        books.indexes[0] = makeIndex("BYCOPY", {1, 2});
        books.indexCount = 1;
        ASSERT_EQ(writeDesign(loans, "LOANS"), 0);
        ASSERT_EQ(writeDesign(members, "MEMBERS"), 0);
        ASSERT_EQ(writeDesign(books, "BOOKS"), 0);
    }
    static void declare(int file, const char* path, const char* index) {
        ZKfile[file].path = const_cast<char*>(path);
        ZKfile[file].mainidx = const_cast<char*>(index);
    }
    // Needs members and books open. Insertion order matters, as tests address stored rows by
    // position: row 0 of MEMBERS is ADA.
    void seed() {
        const char* names[] = {"ADA", "BOB", "CY"};
        for (unsigned no = 1; no <= 3; ++no) {
            MEMBERS.NO = no;
            std::strcpy(MEMBERS.NAME, names[no - 1]);
            ASSERT_EQ(ZKinsert(1), 0);
        }
        struct {
            const char *code, *title;
            unsigned char copy;
        } books[] = {
            {"ALGO", "ALGORITHMS", 1}, {"ALGO", "ALGORITHMS II", 2}, {"CALC", "CALCULUS", 1}};
        for (const auto& b : books) {
            std::strcpy(BOOKS.CODE, b.code);
            std::strcpy(BOOKS.TITLE, b.title);
            BOOKS.COPY = b.copy;
            ASSERT_EQ(ZKinsert(2), 0);
        }
        // Leaves both record variables empty, so a name or title seen later was fetched through a
        // reference and is not left from here.
        ZKclearfbuf(1);
        ZKclearfbuf(2);
    }
    // Opens LOANS and shows the screen with an empty loan.
    void openLoans() {
        ASSERT_EQ(open_loans(), 0);
        ZKclearfbuf(0);
        ZKpntscr();
        ZKdisplayall();
        // Makes the indexes into shots count from the first key of the test.
        con.shots.clear();
    }
    // The book code is copied without a length check and may have at most 4 characters.
    static void setLoan(unsigned no, unsigned member, const char* book, unsigned char copy) {
        LOANS.LOANNO = no;
        LOANS.MEMBER = member;
        std::strcpy(LOANS.BOOK, book);
        LOANS.COPY = copy;
    }
    // What the box after `title` on a screen row shows, without trailing blanks.
    std::string box(int row, const std::string& title) const {
        std::string text = con.rowText(row);
        size_t at = text.find(title + " [");
        // A box that is not on the row gives a marked text, which cannot be mistaken for an empty
        // box.
        if (at == std::string::npos) return "<no " + title + ">";
        // Skips the title, the blank and the opening bracket.
        std::string inside = text.substr(at + title.size() + 2);
        inside = inside.substr(0, inside.find(']'));
        size_t end = inside.find_last_not_of(' ');
        // Leading blanks go too, because a number is shown right-aligned in its box.
        size_t start = inside.find_first_not_of(' ');
        return end == std::string::npos ? "" : inside.substr(start, end - start + 1);
    }
    size_t loansStored() { return fakeTables()["LOANS"].records.size(); }
    RowsConsole con;
};

TEST_F(ReferTest, F4InAReferencingFieldListsTheOtherFileAndEnterFillsIt) {
    openLoans();
    // Codes 0 and 1 are F4 and code 2 starts Down, so shots[2] is the first picture with the list
    // open. Down moves from ADA to BOB, and Enter takes BOB's number 2.
    con.pushCodes(ext(kF4) + ext(kDownScan) + keys("\r"));
    EXPECT_EQ(input_member(), 0);
    EXPECT_EQ(ZKerr, 0);
    ASSERT_GE(con.shots.size(), 3u);
    const std::vector<std::string>& list = con.shots[2]; // at the Down key
    EXPECT_NE(list[2].find(" BYNO "), std::string::npos) << list[2];
    EXPECT_NE(list[3].find("Member no Name"), std::string::npos) << list[3];
    EXPECT_NE(list[kListRow].find("1 ADA"), std::string::npos) << list[kListRow];
    EXPECT_NE(list[kListRow + 2].find("3 CY"), std::string::npos) << list[kListRow + 2];
    EXPECT_TRUE(con.saw("F4: choose from a list"));
    EXPECT_EQ(LOANS.MEMBER, 2u);
    // The choice fills the other file's record variable as well as the loan's field.
    EXPECT_STREQ(MEMBERS.NAME, "BOB");
    EXPECT_EQ(box(4, "Member"), "2");
    EXPECT_EQ(box(4, "Name"), "BOB");
}

TEST_F(ReferTest, F4ChoosesAKeyOfTwoFields) {
    openLoans();
    con.pushCodes(ext(kF4) + ext(kDownScan) + keys("\r"));
    EXPECT_EQ(input_book(), 0);
    ASSERT_GE(con.shots.size(), 3u);
    EXPECT_NE(con.shots[2][2].find(" BYCOPY "), std::string::npos) << con.shots[2][2];
    EXPECT_NE(con.shots[2][kListRow].find("ALGO"), std::string::npos);
    EXPECT_STREQ(LOANS.BOOK, "ALGO");
    // Only the book field was being edited, yet choosing a record sets both fields of the key.
    EXPECT_EQ(LOANS.COPY, 2u);
    EXPECT_STREQ(BOOKS.TITLE, "ALGORITHMS II");
    EXPECT_EQ(box(5, "Book"), "ALGO");
    EXPECT_EQ(box(6, "Copy"), "2");
    EXPECT_EQ(box(5, "Title"), "ALGORITHMS II");
}

TEST_F(ReferTest, AKeyWithoutARecordIsToldAndTheCursorStays) {
    openLoans();
    int beeps = con.beeps();
    // The 9 has no member and is refused at Enter; the 3 then replaces it, since the first
    // character after a refusal starts the value anew.
    con.pushCodes(keys("9\r3\r"));
    EXPECT_EQ(input_member(), 0);
    EXPECT_EQ(ZKerr, 0);
    EXPECT_TRUE(con.saw("no MEMBERS record with this key - F4 chooses from a list"));
    EXPECT_GT(con.beeps(), beeps);
    // The 3 was typed into the member's box again, after the refusal.
    ASSERT_EQ(con.cursorRows.size(), 4u);
    // Index 2 is the read of the 3, the first key after the refusal, and row 4 is the row of the
    // member box.
    EXPECT_EQ(con.cursorRows[2], 4);
    EXPECT_EQ(LOANS.MEMBER, 3u);
    EXPECT_EQ(box(4, "Name"), "CY");
    EXPECT_EQ(con.seen.back(), "F4: choose from a list") << "the refusal went at the key";
}

TEST_F(ReferTest, AnEmptyValueIsNoReference) {
    openLoans();
    setLoan(1, 2, "ALGO", 1);
    ZKdisplayall();
    ASSERT_EQ(box(4, "Name"), "BOB");
    ASSERT_EQ(box(5, "Title"), "ALGORITHMS");
    // Zero counts as empty for a number, so no lookup is refused and the name shown before has to
    // disappear.
    con.pushCodes(keys("0\r"));
    EXPECT_EQ(input_member(), 0);
    EXPECT_EQ(LOANS.MEMBER, 0u);
    EXPECT_EQ(box(4, "Name"), "");
    EXPECT_STREQ(MEMBERS.NAME, "");
    // A key of two fields, both empty.
    setLoan(1, 0, "", 0);
    ZKdisplayall();
    EXPECT_EQ(box(5, "Title"), "");
    con.pushCodes(keys("\r\r"));
    EXPECT_EQ(input_book(), 0);
    EXPECT_EQ(input_copy(), 0);
    EXPECT_EQ(ZKerr, 0);
    // The refusals start with this word, so the check covers both MEMBERS and BOOKS.
    EXPECT_FALSE(con.saw("no "));
}

TEST_F(ReferTest, AKeyOfTwoFieldsIsLookedUpAtItsLastField) {
    openLoans();
    con.pushCodes(keys("ZZZ\r"));
    // ZZZ is no book, but the key is incomplete until the copy is known, so the first field may be
    // left.
    EXPECT_EQ(input_book(), 0) << "the first field of the key goes on";
    EXPECT_FALSE(con.saw("no BOOKS"));
    // Enter completes the key ZZZ,1 and is refused; Esc is then needed to get out of the field.
    con.pushCodes(keys("1\r") + std::vector<int>{kEscKey});
    input_copy();
    EXPECT_EQ(ZKerr, ZK_ESC);
    EXPECT_TRUE(con.saw("no BOOKS record with this key - F4 chooses from a list"));
    // Up from the last field back to the first is no leaving of the key.
    con.seen.clear();
    // Going back with Up skips the lookup, so a user can return and correct the first half of the
    // key.
    con.pushCodes(keys("1") + ext(0x48));
    EXPECT_EQ(input_copy(), ZK_BACK);
    EXPECT_FALSE(con.saw("no BOOKS"));
}

TEST_F(ReferTest, TheShownFieldsFollowFindNextPrevAndTheList) {
    openLoans();
    const struct {
        unsigned member;
        const char *book, *name, *title;
    } loans[] = {{1, "ALGO", "ADA", "ALGORITHMS"}, {0, "", "", ""}, {3, "CALC", "CY", "CALCULUS"}};
    for (unsigned i = 0; i < 3; ++i) {
        setLoan(i + 1, loans[i].member, loans[i].book, loans[i].book[0] ? 1 : 0);
        ASSERT_EQ(ZKinsert(0), 0);
    }
    // Sets the position before the first loan, so the first ZKnext gives loan 1.
    ZKrewind(0);
    int at = -1;
    for (int step : {0, 1, 2, 1, 0}) {
        // Goes forward while the wanted loan lies ahead and back otherwise: next, next, next,
        // prev, prev visits loans 1, 2, 3, 2, 1.
        ASSERT_EQ(step > at ? ZKnext(0) : ZKprev(0), 0);
        at = step;
        ZKdisplayall();
        EXPECT_STREQ(MEMBERS.NAME, loans[step].name) << step;
        EXPECT_EQ(box(4, "Name"), loans[step].name) << step;
        EXPECT_EQ(box(5, "Title"), loans[step].title) << step;
    }
    ZKclearfbuf(0);
    LOANS.LOANNO = 3;
    // ZKfind only positions on the key; ZKretrieve then loads the record into the variable.
    ASSERT_EQ(ZKfind(0), 0);
    ASSERT_EQ(ZKretrieve(0), 0);
    ZKdisplayall();
    EXPECT_EQ(box(4, "Name"), "CY");
    EXPECT_EQ(box(5, "Title"), "CALCULUS");
    // A loan chosen in the list of loans, two lines up.
    con.pushCodes(ext(0x48) + ext(0x48) + keys("\r"));
    // The list starts at the current loan, 3, which is why two Up keys reach loan 1.
    ASSERT_EQ(ZKbrowse(0), 0);
    EXPECT_EQ(LOANS.LOANNO, 1u);
    EXPECT_STREQ(MEMBERS.NAME, "ADA");
    // A cleared loan, as Insert shows it: nothing referred to.
    ZKclearfbuf(0);
    ZKdisplayall();
    EXPECT_EQ(box(4, "Name"), "");
    EXPECT_EQ(box(5, "Title"), "");
}

// The first two cases break one reference each, a missing member and a missing copy of an existing
// book; the other two have valid or empty references and are stored.
TEST_F(ReferTest, InsertAndAmendRefuseAReferenceToNoRecord) {
    ASSERT_EQ(open_loans(), 0);
    const struct {
        unsigned member;
        const char* book;
        unsigned char copy;
        const char* told;
    } cases[] = {
        {9, "", 0,
         "data file LOANS: MEMBER 9: there is no MEMBERS record with this key; "
         "nothing was written"},
        {1, "ALGO", 3,
         "data file LOANS: BOOK,COPY ALGO,3: there is no BOOKS record with this "
         "key; nothing was written"},
        {1, "ALGO", 2, ""},
        {0, "", 0, ""},
    };
    unsigned no = 0;
    for (const auto& c : cases) {
        // A fresh loan number for each case keeps the unique index from refusing the write before
        // the reference is judged.
        setLoan(++no, c.member, c.book, c.copy);
        size_t before = loansStored();
        // This test paints no screen, and the message is read from the standard error stream.
        testing::internal::CaptureStderr();
        int rc = ZKinsert(0);
        std::string told = testing::internal::GetCapturedStderr();
        bool refused = *c.told != 0;
        EXPECT_EQ(rc, refused ? ZK_NOREF : 0) << no;
        // ZKinsert gives its code both as the result and in ZKerr.
        EXPECT_EQ(ZKerr, rc);
        EXPECT_EQ(told, refused ? std::string(c.told) + "\n" : "") << no;
        EXPECT_EQ(loansStored(), before + (refused ? 0 : 1)) << no;
    }
    // The empty loan, changed to refer to no member, stays as it was.
    LOANS.MEMBER = 7;
    // The current record is the last one inserted, loan 4 with its empty references, and MEMBER
    // has just been set to 7 in the variable only.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZKamend(0), ZK_NOREF);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MEMBER 7: there is no MEMBERS"),
              std::string::npos);
    // Row cells count from 0, so cell 1 is MEMBER; it still holds the 0 that was stored.
    EXPECT_EQ(fakeTables()["LOANS"].records.back().row[1].number, 0);
}

// What the store refuses by the rules comes back from the library as its
// code, with the store's message, and nothing is written.
TEST_F(ReferTest, WritesTheRulesRefuseGiveTheirCodesAndMessages) {
    // Loan 1 refers to member 1 and to ALGO copy 1, while loan 2 refers to nothing. The cases
    // below depend on this and on their order.
    ASSERT_EQ(open_loans(), 0);
    setLoan(1, 1, "ALGO", 1);
    ASSERT_EQ(ZKinsert(0), 0);
    setLoan(2, 0, "", 0);
    ASSERT_EQ(ZKinsert(0), 0);
    const std::string duplicate = "data file LOANS: LOANNO 1: another record has this key of the "
                                  "unique index BYLOAN; nothing was written\n";
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each sets the
        // record up with comma expressions and returns the code of the last call, the write. The
        // amend case first retrieves loan 2 again, as the refused insert before it left other
        // values in the variable.
        int (*write)();
        int rc;
        std::string told;
    } cases[] = {
        {"insert of a loan number there is", [] { return setLoan(1, 2, "", 0), ZKinsert(0); },
         ZK_DUPLICATE, duplicate},
        {"amend to a loan number there is",
         [] { return ZKretrieve(0), LOANS.LOANNO = 1, ZKamend(0); }, ZK_DUPLICATE, duplicate},
        {"delete of a member a loan refers to",
         [] { return MEMBERS.NO = 1, ZKfind(1), ZKdelete(1); }, ZK_INUSE,
         "data file MEMBERS: 1 record of LOANS refers to this record; nothing was deleted\n"},
        {"amend of that member's number",
         [] { return MEMBERS.NO = 1, ZKfind(1), ZKretrieve(1), MEMBERS.NO = 7, ZKamend(1); },
         ZK_INUSE,
         "data file MEMBERS: 1 record of LOANS refers to this record; nothing was written\n"},
        {"delete of a member no loan refers to",
         [] { return MEMBERS.NO = 3, ZKfind(1), ZKdelete(1); }, 0, ""},
    };
    for (const auto& c : cases) {
        size_t loans = loansStored(), members = fakeTables()["MEMBERS"].records.size();
        testing::internal::CaptureStderr();
        int rc = c.write();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told) << c.what;
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(ZKerr, c.rc) << c.what;
        EXPECT_EQ(loansStored(), loans) << c.what;
        // The comparison counts as 1 when the code is 0, which holds only for the last case, where
        // member 3 is deleted.
        EXPECT_EQ(fakeTables()["MEMBERS"].records.size(), members - (c.rc == 0)) << c.what;
    }
    // The refused amends must not have reached the store: the second loan is still number 2 and
    // the first member still number 1.
    EXPECT_EQ(fakeTables()["LOANS"].records[1].row[0].number, 2);
    EXPECT_EQ(fakeTables()["MEMBERS"].records[0].row[0].number, 1);
}

// Records stored before the rule share a key: the program runs, and says so once at the open.
TEST_F(ReferTest, AUniqueIndexNotInForceIsToldOnceAtOpen) {
    // The check is made at the open, so the file is closed, given its duplicate, and opened again.
    ZKclose(1);
    // Puts a copy of ADA's row straight into the store, past the library's own check, so two
    // records have number 1.
    fakeTables()["MEMBERS"].records.push_back({99, 1, fakeTables()["MEMBERS"].records[0].row});
    testing::internal::CaptureStderr();
    ASSERT_EQ(open_members(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "data file MEMBERS: the unique index BYNO is not in force: 2 records share a key; "
              "zkdata check lists them\n");
    MEMBERS.NO = 1;
    std::strcpy(MEMBERS.NAME, "ANOTHER");
    testing::internal::CaptureStderr();
    // Although the index is not in force for the old records, a new record with a key already
    // present is still refused.
    EXPECT_EQ(ZKinsert(1), ZK_DUPLICATE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NO 1: another record"),
              std::string::npos);
}

// MEMBERS not declared: the library opens it itself and only reads it.
TEST_F(ReferTest, AFileTheProgramDidNotDeclareIsOpenedToReadOnly) {
    ZKclose(1);
    // Without a path the slot counts as not declared, so the library has to find the file through
    // the rule alone.
    ZKfile[1].path = nullptr;
    // A copy, not a reference, so that it keeps the versions from before the test.
    std::vector<FakeRecord> members = fakeTables()["MEMBERS"].records;
    int opens = fakeTables()["MEMBERS"].opens;
    openLoans();
    setLoan(1, 9, "", 0);
    // With the screen painted, the refusal appears on the message row and waits for a key, so one
    // has to be queued.
    con.pushCodes(keys(" ")); // the key that takes the message off
    EXPECT_EQ(ZKinsert(0), ZK_NOREF);
    // The message row fits the message by cutting its middle.
    EXPECT_TRUE(con.saw("data file LOANS: MEMB... record with this key; nothing was written"));
    // Sets the count back, so that shots[2] is again the first Down after F4.
    con.shots.clear();
    con.pushCodes(ext(kF4) + ext(kDownScan) + ext(kDownScan) + keys("\r"));
    EXPECT_EQ(input_member(), 0);
    EXPECT_NE(con.shots[2][kListRow].find("1 ADA"), std::string::npos) << con.shots[2][kListRow];
    EXPECT_EQ(LOANS.MEMBER, 3u);
    EXPECT_EQ(ZKinsert(0), 0);
    EXPECT_STREQ(MEMBERS.NAME, "") << "a record variable the program did not declare";
    // The refused insert, the list and the good insert share one open of MEMBERS.
    EXPECT_EQ(fakeTables()["MEMBERS"].opens, opens + 1);
    ASSERT_EQ(fakeTables()["MEMBERS"].records.size(), members.size());
    // Unchanged versions show that the library wrote to none of these records.
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(fakeTables()["MEMBERS"].records[i].version, members[i].version);
}

TEST_F(ReferTest, BadRulesStopTheProgramAtOpen) {
    const struct {
        const char *rules, *told;
    } cases[] = {
        {"refer MEMBER NOBODY BYNO\n", "LOANS.ZKR:1: .*NOBODY"},
        {"unique BYLOAN\nrefers MEMBER\n", "LOANS.ZKR:2: "},
    };
    for (const auto& c : cases) {
        writeFile("LOANS.ZKR", c.rules);
        // The exit takes place in a child process, so the loop goes on with LOANS still closed
        // here. The expected text is a regular expression matched against the child's standard
        // error; the number in it is the line of the rule file, 2 for the second case because its
        // first line is good.
        EXPECT_EXIT(open_loans(), testing::ExitedWithCode(1), c.told) << c.rules;
    }
}

} // namespace
