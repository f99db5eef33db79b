// Run-time library: ZKinput on scripted keys, field by field, and ZKfnlist.
#include "tests/runtime/runtime_fixture.h"

#include <cstring>
#include <functional>

namespace {

// Feeds scripted keys to the field editor and checks what the record, the return value, ZKerr, the
// beeps and the screen hold afterwards. The fixture opens the data file and paints the screen; a
// test then queues key codes, calls ZKinput with a variable's address, and the console notes what
// was on the screen as each code was read. One table drives the cases that share this pattern, and
// the tests after it look at cursor, colours and size limits. The last part runs ZKfnlist on fake
// input functions that need no screen.
class InputTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        open();
        ZKpntscr();
    }
};

struct InputCase {
    const char* name;
    std::function<void()> before; // sets the record before the edit
    // The address of the record variable itself, since ZKinput is given a variable's address and
    // finds its box on the current screen by it.
    void* field;
    // Codes as the console delivers them. An extended key from ext() takes two codes, 0 and then
    // the scan code, so it counts as two reads.
    std::vector<int> keys;
    // Result and ZKerr are separate answers: Up gives ZK_BACK with ZKerr 0, while Esc and Page
    // Down give 0 and put ZK_ESC or ZK_PGDN into ZKerr.
    int result;
    int err;
    std::function<bool()> check; // the record after the edit
    // Beeps during this case alone. A letter typed into a number is dropped silently, but a
    // character too many for the box or a refused value beeps once.
    int beeps;
    const char* message; // seen on the message row while a key was read, or ""
};

