// Run-time library: opening data files and the record operations, over the in-memory store.
#include "tests/runtime/runtime_fixture.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// SetUp opens the CUST data file after the base fixture's own set-up, so a test starts with data
// file 0 open and passes records through the CUST variable. Tests that need another design or path
// close the file first.
class FilesTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        open();
    }
    // The numbers of the records in the order ZKnext gives them from the start.
    std::string order() {
        // Walks by the current index until ZKnext answers anything but 0, so a failing read shows
        // as a shorter string. Each number is followed by a space, as in "1 2 3 ". The walk moves
        // the position past the last record and leaves that record in CUST, which StepsAtBothEnds
        // builds on.
        std::string numbers;
        ZKrewind(0);
        while (ZKnext(0) == 0) numbers += std::to_string(CUST.CUSTNO) + " ";
        return numbers;
    }
};

TEST_F(FilesTest, OpenGivesTheStoreTheDesignAndSelectsTheMainIndex) {
    const StoreSchema& s = table().schema;
    EXPECT_EQ(s.table, "CUST");
    EXPECT_EQ(s.dataName, "CUST");
    ASSERT_EQ(s.fields.size(), 9u);
    EXPECT_EQ(s.fields[1].name, "NAME");
    EXPECT_EQ(s.fields[1].type, 's');
    EXPECT_EQ(s.fields[1].size, 30);
    EXPECT_EQ(s.fields[3].type, 'd');
    ASSERT_EQ(s.indexes.size(), 2u);
    EXPECT_EQ(s.indexes[1].name, "BYNAME");
    // Index fields are positions in the design counted from 0: NAME (1) first, then CUSTNO (0),
    // which puts records with equal names in order.
    EXPECT_EQ(s.indexes[1].fields, (std::vector<int>{1, 0}));
    EXPECT_STREQ(ZKcurridx[0], "BYNO");
    EXPECT_EQ(ZKfile[0].open, 1);
    EXPECT_EQ(ZKopen(0), 0); // again: nothing happens
    EXPECT_EQ(table().opens, 1);
    // The environment decides what the store is configured with, so the expected value is read
    // from there too; an unset variable reaches the store as null, recorded as "(null)".
    EXPECT_EQ(fakeConfigured(),
              std::getenv("ZKT_DATABASE") ? std::getenv("ZKT_DATABASE") : "(null)");
}

// AGE, RATING, VISITS and POINTS sit at a limit of their fields (255, -128, -32768, 4294967295),
// so a wrong width or sign in either direction of the conversion changes at least one of them.
TEST_F(FilesTest, RecordsGoToTheStoreAsUtf8NumbersAndDates) {
    ZKclearfbuf(0);
    CUST.CUSTNO = 7;
    // The program holds one byte per character, the store UTF-8: \x81 becomes the two bytes c3 bc
    // and \x9c becomes c2 a3. The retrieve further down has to turn them back.
    std::strcpy(CUST.NAME, "M\x81LLER \x9c");
    CUST.BALANCE = -1250;
    CUST.JOINED = 20240229;
    CUST.AGE = 255;
    CUST.RATING = -128;
    CUST.VISITS = -32768;
    CUST.POINTS = 4294967295UL;
    ASSERT_EQ(ZKinsert(0), 0);
    ASSERT_EQ(table().records.size(), 1u);
    const StoreRow& r = table().records[0].row;
    EXPECT_EQ(r[0].number, 7);
    EXPECT_EQ(r[1].text, "M\xc3\xbcLLER \xc2\xa3");
    EXPECT_EQ(r[2].number, -1250);
    EXPECT_EQ(r[3].number, 20240229);
    EXPECT_EQ(r[4].number, 255);
    EXPECT_EQ(r[6].number, -128);
    EXPECT_EQ(r[7].number, -32768);
    EXPECT_EQ(r[8].number, 4294967295LL);
    // Emptying the variable first makes sure that the values checked below come from the retrieve
    // and are not left over from the insert.
    ZKclearfbuf(0);
    ASSERT_EQ(ZKretrieve(0), 0);
    EXPECT_STREQ(CUST.NAME, "M\x81LLER \x9c");
    EXPECT_EQ(CUST.BALANCE, -1250);
    EXPECT_EQ(CUST.JOINED, 20240229);
    EXPECT_EQ(CUST.POINTS, 4294967295UL);
}

TEST_F(FilesTest, ATextFromTheDatabaseIsCutToItsField) {
    // The record goes straight into the fake's vector, past ZKinsert, as if another tool had
    // written it.
    table().records.push_back({99, 1, StoreRow(9)});
    // The literal is split because a hex escape takes in every hex digit that follows:
    // "\xacABCDEF" would be read as one escape.
    table().records.back().row[5].text = "\xe2\x82\xac"
                                         "ABCDEFGH"; // € has no code
    ZKrewind(0);
    ASSERT_EQ(ZKnext(0), 0);
    // The cut counts characters after conversion: the three bytes of the first character become
    // one "?", which leaves room for five letters in a field of 6.
    EXPECT_STREQ(CUST.CODE, "?ABCDE");
}

