// Run-time library: the screen as the painter draws it, values in their boxes, title, menu,
// messages.
#include "tests/runtime/runtime_fixture.h"

#include <cstring>

namespace {

class ScreenTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        open();
    }
    void fill() {
        for (int i = 0; i < kCellBytes; i += 2) {
            con.cells()[i] = '#';
            con.cells()[i + 1] = 0x5A;
        }
    }
    void expectAttr(int r, int from, int count, uint8_t attr) {
        for (int c = from; c < from + count; ++c)
            EXPECT_EQ(con.attrAt(r, c), attr) << r << "," << c;
    }
};

TEST_F(ScreenTest, NothingIsDrawnBeforeTheFirstScreenOperation) {
    fill();
    insert(1, "A");
    ZKnext(0);
    EXPECT_FALSE(zk().displayUp);
    EXPECT_EQ(con.charAt(5, 5), '#');
}

TEST_F(ScreenTest, PaintClearsRowsOneToTwentyFourAndDrawsTitlesAndBoxes) {
    fill();
    ZKpntscr();
    EXPECT_EQ(row(0), std::string(80, '#')); // the title row stays
    EXPECT_EQ(row(3), "       Customer no [     ]" + std::string(54, ' '));
    EXPECT_EQ(row(4), "     Customer name [" + std::string(30, ' ') + "]" + std::string(29, ' '));
    EXPECT_EQ(row(8), "              Code <      >" + std::string(53, ' '));
    expectAttr(3, 7, 11, kZkTitleAttr);
    EXPECT_EQ(con.attrAt(3, 18), 0x07); // the gap between title and box
    EXPECT_EQ(con.attrAt(3, 19), kZkTitleAttr);
    expectAttr(3, 20, 5, 0x07);
    EXPECT_EQ(con.attrAt(3, 25), kZkTitleAttr);
    for (int r = 12; r <= 24; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

TEST_F(ScreenTest, PaintFollowsThePaintersPlacementRules) {
    ASSERT_EQ(ZKusescr(1), 0);
    ZKpntscr();
    // A title that would start left of column 0 pushes the box right.
    EXPECT_EQ(row(2).substr(0, 23), "Code name (          ) ");
    // A scrolling field: its title row above (empty here), box characters on each of its rows.
    for (int r = 12; r <= 14; ++r) EXPECT_EQ(row(r).substr(38, 9), " |     | ") << r;
    EXPECT_EQ(row(15), std::string(80, ' '));
    // A box past the right edge is cut there; nothing wraps onto the next row.
    EXPECT_EQ(row(6).substr(60, 20), "Overlong [          ");
    EXPECT_EQ(row(7), std::string(80, ' '));
    EXPECT_EQ(ZKusescr(2), -1);
    EXPECT_EQ(ZKusescr(-1), -1);
    EXPECT_EQ(ZKusescr(ZK_MAXSCREENS), -1);
}

TEST_F(ScreenTest, DisplayAllWritesEveryValueIntoItsBox) {
    ZKpntscr();
    CUST.CUSTNO = 42;
    std::strcpy(CUST.NAME, "M\x81LLER");
    CUST.BALANCE = -1250;
    CUST.JOINED = 20240229;
    CUST.AGE = 7;
    std::strcpy(CUST.CODE, "AB1");
    CUST.RATING = -5;
    CUST.VISITS = 32767;
    CUST.POINTS = 4294967295UL;
    ZKdisplayall();
    EXPECT_EQ(con.text(3, 19, 7), "[   42]");
    EXPECT_EQ(con.text(4, 19, 32), "[M\x81LLER" + std::string(24, ' ') + "]");
    EXPECT_EQ(con.text(5, 19, 13), "[     -12.50]");
    EXPECT_EQ(con.text(6, 19, 12), "[2024-02-29]");
    EXPECT_EQ(con.text(7, 19, 5), "[  7]");
    EXPECT_EQ(con.text(8, 19, 8), "<AB1   >");
    EXPECT_EQ(con.text(9, 19, 6), "[  -5]");
    EXPECT_EQ(con.text(10, 19, 8), "[ 32767]");
    EXPECT_EQ(con.text(11, 19, 12), "[4294967295]");
    expectAttr(3, 20, 5, kZkValueAttr);
    // No date, and a number wider than its box.
    CUST.JOINED = 0;
    CUST.BALANCE = -2147483647L - 1;
    ZKdisplayall();
    EXPECT_EQ(con.text(6, 19, 12), "[          ]");
    EXPECT_EQ(con.text(5, 19, 13), "[***********]");
    // The most negative numbers fill their boxes exactly.
    CUST.VISITS = -32768;
    CUST.RATING = -128;
    ZKdisplayall();
    EXPECT_EQ(con.text(10, 19, 8), "[-32768]");
    EXPECT_EQ(con.text(9, 19, 6), "[-128]");
}

TEST_F(ScreenTest, TitleIsCentredOnRowZero) {
    fill();
    ZKtitle(const_cast<char*>("CUST File Maintenance"), 0);
    EXPECT_EQ(row(0), std::string(29, ' ') + "CUST File Maintenance" + std::string(30, ' '));
    expectAttr(0, 29, 21, kZkTitleAttr);
    ZKtitle(const_cast<char*>("Odd"), 0x1E);
    EXPECT_EQ(row(0).substr(38, 3), "Odd");
    EXPECT_EQ(con.attrAt(0, 38), 0x1E);
    EXPECT_EQ(con.charAt(1, 0), '#');
}

TEST_F(ScreenTest, BarMenuIsCentredWithHotKeys) {
    static const char* items[8] = {"^Insert", "^Amend", "^Delete", "^Find",
                                   "^Next",   "^Prev",  "^Exit",   nullptr};
    char** menu = const_cast<char**>(items);
    fill();
    con.pushText("n");
    EXPECT_EQ(ZKbarmenu(22, FS_CENTRE, 2, menu), 4);
    // 33 characters and 6 gaps of 2: 45 cells from column 17.
    EXPECT_EQ(row(22), std::string(17, ' ') + "Insert  Amend  Delete  Find  Next  Prev  Exit" +
                           std::string(18, ' '));
    EXPECT_EQ(con.attrAt(22, 17), kZkMenuHotAttr);
    EXPECT_EQ(con.attrAt(22, 18), kZkMenuAttr);
    expectAttr(22, 46, 4, kZkMenuSelAttr); // Next, chosen
    con.pushCodes(ext(FS_RIGHT));
    con.pushCodes({kCr});
    EXPECT_EQ(ZKbarmenu(22, FS_CENTRE, 2, menu), 5);
    con.pushCodes({kEscKey});
    EXPECT_EQ(ZKbarmenu(22, FS_CENTRE, 2, menu), -1);
}

TEST_F(ScreenTest, MessagesWaitForAKeyOnTheMessageRow) {
    ZKpntscr();
    con.pushText("x");
    zkTell(0, "no record selected");
    EXPECT_TRUE(con.saw("data file CUST: no record selected - press a key"));
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(row(24), std::string(80, ' '));
    // An extended key is read whole.
    con.pushCodes(ext(FS_F1));
    zkTell(-1, "plain");
    EXPECT_EQ(con.keysLeft(), 0u);
    EXPECT_TRUE(con.saw("plain - press a key"));
}

TEST_F(ScreenTest, TheEndsOfTheFileAreNotedUntilTheNextKey) {
    insert(1, "A");
    insert(2, "B");
    ZKpntscr();
    char insertItem[] = "^Insert", exitItem[] = "^Exit";
    char* menu[] = {insertItem, exitItem, nullptr};
    const struct {
        int (*step)(int);
        int (*back)(int);
        const char* note;
        unsigned shown;
    } ends[] = {{ZKnext, ZKprev, "end of the data file", 2},
                {ZKprev, ZKnext, "start of the data file", 1}};
    for (const auto& e : ends) {
        while (e.step(0) == 0) {
        }
        // As the maintenance program does: back to the record at the end, drawn.
        EXPECT_EQ(e.back(0), 0);
        ZKdisplayall();
        EXPECT_EQ(CUST.CUSTNO, e.shown);
        EXPECT_EQ(row(24).substr(0, 22),
                  std::string(e.note) + std::string(22 - strlen(e.note), ' '));
        EXPECT_EQ(con.keysLeft(), 0u) << "no key waited for";
        // The menu's first key takes it off, an extended key whole.
        con.seen.clear();
        con.pushCodes(ext(FS_RIGHT));
        con.pushCodes({kEscKey});
        EXPECT_EQ(ZKbarmenu(22, FS_CENTRE, 2, menu), -1);
        EXPECT_EQ(con.seen, (std::vector<std::string>{e.note, "", ""}));
        EXPECT_EQ(conInstalledConsole(), &con);
    }
    // A field's first key takes it off too.
    ZKrewind(0);
    EXPECT_EQ(ZKnext(0), 0);
    EXPECT_EQ(ZKnext(0), 0);
    EXPECT_EQ(ZKnext(0), ZK_NSR);
    con.seen.clear();
    con.pushCodes(keys("5\r"));
    EXPECT_EQ(ZKinput(&CUST.AGE), 0);
    EXPECT_EQ(con.seen, (std::vector<std::string>{"end of the data file", ""}));
    // Without the display nothing is said.
    zk().displayUp = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZKnext(0), ZK_NSR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScreenTest, AnEmptyDataFileSaysSoEitherWay) {
    ZKpntscr();
    const std::string none = "the data file has no records";
    const struct {
        int (*step)(int);
        int (*back)(int);
    } ways[] = {{ZKnext, ZKprev}, {ZKprev, ZKnext}};
    for (const auto& w : ways) {
        // As the maintenance program does: the other way when the step finds none.
        EXPECT_EQ(w.step(0), ZK_NSR);
        EXPECT_EQ(w.back(0), ZK_NSR);
        EXPECT_EQ(row(24), none + std::string(80 - none.size(), ' '));
        EXPECT_EQ(con.keysLeft(), 0u);
    }
    // With records, a step past an end after another operation says which end.
    insert(5, "E");
    ZKpntscr();
    ZKrewind(0);
    EXPECT_EQ(ZKprev(0), ZK_NSR);
    ZKclearfbuf(0);
    CUST.CUSTNO = 9;
    EXPECT_EQ(ZKfind(0), ZK_NSR);
    EXPECT_EQ(ZKnext(0), ZK_NSR);
    EXPECT_EQ(row(24).substr(0, 21), "end of the data file ");
}

TEST_F(ScreenTest, ALongMessageIsShortenedInItsMiddleAndKeepsItsEndAndThePrompt) {
    ZKpntscr();
    const std::string lost = "the connection to host=db.example.org port=5432 dbname=customers "
                             "user=clerk was lost; the next operation connects again";
    con.pushText("x");
    zkTell(0, lost);
    ASSERT_EQ(con.seen.size(), 1u);
    const std::string& shown = con.seen[0];
    EXPECT_EQ(shown.size(), 80u) << shown;
    EXPECT_EQ(shown.rfind("data file CUST: the c", 0), 0u) << shown;
    const std::string end = "lost; the next operation connects again - press a key";
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    // Without a prompt the end of the text is the last thing on the row.
    zkShowMessage(std::string(100, 'a') + " and the end");
    EXPECT_EQ(row(24).substr(68), " and the end");
    EXPECT_EQ(row(24).substr(22, 9), "aaa...aaa");
    // A text that fits is left alone.
    EXPECT_EQ(zkFitMessage("short", 5), "short");
    EXPECT_EQ(zkFitMessage("abcdefghij", 9), "ab...ghij");
}

TEST_F(ScreenTest, MessagesGoToStandardErrorWithoutTheDisplay) {
    testing::internal::CaptureStderr();
    zkTell(0, "no record selected");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "data file CUST: no record selected\n");
    EXPECT_EQ(con.beeps(), 0);
    EXPECT_FALSE(zk().displayUp);
}

} // namespace