// Builds the table on call; the entries hold addresses and lambdas over the global record, so the
// values are looked at only when a case runs.
std::vector<InputCase> inputCases() {
    // For the cases that start from the cleared record.
    auto none = [] {};
    // Stored forms to know when adding a case: BALANCE has two decimal places and is kept as a
    // whole number, so 12.5 becomes 1250 and -0.05 becomes -5; a date is kept as the number
    // YYYYMMDD, so 2024/2/5 becomes 20240205. In the editing keys case typing replaces the
    // character under the cursor: ABCD goes to ABC, ABCX, BCX, BYX and at last ZYX.
    return {
        {"number typed over zero", none, &CUST.CUSTNO, keys("42\r"), 0, 0,
         [] { return CUST.CUSTNO == 42; }, 0, ""},
        {"letters are not typed into a number", none, &CUST.CUSTNO, keys("4x2-\r"), 0, 0,
         [] { return CUST.CUSTNO == 42; }, 0, ""},
        {"tab accepts", none, &CUST.CUSTNO, keys("7\t"), 0, 0, [] { return CUST.CUSTNO == 7; }, 0,
         ""},
        {"down accepts", none, &CUST.CUSTNO, keys("7") + ext(FS_DOWN), 0, 0,
         [] { return CUST.CUSTNO == 7; }, 0, ""},
        {"up goes back", none, &CUST.CUSTNO, keys("7") + ext(FS_UP), ZK_BACK, 0,
         [] { return CUST.CUSTNO == 7; }, 0, ""},
        {"shift-tab goes back", none, &CUST.CUSTNO, keys("8") + ext(0x0F), ZK_BACK, 0,
         [] { return CUST.CUSTNO == 8; }, 0, ""},
        {"page down accepts and says so", none, &CUST.CUSTNO, keys("9") + ext(FS_PGDN), 0, ZK_PGDN,
         [] { return CUST.CUSTNO == 9; }, 0, ""},
        {"esc restores the value", [] { CUST.CUSTNO = 5; }, &CUST.CUSTNO, keys("99\x1b"), 0, ZK_ESC,
         [] { return CUST.CUSTNO == 5; }, 0, ""},
        {"upper case forced", none, CUST.NAME, keys("ab c\r"), 0, 0,
         [] { return std::strcmp(CUST.NAME, "AB C") == 0; }, 0, ""},
        {"case of code-page letters", none, CUST.NAME, keys("m\x81ller \x82\x94\r"), 0, 0,
         [] { return std::strcmp(CUST.NAME, "M\x9aLLER \x90\x99") == 0; }, 0, ""},
        {"only the allowed characters", none, CUST.CODE, keys("abxz1\r"), 0, 0,
         [] { return std::strcmp(CUST.CODE, "AB1") == 0; }, 0, ""},
        {"decimal places", none, &CUST.BALANCE, keys("12.5\r"), 0, 0,
         [] { return CUST.BALANCE == 1250; }, 0, ""},
        {"negative decimal", none, &CUST.BALANCE, keys("-0.05\r"), 0, 0,
         [] { return CUST.BALANCE == -5; }, 0, ""},
        {"a second point is not typed", none, &CUST.BALANCE, keys("1.2.3\r"), 0, 0,
         [] { return CUST.BALANCE == 123; }, 0, ""},
        {"signed byte", none, &CUST.RATING, keys("-128\r"), 0, 0,
         [] { return CUST.RATING == -128; }, 0, ""},
        {"unsigned long", none, &CUST.POINTS, keys("4294967295\r"), 0, 0,
         [] { return CUST.POINTS == 4294967295UL; }, 0, ""},
        {"date", none, &CUST.JOINED, keys("2024-02-29\r"), 0, 0,
         [] { return CUST.JOINED == 20240229; }, 0, ""},
        {"a date with slashes, one-digit month and day", none, &CUST.JOINED, keys("2024/2/5\r"), 0,
         0, [] { return CUST.JOINED == 20240205; }, 0,
         "Joined: a date as YYYY-MM-DD or YYYY/MM/DD"},
        {"empty date is no date", [] { CUST.JOINED = 20240101; }, &CUST.JOINED,
         ext(FS_END) + ext(FS_DEL) + std::vector<int>(9, kBs) + keys("\r"), 0, 0,
         [] { return CUST.JOINED == 0; }, 0, ""},
        {"out of range refused, then corrected", none, &CUST.AGE,
         keys("300\r") + std::vector<int>{kBs, kBs, kBs} + keys("30\r"), 0, 0,
         [] { return CUST.AGE == 30; }, 1, "Age: 300 is out of range (0 to 255)"},
        {"after a refusal the next character replaces the value", none, &CUST.RATING,
         keys("-129\r127\r"), 0, 0, [] { return CUST.RATING == 127; }, 1,
         "Rating: -129 is out of range (-128 to 127)"},
        {"after a refusal an unsigned value is typed anew", none, &CUST.AGE, keys("300\r30\r"), 0,
         0, [] { return CUST.AGE == 30; }, 1, "Age: 300 is out of range (0 to 255)"},
        {"a negative two-byte value kept as it was", [] { CUST.VISITS = -7; }, &CUST.VISITS,
         keys("\r"), 0, 0, [] { return CUST.VISITS == -7; }, 0, ""},
        {"esc restores a negative two-byte value", [] { CUST.VISITS = -32768; }, &CUST.VISITS,
         keys("5\x1b"), 0, ZK_ESC, [] { return CUST.VISITS == -32768; }, 0, ""},
        {"out of range for two bytes", none, &CUST.VISITS, keys("32768\r\x1b"), 0, ZK_ESC,
         [] { return CUST.VISITS == 0; }, 1, "Visits: 32768 is out of range (-32768 to 32767)"},
        {"a date refused as it was typed", none, &CUST.JOINED, keys("31.12.2023\r\x1b"), 0, ZK_ESC,
         [] { return CUST.JOINED == 0; }, 1, "Joined: 31.12.2023 is not a date (YYYY-MM-DD)"},
        {"letters are not typed into a date", none, &CUST.JOINED, keys("2024-0x2-0a5\r"), 0, 0,
         [] { return CUST.JOINED == 20240205; }, 0, ""},
        {"a full box refuses a further character", none, &CUST.AGE, keys("2555\r"), 0, 0,
         [] { return CUST.AGE == 255; }, 1, "Age holds at most 3 characters"},
        {"a full box is typed over from its start", [] { CUST.AGE = 255; }, &CUST.AGE, keys("7\r"),
         0, 0, [] { return CUST.AGE == 7; }, 0, ""},
        {"the last cell takes a character while it is empty", none, CUST.CODE, keys("abc123\r"), 0,
         0, [] { return std::strcmp(CUST.CODE, "ABC123") == 0; }, 0, ""},
        {"a full string refuses at its last cell", [] { std::strcpy(CUST.CODE, "ABC123"); },
         CUST.CODE, ext(FS_END) + keys("a") + ext(FS_LEFT) + keys("1\r"), 0, 0,
         [] { return std::strcmp(CUST.CODE, "ABC113") == 0; }, 1,
         "Code holds at most 6 characters"},
        {"impossible date refused", none, &CUST.JOINED, keys("2023-02-29\r\x1b"), 0, ZK_ESC,
         [] { return CUST.JOINED == 0; }, 1, "Joined: 2023-02-29 is not a date (YYYY-MM-DD)"},
        {"too many places refused", none, &CUST.BALANCE, keys("1.234\r\x1b"), 0, ZK_ESC,
         [] { return CUST.BALANCE == 0; }, 1, "Balance: at most 2 decimal places"},
        {"editing keys", [] { std::strcpy(CUST.NAME, "ABCD"); }, CUST.NAME,
         ext(FS_END) + std::vector<int>{kBs} + keys("x") + ext(FS_HOME) + ext(FS_DEL) +
             ext(FS_RIGHT) + keys("y") + ext(FS_LEFT) + ext(FS_LEFT) + keys("z\r"),
         0, 0, [] { return std::strcmp(CUST.NAME, "ZYX") == 0; }, 0, ""},
        {"insert mode", [] { std::strcpy(CUST.NAME, "AC"); }, CUST.NAME,
         ext(FS_RIGHT) + ext(FS_INS) + keys("b\r"), 0, 0,
         [] { return std::strcmp(CUST.NAME, "ABC") == 0; }, 0, ""},
        {"the first key typed replaces the value", [] { std::strcpy(CUST.NAME, "SMITHSON"); },
         CUST.NAME, keys("jones\r"), 0, 0, [] { return std::strcmp(CUST.NAME, "JONES") == 0; }, 0,
         ""},
        {"esc restores a string", [] { std::strcpy(CUST.NAME, "KEEP"); }, CUST.NAME,
         keys("lost\x1b"), 0, ZK_ESC, [] { return std::strcmp(CUST.NAME, "KEEP") == 0; }, 0, ""},
    };
}