// A record another tool wrote, with values the design's fields cannot hold:
// CODE 10 characters for 6, RATING 100000 in one byte, AGE a text, NAME a
// character the code page lacks.
class NotFittingTest : public FilesTest {
protected:
    // The row is put in the vector directly, since values like these do not get through ZKinsert.
    // ZKnext then makes it the current record and fills CUST with what the fields can show, which
    // is the starting point of the tests below.
    void SetUp() override {
        FilesTest::SetUp();
        StoreRow r(9);
        r[0].number = 5;
        r[1].text = "\xe2\x82\xac EURO";
        r[4].text = "abc";
        r[5].text = "ABCDEFGHIJ";
        r[6].number = 100000;
        table().records.push_back({1, 1, r});
        stored = r;
        ZKrewind(0);
        ASSERT_EQ(ZKnext(0), 0);
    }
    // The row exactly as it was put in the store; tests compare whole rows with it to show that no
    // field was touched.
    StoreRow stored;
};

// A field the program left as it was shown is written back with its stored value, not the shown
// one. RATING is shown as 127 for a stored 100000; after an amend of BALANCE alone the store must
// still hold 100000, with only BALANCE at 4200.
TEST_F(NotFittingTest, IsShownAsItCanBeAndAnAmendOfOtherFieldsKeepsTheStoredValues) {
    EXPECT_STREQ(CUST.CODE, "ABCDEF");
    EXPECT_EQ(CUST.RATING, 127);
    EXPECT_EQ(CUST.AGE, 0);
    EXPECT_STREQ(CUST.NAME, "? EURO");
    CUST.BALANCE = 4200;
    ASSERT_EQ(ZKamend(0), 0);
    StoreRow expected = stored;
    expected[2].number = 4200;
    EXPECT_EQ(table().records[0].row, expected);
    // Again after the amend, and after reading it again.
    CUST.VISITS = 3;
    // No read lies between this amend and the one before, so the stored values have to stay
    // remembered across a write. The retrieve that follows covers the other way, where they are
    // taken from the store again.
    ASSERT_EQ(ZKamend(0), 0);
    ASSERT_EQ(ZKretrieve(0), 0);
    CUST.VISITS = 4;
    ASSERT_EQ(ZKamend(0), 0);
    expected[7].number = 4;
    EXPECT_EQ(table().records[0].row, expected);
}

TEST_F(NotFittingTest, AChangeToAValueTheUserNeverSawWholeIsRefused) {
    // Each case changes one field whose stored value was not shown whole, and each kind of misfit
    // has its own message: too long, out of range, wrong kind, characters without a code. CUST is
    // global, so the lambdas capture nothing and convert to plain function pointers.
    const struct {
        void (*change)();
        const char* message;
    } cases[] = {
        {[] { std::strcpy(CUST.CODE, "XYZ"); },
         "CODE: the stored value has 10 characters for 6 and cannot be changed here; nothing was "
         "written"},
        {[] { CUST.RATING = 5; },
         "RATING: the stored value 100000 does not fit the field (-128 to 127); nothing was "
         "written"},
        {[] { CUST.AGE = 30; }, "AGE: the field holds a text, not a number; nothing was written"},
        {[] { std::strcpy(CUST.NAME, "? EURO!"); },
         "NAME: the stored value has characters this program cannot show; nothing was written"},
    };
    for (const auto& c : cases) {
        // Reading again undoes the change of the case before. Without it CODE would still hold
        // "XYZ" in the RATING case, and two fields would be refused at once.
        ASSERT_EQ(ZKretrieve(0), 0);
        c.change();
        // This value fits its field, yet it must not reach the store either: one refused field
        // stops the whole amend.
        CUST.BALANCE = 99;
        CaptureStderr();
        EXPECT_EQ(ZKamend(0), ZK_TOOLARGE) << c.message;
        EXPECT_EQ(GetCapturedStderr(), std::string("data file CUST: ") + c.message + "\n");
        EXPECT_EQ(ZKerr, ZK_TOOLARGE);
        EXPECT_EQ(table().records[0].row, stored) << c.message;
    }
}

// CUST differs from the stored row in several fields here, for example RATING 127 against 100000.
// That difference comes from showing the record and must not be taken for a change by another
// program.
TEST_F(NotFittingTest, DeleteComparesWithTheRecordAsStored) {
    EXPECT_EQ(ZKdelete(0), 0);
    EXPECT_TRUE(table().records.empty());
}

TEST_F(NotFittingTest, AFindForgetsTheRecordReadBefore) {
    // The variable holds a key; the record found was never read into it, so
    // no stored value is put back: the variable's values go to the store,
    // whose update refuses to overwrite values that do not fit.
    ZKclearfbuf(0);
    CUST.CUSTNO = 5;
    ASSERT_EQ(ZKfind(0), 0);
    CaptureStderr();
    EXPECT_EQ(ZKamend(0), ZK_TOOLARGE);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: the stored value of AGE does not fit the "
                                   "field; it is not overwritten\n");
    EXPECT_EQ(table().records[0].row, stored);
}

