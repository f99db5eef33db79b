// Run-time library: the list window on scripted keys, from F4 in a key field and from ZKbrowse.
#include "tests/runtime/runtime_fixture.h"

#include <cstring>
#include <functional>

namespace {

// Runs the list window on scripted key codes and checks what it draws, what it chooses and how
// many look-ups it costs. A test queues codes on the console, then calls ZKinput, where F4 opens
// the list, or ZKbrowse, which starts in the list. The console stores the whole screen at each key
// read, so shot n shows the result of the n codes read before it. The fixtures build the CUST
// file, and their settings must be changed before BrowseTest::SetUp runs, because that is where
// design and records are made. Extended keys such as F4 or Down count as two reads, on which the
// shot numbers in the tests depend.
constexpr int kF4 = 0x3E, kShiftTabScan = 0x0F;
constexpr int kListRow = 4, kListRows = 18; // the records' rows in the window
// kLine is expected on the border and on records that aren't highlighted, kHigh on the highlighted
// record, and kHead on the headings and on texts set into the bottom border.
constexpr uint8_t kLine = 0x1E, kHigh = 0x31, kHead = 0x1F;
const char kHint[] = "F4: choose from a list";

// The whole screen as it was when a key was read.
struct Shot {
    std::vector<std::string> rows;
    std::vector<std::vector<uint8_t>> attrs;
};

// A console that keeps a shot of the screen at every key read, and may put
// a mark into a cell at a given read (to see which lines are drawn again).
class ShotConsole : public RecordingConsole {
public:
    // The shot is taken before the key is handed out, so it shows the screen as the user would see
    // it while deciding on that key. The key's own effect appears in the next shot at the
    // earliest.
    int readKey() override {
        Shot s;
        for (int r = 0; r < 25; ++r) {
            s.rows.push_back(rowText(r));
            s.attrs.emplace_back();
            for (int c = 0; c < 80; ++c) s.attrs.back().push_back(attrAt(r, c));
        }
        shots.push_back(s);
        // The count already includes the current shot, so markAt is one-based, and the mark is
        // first visible in shots[markAt]. A row takes 160 bytes, two per cell; column 78 is the
        // last one inside the right border. Clearing the shots restarts the count, and -1 never
        // matches.
        if (static_cast<int>(shots.size()) == markAt) cells()[markRow * 160 + 78 * 2] = '#';
        return RecordingConsole::readKey();
    }
    std::vector<Shot> shots;
    int markAt = -1, markRow = 0;
};

// CUST with 40 records: numbers 10 to 400; names CUSTOMER 001 to 040 but
// SMITH (150), SMYTHE (250) and JONES (350); balance i * 100.
class BrowseTest : public RuntimeTest {
protected:
    // The order matters: the console is set after the base class has done its own setup, a
    // differing design is written before open(), and the records go in before the rewind. A
    // derived fixture sets `records`, `indexes` or `nameCase` first and then calls this.
    void SetUp() override {
        RuntimeTest::SetUp();
        conSetConsole(&screen);
        if (!indexes || nameCase != 'u') {
            Design d = custDesign();
            d.fields[1].special = nameCase;
            if (!indexes) d.indexCount = 0;
            for (IndexDef& index : d.indexes)
                if (!indexes) clearIndex(index);
            writeDesign(d, "CUST");
        }
        open();
        // Record i gets number 10 * i and balance 100 * i, so 200 is record 20 with balance 2000,
        // which the list shows as 20.00.
        for (int i = 1; i <= records; ++i) insert(10 * i, nameOf(i).c_str(), i * 100);
        // Leaves the position before the first record, so a following ZKnext reads number 10. The
        // Esc test relies on this.
        ZKrewind(0);
        ZKclearfbuf(0);
        ZKpntscr();
        ZKdisplayall();
        screen.shots.clear();
    }
    // The three exceptions sort after all the CUSTOMER names, so by name the file ends with JONES,
    // SMITH, SMYTHE: numbers 350, 150, 250. By number they lie in the middle, which lets a test
    // tell the two orders apart.
    static std::string nameOf(int i) {
        if (i == 15) return "SMITH";
        if (i == 25) return "SMYTHE";
        if (i == 35) return "JONES";
        char text[20];
        std::snprintf(text, sizeof text, "CUSTOMER %03d", i);
        return text;
    }
    // F4 in the number field holding `start`, then `keys`.
    int listOnNumber(unsigned start, const std::vector<int>& after) {
        // The list opens at the first record whose number is at least `start`. The Enter that
        // chooses in the list also ends the edit, so one "\r" is enough for ZKinput to return.
        CUST.CUSTNO = start;
        screen.pushCodes(ext(kF4) + after);
        return ZKinput(&CUST.CUSTNO);
    }
    // The screen at the last key read. When that key was the Enter that chose, the list is still
    // on it. The reference is into the vector, so it must not be used after shots.clear() or after
    // another key is read.
    const Shot& last() const { return screen.shots.back(); }
    // The number that starts list line `i` of a shot (0 for none).
    static unsigned numberOn(const Shot& s, int i) {
        // Columns 2 to 12 hold the number only while the list is in number order or order of
        // entry. In name order they hold a name, and std::stoul would throw on it.
        std::string text = s.rows[kListRow + i].substr(2, 11);
        return text.find_first_not_of(' ') == std::string::npos ? 0 : std::stoul(text);
    }
    // The highlighted list line of a shot, or -1.
    static int highlighted(const Shot& s) {
        for (int i = 0; i < kListRows; ++i)
            if (s.attrs[kListRow + i][1] == kHigh) return i;
        return -1;
    }
    ShotConsole screen;
    bool indexes = true;
    int records = 40;
    char nameCase = 'u'; // the input format of NAME in the design
};

TEST_F(BrowseTest, OpensAtTheNearestRecordInTheLibrarysColours) {
    table().pages = 0;
    table().listed = 0;
    EXPECT_EQ(listOnNumber(195, keys("\r")), 0);
    const Shot& s = last();
    EXPECT_EQ(s.rows[2].substr(0, 8), "\xda\xc4 BYNO ");
    // Key first, then the other fields while they fit: numbers and dates
    // right-aligned, as in their boxes.
    EXPECT_EQ(s.rows[3], "\xb3 Customer no Customer name                      Balance     Joined "
                         "Age Code   \xb3");
    EXPECT_EQ(s.rows[kListRow], "\xb3         200 CUSTOMER 020                         20.00       "
                                "       0        \xb3");
    // The 18 lines run from 200 to 370 in steps of 10.
    EXPECT_EQ(numberOn(s, kListRows - 1), 370u);
    EXPECT_EQ(highlighted(s), 0);
    for (int c = 1; c < 79; ++c) {
        EXPECT_EQ(s.attrs[3][c], kHead) << c;
        EXPECT_EQ(s.attrs[kListRow][c], kHigh) << c;
        EXPECT_EQ(s.attrs[kListRow + 1][c], kLine) << c;
    }
    EXPECT_EQ(s.attrs[2][0], kLine);
    // The cast is needed where char is signed: there the byte would compare as a negative number
    // and never equal 0xD9.
    EXPECT_EQ(static_cast<unsigned char>(s.rows[22][79]), 0xD9);
    // Shot 0 was taken at the first code of F4, before the list opened, so it serves as the
    // picture of the form underneath.
    EXPECT_EQ(s.rows[1], screen.shots[0].rows[1]) << "row 1 is not covered";
    EXPECT_EQ(s.rows[23], screen.shots[0].rows[23]) << "row 23 is not covered";
    EXPECT_TRUE(screen.saw(kHint));
    EXPECT_EQ(CUST.CUSTNO, 200u);
    EXPECT_EQ(table().pages, 1) << "the first page in one call";
    EXPECT_EQ(table().listed, kListRows);
}

// `chosen` is the number that Enter gives, `top` the number on the first list line at that moment.
// Together they tell a move of the highlight from a scroll of the window.
struct MoveCase {
    const char* name;
    unsigned start;
    std::vector<int> keys;
    unsigned chosen, top;
};

std::vector<int> times(int n, const std::vector<int>& key) {
    std::vector<int> all;
    for (int i = 0; i < n; ++i) all = all + key;
    return all;
}

// With 40 records and 18 lines the last full window starts at 230. So page down from 200 moves the
// highlight by 18 records to 380, while the top stops at 230 and not at 380. After End, 17 moves
// up reach the top line at 230, and the eighteenth scrolls to 220.
TEST_F(BrowseTest, EveryMovementKeyUpToBothEnds) {
    std::vector<MoveCase> cases = {
        {"down", 200, ext(FS_DOWN), 210, 200},
        {"up from the top line scrolls", 200, ext(FS_UP), 190, 190},
        {"down from the bottom line scrolls", 200, times(18, ext(FS_DOWN)), 380, 210},
        {"page down", 200, ext(FS_PGDN), 380, 230},
        {"page down twice stops at the last", 200, times(2, ext(FS_PGDN)), 400, 230},
        {"page up", 200, ext(FS_PGUP), 20, 20},
        {"page up twice stops at the first", 200, times(2, ext(FS_PGUP)), 10, 10},
        {"home", 200, ext(FS_HOME), 10, 10},
        {"end", 200, ext(FS_END), 400, 230},
        {"down after the last", 200, ext(FS_END) + ext(FS_DOWN), 400, 230},
        {"up before the first", 200, ext(FS_HOME) + ext(FS_UP), 10, 10},
        {"up from the top after end", 200, ext(FS_END) + times(18, ext(FS_UP)), 220, 220},
        {"opened near the end: the window is full", 390, {}, 390, 230},
        {"opened past the end: the last record", 405, {}, 400, 230},
        {"opened at zero: the first", 0, {}, 10, 10},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        screen.shots.clear();
        EXPECT_EQ(listOnNumber(c.start, c.keys + keys("\r")), 0);
        EXPECT_EQ(CUST.CUSTNO, c.chosen);
        EXPECT_EQ(numberOn(last(), 0), c.top);
        // Must stop the test here: with -1 the next line would read the heading row, and
        // std::stoul would throw on its text.
        ASSERT_GE(highlighted(last()), 0);
        EXPECT_EQ(numberOn(last(), highlighted(last())), c.chosen);
        EXPECT_EQ(screen.keysLeft(), 0u);
    }
}

TEST_F(BrowseTest, MovingByOneLineDrawsOnlyWhatChanged) {
    // A mark on line 6 put there while the list waits for the key: a move
    // within the window leaves it; a scroll by one line moves it up a row.
    screen.markAt = 3; // the first code of the key after F4
    screen.markRow = kListRow + 6;
    listOnNumber(200, ext(FS_DOWN) + keys("\r"));
    EXPECT_EQ(screen.shots[4].rows[kListRow + 6][78], '#');

    screen.shots.clear();
    screen.markAt = 3 + 2 * 17; // after 17 moves down, at the bottom line
    table().pages = 0;
    table().listed = 0;
    listOnNumber(200, times(18, ext(FS_DOWN)) + keys("\r"));
    EXPECT_EQ(screen.shots[3 + 2 * 18 - 1].rows[kListRow + 5][78], '#');
    EXPECT_EQ(table().pages, 2) << "the first page and one look-up for the scroll";
    // The 18 records of the first page and the one that the scroll brings in; the other 17 lines
    // are not read again.
    EXPECT_EQ(table().listed, kListRows + 1);
}

TEST_F(BrowseTest, APageCostsOnePageOfLookUps) {
    table().pages = 0;
    table().listed = 0;
    listOnNumber(10, ext(FS_PGDN) + ext(FS_PGDN) + ext(FS_PGUP) + keys("\r"));
    // One for opening the list and one for each of the three page keys.
    EXPECT_EQ(table().pages, 4);
    EXPECT_LE(table().listed, 4L * kListRows);
}

// `chosen` of 0 means that the search found nothing and the highlight stayed on the first record,
// number 10. Zero can stand for this because no record has that number.
struct SearchCase {
    const char* name;
    std::vector<int> keys; // after F4 on 0
    unsigned chosen;
    const char* shown; // the search text in the bottom line, or ""
    int beeps;
};

TEST_F(BrowseTest, SearchAsYouType) {
    // A number is searched by value, not by its first digits: "25" gives 30, the first number of
    // at least 25, and not 250. A name must start with the typed text. A character that leads to
    // no match beeps and is dropped, so "2555" leaves "255" and the record it had found, 260.
    std::vector<SearchCase> cases = {
        {"a number: the first at least it", keys("25"), 30, "25", 0},
        {"one more digit", keys("255"), 260, "255", 0},
        {"no number that large: refused", keys("2555"), 260, "255", 1},
        {"backspace shortens", keys("255\b"), 30, "25", 0},
        {"a name after Tab, in upper case", keys("\tsm"), 150, "SM", 0},
        {"the next letter", keys("\tsmy"), 250, "SMY", 0},
        {"no name starts so: refused", keys("\tsmz"), 150, "SM", 1},
        {"nothing past the last name", keys("\tz"), 0, "", 1},
        {"backspace to nothing keeps the place", keys("\tj\b"), 350, "", 0},
        {"a move ends the search", keys("\tsm") + ext(FS_DOWN), 250, "", 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        screen.shots.clear();
        int beeps = screen.beeps();
        EXPECT_EQ(listOnNumber(0, c.keys + keys("\r")), 0);
        // The console counts beeps over the whole test, so only the difference belongs to this
        // case.
        EXPECT_EQ(screen.beeps() - beeps, c.beeps);
        if (c.chosen) {
            EXPECT_EQ(CUST.CUSTNO, c.chosen);
        } else {
            EXPECT_EQ(CUST.CUSTNO, 10u) << "still the first record";
        }
        std::string bottom = last().rows[22];
        std::string expected = *c.shown ? std::string(" ") + c.shown + " " : "";
        // One more character than the text is compared, and it has to be the border line. This
        // catches remains of a longer search text, and with an empty text it checks that the
        // border is whole.
        EXPECT_EQ(bottom.substr(2, expected.size() + 1), expected + "\xc4") << bottom;
        EXPECT_EQ(screen.keysLeft(), 0u);
    }
}

TEST_F(BrowseTest, EachSearchCharacterIsOneFind) {
    table().pages = 0;
    listOnNumber(0, keys("\tcus\r"));
    EXPECT_EQ(CUST.CUSTNO, 10u);
    // The first of the three characters already lands on CUSTOMER 001; the others still cost one
    // look-up each, since the longer text has to be found anew.
    EXPECT_EQ(table().pages, 1 + 1 + 3) << "open, Tab, three characters";
}

TEST_F(BrowseTest, TabAndShiftTabGoThroughTheIndexes) {
    listOnNumber(200, keys("\t\r"));
    // Refers to a shot inside the vector, so all checks on it come before the clear() below.
    const Shot& byName = last();
    EXPECT_EQ(byName.rows[2].substr(0, 10), "\xda\xc4 BYNAME ");
    EXPECT_EQ(byName.rows[3].substr(1, 32), " Customer name" + std::string(18, ' '));
    EXPECT_EQ(byName.rows[kListRow].substr(2, 12), "CUSTOMER 020");
    EXPECT_EQ(highlighted(byName), 0) << "the same record";
    EXPECT_EQ(CUST.CUSTNO, 200u);

    screen.shots.clear();
    // By name the last record is SMYTHE, number 250. Going back to number order keeps the record
    // and not the line, so the choice is 250 although End was pressed.
    listOnNumber(200, keys("\t") + ext(FS_END) + ext(kShiftTabScan) + keys("\r"));
    EXPECT_EQ(last().rows[2].substr(0, 8), "\xda\xc4 BYNO ");
    EXPECT_EQ(CUST.CUSTNO, 250u) << "the last name, SMYTHE, now in number order";
    EXPECT_EQ(numberOn(last(), highlighted(last())), 250u);

    screen.shots.clear();
    // There are two indexes, so the second Tab comes back to the first.
    listOnNumber(200, keys("\t\t\r"));
    EXPECT_EQ(last().rows[2].substr(0, 8), "\xda\xc4 BYNO ") << "Tab goes round";
}

TEST_F(BrowseTest, EnterFillsTheKeyFieldsOfTheCurrentIndex) {
    ASSERT_EQ(ZKuseidx(0, const_cast<char*>("BYNAME")), 0);
    // Set by hand so that a choice that loaded the whole record would be noticed: only NAME and
    // CUSTNO, the fields of the BYNAME key, may change.
    CUST.AGE = 7;
    screen.pushCodes(ext(kF4) + keys("jo\r"));
    EXPECT_EQ(ZKinput(CUST.NAME), 0);
    EXPECT_EQ(ZKerr, 0);
    EXPECT_STREQ(CUST.NAME, "JONES");
    EXPECT_EQ(CUST.CUSTNO, 350u);
    EXPECT_EQ(CUST.AGE, 7) << "not a key field";
    EXPECT_EQ(CUST.BALANCE, 0) << "not a key field";
    EXPECT_EQ(screen.rowText(3).substr(19, 7), "[  350]");
    EXPECT_EQ(screen.rowText(4).substr(19, 7), "[JONES ");
    EXPECT_EQ(screen.rowText(24), std::string(80, ' ')) << "the hint goes with the edit";

    // The second field of the key also has the list.
    screen.seen.clear();
    screen.pushCodes(keys("\r"));
    ZKinput(&CUST.CUSTNO);
    EXPECT_TRUE(screen.saw(kHint));
}

TEST_F(BrowseTest, EscLeavesTheFieldAndTheScreenAsTheyWere) {
    CUST.CUSTNO = 5;
    // 123 typed, F4, Down, Esc, then the edit goes on: Enter.
    screen.pushCodes(keys("123") + ext(kF4) + ext(FS_DOWN) + keys("\x1b\r"));
    EXPECT_EQ(ZKinput(&CUST.CUSTNO), 0);
    EXPECT_EQ(CUST.CUSTNO, 123u) << "the field keeps its value";
    // Three digits, two codes each for F4 and Down, then Esc and Enter make nine reads. Shot 3 is
    // the form just before F4, shot 5 the first with the list open, and shot 8 the form after Esc.
    ASSERT_EQ(screen.shots.size(), 9u);
    EXPECT_EQ(numberOn(screen.shots[5], 0), 130u) << "the list opened near the typed value";
    const Shot &before = screen.shots[3], &after = screen.shots[8];
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(after.rows[r], before.rows[r]) << r;
        EXPECT_EQ(after.attrs[r], before.attrs[r]) << r;
    }
    ASSERT_EQ(ZKnext(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 10u) << "the position is where it was";
}

TEST_F(BrowseTest, OnlyKeyFieldsHaveTheList) {
    screen.pushCodes(ext(kF4) + keys("9\r"));
    EXPECT_EQ(ZKinput(&CUST.AGE), 0);
    EXPECT_EQ(CUST.AGE, 9);
    EXPECT_FALSE(screen.saw(kHint));
    // The top border of the list would lie on row 2, so an unchanged row shows that no window
    // opened at any key.
    for (const Shot& s : screen.shots) EXPECT_EQ(s.rows[2], screen.shots[0].rows[2]);
}

TEST_F(BrowseTest, ZKbrowseChoosesTheCurrentRecord) {
    CUST.CUSTNO = 200;
    ASSERT_EQ(ZKfind(0), 0);
    // Empties the record buffer, so the list can open at 200 only by the file's position and not
    // by what the fields hold.
    ZKclearfbuf(0);
    screen.pushCodes(ext(FS_DOWN) + keys("\r"));
    EXPECT_EQ(ZKbrowse(0), 0);
    EXPECT_EQ(ZKerr, 0);
    // ZKbrowse needs no F4, so the list is already up at the first key read.
    EXPECT_EQ(numberOn(screen.shots[0], 0), 200u) << "from the current position";
    EXPECT_EQ(CUST.CUSTNO, 210u);
    EXPECT_STREQ(CUST.NAME, "CUSTOMER 021");
    // Unlike a choice after F4, ZKbrowse fills fields outside the key as well: record 21 has
    // balance 2100.
    EXPECT_EQ(CUST.BALANCE, 2100);
    ASSERT_EQ(ZKnext(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 220u) << "the chosen record is the current one";

    screen.shots.clear();
    ZKrewind(0);
    screen.pushCodes(keys("\r"));
    EXPECT_EQ(ZKbrowse(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 10u) << "before the first record: from the first";
}

TEST_F(BrowseTest, ZKbrowseEscChangesNothing) {
    CUST.CUSTNO = 200;
    ASSERT_EQ(ZKfind(0), 0);
    ASSERT_EQ(ZKretrieve(0), 0);
    // A change that is not saved. After Esc it must still be in the buffer, and it is displayed
    // first so that the comparison of the screen covers it too.
    CUST.AGE = 99;
    ZKdisplayall();
    std::vector<std::string> before;
    for (int r = 0; r < 25; ++r) before.push_back(screen.rowText(r));
    screen.pushCodes(ext(FS_END) + keys("\x1b"));
    EXPECT_EQ(ZKbrowse(0), ZK_ESC);
    EXPECT_EQ(ZKerr, ZK_ESC);
    EXPECT_EQ(CUST.CUSTNO, 200u);
    EXPECT_EQ(CUST.AGE, 99);
    ASSERT_EQ(ZKnext(0), 0);
    EXPECT_EQ(CUST.CUSTNO, 210u) << "the position is where it was";
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(screen.rowText(r), before[r]) << "the screen restored, row " << r;
}

TEST_F(BrowseTest, ZKbrowseOnAFileThatIsNotOpen) {
    screen.pushCodes(keys(" "));
    EXPECT_EQ(ZKbrowse(5), ZK_NOTOPEN);
    EXPECT_TRUE(screen.saw("data file 5 is not open"));
}

class EmptyBrowseTest : public BrowseTest {
protected:
    void SetUp() override {
        // Set before the base setup, whose loop would otherwise insert the 40 records.
        records = 0;
        BrowseTest::SetUp();
    }
};

TEST_F(EmptyBrowseTest, AFileWithoutRecordsShowsAnEmptyList) {
    int beeps = screen.beeps();
    // Enter finds nothing to choose and beeps, Esc closes the list, and the second Enter ends the
    // edit. The first two reads are F4, so shot 2 is the first with the list.
    EXPECT_EQ(listOnNumber(0, keys("\r\x1b\r")), 0);
    EXPECT_EQ(screen.beeps() - beeps, 1) << "Enter has nothing to choose";
    EXPECT_EQ(screen.shots[2].rows[kListRow].substr(1, 12), " no records ");
    EXPECT_EQ(CUST.CUSTNO, 0u);
    // Search and movement keys on an empty list must be harmless and leave the list open until
    // Esc.
    screen.pushCodes(keys("x") + ext(FS_DOWN) + ext(FS_PGDN) + ext(FS_END) + keys("\x1b"));
    EXPECT_EQ(ZKbrowse(0), ZK_ESC);
}

class NoIndexBrowseTest : public BrowseTest {
protected:
    void SetUp() override {
        indexes = false;
        BrowseTest::SetUp();
    }
};

// Without an index the field belongs to no key. F4 is passed over, and the 5 typed after it still
// goes into the field.
TEST_F(NoIndexBrowseTest, WithoutIndexesF4DoesNothingAndNoHintIsShown) {
    screen.pushCodes(ext(kF4) + keys("5\r"));
    EXPECT_EQ(ZKinput(&CUST.CUSTNO), 0);
    EXPECT_EQ(CUST.CUSTNO, 5u);
    EXPECT_FALSE(screen.saw(kHint));
    for (const Shot& s : screen.shots) EXPECT_EQ(s.rows[2], screen.shots[0].rows[2]);
}

} // namespace

// The field is CUSTNO but the choice is made in name order after Tab. Find and Retrieve must still
// arrive at that record, SMITH, from the fields that the list has filled.
TEST_F(BrowseTest, FindAfterTheListFindsTheChosenRecord) {
    ZKclearfbuf(0);
    screen.pushCodes(ext(kF4) + keys("\tsm\r"));
    EXPECT_EQ(ZKinput(&CUST.CUSTNO), 0);
    EXPECT_EQ(ZKerr, 0);
    EXPECT_EQ(ZKfind(0), 0);
    EXPECT_EQ(ZKretrieve(0), 0);
    EXPECT_STREQ(CUST.NAME, "SMITH");
}

TEST_F(NoIndexBrowseTest, ZKbrowseListsInTheOrderOfEntry) {
    screen.pushCodes(keys("\t") + ext(FS_END) + keys("x\r"));
    EXPECT_EQ(ZKbrowse(0), 0);
    EXPECT_EQ(screen.shots[0].rows[2].substr(0, 18), "\xda\xc4 order of entry ");
    EXPECT_EQ(screen.shots[0].rows[3].substr(0, 27), "\xb3 Customer no Customer name");
    EXPECT_EQ(CUST.CUSTNO, 400u) << "the last one entered";
    // The count runs from the start of the test, so Tab and End gave no beep and the typed x gave
    // the only one.
    EXPECT_EQ(screen.beeps(), 1) << "no key to search";
}

TEST_F(BrowseTest, TheHintComesBackAfterARefusal) {
    // 70000 is refused at Enter. Backspace then takes off the last digit, leaving 7000, which the
    // second Enter accepts.
    screen.pushCodes(keys("70000\r") + std::vector<int>{kBs} + keys("\r"));
    EXPECT_EQ(ZKinput(&CUST.CUSTNO), 0);
    EXPECT_EQ(CUST.CUSTNO, 7000u);
    ASSERT_GE(screen.seen.size(), 3u);
    EXPECT_EQ(screen.seen[0], kHint);
    size_t refused = 0;
    while (refused < screen.seen.size() &&
           screen.seen[refused].find("out of range") == std::string::npos)
        ++refused;
    // Both that a refusal was found and that a later entry exists, since the next line reads the
    // one after it.
    ASSERT_LT(refused + 1, screen.seen.size()) << "the refusal was seen at a key";
    EXPECT_EQ(screen.seen[refused + 1], kHint);
    EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
}

// Each step of the wheel moves the highlight three records, the list scrolling
// with it past its first line.
TEST_F(BrowseTest, TheWheelMovesThroughTheList) {
    struct Case {
        std::vector<int> steps;
        unsigned chosen;
    };
    // A record is 10 apart from the next, so one step is 30: {1, 1, -1} ends one step down at 230,
    // and {1, -1, -1} one step up at 170. The single event of -2 counts as two steps, 60 up to
    // 140.
    const Case cases[] = {
        {{1}, 230},
        {{1, 1, -1}, 230},
        {{1, -1, -1}, 170}, // above the first line the list opened with
        {{-2}, 140},
    };
    screen.setMousePresent(true);
    screen.setMouseTakenByPolls(true);
    for (const Case& c : cases) {
        CUST.CUSTNO = 200;
        screen.pushCodes(ext(kF4));
        for (int step : c.steps) screen.pushWheel(step);
        screen.pushCodes(keys("\r"));
        EXPECT_EQ(ZKinput(&CUST.CUSTNO), 0);
        EXPECT_EQ(CUST.CUSTNO, c.chosen) << c.steps.size() << " steps";
    }
}

TEST_F(BrowseTest, AClickHighlightsAndASecondClickChooses) {
    screen.setMousePresent(true);
    screen.setMouseTakenByPolls(true);
    CUST.CUSTNO = 200;
    screen.pushCodes(ext(kF4));
    screen.pushMouse(1, 10, 1); // above the list: nothing
    screen.pushMouse(1, 10, 0);
    // The list opens with 200 on its first line, so the line three below is 230. The first press
    // highlights it and the second chooses it; no Enter is queued, so the click ends the edit as
    // well.
    screen.pushMouse(kListRow + 3, 10, 1);
    screen.pushMouse(kListRow + 3, 10, 0);
    screen.pushMouse(kListRow + 3, 10, 1);
    EXPECT_EQ(ZKinput(&CUST.CUSTNO), 0);
    EXPECT_EQ(CUST.CUSTNO, 230u);
}

// Two records share a key: the one chosen in the list is the one that Find,
// Retrieve and Delete then work on, in any index and after Tab.
TEST_F(BrowseTest, TheChosenRecordIsTheOneFoundAmongEqualKeys) {
    // Number and name are the same in both records, so only the balance, 1 or 2, tells which of
    // them was read. Among equal keys the list shows them in the order of entry. TWIN sorts after
    // SMYTHE, so End by name lands on the second.
    insert(155, "TWIN", 1);
    insert(155, "TWIN", 2);
    struct Case {
        const char* name;
        const char* index;
        std::vector<int> keys; // after F4 in the index's first field, on 155
        long balance;
    };
    const Case cases[] = {
        {"by number, the first of two", "BYNO", keys("\r"), 1},
        {"by number, the second of two", "BYNO", ext(FS_DOWN) + keys("\r"), 2},
        {"by name, the second of two", "BYNAME", keys("twin") + ext(FS_DOWN) + keys("\r"), 2},
        {"by name, the last and up to the first", "BYNAME", ext(FS_END) + ext(FS_UP) + keys("\r"),
         1},
        {"by name, the last", "BYNAME", ext(FS_END) + keys("\r"), 2},
        {"by number, Tab to the names", "BYNO", keys("\ttwin") + ext(FS_DOWN) + keys("\r"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZKuseidx(0, const_cast<char*>(c.index)), 0);
        // Clears NAME, so a list opened by name starts at the first name, and clears the balance
        // left by the case before.
        ZKclearfbuf(0);
        CUST.CUSTNO = 155;
        screen.pushCodes(ext(kF4) + c.keys);
        bool byName = std::string(c.index) == "BYNAME";
        EXPECT_EQ(byName ? ZKinput(CUST.NAME) : ZKinput(&CUST.CUSTNO), 0);
        EXPECT_EQ(CUST.CUSTNO, 155u);
        EXPECT_EQ(ZKfind(0), 0);
        EXPECT_EQ(ZKretrieve(0), 0);
        EXPECT_EQ(CUST.BALANCE, c.balance);
        EXPECT_STREQ(CUST.NAME, "TWIN");
        EXPECT_EQ(screen.keysLeft(), 0u);
    }

    // Retrieve right after the list reads the chosen record as well; a key
    // changed after the choice is looked up as usual.
    ASSERT_EQ(ZKuseidx(0, const_cast<char*>("BYNO")), 0);
    EXPECT_EQ(listOnNumber(155, ext(FS_DOWN) + keys("\r")), 0);
    // No ZKfind in between: the choice alone has to make the second twin the record that Retrieve
    // reads.
    EXPECT_EQ(ZKretrieve(0), 0);
    EXPECT_EQ(CUST.BALANCE, 2);
    EXPECT_EQ(listOnNumber(155, ext(FS_DOWN) + keys("\r")), 0);
    // The key no longer matches the choice, so Find must go by the field and give record 20 with
    // balance 2000, not the twin chosen before.
    CUST.CUSTNO = 200;
    EXPECT_EQ(ZKfind(0), 0);
    EXPECT_EQ(ZKretrieve(0), 0);
    EXPECT_EQ(CUST.BALANCE, 2000);

    // Delete asks about, and deletes, the chosen one.
    ZKclearfbuf(0);
    EXPECT_EQ(listOnNumber(155, ext(FS_DOWN) + keys("\r")), 0);
    ASSERT_EQ(ZKfind(0), 0);
    ASSERT_EQ(ZKretrieve(0), 0);
    screen.pushCodes(keys("y"));
    EXPECT_EQ(ZKdelete(0), 0);
    EXPECT_TRUE(screen.saw("Delete this record (Yes/No)?"));
    int twins = 0;
    // Counts in the table itself, so that deleting the wrong twin, or both, would show.
    for (const FakeRecord& r : table().records)
        if (r.row[0].number == 155) {
            ++twins;
            EXPECT_EQ(r.row[2].number, 1) << "the first of the two is left";
        }
    EXPECT_EQ(twins, 1);
}

// The names in a design that keeps their case as typed: the search ignores
// case, code page 437 letters included; capitals come first in the order.
class CaseBrowseTest : public BrowseTest {
protected:
    void SetUp() override {
        records = 0;
        // Names are then stored as typed; with the usual 'u' they would become capitals, and there
        // would be no mixed spellings to search.
        nameCase = 0;
        BrowseTest::SetUp();
        // The last name is split into two literals because a hex escape takes in all the hex
        // digits that follow: the b and e of "ber" would become part of \x81.
        const char* names[] = {"Alan Turing",
                               "GRACIE",
                               "Grace Hopper",
                               "grace kelly",
                               "\x90mile",
                               "\x82mile",
                               "\x9a\x81"
                               "ber"};
        for (int i = 0; i < 7; ++i) insert(10 * (i + 1), names[i], i);
        for (int i = 1; i <= 30; ++i) insert(100 + i, ("Mx " + std::to_string(i)).c_str(), 0);
        insert(200, "kate", 0);
        // More than a window of names after "kate", so that the list can fill its lines from there
        // on.
        for (int i = 1; i <= 20; ++i) insert(300 + i, ("zz " + std::to_string(i)).c_str(), 0);
        ZKrewind(0);
        ASSERT_EQ(ZKuseidx(0, const_cast<char*>("BYNAME")), 0);
        screen.shots.clear();
    }
    // F4 in the name field, then `after`; the chosen name.
    std::string listOnName(const std::vector<int>& after) {
        // With an empty name the list opens at the first record, Alan Turing, which is therefore
        // what a search without a match leaves chosen.
        ZKclearfbuf(0);
        screen.pushCodes(ext(kF4) + after);
        EXPECT_EQ(ZKinput(CUST.NAME), 0);
        return CUST.NAME;
    }
};

// The typed text is shown as typed, but matches either case. "grace" passes over GRACIE to Grace
// Hopper, and "GRACE K" goes on to the small-letter spelling. In "grace x" the x is refused with a
// beep while the blank before it stays, which gives the two blanks in `shown`.
TEST_F(CaseBrowseTest, TheSearchIgnoresCase) {
    const struct {
        const char* typed;
        const char* chosen;
        const char* shown; // the bottom border's start, after its corner
        int beeps;
    } cases[] = {
        {"g", "GRACIE", "\xc4 g \xc4\xc4", 0},
        {"gra", "GRACIE", "\xc4 gra \xc4", 0},
        {"grace", "Grace Hopper", "\xc4 grace \xc4", 0},
        {"GRACE K", "grace kelly", "\xc4 GRACE K \xc4", 0},
        {"grace x", "Grace Hopper", "\xc4 grace  \xc4", 1},
        {"k", "kate", "\xc4 k \xc4", 0},
        {"\x82m", "\x90mile", "\xc4 \x82m \xc4", 0},
        {"\x90MILE", "\x90mile", "\xc4 \x90MILE \xc4", 0},
        {"\x81",
         "\x9a\x81"
         "ber",
         "\xc4 \x81 \xc4", 0},
        {"q", "Alan Turing", "\xc4\xc4\xc4\xc4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        screen.shots.clear();
        int beeps = screen.beeps();
        EXPECT_EQ(listOnName(keys(c.typed) + keys("\r")), c.chosen);
        EXPECT_EQ(screen.beeps() - beeps, c.beeps);
        const Shot& s = last();
        EXPECT_EQ(s.rows[22].substr(1, std::strlen(c.shown)), c.shown);
        int high = highlighted(s);
        ASSERT_GE(high, 0);
        EXPECT_EQ(s.rows[kListRow + high].substr(1, 1 + std::strlen(c.chosen)),
                  " " + std::string(c.chosen));
        // Column 3 is the first character of the search text when there is one. A blank in
        // shown[1], the cell before it, tells that case from a bare border line.
        EXPECT_EQ(s.attrs[22][3], *c.shown && c.shown[1] == ' ' ? kHead : kLine);
    }
}

TEST_F(CaseBrowseTest, TheSearchSkipsToTheNextSpelling) {
    // From K on, a page of Mx names, then straight to the small k.
    table().pages = 0;
    EXPECT_EQ(listOnName(keys("k\r")), "kate");
    EXPECT_EQ(table().pages, 1 + 2) << "open, then two pages for the one character";
}

TEST_F(BrowseTest, TabTellsTheIndexInTheBottomBorder) {
    listOnNumber(200, keys("\r"));
    EXPECT_EQ(last().rows[22].find("Tab:"), std::string::npos) << "nothing before a Tab";

    screen.shots.clear();
    listOnNumber(200, keys("\t") + keys("sm\r"));
    const Shot& byName = last();
    const std::string told = " Tab: by BYNAME ";
    // The note ends in column 77, followed by one cell of line and the corner in column 79. Being
    // 16 characters long, it starts in column 62, and column 61 is line again.
    EXPECT_EQ(byName.rows[22].substr(78 - told.size()), told + "\xc4\xd9");
    EXPECT_EQ(byName.rows[22].substr(0, 7), "\xc0\xc4 SM \xc4");
    for (size_t c = 78 - told.size(); c < 78; ++c) EXPECT_EQ(byName.attrs[22][c], kHead) << c;
    EXPECT_EQ(byName.attrs[22][77 - told.size()], kLine);

    screen.shots.clear();
    listOnNumber(200, keys("\t") + ext(kShiftTabScan) + keys("\r"));
    const std::string back = " Tab: by BYNO ";
    // " Tab: by BYNO " is two characters shorter and starts in column 64. Columns 62 and 63, where
    // the note for BYNAME began, must be drawn as line again.
    EXPECT_EQ(last().rows[22].substr(78 - back.size()), back + "\xc4\xd9");
    EXPECT_EQ(last().rows[22].substr(1, 78 - back.size() - 1),
              std::string(78 - back.size() - 1, '\xc4'))
        << "the longer name is gone";
}