TEST_F(InputTest, KeysAndTheValuesTheyLeave) {
    for (const InputCase& c : inputCases()) {
        SCOPED_TRACE(c.name);
        // Empties the record so that no case inherits a value. The cases that end with Esc after a
        // refused value rely on it when they expect 0.
        ZKclearfbuf(0);
        c.before();
        // The console's count runs on through the whole table, so a case is judged by the
        // difference.
        int beeps = con.beeps();
        // Drops the message rows noted for earlier cases; otherwise a message from one of them
        // could satisfy the check further down.
        con.seen.clear();
        con.pushCodes(c.keys);
        // A value that no case expects, so an expected ZKerr of 0 proves that ZKinput set it.
        ZKerr = -99;
        EXPECT_EQ(ZKinput(c.field), c.result) << c.name;
        EXPECT_EQ(ZKerr, c.err) << c.name;
        EXPECT_TRUE(c.check()) << c.name;
        EXPECT_EQ(con.beeps() - beeps, c.beeps) << c.name;
        // A key left over would mean that the edit ended too early, and it would also spoil the
        // next case.
        EXPECT_EQ(con.keysLeft(), 0u) << c.name;
        // An empty message in the table means not checked, not that the row had to stay blank.
        if (*c.message) {
            EXPECT_TRUE(con.saw(c.message)) << c.name;
        }
        EXPECT_EQ(row(24), std::string(80, ' ')) << c.name << ": message row left up";
    }
}