TEST_F(FilesTest, AValueThatDoesNotFitItsFieldIsRefusedAndNothingIsWritten) {
    // Members of CUST can hold more than the design's fields, so 70000 gets into VISITS, a signed
    // two-byte field ending at 32767, and is caught only when the record is written. 20230229 is
    // refused because 2023 has no 29 February; 20240229 is accepted in an earlier test.
    const struct {
        const char* name;
        void (*set)();
        const char* message;
    } cases[] = {
        {"two-byte field", [] { CUST.VISITS = 70000; }, "VISITS: the value 70000 does not fit"},
        {"unsigned four-byte", [] { CUST.POINTS = 5000000000UL; }, "POINTS: the value 5000000000"},
        {"beyond any field", [] { CUST.POINTS = ~0UL; }, "POINTS: the value does not fit"},
        {"impossible date", [] { CUST.JOINED = 20230229; }, "JOINED: the value 20230229"},
        {"unsigned two-byte", [] { CUST.CUSTNO = 70000; }, "CUSTNO: the value 70000"},
    };
    for (const auto& c : cases) {
        ZKclearfbuf(0);
        c.set();
        CaptureStderr();
        EXPECT_EQ(ZKinsert(0), ZK_TOOLARGE) << c.name;
        std::string err = GetCapturedStderr();
        // rfind with start 0 gives 0 only if the text begins with the pattern, so the table needs
        // just the first part of each message.
        EXPECT_EQ(err.rfind(std::string("data file CUST: ") + c.message, 0), 0u)
            << c.name << ": " << err;
        EXPECT_EQ(ZKerr, ZK_TOOLARGE);
        EXPECT_TRUE(table().records.empty()) << c.name;
    }
}