// The script has 20 codes, 11 for the impossible date with its Enter and 9 for the good one, and
// the console notes the message row once for each.
TEST_F(InputTest, ADateFieldShowsItsFormWhileItIsEdited) {
    con.pushCodes(keys("2023-02-29\r2024-2-5\r"));
    EXPECT_EQ(ZKinput(&CUST.JOINED), 0);
    EXPECT_EQ(CUST.JOINED, 20240205);
    const std::string hint = "Joined: a date as YYYY-MM-DD or YYYY/MM/DD";
    const std::string refused = "Joined: 2023-02-29 is not a date (YYYY-MM-DD)";
    // The form at the first key, the refusal at the next, the form again after it.
    ASSERT_EQ(con.seen.size(), 20u);
    EXPECT_EQ(con.seen[0], hint);
    // Index 11 is the first key after the Enter at index 10, so this is the first read at which
    // the refusal can be seen.
    EXPECT_EQ(con.seen[11], refused);
    EXPECT_EQ(con.seen[12], hint);
    EXPECT_EQ(row(24), std::string(80, ' '));
    // Typed as 2024-2-5, the date is written back with month and day padded to two digits.
    EXPECT_EQ(con.text(6, 19, 12), "[2024-02-05]");
    // A number field shows none.
    con.seen.clear();
    con.pushCodes(keys("5\r"));
    EXPECT_EQ(ZKinput(&CUST.AGE), 0);
    // One blank entry for the digit and one for Enter.
    EXPECT_EQ(con.seen, (std::vector<std::string>{"", ""}));
}

TEST_F(InputTest, AFullBoxShowsItsLimitOnTheMessageRowUntilTheNextKey) {
    // Selects the screen row whose text, colours and cursor column are kept in looks at each read.
    con.watchRow = 24;
    // Seven codes: four digits, two for Left and one for Enter. The fourth digit is refused, so
    // the note is first seen at index 4, where the 0 of Left is read.
    con.pushCodes(keys("2555") + ext(FS_LEFT) + keys("\r"));
    EXPECT_EQ(ZKinput(&CUST.AGE), 0);
    EXPECT_EQ(CUST.AGE, 255);
    EXPECT_EQ(con.beeps(), 1);
    // At the keys after the refused one: the note in the message colour, then gone.
    ASSERT_EQ(con.looks.size(), 7u);
    const std::string note = "Age holds at most 3 characters";
    EXPECT_EQ(con.looks[4].text, note + std::string(80 - note.size(), ' '));
    for (size_t c = 0; c < note.size(); ++c) EXPECT_EQ(con.looks[4].attrs[c], kZkMessageAttr) << c;
    EXPECT_EQ(con.looks[4].cursorCol, 22) << "the cursor stays on the last cell";
    // Index 6 is the read of Enter, by which time Left has been handled and has taken the note
    // off.
    EXPECT_EQ(con.looks[6].text, std::string(80, ' '));
    EXPECT_EQ(con.text(7, 19, 5), "[255]");
    EXPECT_EQ(row(24), std::string(80, ' '));
}

// The message starts with the field's title where there is one; here it has to fall back to
// general words. The sixth digit is refused, which leaves 12345.
TEST_F(InputTest, AFullBoxWithoutATitleSaysSoOfTheField) {
    ZKusescr(1);
    ZKpntscr();
    con.pushCodes(keys("123456\r"));
    EXPECT_EQ(ZKinput(&TOTAL), 0);
    EXPECT_EQ(TOTAL, 12345u);
    EXPECT_TRUE(con.saw("The field holds at most 5 characters"));
}

TEST_F(InputTest, ANumberIsEditedLeftAlignedAndShownRightAligned) {
    CUST.BALANCE = 1250;
    con.watchRow = 5;
    // End leaves the value alone, so what is compared before and after is the same number in its
    // two layouts.
    con.pushCodes(ext(FS_END) + keys("\r"));
    ZKinput(&CUST.BALANCE);
    ASSERT_EQ(con.looks.size(), 3u); // 0 and the scan code of End, then Enter
    const auto& editing = con.looks[0];
    // The brackets stand in columns 19 and 31, with the eleven cells of the box in columns 20 to
    // 30 between them.
    EXPECT_EQ(editing.text.substr(19, 13), "[12.50      ]");
    for (int c = 20; c < 31; ++c) EXPECT_EQ(editing.attrs[c], kZkEditAttr) << c;
    EXPECT_EQ(editing.cursorCol, 20);
    // The text 12.50 takes columns 20 to 24, so the cell after it is column 25.
    EXPECT_EQ(con.looks[2].cursorCol, 25); // End: after the text
    EXPECT_EQ(con.text(5, 19, 13), "[      12.50]");
    for (int c = 20; c < 31; ++c) EXPECT_EQ(con.attrAt(5, c), kZkValueAttr) << c;
    // The bracket keeps the title's colour; only the cells inside change between edit and value
    // colours.
    EXPECT_EQ(con.attrAt(5, 19), kZkTitleAttr);
}

TEST_F(InputTest, TheCursorStaysOnTheLastCellOfAFullBox) {
    con.watchRow = 7;
    con.pushCodes(keys("255\r"));
    ZKinput(&CUST.AGE);
    ASSERT_EQ(con.looks.size(), 4u);
    // Each look is taken before its key is handled, so index 1 shows the cursor after the first
    // digit. After the third digit there is no fourth cell to go to, and it stays in column 22.
    EXPECT_EQ(con.looks[1].cursorCol, 21);
    EXPECT_EQ(con.looks[2].cursorCol, 22);
    EXPECT_EQ(con.looks[3].cursorCol, 22);
    EXPECT_EQ(con.text(7, 19, 5), "[255]");
}

TEST_F(InputTest, AStringNeverOutgrowsItsVariable) {
    ZKusescr(1);
    ZKpntscr();
    // CODE holds 6 characters; its box on this screen is 10 wide. Lower case forced.
    con.pushCodes(keys("ABCDEFGHIJ\r"));
    EXPECT_EQ(ZKinput(CUST.CODE), 0);
    EXPECT_STREQ(CUST.CODE, "abcdef");
    // Ten letters typed and six kept, so four are refused with a beep each.
    EXPECT_EQ(con.beeps(), 4);
}

TEST_F(InputTest, AStringOfADataFileThatIsNotOpenKeepsToItsDesignSize) {
    // With the file closed the limit has to come from the design, not from the open file.
    ZKclose(0);
    ZKusescr(1);
    ZKpntscr();
    CUST.RATING = 42; // the member after CODE
    con.pushCodes(keys("ABCDEFGHIJ\r"));
    EXPECT_EQ(ZKinput(CUST.CODE), 0);
    EXPECT_STREQ(CUST.CODE, "abcdef");
    // RATING follows CODE in the record, so a string written past its end would change the 42.
    EXPECT_EQ(CUST.RATING, 42);
}