// The records go in as 2, 1, 3 to show that the index gives the order, not the inserts. The
// position can also lie before the first record or past the last; a step that meets no record
// answers ZK_NSR, while reading with no record selected answers ZK_NRS.
TEST_F(FilesTest, StepsAtBothEnds) {
    insert(2, "B");
    insert(1, "A");
    insert(3, "C");
    EXPECT_EQ(order(), "1 2 3 ");
    // Past the end: ZK_NSR, the variable unchanged; Prev then shows the last again.
    EXPECT_EQ(ZKnext(0), ZK_NSR);
    EXPECT_EQ(CUST.CUSTNO, 3u);
    EXPECT_EQ(ZKprev(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 3u);
    ZKrewind(0);
    // A failed step back from the start leaves the position there, so the next ZKnext gives record
    // 1 and not record 2.
    EXPECT_EQ(ZKprev(0), ZK_NSR);
    EXPECT_EQ(ZKnext(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 1u);
    ZKrewind(0);
    EXPECT_EQ(ZKretrieve(0), ZK_NRS);
}

// A find without an exact match still positions on the next greater key: 11 answers ZK_NSR, but
// the retrieve then reads 30. With 31 there is nothing greater, so the retrieve has no record
// either and answers ZK_NRS.
TEST_F(FilesTest, FindByTheCurrentIndex) {
    insert(10, "TEN");
    insert(30, "THIRTY");
    ZKclearfbuf(0);
    CUST.CUSTNO = 10;
    EXPECT_EQ(ZKfind(0), 0);
    EXPECT_EQ(ZKretrieve(0), 0);
    EXPECT_STREQ(CUST.NAME, "TEN");
    ZKclearfbuf(0);
    CUST.CUSTNO = 11;
    CaptureStderr();
    EXPECT_EQ(ZKfind(0), ZK_NSR); // only the next one: no failure for a batch program
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_STREQ(CUST.NAME, ""); // find positions; retrieve reads
    EXPECT_EQ(ZKretrieve(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 30u);
    CUST.CUSTNO = 31;
    CaptureStderr();
    EXPECT_EQ(ZKfind(0), ZK_NSR);
    EXPECT_EQ(ZKretrieve(0), ZK_NRS);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: no record with this key or a greater one\n");
    EXPECT_EQ(CUST.CUSTNO, 31u); // a batch program keeps its key
    CaptureStderr();
    EXPECT_EQ(ZKretrieve(0), ZK_NRS); // once told, what is left is no record selected
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: no record selected\n");
}

TEST_F(FilesTest, FindTellsTheUserWhenItShowsTheNextRecord) {
    insert(30, "THIRTY");
    ZKpntscr();
    // The console double keeps looks at this row, so the test can tell what the user saw there
    // when the message came up.
    con.watchRow = 3; // Customer no
    // As the maintenance program finds: the key, find, retrieve, display.
    ZKclearfbuf(0);
    CUST.CUSTNO = 11;
    EXPECT_EQ(ZKfind(0), ZK_NSR);
    EXPECT_EQ(ZKretrieve(0), 0);
    EXPECT_TRUE(con.seen.empty()) << "told before the record is on the screen";
    // The answer to the coming message has to be queued beforehand, since ZKdisplayall waits for a
    // key inside the call. The second ZKdisplayall below gets no key because it must not ask
    // again.
    con.pushText(" ");
    ZKdisplayall();
    EXPECT_TRUE(con.saw("data file CUST: no record with this key; the next one is shown - press"));
    ASSERT_EQ(con.looks.size(), 1u);
    EXPECT_NE(con.looks[0].text.find("[   30]"), std::string::npos) << con.looks[0].text;
    EXPECT_EQ(row(24), std::string(80, ' '));
    ZKdisplayall(); // told once
    // None at all: said at the retrieve, with the typed key gone from the screen.
    CUST.CUSTNO = 31;
    ZKdisplayall();
    con.pushText(" ");
    EXPECT_EQ(ZKfind(0), ZK_NSR);
    EXPECT_EQ(ZKretrieve(0), ZK_NRS);
    EXPECT_TRUE(con.saw("data file CUST: no record with this key or a greater one - press a key"));
    EXPECT_EQ(con.looks.back().text.find("31"), std::string::npos) << con.looks.back().text;
    EXPECT_EQ(CUST.CUSTNO, 0u);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Equal names fall back to CUSTNO, so the order is ADAMS 2 and 4, then SMITH 1 and 3. A find by
// this index therefore needs both fields filled in.
TEST_F(FilesTest, ASecondIndexOrdersByItsFields) {
    insert(1, "SMITH");
    insert(2, "ADAMS");
    insert(3, "SMITH");
    insert(4, "ADAMS");
    EXPECT_EQ(ZKuseidx(0, const_cast<char*>("BYNAME")), 0);
    EXPECT_STREQ(ZKcurridx[0], "BYNAME");
    EXPECT_EQ(order(), "2 4 1 3 ");
    ZKclearfbuf(0);
    std::strcpy(CUST.NAME, "SMITH");
    CUST.CUSTNO = 3;
    EXPECT_EQ(ZKfind(0), 0);
    // An unknown index name is refused and the index in use stays selected; the same goes for a
    // data file number the index does not belong to.
    EXPECT_EQ(ZKuseidx(0, const_cast<char*>("BYWHAT")), -1);
    EXPECT_STREQ(ZKcurridx[0], "BYNAME");
    EXPECT_EQ(ZKuseidx(1, const_cast<char*>("BYNO")), -1);
    EXPECT_EQ(ZKuseidx(0, const_cast<char*>("BYNO")), 0);
    EXPECT_EQ(order(), "1 2 3 4 ");
}

// The amend goes by the version the record had when it was read. Raising it in the vector stands
// for another program's write: the amend answers ZK_CHANGED and the stored name stays "B".
TEST_F(FilesTest, AmendRewritesTheCurrentRecordUnlessAnotherProgramChangedIt) {
    insert(1, "A");
    insert(2, "B");
    ZKrewind(0);
    ZKnext(0);
    std::strcpy(CUST.NAME, "NEW");
    EXPECT_EQ(ZKamend(0), 0);
    EXPECT_EQ(table().records[0].row[1].text, "NEW");
    ZKnext(0);
    table().records[1].version++; // another program wrote it since
    std::strcpy(CUST.NAME, "MINE");
    CaptureStderr();
    EXPECT_EQ(ZKamend(0), ZK_CHANGED);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: changed by another user since it was read\n");
    EXPECT_EQ(table().records[1].row[1].text, "B");
    ZKrewind(0);
    CaptureStderr();
    EXPECT_EQ(ZKamend(0), ZK_NRS);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: no record selected\n");
}

TEST_F(FilesTest, DeleteAsksWhileTheDisplayIsUp) {
    insert(1, "A");
    insert(2, "B");
    insert(3, "C");
    ZKpntscr();
    ZKrewind(0);
    ZKnext(0);
    ZKnext(0);
    // "x" is no answer to the question and is passed over; "n" then keeps the record, which stays
    // selected for the second delete.
    con.pushText("xn");
    EXPECT_EQ(ZKdelete(0), ZK_KEPT);
    EXPECT_TRUE(con.saw("Delete this record (Yes/No)?"));
    EXPECT_EQ(table().records.size(), 3u);
    con.pushText("y");
    EXPECT_EQ(ZKdelete(0), 0);
    EXPECT_EQ(row(24).substr(0, 8), "deleted ") << "said without a key wait";
    EXPECT_EQ(con.keysLeft(), 0u);
    ASSERT_EQ(table().records.size(), 2u);
    // The position stays between the neighbours.
    EXPECT_EQ(ZKprev(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 1u);
    ZKrewind(0);
    // With no record selected the question is not asked; this key only answers the message.
    con.pushText("x");
    EXPECT_EQ(ZKdelete(0), ZK_NRS);
    EXPECT_TRUE(con.saw("data file CUST: no record selected - press a key"));
}

// Delete follows the same version rule as amend, so nobody removes a record in a state they have
// not seen. A refused delete stays refused until a retrieve has read the new version.
TEST_F(FilesTest, DeleteOfARecordChangedSinceItWasReadIsRefused) {
    insert(1, "A");
    insert(2, "B");
    CUST.CUSTNO = 2;
    ASSERT_EQ(ZKfind(0), 0);
    ASSERT_EQ(ZKretrieve(0), 0);
    // Another program amends record 2 after it was read here.
    table().records[1].row[1].text = "B BY OTHER";
    table().records[1].version++;
    CaptureStderr();
    EXPECT_EQ(ZKdelete(0), ZK_CHANGED);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: changed by another user since it was read\n");
    ASSERT_EQ(table().records.size(), 2u);
    EXPECT_EQ(table().records[1].row[1].text, "B BY OTHER");
    EXPECT_STREQ(CUST.NAME, "B"); // the record as read stays in the variable
    // On the screen the question is about the record as read; the refusal follows.
    ZKpntscr();
    // Two keys for one call: "y" answers the question, the space acknowledges the refusal.
    con.pushText("y ");
    EXPECT_EQ(ZKdelete(0), ZK_CHANGED);
    EXPECT_TRUE(con.saw("Delete this record (Yes/No)?"));
    EXPECT_TRUE(con.saw("data file CUST: changed by another user since it was read - press"));
    EXPECT_EQ(table().records.size(), 2u);
    // Read again, it goes.
    ASSERT_EQ(ZKretrieve(0), 0);
    con.pushText("y");
    EXPECT_EQ(ZKdelete(0), 0);
    EXPECT_EQ(table().records.size(), 1u);
}

// The cases build on each other: find selects 2, next moves on to 3, prev goes back to 2. After
// each, the first retrieve fills CUST from the record already fetched, and the second goes to the
// store again, so that later changes are noticed.
TEST_F(FilesTest, ARetrieveRightAfterAReadLooksNothingUp) {
    insert(1, "A");
    insert(2, "B");
    insert(3, "C");
    const struct {
        const char* what;
        int (*read)(int);
        unsigned custno;
    } reads[] = {{"find", ZKfind, 2}, {"next", ZKnext, 3}, {"prev", ZKprev, 2}};
    CUST.CUSTNO = 2;
    for (const auto& r : reads) {
        ASSERT_EQ(r.read(0), 0) << r.what;
        long lookUps = table().lookUps;
        // Typing over the name shows that the retrieve refills the variable even though it makes
        // no look-up.
        std::strcpy(CUST.NAME, "TYPED");
        ASSERT_EQ(ZKretrieve(0), 0) << r.what;
        EXPECT_EQ(table().lookUps, lookUps) << r.what;
        EXPECT_EQ(CUST.CUSTNO, r.custno) << r.what;
        EXPECT_STREQ(CUST.NAME, r.custno == 2 ? "B" : "C") << r.what;
        ASSERT_EQ(ZKretrieve(0), 0) << r.what;
        EXPECT_EQ(table().lookUps, lookUps + 1) << r.what << ": the second one reads again";
    }
}

TEST_F(FilesTest, TransactionsKeepOrDropTheirWrites) {
    insert(1, "A");
    ASSERT_EQ(ZKbegin(0), 0);
    insert(2, "B");
    ASSERT_EQ(ZKrollback(0), 0);
    EXPECT_EQ(order(), "1 ");
    ASSERT_EQ(ZKbegin(0), 0);
    CaptureStderr();
    // The refused second begin leaves the first transaction open: record 3 is inserted after it
    // and is kept by the commit.
    EXPECT_EQ(ZKbegin(0), ZK_ERROR);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: a transaction is already open\n");
    EXPECT_EQ(ZKerr, ZK_ERROR);
    insert(3, "C");
    ASSERT_EQ(ZKcommit(0), 0);
    EXPECT_EQ(order(), "1 3 ");
    CaptureStderr();
    EXPECT_EQ(ZKcommit(0), ZK_ERROR);
    EXPECT_EQ(ZKrollback(0), ZK_ERROR);
    EXPECT_EQ(ZKbegin(7), ZK_NOTOPEN);
    EXPECT_EQ(GetCapturedStderr(), "data file CUST: no transaction is open\n"
                                   "data file CUST: no transaction is open\n"
                                   "data file 7 is not open\n");
    // A data file closed with its transaction open keeps nothing of it.
    ASSERT_EQ(ZKbegin(0), 0);
    insert(4, "D");
    ZKclose(0);
    open();
    EXPECT_EQ(order(), "1 3 ");
}

TEST_F(FilesTest, DeleteWithoutTheDisplayDoesNotAsk) {
    insert(1, "A");
    EXPECT_EQ(ZKdelete(0), 0);
    EXPECT_TRUE(table().records.empty());
    EXPECT_EQ(con.keysLeft(), 0u);
}

// The store's code comes back unchanged as the result and in ZKerr, and its text is printed
// without the "data file CUST:" prefix, since it already names the file. The failure is armed
// inside the loop because it applies to one store call only.
TEST_F(FilesTest, StoreFailuresAreToldWithTheStoresText) {
    insert(1, "A");
    const struct {
        int code;
        const char* text;
    } cases[] = {{kStoreBusy, "CUST.DB: locked by another program"},
                 {kStoreFull, "CUST.DB: the disk is full"},
                 {kStoreError, "CUST.DB: disk I/O error"}};
    for (const auto& c : cases) {
        fakeFailNext(c.code, c.text);
        CaptureStderr();
        EXPECT_EQ(ZKinsert(0), c.code);
        EXPECT_EQ(GetCapturedStderr(), std::string(c.text) + "\n");
        EXPECT_EQ(ZKerr, c.code);
    }
    EXPECT_EQ(table().records.size(), 1u);
}

TEST_F(FilesTest, AFileThatIsNotOpenIsToldAndRefused) {
    CaptureStderr();
    EXPECT_EQ(ZKnext(3), ZK_NOTOPEN);
    EXPECT_EQ(ZKinsert(-1), ZK_NOTOPEN);
    EXPECT_EQ(GetCapturedStderr(), "data file 3 is not open\ndata file -1 is not open\n");
    EXPECT_EQ(ZKclose(0), 0);
    EXPECT_EQ(ZKfile[0].open, 0);
    EXPECT_STREQ(ZKcurridx[0], "");
}

// The design file is replaced while the data file is closed, and the main index name is emptied to
// match a design without indexes. Records then come as inserted, 3 before 1, where an index on
// CUSTNO would give 1 first.
TEST_F(FilesTest, ADataFileWithoutIndexesIsInInsertionOrder) {
    ZKclose(0);
    Design d = custDesign();
    d.indexCount = 0;
    testdesign::copyText(d.indexes[0].name, "");
    plRemove("CUST.ZKD");
    writeDesign(d, "CUST");
    ZKfile[0].mainidx = const_cast<char*>("");
    ASSERT_EQ(ZKopen(0), 0);
    insert(3, "C");
    insert(1, "A");
    EXPECT_EQ(order(), "3 1 ");
    ZKclearfbuf(0);
    EXPECT_EQ(ZKfind(0), 0); // an empty key: the first record
    ZKretrieve(0);
    EXPECT_EQ(CUST.CUSTNO, 3u);
}

using FilesDeathTest = FilesTest;

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test, and data
// file 0 is still closed here when the next path is tried. The pattern is matched against what the
// child wrote to stderr.
TEST_F(FilesDeathTest, OpenStopsTheProgramWithAClearMessage) {
    ZKclose(0);
    ZKfile[0].path = const_cast<char*>("NOSUCH");
    EXPECT_EXIT(ZKopen(0), testing::ExitedWithCode(1),
                "data file NOSUCH: cannot read the design NOSUCH.ZKD");
    writeDesign(custDesign(), "BROKEN");
    ZKfile[0].path = const_cast<char*>("BROKEN");
    EXPECT_EXIT(ZKopen(0), testing::ExitedWithCode(1), "BROKEN: not a database");
    Design d = custDesign();
    d.fieldCount = 8;
    d.fields.pop_back();
    writeDesign(d, "SHORT");
    ZKfile[0].path = const_cast<char*>("SHORT");
    EXPECT_EXIT(ZKopen(0), testing::ExitedWithCode(1),
                "data file SHORT: the design SHORT.ZKD has changed since the program was built");
    d = custDesign();
    d.fields[4].type = 's'; // AGE: a number in the program
    writeDesign(d, "RETYPED");
    ZKfile[0].path = const_cast<char*>("RETYPED");
    EXPECT_EXIT(ZKopen(0), testing::ExitedWithCode(1), "RETYPED.ZKD has changed since");
}

TEST_F(FilesDeathTest, ADesignThatNoLongerFitsTheProgramsRecordStopsItAtOpen) {
    // Each case makes one change to the design while CUST keeps its old layout. A check of the
    // field count would pass them all, and STRINGS even keeps the sequence of types: NAME and CODE
    // are both texts, and only their sizes 30 and 6 change places.
    const struct {
        const char* name;
        void (*change)(Design&);
    } cases[] = {
        {"WIDENED", [](Design& d) { d.fields[1].size = 200; }},              // NAME s30 to s200
        {"NARROWED", [](Design& d) { d.fields[5].size = 5; }},               // CODE s6 to s5
        {"SIGNED", [](Design& d) { d.fields[4].type = 'i'; }},               // AGE u1 to i1
        {"LONGER", [](Design& d) { d.fields[7].size = 4; }},                 // VISITS i2 to i4
        {"SHORTER", [](Design& d) { d.fields[8].size = 2; }},                // POINTS u4 to u2
        {"SWAPPED", [](Design& d) { std::swap(d.fields[4], d.fields[6]); }}, // AGE and RATING
        {"STRINGS", [](Design& d) { std::swap(d.fields[1], d.fields[5]); }}, // NAME and CODE
    };
    ZKclose(0);
    ZKpntscr();
    // With this set the child reports the closing of the console, and the pattern wants that line
    // first: the display must be gone before the message is written.
    con.reportClose = true;
    for (const auto& c : cases) {
        Design d = custDesign();
        c.change(d);
        writeDesign(d, c.name);
        ZKfile[0].path = const_cast<char*>(c.name);
        EXPECT_EXIT(open_cust(), testing::ExitedWithCode(1),
                    "console closed\ndata file " + std::string(c.name) + ": the design " + c.name +
                        ".ZKD has changed since the program was built; build it again "
                        "with zkc")
            << c.name;
    }
}

// A program may fill its record before it opens the file, so the check in open_cust must leave the
// variable as it found it.
TEST_F(FilesTest, TheCheckOfTheRecordAtOpenLeavesItsValues) {
    ZKclose(0);
    CUST.CUSTNO = 77;
    std::strcpy(CUST.NAME, "KEPT");
    CUST.POINTS = 123456;
    CUST.RATING = -3;
    ASSERT_EQ(open_cust(), 0);
    EXPECT_EQ(CUST.CUSTNO, 77u);
    EXPECT_STREQ(CUST.NAME, "KEPT");
    EXPECT_EQ(CUST.POINTS, 123456u);
    EXPECT_EQ(CUST.RATING, -3);
    // Opening by number alone (programs built before the check) still works.
    ZKclose(0);
    EXPECT_EQ(ZKopen(0), 0);
}

TEST_F(FilesDeathTest, AnUnknownDatabaseStopsAtInit) {
    zkReset();
    // The child process of EXPECT_EXIT inherits this setting. It is removed afterwards so that
    // later tests in this process do not try to use that database.
    setenv("ZKT_DATABASE", "mysql://nowhere", 1);
    EXPECT_EXIT(ZKinit(), testing::ExitedWithCode(1), "not a database this program knows");
    unsetenv("ZKT_DATABASE");
}

// Each ZKexit ends only its own child process, so the test can go on to the next status. The
// pattern "^$" demands empty output: with no display up, the console must not be closed.
TEST_F(FilesDeathTest, ExitClosesTheFilesAndTheDisplayAndEndsWithTheStatus) {
    EXPECT_EXIT(ZKexit(3), testing::ExitedWithCode(3), "");
    con.reportClose = true;
    EXPECT_EXIT(ZKexit(0), testing::ExitedWithCode(0), "^$"); // no display: not closed
    ZKpntscr();
    EXPECT_EXIT(ZKexit(5), testing::ExitedWithCode(5), "console closed");
}

} // namespace

namespace {

// Input functions as zkmaint writes them, for CUSTNO, NAME and BALANCE.
int asGenerated(void* field) {
    // The result is a step through the list that ZKfnlist runs: back one, on one, or far enough to
    // leave the list at either end. ZKerr is looked at after ZKinput because that call sets it.
    if (ZKinput(field) & ZK_BACK) return -1;
    if (ZKerr == ZK_ESC) return -999;
    if (ZKerr == ZK_PGDN) return 999;
    return 1;
}
int inNumber() {
    return asGenerated(&CUST.CUSTNO);
}
int inName() {
    return asGenerated(CUST.NAME);
}
int inBalance() {
    return asGenerated(&CUST.BALANCE);
}

// The maintenance program's cases on the screen: what the user sees is what is stored.
class OnTheScreenTest : public FilesTest {
protected:
    // ZKpntscr puts up the form and ZKdisplayall fills in the values. Reading a record changes
    // only the variable, so the display call has to come after ZKnext. The balance 1250 shows as
    // 12.50.
    void SetUp() override {
        FilesTest::SetUp();
        insert(1, "SMITH", 1250);
        ZKpntscr();
        ZKrewind(0);
        ASSERT_EQ(ZKnext(0), 0);
        ZKdisplayall();
    }
    int inputs() { return ZKfnlist(3, inNumber, inName, inBalance); }
    // Column 19 holds the opening bracket, so the text is the bracket and the first seven cells of
    // the value.
    std::string name() { return con.text(4, 19, 8); }
    std::string balance() { return con.text(5, 19, 13); }
};

TEST_F(OnTheScreenTest, AnAbandonedAmendShowsTheStoredRecordAgain) {
    // Enter passes the number, "jones" is entered as the name, and Esc comes while the balance is
    // being typed. The name was already accepted by then, so giving up has to restore the whole
    // record and not just the field in hand.
    con.pushCodes(keys("\rjones\r99") + std::vector<int>{kEscKey});
    ASSERT_EQ(ZKretrieve(0), 0);
    ZKdisplayall();
    EXPECT_EQ(inputs(), -1);
    EXPECT_STREQ(CUST.NAME, "SMITH");
    EXPECT_EQ(CUST.BALANCE, 1250);
    EXPECT_EQ(name(), "[SMITH  ");
    EXPECT_EQ(balance(), "[      12.50]");
    for (int c = 20; c < 25; ++c) EXPECT_EQ(con.attrAt(4, c), kZkValueAttr) << c;
    EXPECT_EQ(table().records[0].row[1].text, "SMITH");
}

// Giving up goes back to the values the list started with. Here that is the cleared record, not
// record 1, which was read before it.
TEST_F(OnTheScreenTest, AnAbandonedInsertShowsTheClearedRecordAgain) {
    ZKclearfbuf(0);
    ZKdisplayall();
    con.pushCodes(keys("77\rx") + std::vector<int>{kEscKey});
    EXPECT_EQ(inputs(), -1);
    EXPECT_EQ(CUST.CUSTNO, 0u);
    EXPECT_EQ(con.text(3, 19, 7), "[    0]");
    EXPECT_EQ(name(), "[       ");
}

int inAge() {
    return asGenerated(&CUST.AGE);
}

// Only AGE is input in this list. Putting back longText from what its box shows would shorten it,
// so all 16 characters must still be there after Esc.
TEST_F(OnTheScreenTest, AnAbandonedListLeavesAFieldItDidNotChangeWhole) {
    // A text longer than its box, in a variable whose size the library is not told.
    static char longText[40];
    std::strcpy(longText, "ABCDEFGHIJKLMNOP");
    static ZKdisp_struct rows[2] = {{3, 10, 5, 5, 0, nullptr, const_cast<char*>("Long"), 0, 0,
                                     const_cast<char*>("[]"), longText},
                                    {5, 10, 3, 6, 0, nullptr, const_cast<char*>("Age"), 0, 0,
                                     const_cast<char*>("[]"), &CUST.AGE}};
    ZKscreen[3] = rows;
    ZKnelems[3] = 2;
    ASSERT_EQ(ZKusescr(3), 0);
    ZKpntscr();
    CUST.AGE = 42;
    con.pushCodes(keys("7") + std::vector<int>{kEscKey});
    EXPECT_EQ(ZKfnlist(1, inAge), -1);
    EXPECT_EQ(CUST.AGE, 42);
    EXPECT_STREQ(longText, "ABCDEFGHIJKLMNOP");
    // The library's tables would otherwise go on pointing at this test's rows.
    ZKscreen[3] = nullptr;
    ZKnelems[3] = 0;
}

// With the display up, a refused amend reads the record again, so that screen and variable show
// what is stored. If the record has gone the answer is still ZK_CHANGED, and the variable is
// cleared.
TEST_F(OnTheScreenTest, ARefusedAmendShowsTheRecordAsStoredNow) {
    // Another program changes the record after it was read here.
    table().records[0].row[1].text = "OTHER";
    table().records[0].version++;
    std::strcpy(CUST.NAME, "MINE");
    ZKdisplayall();
    con.pushText(" ");
    EXPECT_EQ(ZKamend(0), ZK_CHANGED);
    EXPECT_TRUE(con.saw("data file CUST: changed by another user since it was read - press"));
    EXPECT_STREQ(CUST.NAME, "OTHER");
    EXPECT_EQ(name(), "[OTHER  ");
    // Deleted by the other program: nothing is stored, the record shows cleared.
    std::strcpy(CUST.NAME, "MINE");
    table().records.clear();
    con.pushText(" ");
    EXPECT_EQ(ZKamend(0), ZK_CHANGED);
    EXPECT_EQ(CUST.CUSTNO, 0u);
    EXPECT_EQ(name(), "[       ");
    EXPECT_EQ(con.keysLeft(), 0u);
}

// VISITS is the field refused, but BALANCE goes back to 1250 as well, although 99 would fit:
// nothing was written, so nothing typed may stay on the screen as if it had been.
TEST_F(OnTheScreenTest, AValueRefusedBeforeTheWriteShowsTheStoredOneAgain) {
    CUST.VISITS = 70000;
    CUST.BALANCE = 99;
    con.pushText(" ");
    EXPECT_EQ(ZKamend(0), ZK_TOOLARGE);
    EXPECT_EQ(CUST.BALANCE, 1250);
    EXPECT_EQ(balance(), "[      12.50]");
}

TEST_F(OnTheScreenTest, ARefusedInsertShowsTheClearedRecord) {
    ZKclearfbuf(0);
    CUST.CUSTNO = 2;
    std::strcpy(CUST.NAME, "JONES");
    ZKdisplayall();
    // Armed right before the insert, since the next store call of whatever kind would use the
    // failure up. An insert has no stored record to go back to, so the refusal clears the
    // variable.
    fakeFailNext(kStoreBusy, "CUST.DB: locked by another program");
    con.pushText(" ");
    EXPECT_EQ(ZKinsert(0), ZK_BUSY);
    EXPECT_TRUE(con.saw("CUST.DB: locked by another program - press a key"));
    EXPECT_STREQ(CUST.NAME, "");
    EXPECT_EQ(name(), "[       ");
    EXPECT_EQ(table().records.size(), 1u);
}

TEST_F(OnTheScreenTest, EachWriteIsConfirmedWithoutAKeyWait) {
    // The order matters: the insert makes record 2 current, the amend rewrites it, and the delete
    // removes it. Only the delete needs a key, for its question.
    const struct {
        const char* note;
        int (*write)(int);
        const char* answer;
    } writes[] = {{"inserted", ZKinsert, ""}, {"amended", ZKamend, ""}, {"deleted", ZKdelete, "y"}};
    CUST.CUSTNO = 2;
    for (const auto& w : writes) {
        con.pushText(w.answer);
        ASSERT_EQ(w.write(0), 0) << w.note;
        // The note is padded to all 80 columns, so nothing of a longer earlier message stays in
        // the row.
        EXPECT_EQ(row(24), w.note + std::string(80 - std::strlen(w.note), ' '));
        EXPECT_EQ(con.attrAt(24, 0), kZkMessageAttr);
        EXPECT_EQ(con.keysLeft(), 0u) << w.note;
    }
    // The next key takes the note off.
    con.pushCodes(keys("5\r"));
    EXPECT_EQ(ZKinput(&CUST.AGE), 0);
    EXPECT_EQ(row(24), std::string(80, ' '));
}

// The counterpart of the refusals on the screen: a batch program keeps its own values after
// ZK_CHANGED and can still work with them. The insert leaves record 1 selected, so the amend needs
// no read first.
TEST_F(FilesTest, WithoutTheDisplayARefusedWriteLeavesTheRecordVariable) {
    insert(1, "A");
    table().records[0].version++;
    std::strcpy(CUST.NAME, "MINE");
    CaptureStderr();
    EXPECT_EQ(ZKamend(0), ZK_CHANGED);
    GetCapturedStderr();
    EXPECT_STREQ(CUST.NAME, "MINE");
    EXPECT_FALSE(zk().displayUp);
}

} // namespace