TEST_F(InputTest, ATemporaryStringKeepsToItsDeclaredSizeInAWiderBox) {
    // Sets up a further screen, which is selected by its number 2 in the next line.
    ZKinit_NOTESCR();
    ZKusescr(2);
    ZKpntscr();
    // Fills the neighbouring array with a known letter, so that a write beyond NOTE shows up as a
    // changed byte.
    std::memset(TEMPS.CANARY, 'C', sizeof TEMPS.CANARY);
    const std::string canary(sizeof TEMPS.CANARY, 'C');
    // The array of 6 holds 5 characters, though the box has 20 cells.
    *TEMPS.NOTE = 0;
    con.pushCodes(keys("abcdefghijkl\r"));
    EXPECT_EQ(input_note(), 0);
    EXPECT_STREQ(TEMPS.NOTE, "abcde");
    EXPECT_EQ(std::string(TEMPS.CANARY, sizeof TEMPS.CANARY), canary);
    // Through a pointer the size is unknown: the text may not grow.
    std::strcpy(TEMPS.NOTE, "ab");
    con.pushCodes(keys("wxyz\r"));
    EXPECT_EQ(input_note_through_pointer(), 0);
    // The old text ab had two characters, so only the first two of wxyz are taken.
    EXPECT_STREQ(TEMPS.NOTE, "wx");
    EXPECT_EQ(std::string(TEMPS.CANARY, sizeof TEMPS.CANARY), canary);
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(InputTest, ABoxPastTheRightEdgeTakesWhatTheScreenShows) {
    ZKusescr(1);
    ZKpntscr();
    // NAME's box starts at column 70 with 12 cells: columns 70 to 78 can be edited.
    con.watchRow = 6;
    con.pushCodes(keys("ABCDEFGHIJKL\r"));
    EXPECT_EQ(ZKinput(CUST.NAME), 0);
    EXPECT_STREQ(CUST.NAME, "ABCDEFGHI"); // what does not fit on the screen is refused
    // Twelve letters for nine reachable cells, so three are refused.
    EXPECT_EQ(con.beeps(), 3);
    EXPECT_TRUE(con.saw("Overlong holds at most 9 characters"));
    EXPECT_EQ(con.looks.back().cursorCol, 78);
    EXPECT_EQ(con.looks.back().attrs[79], kZkEditAttr) << "the whole box shows as edited";
    EXPECT_EQ(con.text(6, 69, 11), "[ABCDEFGHI ");
}

TEST_F(InputTest, AFieldNotOnTheScreenIsLeftAlone) {
    TOTAL = 3;
    // No keys are queued: the call has to return without reading one, and the reason is found only
    // in ZKerr because the result is 0.
    EXPECT_EQ(ZKinput(&TOTAL), 0);
    EXPECT_EQ(ZKerr, ZK_NOFIELD);
    EXPECT_EQ(TOTAL, 3u);
    // Once the screen that holds TOTAL is current, the same call edits it.
    ZKusescr(1);
    con.pushCodes(keys("12\r"));
    EXPECT_EQ(ZKinput(&TOTAL), 0);
    EXPECT_EQ(TOTAL, 12u);
}

// Input functions as zkmaint writes them, here scripted: each call takes the next result.
std::vector<int> script;
std::vector<char> calls;
// Logs the caller's letter and hands out the next scripted result. The script must not be empty
// here, as front() on an empty vector is undefined.
int next(char name) {
    calls.push_back(name);
    int r = script.front();
    script.erase(script.begin());
    return r;
}
int inA() {
    return next('a');
}
int inB() {
    return next('b');
}
int inC() {
    return next('c');
}

// A result of -1 goes back one function, or repeats the first; -999 ends with -1, 999 ends with
// the count of functions, and other values go on. For example 1, -1, 1, 1, 1 runs a, b, a, b, c.
TEST(ZkFnlist, RunsTheInputsForwardAndBack) {
    const struct {
        const char* name;
        std::vector<int> results;
        int expected;
        const char* order;
    } cases[] = {
        {"all forward", {1, 1, 1}, 3, "abc"},
        {"back from the second", {1, -1, 1, 1, 1}, 3, "ababc"},
        {"back on the first stays", {-1, 1, 1, 1}, 3, "aabc"},
        {"escape ends with -1", {1, -999}, -1, "ab"},
        {"page down ends with count", {1, 999}, 3, "ab"},
        {"back from the last", {1, 1, -1, 1, 1}, 3, "abcbc"},
        {"other results go on", {7, 0, 1}, 3, "abc"},
    };
    for (const auto& c : cases) {
        script = c.results;
        calls.clear();
        EXPECT_EQ(ZKfnlist(3, inA, inB, inC), c.expected) << c.name;
        EXPECT_EQ(std::string(calls.begin(), calls.end()), c.order) << c.name;
        // Results left in the script would mean that the list stopped before it should.
        EXPECT_TRUE(script.empty()) << c.name;
    }
    // With no functions at all the count returned is 0.
    EXPECT_EQ(ZKfnlist(0), 0);
}

} // namespace
